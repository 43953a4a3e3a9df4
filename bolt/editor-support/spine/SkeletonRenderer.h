#pragma once

// The node that shows one skeleton of the skeletal runtime: it loads an atlas and a skeleton data
// file through the runtime, keeps a runtime skeleton and draws its attachments each frame as
// textured triangles through a polygon batch, one draw call per run of attachments that share a
// texture and a blend mode. It does not animate by itself (SkeletonAnimation does).

#include <cstdint>
#include <string>

#include "bolt/renderer/BlendFunc.h"
#include "bolt/renderer/commands/CustomCommand.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scene/sprites/TextureProtocol.h"

struct spAtlas;
struct spAttachment;
struct spMeshAttachment;
struct spRegionAttachment;
struct spSkeleton;
struct spSkeletonData;
struct spSkinnedMeshAttachment;
struct spSlot;

namespace bolt {
class Texture2D;
}

namespace spine {

class PolygonBatch;

class SkeletonRenderer : public bolt::Node, public bolt::BlendProtocol {
public:
    // Null when memory runs out, when a file is missing or when a skeleton or atlas that is there
    // cannot be read: one warning names the file (and, for a file that cannot be read, where and
    // why), so a typo in a hand-written skeleton is told like a missing file, not shown as nothing.
    static SkeletonRenderer* createWithFile(const std::string& skeletonDataFile, const std::string& atlasFile,
                                            float scale = 1);
    // What every createWithFile checks first: both files are there. The first one missing (the
    // atlas is read first) gets the warning.
    static bool filesFound(const std::string& skeletonDataFile, const std::string& atlasFile);
    // What every createWithFile does with the node it made: autoreleased when it holds a skeleton;
    // deleted (null) when its files could not be read, which its constructor has warned about.
    template <class NodeType>
    static NodeType* autoreleasedIfRead(NodeType* node) {
        if (node == nullptr) return nullptr;
        if (node->getSkeleton() == nullptr) {
            node->release();
            return nullptr;
        }
        node->autorelease();
        return node;
    }

    SkeletonRenderer(const std::string& skeletonDataFile, const std::string& atlasFile, float scale = 1);
    ~SkeletonRenderer() override;

    using bolt::Node::draw;
    void draw(bolt::Renderer* renderer, const bolt::Mat4& transform, uint32_t flags) override;
    bolt::Rect getBoundingBox() const override;
    void update(float delta) override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override;

    // Runs when the renderer executes the node's command: draws the skeleton with the transform.
    virtual void renderSkeleton(const bolt::Mat4& transform, uint32_t flags);
    void setBlendFunc(const bolt::BlendFunc& blendFunc) override;
    const bolt::BlendFunc& getBlendFunc() const override;

    void setToSetupPose();
    void setBonesToSetupPose();
    void setSlotsToSetupPose();
    // The name is passed on unchanged, the empty one included; true when the skeleton has the skin.
    bool setSkin(const std::string& skinName);

    spSkeleton* getSkeleton() const { return _skeleton; }

    void setTimeScale(float scale) { _timeScale = scale; }
    float getTimeScale() const { return _timeScale; }
    void setDebugSlotsEnabled(bool enabled) { _debugSlots = enabled; }
    bool getDebugSlotsEnabled() const { return _debugSlots; }
    void setDebugBonesEnabled(bool enabled) { _debugBones = enabled; }
    bool getDebugBonesEnabled() const { return _debugBones; }

protected:
    virtual bolt::Texture2D* textureForRegion(spRegionAttachment* attachment);
    virtual bolt::Texture2D* textureForMesh(spMeshAttachment* attachment);
    virtual bolt::Texture2D* textureForSkinnedMesh(spSkinnedMeshAttachment* attachment);

    void initRendering();
    // Writes the slot's attachment in node space into the world-vertex buffer, which grows to fit;
    // the number of floats written, 0 for an attachment that is not drawn.
    int computeWorldVertices(spSlot* slot) const;
    bool reserveWorldVertices(int floatCount) const;
    void drawDebug(const bolt::Mat4& transform);

    bool _ownsSkeletonData = false;
    spAtlas* _atlas = nullptr;
    bolt::CustomCommand _drawCommand;
    bolt::BlendFunc _blendFunc = bolt::BlendFunc::ALPHA_PREMULTIPLIED;
    PolygonBatch* _batch = nullptr;  // retained
    // Runtime memory reused for every attachment (the bounding box fills it as well).
    mutable float* _worldVertices = nullptr;
    mutable int _worldVerticesCapacity = 0;  // floats
    bool _premultipliedAlpha = true;
    spSkeleton* _skeleton = nullptr;
    float _timeScale = 1;
    bool _debugSlots = false;
    bool _debugBones = false;
};

}  // namespace spine
