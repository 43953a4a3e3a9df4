#include "bolt/text-and-drawing/effects/ClippingNode.h"

#include <functional>
#include <new>

#include "bolt/director/Director.h"
#include "bolt/director/script/ScriptEngineEvent.h"
#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/foundation/Log.h"
#include "bolt/renderer/GLStateCache.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/programs/GLProgramCache.h"
#include "bolt/scene/nodes/HoldLinks.h"
#include "bolt/text-and-drawing/effects/StencilBits.h"

namespace bolt {
namespace {

void setProgramOnTree(Node* node, GLProgram* program) {
    node->setGLProgram(program);
    for (Node* child : node->getChildren()) {
        if (child) setProgramOnTree(child, program);
    }
}

GLProgram* cachedProgram(const char* name) {
    GLProgramCache* cache = GLProgramCache::getInstance();
    return cache ? cache->getGLProgram(name) : nullptr;
}

}  // namespace

ClippingNode* ClippingNode::create() {
    ClippingNode* node = new (std::nothrow) ClippingNode();
    if (node && node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

ClippingNode* ClippingNode::create(Node* stencil) {
    ClippingNode* node = new (std::nothrow) ClippingNode();
    if (node && node->init(stencil)) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

ClippingNode::~ClippingNode() {
    if (_stencil) _stencil->stopAllActions();
    HoldLinks::replace(this, _stencil, static_cast<Node*>(nullptr), HoldLinks::Link::Contains);
}

bool ClippingNode::init() {
    return init(nullptr);
}

bool ClippingNode::init(Node* stencil) {
    if (!canUseAsStencil(stencil, "ClippingNode::init")) return false;
    HoldLinks::replace(this, _stencil, stencil, HoldLinks::Link::Contains);
    _alphaThreshold = 1.0f;
    _inverted = false;
    StencilBits::getBitCount();
    return true;
}

bool ClippingNode::canUseAsStencil(Node* stencil, const char* caller) const {
    // The clipping node draws its stencil: the node itself, an ancestor, or a node that contains it
    // otherwise would draw the node again inside. One that only keeps it (a user object) is taken,
    // with a warning.
    return !stencil || HoldLinks::mayTake(this, stencil, HoldLinks::Link::Contains, caller);
}

void ClippingNode::setStencil(Node* stencil) {
    if (stencil == _stencil.get() || !canUseAsStencil(stencil, "ClippingNode::setStencil")) return;
    HoldLinks::replace(this, _stencil, stencil, HoldLinks::Link::Contains);
}

template <typename Step>
void ClippingNode::reachStencil(Step&& step) {
    if (!_stencil || _reachingStencil) return;
    // Held for the step: the stencil's handlers may give this node another one, or take this node
    // away (the guard keeps it until the flag is down again).
    CallbackGuard guard(this);
    RefPtr<Node> stencil = _stencil;
    _reachingStencil = true;
    step(stencil.get());
    _reachingStencil = false;
}

void ClippingNode::onEnter() {
    LifecycleHold hold(this);
    if (_scriptType == 2 && ScriptEngineRegistry::sendNodeEventIfNotFromScript(this, kScriptNodeEnter)) {
        return;
    }
    Node::onEnter();
    // Not under a node that a handler took off the stage meanwhile.
    if (hold.isReleased() || !_running) return;
    reachStencil([](Node* stencil) { stencil->onEnter(); });
}

void ClippingNode::onEnterTransitionDidFinish() {
    LifecycleHold hold(this);
    Node::onEnterTransitionDidFinish();
    if (hold.isReleased()) return;
    reachStencil([](Node* stencil) { stencil->onEnterTransitionDidFinish(); });
}

void ClippingNode::onExit() {
    LifecycleHold hold(this);
    // Taken off the stage before its own enter was over: the stencil, entered after it, never was.
    if (!isEntering(this)) reachStencil([](Node* stencil) { stencil->onExit(); });
    Node::onExit();
}

void ClippingNode::onExitTransitionDidStart() {
    LifecycleHold hold(this);
    reachStencil([](Node* stencil) { stencil->onExitTransitionDidStart(); });
    Node::onExitTransitionDidStart();
}

void ClippingNode::setCameraMask(unsigned short mask, bool applyChildren) {
    Node::setCameraMask(mask, applyChildren);
    reachStencil([mask, applyChildren](Node* stencil) { stencil->setCameraMask(mask, applyChildren); });
}

void ClippingNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // Reached again from inside its own stencil: nothing more to draw there.
    if (!_visible || !hasContent() || _reachingStencil) return;
    // Without a stencil there is nothing to clip to: the children are drawn unclipped.
    if (!_stencil) {
        Node::visit(renderer, parentTransform, parentFlags);
        return;
    }

    const uint32_t flags = computeVisitFlags(parentTransform, parentFlags);
    Director* director = Director::getInstance();
    director->pushMatrix(Director::MatrixStackType::MODELVIEW);
    director->loadMatrix(Director::MatrixStackType::MODELVIEW, _modelViewTransform);

    _groupCommand.init(_globalZOrder);
    renderer->queueCommand(&_groupCommand);
    renderer->pushQueueGroup(_groupCommand.getRenderQueueId());

    _beforeVisitCommand.init(_globalZOrder);
    _beforeVisitCommand.func = [this] { onBeforeVisit(); };
    renderer->queueCommand(&_beforeVisitCommand);

    // The threshold itself is set by the before-visit command, when this node draws: the
    // alpha-test program is shared, and a value set here would be overwritten by the next
    // clipping node visited in the same frame.
    if (_alphaThreshold < 1.0f) {
        if (GLProgram* program = cachedProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV)) {
            setProgramOnTree(_stencil.get(), program);
        }
    }
    _reachingStencil = true;
    _stencil->visit(renderer, _modelViewTransform, flags);
    _reachingStencil = false;

    _afterDrawStencilCommand.init(_globalZOrder);
    _afterDrawStencilCommand.func = [this] { onAfterDrawStencil(); };
    renderer->queueCommand(&_afterDrawStencilCommand);

    const bool drawable = passesCameraMask();
    sortAllChildren();
    std::size_t i = 0;
    for (; i < _children.size(); ++i) {
        Node* child = _children[i];
        if (!child) continue;
        if (child->getLocalZOrder() >= 0) break;
        child->visit(renderer, _modelViewTransform, flags);
    }
    if (drawable) draw(renderer, _modelViewTransform, flags);
    for (; i < _children.size(); ++i) {
        if (_children[i]) _children[i]->visit(renderer, _modelViewTransform, flags);
    }

    _afterVisitCommand.init(_globalZOrder);
    _afterVisitCommand.func = [this] { onAfterVisit(); };
    renderer->queueCommand(&_afterVisitCommand);

    renderer->popQueueGroup();
    director->popMatrix(Director::MatrixStackType::MODELVIEW);
}

void ClippingNode::onBeforeVisit() {
    _layer = StencilBits::acquireLayer();
    const GLuint layerBit = StencilBits::layerBit(_layer);
    _layerMask = StencilBits::layerMask(_layer);
    _layerUsable = StencilBits::hasBitFor(_layer);

    _savedStencil.save();

    glEnable(GL_STENCIL_TEST);

    if (!_layerUsable) {
        // No bit left for this clip: keep the stencil out of the colour buffer and let the
        // children be clipped by the enclosing clips alone.
        if (_layer == StencilBits::getBitCount()) {
            BOLT_LOG_WARN(
                "clipping nodes nested deeper than the %d stencil bits clip by their "
                "enclosing clips only",
                StencilBits::getBitCount());
        }
        // Colour writes are masked too: without a stencil buffer the stencil test always passes.
        glGetBooleanv(GL_COLOR_WRITEMASK, _savedColorMask);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glStencilMask(0);
        glStencilFunc(GL_NEVER, 0, 0);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        return;
    }

    glStencilMask(layerBit);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &_savedDepthWriteMask);
    glDepthMask(GL_FALSE);

    // Only this layer's bit is cleared, so the enclosing clips' bits survive.
    glStencilFunc(GL_NEVER, static_cast<GLint>(layerBit), layerBit);
    glStencilOp(_inverted ? GL_REPLACE : GL_ZERO, GL_KEEP, GL_KEEP);
    drawFullScreenQuad();

    glStencilFunc(GL_NEVER, static_cast<GLint>(layerBit), layerBit);
    glStencilOp(_inverted ? GL_ZERO : GL_REPLACE, GL_KEEP, GL_KEEP);

    if (_alphaThreshold < 1.0f) {
        if (GLProgram* program = cachedProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV)) {
            program->use();
            program->setUniformLocationF32(
                program->queryUniformLocation(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE), _alphaThreshold);
        }
    }
}

void ClippingNode::onAfterDrawStencil() {
    if (!_layerUsable) {
        glColorMask(_savedColorMask[0], _savedColorMask[1], _savedColorMask[2], _savedColorMask[3]);
        if (_savedStencil.testEnabled) {
            _savedStencil.restoreTest();
        } else {
            glDisable(GL_STENCIL_TEST);
        }
        return;
    }
    glDepthMask(_savedDepthWriteMask);
    glStencilFunc(GL_EQUAL, static_cast<GLint>(_layerMask), _layerMask);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void ClippingNode::onAfterVisit() {
    _savedStencil.restore();
    StencilBits::releaseLayer();
    _layer = -1;
}

void ClippingNode::drawFullScreenQuad() {
    Director* director = Director::getInstance();
    director->pushMatrix(Director::MatrixStackType::MODELVIEW);
    director->loadIdentityMatrix(Director::MatrixStackType::MODELVIEW);
    director->pushMatrix(Director::MatrixStackType::PROJECTION);
    director->loadIdentityMatrix(Director::MatrixStackType::PROJECTION);

    if (GLProgram* program = cachedProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR)) {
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

}  // namespace bolt
