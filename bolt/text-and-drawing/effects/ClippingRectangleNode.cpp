/*
 * Clips a subtree by queueing one custom command before its commands and one after them. visit
 * changes no GL state itself: when the renderer runs the first command, it saves the scissor
 * state, converts the region to pixels and sets the box, and the second puts the saved state back.
 * Commands and saved state are members, so one pair must finish before the node's next begins.
 */
#include "bolt/text-and-drawing/effects/ClippingRectangleNode.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "bolt/director/Director.h"
#include "bolt/foundation/math/NumberCast.h"
#include "bolt/renderer/Renderer.h"

namespace bolt {

ClippingRectangleNode* ClippingRectangleNode::create() {
    return create(Rect::ZERO);
}

ClippingRectangleNode* ClippingRectangleNode::create(const Rect& clippingRegion) {
    ClippingRectangleNode* node = new (std::nothrow) ClippingRectangleNode();
    if (node && node->init()) {
        node->setClippingRegion(clippingRegion);
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

Rect ClippingRectangleNode::getWorldClippingRegion() const {
    // Every corner goes through the node-to-world transform once (scales of the node and its
    // ancestors included); the bounds also hold for flipped or rotated ancestors.
    const Rect& r = _clippingRegion;
    const Vec2 corners[4] = {Vec2(r.getMinX(), r.getMinY()), Vec2(r.getMaxX(), r.getMinY()),
                             Vec2(r.getMaxX(), r.getMaxY()), Vec2(r.getMinX(), r.getMaxY())};
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        const Vec2 p = convertToWorldSpace(corners[i]);
        // The first corner seeds the bounds. Starting from the zeros above would pull the world
        // origin into the box of a region lying at 100 to 200.
        if (i == 0) {
            minX = maxX = p.x;
            minY = maxY = p.y;
        } else {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

void ClippingRectangleNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    _beforeVisitCommand.init(_globalZOrder);
    _beforeVisitCommand.func = [this] { onBeforeVisitScissor(); };
    renderer->queueCommand(&_beforeVisitCommand);

    Node::visit(renderer, parentTransform, parentFlags);

    _afterVisitCommand.init(_globalZOrder);
    _afterVisitCommand.func = [this] { onAfterVisitScissor(); };
    renderer->queueCommand(&_afterVisitCommand);
}

void ClippingRectangleNode::onBeforeVisitScissor() {
    // Latched for the pair: onAfterVisitScissor looks at this copy, so toggling the clipping
    // between the two commands cannot leave the scissor state half restored.
    _applied = _clippingEnabled;
    if (!_applied) return;

    _savedScissorEnabled = glIsEnabled(GL_SCISSOR_TEST) != GL_FALSE;
    glGetIntegerv(GL_SCISSOR_BOX, _savedScissorBox);

    // Design points to pixels the way the frame is drawn: the window's points span the current
    // viewport (this also holds while drawing into a render texture).
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const Director* director = Director::getInstance();
    const Size winSize = director ? director->getWinSize() : Size::ZERO;
    // A viewport 1920 pixels wide over a 960-point window gives 2, so x = 100 lands on pixel 200
    // plus the viewport's own offset. An empty window size falls back to 1 instead of dividing by
    // zero.
    const float scaleX = winSize.width > 0 ? viewport[2] / winSize.width : 1.0f;
    const float scaleY = winSize.height > 0 ? viewport[3] / winSize.height : 1.0f;

    const Rect world = getWorldClippingRegion();
    // Rounds each edge to the nearest pixel, 10.4 to 10 and 10.6 to 11. Rounding edges rather than
    // sizes lets two regions with a common edge meet without a gap.
    float left = std::floor(world.getMinX() * scaleX + viewport[0] + 0.5f);
    float bottom = std::floor(world.getMinY() * scaleY + viewport[1] + 0.5f);
    float right = std::floor(world.getMaxX() * scaleX + viewport[0] + 0.5f);
    float top = std::floor(world.getMaxY() * scaleY + viewport[1] + 0.5f);
    // The saved box counts only if its test was on. An enclosing span of 100 to 300 and an own
    // span of 50 to 200 leave 100 to 200.
    if (_savedScissorEnabled) {
        left = std::max(left, static_cast<float>(_savedScissorBox[0]));
        bottom = std::max(bottom, static_cast<float>(_savedScissorBox[1]));
        right = std::min(right, static_cast<float>(_savedScissorBox[0] + _savedScissorBox[2]));
        top = std::min(top, static_cast<float>(_savedScissorBox[1] + _savedScissorBox[3]));
    }
    // Boxes that do not overlap give a negative difference, which glScissor rejects, keeping the
    // old box; zero clips everything away.
    const float width = std::max(0.0f, right - left);
    const float height = std::max(0.0f, top - bottom);

    glEnable(GL_SCISSOR_TEST);
    glScissor(clampToInteger<GLint>(left), clampToInteger<GLint>(bottom), clampToInteger<GLsizei>(width),
              clampToInteger<GLsizei>(height));
}

void ClippingRectangleNode::onAfterVisitScissor() {
    if (!_applied) return;
    _applied = false;
    // The box is restored even when the test was off, because GL keeps it as separate state.
    glScissor(_savedScissorBox[0], _savedScissorBox[1], _savedScissorBox[2], _savedScissorBox[3]);
    if (!_savedScissorEnabled) glDisable(GL_SCISSOR_TEST);
}

}  // namespace bolt
