// Clipping of a layout's children to its rectangle: through one bit of the stencil buffer (shared
// with clipping nodes through StencilBits, so clips of either kind nest), or through the scissor
// box, intersected with any box already set and put back afterwards. All GL state changes happen
// at draw time, in custom commands around the layout's content.

#include <algorithm>
#include <cmath>

#include "bolt/director/Director.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/math/NumberCast.h"
#include "bolt/renderer/GLStateCache.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/programs/GLProgramCache.h"
#include "bolt/scene/nodes/Camera.h"
#include "bolt/text-and-drawing/drawing/DrawNode.h"
#include "bolt/text-and-drawing/effects/StencilBits.h"
#include "bolt/ui/layouts/Layout.h"

namespace bolt {
namespace ui {

// ---- switches ----

void Layout::setClippingEnabled(bool enabled) {
    if (enabled == _clippingEnabled) return;
    _clippingEnabled = enabled;
    _clippingRectDirty = true;
    if (_clippingType != ClipKind::STENCIL) return;
    if (enabled) {
        _clippingStencil = DrawNode::create();
        if (!_clippingStencil) return;
        if (_running) _clippingStencil->onEnter();
        _clippingStencil->retain();
        setStencilClippingSize(_contentSize);
    } else if (_clippingStencil) {
        if (_running) _clippingStencil->onExit();
        _clippingStencil->release();
        _clippingStencil = nullptr;
    }
}

void Layout::setClippingType(ClipKind type) {
    if (type == _clippingType) return;
    const bool enabled = _clippingEnabled;
    setClippingEnabled(false);
    _clippingType = type;
    setClippingEnabled(enabled);
}

void Layout::setStencilClippingSize(const Size& size) {
    if (!_clippingEnabled || _clippingType != ClipKind::STENCIL || !_clippingStencil) return;
    const Vec2 corners[4] = {Vec2(0.0f, 0.0f), Vec2(size.width, 0.0f), Vec2(size.width, size.height),
                             Vec2(0.0f, size.height)};
    const Color4F green(0.0f, 1.0f, 0.0f, 1.0f);
    _clippingStencil->clear();
    _clippingStencil->drawPolygon(corners, 4, green, 0.0f, green);
}

// ---- the clipping rectangle ----

const Rect& Layout::getClippingRect() {
    Layout* clippingParent = nullptr;
    for (Node* node = _parent; node; node = node->getParent()) {
        auto* layout = dynamic_cast<Layout*>(node);
        if (!layout) break;
        if (layout->isClippingEnabled()) {
            clippingParent = layout;
            break;
        }
    }
    const Rect parentRect = clippingParent ? clippingParent->getClippingRect() : Rect::ZERO;
    const Mat4 world = getNodeToWorldTransform();
    // Besides the size and the entry into a scene, a move of this layout or of any ancestor and a
    // change of the enclosing clip make the cached rectangle stale.
    if (!_clippingRectDirty && clippingParent == _clippingParent && world == _clippingRectWorldTransform &&
        parentRect.origin == _clippingRectParentRect.origin &&
        parentRect.size == _clippingRectParentRect.size) {
        return _clippingRect;
    }

    // The world bounds of the content rectangle (scale and flips of every ancestor included).
    const Vec2 corners[4] = {Vec2(0.0f, 0.0f), Vec2(_contentSize.width, 0.0f),
                             Vec2(_contentSize.width, _contentSize.height), Vec2(0.0f, _contentSize.height)};
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        Vec3 p;
        world.transformVector(corners[i].x, corners[i].y, 0.0f, 1.0f, &p);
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
    if (clippingParent) {
        minX = std::max(minX, parentRect.getMinX());
        minY = std::max(minY, parentRect.getMinY());
        maxX = std::min(maxX, parentRect.getMaxX());
        maxY = std::min(maxY, parentRect.getMaxY());
    }
    _clippingRect = Rect(minX, minY, std::max(0.0f, maxX - minX), std::max(0.0f, maxY - minY));
    _clippingParent = clippingParent;
    _clippingRectWorldTransform = world;
    _clippingRectParentRect = parentRect;
    _clippingRectDirty = false;
    return _clippingRect;
}

// ---- what the clip shows ----

namespace {

// No part of the matrix moves points off the z = 0 plane or projects them.
bool keepsPlane(const Mat4& t) {
    const float* m = t.m;
    return m[2] == 0.0f && m[6] == 0.0f && m[8] == 0.0f && m[9] == 0.0f && m[3] == 0.0f && m[7] == 0.0f &&
           m[11] == 0.0f && m[14] == 0.0f && m[15] == 1.0f;
}

}  // namespace

bool Layout::getShownArea(Rect* area) const {
    if (!area || !_clippingEnabled) return false;
    switch (_clippingType) {
        case ClipKind::STENCIL:
            // Without its stencil the layout draws its children unclipped.
            if (!_clippingStencil) return false;
            break;
        case ClipKind::SCISSOR: {
            // The scissor box is the layout's rectangle in world points taken as screen points.
            const Mat4 world = getNodeToWorldTransform();
            if (!keepsPlane(world) || world.m[1] != 0.0f || world.m[4] != 0.0f) return false;
            const Camera* camera = Camera::getVisitingCamera();
            if (camera && camera != Camera::getDefaultCamera()) return false;
            break;
        }
        default:
            return false;
    }
    *area = Rect(0.0f, 0.0f, _contentSize.width, _contentSize.height);
    return true;
}

void Layout::setCullsChildrenToParentClip(bool culls) {
    _cullsChildrenToParentClip = culls;
    if (!culls) setChildCullingArea(nullptr);
}

void Layout::updateChildCullingArea() {
    const auto* parent = dynamic_cast<const Layout*>(_parent);
    Rect shown;
    if (!parent || !parent->getShownArea(&shown) || !keepsPlane(getNodeToParentTransform())) {
        setChildCullingArea(nullptr);
        return;
    }
    const Rect area = applyAffineTransformToRect(shown, getParentToNodeAffineTransform());
    setChildCullingArea(&area);
}

// ---- scissor ----

void Layout::scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    _beforeVisitCmdScissor.init(_globalZOrder);
    _beforeVisitCmdScissor.func = [this] { onBeforeVisitScissor(); };
    renderer->queueCommand(&_beforeVisitCmdScissor);

    ProtectedNode::visit(renderer, parentTransform, parentFlags);

    _afterVisitCmdScissor.init(_globalZOrder);
    _afterVisitCmdScissor.func = [this] { onAfterVisitScissor(); };
    renderer->queueCommand(&_afterVisitCmdScissor);
}

void Layout::onBeforeVisitScissor() {
    _scissorApplied = true;
    _savedScissorEnabled = glIsEnabled(GL_SCISSOR_TEST) != GL_FALSE;
    glGetIntegerv(GL_SCISSOR_BOX, _savedScissorBox);

    // Design points to pixels the way the frame is drawn: the window's points span the current
    // viewport (this also holds while drawing into a render texture).
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const Director* director = Director::getInstance();
    const Size winSize = director ? director->getWinSize() : Size::ZERO;
    const float scaleX = winSize.width > 0 ? viewport[2] / winSize.width : 1.0f;
    const float scaleY = winSize.height > 0 ? viewport[3] / winSize.height : 1.0f;

    const Rect& clip = getClippingRect();
    float left = std::floor(clip.getMinX() * scaleX + viewport[0] + 0.5f);
    float bottom = std::floor(clip.getMinY() * scaleY + viewport[1] + 0.5f);
    float right = std::floor(clip.getMaxX() * scaleX + viewport[0] + 0.5f);
    float top = std::floor(clip.getMaxY() * scaleY + viewport[1] + 0.5f);
    // Inside another scissor clip (a layout, a clipping-rectangle node): only the overlap.
    if (_savedScissorEnabled) {
        left = std::max(left, static_cast<float>(_savedScissorBox[0]));
        bottom = std::max(bottom, static_cast<float>(_savedScissorBox[1]));
        right = std::min(right, static_cast<float>(_savedScissorBox[0] + _savedScissorBox[2]));
        top = std::min(top, static_cast<float>(_savedScissorBox[1] + _savedScissorBox[3]));
    }
    glEnable(GL_SCISSOR_TEST);
    glScissor(clampToInteger<GLint>(left), clampToInteger<GLint>(bottom),
              clampToInteger<GLsizei>(std::max(0.0f, right - left)),
              clampToInteger<GLsizei>(std::max(0.0f, top - bottom)));
}

void Layout::onAfterVisitScissor() {
    if (!_scissorApplied) return;
    _scissorApplied = false;
    glScissor(_savedScissorBox[0], _savedScissorBox[1], _savedScissorBox[2], _savedScissorBox[3]);
    if (!_savedScissorEnabled) glDisable(GL_SCISSOR_TEST);
}

// ---- stencil ----

void Layout::stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible || !passesCameraMask()) return;
    if (!_clippingStencil) {
        Widget::visit(renderer, parentTransform, parentFlags);
        return;
    }
    const uint32_t flags = computeVisitFlags(parentTransform, parentFlags);
    Director* director = Director::getInstance();
    director->pushMatrix(Director::MatrixStackType::MODELVIEW);
    director->loadMatrix(Director::MatrixStackType::MODELVIEW, _modelViewTransform);

    _groupCommand.init(_globalZOrder);
    renderer->queueCommand(&_groupCommand);
    renderer->pushQueueGroup(_groupCommand.getRenderQueueId());

    _beforeVisitCmdStencil.init(_globalZOrder);
    _beforeVisitCmdStencil.func = [this] { onBeforeVisitStencil(); };
    renderer->queueCommand(&_beforeVisitCmdStencil);

    _clippingStencil->visit(renderer, _modelViewTransform, flags);

    _afterDrawStencilCmd.init(_globalZOrder);
    _afterDrawStencilCmd.func = [this] { onAfterDrawStencil(); };
    renderer->queueCommand(&_afterDrawStencilCmd);

    visitChildrenAndDraw(renderer, flags);

    _afterVisitCmdStencil.init(_globalZOrder);
    _afterVisitCmdStencil.func = [this] { onAfterVisitStencil(); };
    renderer->queueCommand(&_afterVisitCmdStencil);

    renderer->popQueueGroup();
    director->popMatrix(Director::MatrixStackType::MODELVIEW);
}

void Layout::onBeforeVisitStencil() {
    const int layer = StencilBits::acquireLayer();
    const GLuint layerBit = StencilBits::layerBit(layer);
    _mask_layer_le = StencilBits::layerMask(layer);
    _stencilLayerUsable = StencilBits::hasBitFor(layer);

    _savedStencil.save();

    glEnable(GL_STENCIL_TEST);

    if (!_stencilLayerUsable) {
        // Nested deeper than the stencil buffer has bits: the stencil must not show in the colour
        // buffer, and the children are clipped by the enclosing clips alone.
        if (layer == StencilBits::getBitCount()) {
            BOLT_LOG_WARN(
                "clipping layouts nested deeper than the %d stencil bits clip by their enclosing clips only",
                StencilBits::getBitCount());
        }
        glGetBooleanv(GL_COLOR_WRITEMASK, _savedColorMask);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glStencilMask(0);
        glStencilFunc(GL_NEVER, 0, 0);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        return;
    }

    glStencilMask(layerBit);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &_currentDepthWriteMask);
    glDepthMask(GL_FALSE);

    // Clear this layer's bit everywhere (the enclosing clips' bits survive), then let the stencil
    // shape set it where it covers.
    glStencilFunc(GL_NEVER, static_cast<GLint>(layerBit), layerBit);
    glStencilOp(GL_ZERO, GL_KEEP, GL_KEEP);
    drawFullScreenQuadClearStencil();

    glStencilFunc(GL_NEVER, static_cast<GLint>(layerBit), layerBit);
    glStencilOp(GL_REPLACE, GL_KEEP, GL_KEEP);
}

void Layout::onAfterDrawStencil() {
    if (!_stencilLayerUsable) {
        glColorMask(_savedColorMask[0], _savedColorMask[1], _savedColorMask[2], _savedColorMask[3]);
        if (_savedStencil.testEnabled) {
            _savedStencil.restoreTest();
        } else {
            glDisable(GL_STENCIL_TEST);
        }
        return;
    }
    glDepthMask(_currentDepthWriteMask);
    // Drawn only where this layout's bit and every enclosing clip's bit are set.
    glStencilFunc(GL_EQUAL, static_cast<GLint>(_mask_layer_le), _mask_layer_le);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void Layout::onAfterVisitStencil() {
    _savedStencil.restore();
    StencilBits::releaseLayer();
}

void Layout::drawFullScreenQuadClearStencil() {
    Director* director = Director::getInstance();
    director->pushMatrix(Director::MatrixStackType::MODELVIEW);
    director->loadIdentityMatrix(Director::MatrixStackType::MODELVIEW);
    director->pushMatrix(Director::MatrixStackType::PROJECTION);
    director->loadIdentityMatrix(Director::MatrixStackType::PROJECTION);

    GLProgramCache* cache = GLProgramCache::getInstance();
    if (GLProgram* program = cache ? cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR) : nullptr) {
        program->use();
        program->setUniformsForBuiltins();
        program->setUniformLocationF32(program->queryUniformLocation("u_color"), 1.0f, 1.0f, 1.0f, 1.0f);
        static const GLfloat corners[] = {-1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f, 1.0f};
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glstate::bindVertexArray(0);
        glstate::setVertexAttribMask(glstate::VERTEX_ATTRIB_FLAG_POSITION);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, corners);
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        if (Renderer* renderer = director->getRenderer()) renderer->addDrawStats(1, 4);
    }

    director->popMatrix(Director::MatrixStackType::PROJECTION);
    director->popMatrix(Director::MatrixStackType::MODELVIEW);
}

}  // namespace ui
}  // namespace bolt
