#pragma once

// A node that scripts draw with raw GL: its draw step queues a custom render command, and the
// command, when the renderer runs it, calls the node's script draw handler (handler kind 20) with
// the node's transform and the draw flags.

#include <cstdint>

#include "bolt/renderer/commands/CustomCommand.h"
#include "bolt/scene/nodes/Node.h"

class GLNode : public bolt::Node {
public:
    GLNode() = default;
    ~GLNode() override = default;

    using bolt::Node::draw;
    void draw(bolt::Renderer* renderer, const bolt::Mat4& transform, uint32_t flags) override;

    // Calls the draw handler, if the node has one, with a table of the 16 transform elements in
    // memory (column-major) order and the flags. GL state the handler changes stays changed.
    void onDraw(const bolt::Mat4& transform, uint32_t flags);

private:
    bolt::CustomCommand _renderCommand;
};
