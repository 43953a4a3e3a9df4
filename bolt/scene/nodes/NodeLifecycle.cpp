#include <algorithm>
#include <utility>
#include <vector>

#include "bolt/director/Director.h"
#include "bolt/director/Scheduler.h"
#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/foundation/RefPtr.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/scene/actions/ActionManager.h"
#include "bolt/scene/nodes/Camera.h"
#include "bolt/scene/nodes/ChildWalk.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scene/nodes/NodeRareState.h"

namespace bolt {

// Engines of kind 2 hear of an event before the node's own work and may take it over.
bool Node::sendScriptNodeEventBefore(int action) {
    return _scriptType == 2 && ScriptEngineRegistry::sendNodeEventChecked(this, action);
}

// The Lua engine (kind 1) hears of an event after the node's own work.
void Node::sendScriptNodeEventAfter(int action) {
    if (_scriptType == 1) ScriptEngineRegistry::sendNodeEvent(this, action);
}

// A callback may add, remove or reorder children on the way, and a child's script handlers may
// take it out of the list (and free it) before its own work is done: the children are walked by
// ChildWalk, which holds each and survives the list changing. A child that a removal is taking away
// gets its exit and cleanup from the removal: the walks pass it by, and all the children while
// removeAllChildren empties the list. Enter passes by a child that runs already and exit one that
// does not (one taken off and added back while the walk went on).
//
// A handler may also take the node itself off the stage while it enters (the node or an ancestor
// removed), or put it back while it exits: the exit (the enter) this starts clears _entering
// (_exiting), the walk under way stops there, and the step that interrupted it leaves the node and
// its children as they should be: an exit of an entering node exits the children entered so far,
// an enter of an exiting node enters again those that exited. The script hears "enter" and "exit"
// from the step that finishes; one that cut the other short before its event was sent sends none
// either, so that the script never hears two enters, or an exit before an enter.

void Node::onEnter() {
    if (sendScriptNodeEventBefore(kScriptNodeEnter)) return;
    // Back before its exit was heard: it never left, as far as the script knows.
    const bool exitUnsent = _exiting && _enterSent;
    _exiting = false;
    _entering = true;
    if (_rare && _rare->onEnterCallback) {
        _rare->onEnterCallback();
        if (!_entering) return;
    }
    _isTransitionFinished = false;
    if (!_children.empty() && !_removingAllChildren) {
        ChildWalk::entering(this, _children, [this](Node* child) {
            if (!child->_leavingParent && isToEnter(child)) child->onEnter();
            return _entering;
        });
        if (!_entering) return;
    }
    _entering = false;
    resume();
    _running = true;
    if (exitUnsent) return;
    _enterSent = true;
    sendScriptNodeEventAfter(kScriptNodeEnter);
}

void Node::onEnterTransitionDidFinish() {
    if (sendScriptNodeEventBefore(kScriptNodeEnterTransitionFinished)) return;
    if (_rare && _rare->onEnterTransitionDidFinishCallback) _rare->onEnterTransitionDidFinishCallback();
    _isTransitionFinished = true;
    if (!_removingAllChildren) {
        ChildWalk::each(this, _children, [](Node* child) {
            if (!child->_leavingParent) child->onEnterTransitionDidFinish();
        });
    }
    sendScriptNodeEventAfter(kScriptNodeEnterTransitionFinished);
}

void Node::onExitTransitionDidStart() {
    if (sendScriptNodeEventBefore(kScriptNodeExitTransitionStarted)) return;
    if (_rare && _rare->onExitTransitionDidStartCallback) _rare->onExitTransitionDidStartCallback();
    if (!_removingAllChildren) {
        ChildWalk::each(this, _children, [this](Node* child) {
            if (!child->_leavingParent && childHasEntered(child)) child->onExitTransitionDidStart();
        });
    }
    sendScriptNodeEventAfter(kScriptNodeExitTransitionStarted);
}

void Node::onExit() {
    if (sendScriptNodeEventBefore(kScriptNodeExit)) return;
    // Taken off before its enter was heard: it never entered, as far as the script knows.
    const bool enterUnsent = _entering && !_enterSent;
    _entering = false;
    _exiting = true;
    if (_rare && _rare->onExitCallback) {
        _rare->onExitCallback();
        if (!_exiting) return;
    }
    pause();
    _running = false;
    if (!_children.empty() && !_removingAllChildren) {
        ChildWalk::each(this, _children, [this](Node* child) {
            if (!child->_leavingParent && isToExit(child)) child->onExit();
            return _exiting;
        });
        if (!_exiting) return;
    }
    _exiting = false;
    if (enterUnsent) return;
    _enterSent = false;
    sendScriptNodeEventAfter(kScriptNodeExit);
}

bool Node::enterWalkAwaits(const Node* child) const {
    return ChildWalk::awaitsEnter(this, child);
}

const Node::LifecycleHold* Node::LifecycleHold::innermost = nullptr;

void Node::LifecycleHold::end() {
    // Holds are scoped, so this one is the innermost.
    innermost = _outer;
    if (_node->getReferenceCount() == 1) {
        _node->autorelease();
    } else {
        _node->release();
    }
}

bool Node::LifecycleHold::isReleased() const {
    if (!_node) return false;
    long held = 0;
    for (const LifecycleHold* hold = innermost; hold; hold = hold->_outer) {
        if (hold->_node == _node) ++held;
    }
    return static_cast<long>(_node->getReferenceCount()) <= held;
}

void Node::cleanup() {
    // Dropping its actions may take the last reference of a node that only they kept (a detached
    // node with a running action): this function, a subclass's cleanup and the caller all go on
    // using it.
    LifecycleHold hold(this);
    if (ActionManager* manager = actionManager()) manager->removeAllActionsFromTarget(this);
    if (Scheduler* timers = scheduler()) timers->unscheduleTarget(this);
    // The script side hears of its own cleanup before the children do.
    if (_scriptType != 0) ScriptEngineRegistry::sendNodeEvent(this, kScriptNodeCleanup);
    if (!_removingAllChildren) cleanupEach(_children);
}

void Node::cleanupEach(const std::vector<Node*>& children) {
    // A child's handler may rearrange or empty the list; one taken away before its turn (or being
    // taken away) is cleaned up by its removal if at all.
    ChildWalk::each(this, children, [this](Node* child) {
        if (child->_parent == this && !child->_leavingParent) child->cleanup();
    });
}

// ---- visiting ----

void Node::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {}

// The commands a node queues point into it until the renderer draws them at the end of the frame.
// Within the director's own visit nothing can free a node before then; a visit or draw asked for
// by a script (or for a texture) may be followed by code that frees the nodes, so the renderer
// keeps every node such a visit reaches until it has drawn.
namespace {
Renderer* rendererKeepingVisitedNodes = nullptr;
}  // namespace

void Node::draw() {
    Director* owner = director();
    if (!owner) return;
    Renderer* renderer = owner->getRenderer();
    if (renderer) renderer->retainUntilDrawn(this);
    // A draw may visit other nodes (a transition draws its scenes): they are kept as a visit's are.
    Renderer* outer = std::exchange(rendererKeepingVisitedNodes, renderer);
    draw(renderer, _modelViewTransform, FLAGS_TRANSFORM_DIRTY);
    rendererKeepingVisitedNodes = outer;
}

void Node::visit() {
    Director* owner = director();
    if (!owner) return;
    Renderer* renderer = owner->getRenderer();
    Renderer* outer = std::exchange(rendererKeepingVisitedNodes, renderer);
    visit(renderer, owner->getMatrix(Director::MatrixStackType::MODELVIEW), FLAGS_TRANSFORM_DIRTY);
    rendererKeepingVisitedNodes = outer;
}

void Node::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;

    const uint32_t flags = computeVisitFlags(parentTransform, parentFlags);
    visitChildrenAndDraw(renderer, flags, passesCameraMask());
}

void Node::visitChildrenAndDraw(Renderer* renderer, uint32_t flags, bool drawSelf) {
    Director* const owner = director();
    if (owner) {
        owner->pushMatrix(Director::MatrixStackType::MODELVIEW);
        owner->loadMatrix(Director::MatrixStackType::MODELVIEW, _modelViewTransform);
    }

    if (!_children.empty()) {
        sortAllChildren();
        std::size_t i = 0;
        for (; i < _children.size(); ++i) {
            Node* child = _children[i];
            if (!child) continue;
            if (child->getLocalZOrder() >= 0) break;
            child->visit(renderer, _modelViewTransform, flags);
        }
        if (drawSelf) draw(renderer, _modelViewTransform, flags);
        for (; i < _children.size(); ++i) {
            if (_children[i]) _children[i]->visit(renderer, _modelViewTransform, flags);
        }
    } else if (drawSelf) {
        draw(renderer, _modelViewTransform, flags);
    }

    if (owner) owner->popMatrix(Director::MatrixStackType::MODELVIEW);
}

uint32_t Node::computeVisitFlags(const Mat4& parentTransform, uint32_t parentFlags) {
    // Every visit passes here, whichever class overrides it.
    if (rendererKeepingVisitedNodes) rendererKeepingVisitedNodes->retainUntilDrawn(this);
    if (_hasPhysicsBody && _updateTransformFromPhysics) syncFromPhysicsBody(parentTransform, parentFlags);

    if (_usingNormalizedPosition && _parent &&
        ((parentFlags & FLAGS_CONTENT_SIZE_DIRTY) || _normalizedPositionDirty)) {
        const Size& size = _parent->getContentSize();
        const Vec2& normalized = _rare->normalizedPosition;
        _position.x = normalized.x * size.width;
        _position.y = normalized.y * size.height;
        markTransformDirty();
        _normalizedPositionDirty = false;
    }

    uint32_t flags = parentFlags;
    if (_transformUpdated) flags |= FLAGS_TRANSFORM_DIRTY;
    if (_contentSizeDirty) flags |= FLAGS_CONTENT_SIZE_DIRTY;

    if (flags & FLAGS_DIRTY_MASK) _modelViewTransform = computeModelViewTransform(parentTransform);

    if (_updateTransformFromPhysics) {
        _transformUpdated = false;
        _contentSizeDirty = false;
    }
    return flags;
}

Mat4 Node::computeModelViewTransform(const Mat4& parentTransform) const {
    return parentTransform * getNodeToParentTransform();
}

bool Node::passesCameraMask() const {
    const Camera* camera = Camera::getVisitingCamera();
    return !camera || (camera->getCameraFlag() & _cameraMask) != 0;
}

void Node::updateTransform() {
    for (std::size_t i = 0; i < _children.size(); ++i) {
        if (_children[i]) _children[i]->updateTransform();
    }
}

void Node::setCameraMask(unsigned short mask, bool applyChildren) {
    _cameraMask = mask;
    if (!applyChildren) return;
    for (Node* child : _children) {
        if (child) child->setCameraMask(mask, true);
    }
}

// ---- colour and opacity ----

void Node::setOpacity(uint8_t opacity) {
    _displayedOpacity = _realOpacity = opacity;
    refreshCascadedOpacity();
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
    _displayedOpacity = static_cast<uint8_t>(_realOpacity * parentOpacity / 255.0);
    updateColor();
    if (!_cascadeOpacityEnabled) return;
    for (Node* child : _children) {
        if (child) child->updateDisplayedOpacity(_displayedOpacity);
    }
}

void Node::refreshCascadedOpacity() {
    const uint8_t parentOpacity =
        (_parent && _parent->isCascadeOpacityEnabled()) ? _parent->getDisplayedOpacity() : uint8_t(255);
    updateDisplayedOpacity(parentOpacity);
}

void Node::setCascadeOpacityEnabled(bool cascadeOpacityEnabled) {
    if (cascadeOpacityEnabled == _cascadeOpacityEnabled) return;
    _cascadeOpacityEnabled = cascadeOpacityEnabled;
    if (cascadeOpacityEnabled) {
        refreshCascadedOpacity();
    } else {
        disableCascadeOpacity();
    }
}

void Node::disableCascadeOpacity() {
    _displayedOpacity = _realOpacity;
    for (Node* child : _children) {
        if (child) child->updateDisplayedOpacity(255);
    }
}

void Node::setColor(const Color3B& color) {
    _displayedColor = _realColor = color;
    refreshCascadedColor();
}

void Node::updateDisplayedColor(const Color3B& parentColor) {
    _displayedColor.r = static_cast<uint8_t>(_realColor.r * parentColor.r / 255.0);
    _displayedColor.g = static_cast<uint8_t>(_realColor.g * parentColor.g / 255.0);
    _displayedColor.b = static_cast<uint8_t>(_realColor.b * parentColor.b / 255.0);
    updateColor();
    if (!_cascadeColorEnabled) return;
    for (Node* child : _children) {
        if (child) child->updateDisplayedColor(_displayedColor);
    }
}

void Node::refreshCascadedColor() {
    const Color3B white(255, 255, 255);
    updateDisplayedColor((_parent && _parent->isCascadeColorEnabled()) ? _parent->getDisplayedColor()
                                                                       : white);
}

void Node::setCascadeColorEnabled(bool cascadeColorEnabled) {
    if (cascadeColorEnabled == _cascadeColorEnabled) return;
    _cascadeColorEnabled = cascadeColorEnabled;
    if (cascadeColorEnabled) {
        refreshCascadedColor();
    } else {
        disableCascadeColor();
    }
}

void Node::disableCascadeColor() {
    const Color3B white(255, 255, 255);
    for (Node* child : _children) {
        if (child) child->updateDisplayedColor(white);
    }
}

}  // namespace bolt

namespace bolt {

// ---- calling out to user code ----

Node::CallbackGuard::CallbackGuard(Node* node, Release release) : _node(node), _release(release) {
    _node->retain();
    RareState& rare = _node->rareState();
    if (rare.callbackGuards++ == 0) {
        rare.parentBeforeCallbacks = _node->_parent;
        rare.runningBeforeCallbacks = _node->_running;
    }
}

Node::CallbackGuard::~CallbackGuard() {
    --_node->_rare->callbackGuards;
    if (_release == Release::AT_FRAME_END) {
        _node->autorelease();
    } else {
        _node->release();
    }
}

bool Node::isGoneDuringCallbacks() const {
    if (!_rare || _rare->callbackGuards == 0) return false;
    // Only the guards' own references left: the node dies with the outermost guard.
    if (getReferenceCount() <= _rare->callbackGuards) return true;
    return _parent != _rare->parentBeforeCallbacks || (_rare->runningBeforeCallbacks && !_running);
}

}  // namespace bolt
