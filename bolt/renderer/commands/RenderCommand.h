#pragma once

#include <cstdint>

#include "bolt/foundation/math/Mat4.h"

namespace bolt {

// A small record that a node fills while it is visited and hands to the renderer, which sorts,
// batches and executes the frame's commands. Commands belong to the nodes that issue them; the
// renderer keeps their pointers only until the end of the frame.
class RenderCommand {
public:
    // The values of the type field; the renderer ignores any other value.
    enum class Type : int32_t {
        UNKNOWN_COMMAND = 0,
        QUAD_COMMAND = 1,
        CUSTOM_COMMAND = 2,
        BATCH_COMMAND = 3,
        GROUP_COMMAND = 4,
        MESH_COMMAND = 5,
        PRIMITIVE_COMMAND = 6,
        TRIANGLES_COMMAND = 7,
    };

    // Bit of the visiting flags that says the node is drawn in 3D.
    static constexpr uint32_t FLAGS_RENDER_AS_3D = 8;

    // Stores the order; with FLAGS_RENDER_AS_3D the command becomes 3D and takes its depth from the
    // visiting camera (keeping the old depth when no camera is being visited); else depth is 0.
    void init(float globalZOrder, const Mat4& modelView, uint32_t flags);

    Type getType() const { return _type; }
    float getGlobalOrder() const { return _globalOrder; }
    bool isTransparent() const { return _isTransparent; }
    void setTransparent(bool transparent) { _isTransparent = transparent; }
    bool isSkipBatching() const { return _skipBatching; }
    void setSkipBatching(bool skip) { _skipBatching = skip; }
    bool is3D() const { return _is3D; }
    void set3D(bool value) { _is3D = value; }
    float getDepth() const { return _depth; }

protected:
    // Not virtual, and not public: a command is owned as what it is (a node's member, a pool's
    // element), never deleted through this base, and a vtable pointer would grow every sprite.
    ~RenderCommand();
    RenderCommand() = default;
    RenderCommand(const RenderCommand&) = default;
    RenderCommand& operator=(const RenderCommand&) = default;

    Type _type = Type::UNKNOWN_COMMAND;
    float _globalOrder = 0.0f;
    bool _isTransparent = true;
    bool _skipBatching = false;
    bool _is3D = false;
    float _depth = 0.0f;
};

}  // namespace bolt
