#pragma once

// What the drawing tests share: the headless surface with the real renderer (pixels, origin at the
// bottom left, one unit per pixel), a frame drawn from a node or from immediate calls, and pixel
// helpers that look for lit pixels.

#include <gtest/gtest.h>

#include <functional>

#include "bolt/renderer/commands/CustomCommand.h"
#include "bolt/scene/nodes/Node.h"
#include "tests/renderer/RendererTestSupport.h"

namespace bolt {
namespace drawing_test {

using renderer_test::colorNear;
using renderer_test::pixel;

// Any channel above a dim threshold.
inline bool lit(int x, int y) {
    const Color4B c = pixel(x, y);
    return c.r > 40 || c.g > 40 || c.b > 40;
}

class DrawingTest : public renderer_test::RenderingTest {
protected:
    void SetUp() override {
        RenderingTest::SetUp();
        if (HasFatalFailure()) return;
        glstate::applyBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }

    // Draws the node as a scene would onto a cleared frame; the statistics count this frame only.
    void render(Node* node) {
        renderer->clearFrame();
        renderer->resetDrawStats();
        node->visit(renderer, Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
        renderer->drawAllQueues();
    }

    // Runs immediate drawing inside a custom command, where it belongs, onto a cleared frame.
    void renderImmediate(std::function<void()> drawing) {
        renderer->clearFrame();
        renderer->resetDrawStats();
        CustomCommand command;
        command.init(0.0f);
        command.func = std::move(drawing);
        renderer->queueCommand(&command);
        renderer->drawAllQueues();
    }
};

}  // namespace drawing_test
}  // namespace bolt
