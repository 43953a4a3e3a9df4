#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bolt/foundation/Ref.h"
#include "bolt/foundation/math/AffineTransform.h"
#include "bolt/foundation/math/Color.h"
#include "bolt/foundation/math/Geometry.h"
#include "bolt/foundation/math/Mat4.h"
#include "bolt/foundation/math/Quaternion.h"
#include "bolt/foundation/math/Vec2.h"
#include "bolt/foundation/math/Vec3.h"
#include "bolt/scene/nodes/NodeManagers.h"

namespace bolt {

class Action;
class ActionManager;
class Camera;
class Component;
class ComponentContainer;
class Director;
class EventDispatcher;
class GLProgram;
class GLProgramState;
class PhysicsBody;
class Renderer;
class Scene;
class Scheduler;
class Touch;

// The element of the scene graph. A node owns an ordered list of children (one reference each),
// knows its parent (no reference), has a tag and a name for lookup, a placement in its parent
// (position, anchor, scale, rotation, skew) with lazily rebuilt matrices, a colour and opacity that
// may cascade to its children, and front ends to the scheduler, the action manager and the event
// dispatcher it took from the director. Main thread only.
class Node : public Ref {
public:
    // Visit flags handed from parent to child.
    static constexpr uint32_t FLAGS_TRANSFORM_DIRTY = 1;
    static constexpr uint32_t FLAGS_CONTENT_SIZE_DIRTY = 2;
    static constexpr uint32_t FLAGS_RENDER_AS_3D = 8;
    static constexpr uint32_t FLAGS_DIRTY_MASK = FLAGS_TRANSFORM_DIRTY | FLAGS_CONTENT_SIZE_DIRTY;

    static constexpr int INVALID_TAG = -1;

    static Node* create();

    ~Node() override;

    virtual std::string getDescription() const;

    // ---- order ----
    virtual void setLocalZOrder(int localZOrder);
    virtual void legacySetZOrder(int localZOrder) { setLocalZOrder(localZOrder); }
    // Stores the value and nothing else (no re-sort, no listener re-sort).
    virtual void setLocalZOrderDirect(int localZOrder) { _localZOrder = localZOrder; }
    virtual int getLocalZOrder() const { return _localZOrder; }
    virtual int legacyGetZOrder() const { return getLocalZOrder(); }
    virtual void setGlobalZOrder(float globalZOrder);
    virtual float getGlobalZOrder() const { return _globalZOrder; }

    // ---- placement ----
    virtual void setScaleX(float scaleX);
    virtual float getScaleX() const { return _scaleX; }
    virtual void setScaleY(float scaleY);
    virtual float getScaleY() const { return _scaleY; }
    virtual void setScaleZ(float scaleZ);
    virtual float getScaleZ() const;
    virtual void setScale(float scale);
    virtual float getScale() const { return _scaleX; }
    virtual void setScale(float scaleX, float scaleY);
    virtual void setPosition(const Vec2& position);
    virtual void setNormalizedPosition(const Vec2& position);
    virtual const Vec2& getPosition() const { return _position; }
    virtual const Vec2& getNormalizedPosition() const;
    virtual void setPosition(float x, float y);
    virtual void getPosition(float* x, float* y) const;
    virtual void setPositionX(float x);
    virtual float getPositionX() const { return _position.x; }
    virtual void setPositionY(float y);
    virtual float getPositionY() const { return _position.y; }
    virtual void setPosition3D(const Vec3& position);
    virtual Vec3 getPosition3D() const { return Vec3(_position.x, _position.y, _positionZ); }
    virtual void setPositionZ(float positionZ);
    virtual void legacySetPositionZ(float positionZ) { setPositionZ(positionZ); }
    virtual float getPositionZ() const { return _positionZ; }
    virtual float legacyGetPositionZ() const { return getPositionZ(); }
    virtual void setSkewX(float skewX);
    virtual float getSkewX() const;
    virtual void setSkewY(float skewY);
    virtual float getSkewY() const;
    virtual void setAnchorPoint(const Vec2& anchorPoint);
    virtual const Vec2& getAnchorPoint() const { return _anchorPoint; }
    virtual const Vec2& getAnchorPointInPoints() const { return _anchorPointInPoints; }
    virtual void setContentSize(const Size& contentSize);
    virtual const Size& getContentSize() const { return _contentSize; }
    virtual void setVisible(bool visible);
    virtual bool isVisible() const { return _visible; }
    virtual void setRotation(float rotation);
    virtual float getRotation() const { return _rotationZ_X; }
    virtual void setRotation3D(const Vec3& rotation);
    virtual Vec3 getRotation3D() const;
    virtual void setRotationQuat(const Quaternion& quat);
    virtual Quaternion getRotationQuat() const;
    virtual void setRotationSkewX(float rotationX);
    virtual void legacySetRotationSkewX(float rotationX) { setRotationSkewX(rotationX); }
    virtual float getRotationSkewX() const { return _rotationZ_X; }
    virtual float legacyGetRotationSkewX() const { return getRotationSkewX(); }
    virtual void setRotationSkewY(float rotationY);
    virtual void legacySetRotationSkewY(float rotationY) { setRotationSkewY(rotationY); }
    virtual float getRotationSkewY() const { return _rotationZ_Y; }
    virtual float legacyGetRotationSkewY() const { return getRotationSkewY(); }
    virtual void ignoreAnchorPointForPosition(bool ignore);
    virtual bool isIgnoreAnchorPointForPosition() const { return _ignoreAnchorPointForPosition; }

    // ---- tree ----
    // The child goes behind its siblings of the same local Z order. Nothing, a node that already has
    // a parent, and a node that would contain itself (this node, one of its ancestors, or a node
    // that contains this one through links that draw or run it: HoldLinks) are refused with a
    // warning. A child that holds this node otherwise (through a user object...) is added, with a
    // warning: the two are freed once the script breaks the link.
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    virtual Node* getChildByTag(int tag) const;
    virtual Node* getChildByName(const std::string& name) const;
    // Calls the callback for each descendant whose name matches the pattern until it answers true.
    // "//" in front searches the whole subtree; "a/b" walks levels; components are regular
    // expressions matched against the whole name. An invalid expression matches nothing, and the
    // matching of one lookup has a budget (NodeNameSearch.h).
    virtual void enumerateChildren(const std::string& name, std::function<bool(Node*)> callback) const;
    virtual std::vector<Node*>& getChildren() { return _children; }
    virtual const std::vector<Node*>& getChildrenConst() const { return _children; }
    virtual std::size_t getChildrenCount() const { return _children.size(); }
    // Stores the parent without a reference (addChild and removeChild call it). This node and its
    // descendants are refused with a log line: the parent chain stays a tree.
    virtual void setParent(Node* parent);
    virtual Node* getParent() { return _parent; }
    virtual const Node* getParentConst() const { return _parent; }
    virtual void removeFromParent();
    virtual void removeFromParentAndCleanup(bool cleanup);
    virtual void removeChild(Node* child, bool cleanup = true);
    virtual void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    virtual void reorderChild(Node* child, int localZOrder);
    virtual void sortAllChildren();

    // ---- identity ----
    virtual int getTag() const { return _tag; }
    virtual void setTag(int tag) { _tag = tag; }
    virtual std::string getName() const { return nameRef(); }
    // The name without a copy, for walks that read the names of many nodes.
    const std::string& getNameRef() const { return nameRef(); }
    virtual void setName(const std::string& name);
    virtual void* getUserPointer();
    virtual const void* getUserPointer() const;
    virtual void setUserPointer(void* userData);
    virtual Ref* getUserObject();
    virtual const Ref* getUserObject() const;
    // Retained and listed in HoldLinks. An object that holds this node already (the node, an
    // ancestor, or anything whose links lead back here) is kept too, with a warning.
    virtual void setUserObject(Ref* userObject);
    virtual void setCustomProperty(const std::string& property);
    virtual std::string getCustomProperty() const;
    virtual void setCallbackType(const std::string& type);
    virtual void setCallbackName(const std::string& name);
    const std::string& getCallbackType() const;
    const std::string& getCallbackName() const;
    void setOrderOfArrival(int orderOfArrival) { _orderOfArrival = orderOfArrival; }
    int getOrderOfArrival() const { return _orderOfArrival; }
    // Which of the insertions made while a lookup by name ran put the node in its list (0: none
    // did): a lookup walks only nodes inserted before it began.
    std::uint64_t getInsertionStamp() const;

    // ---- drawing state ----
    virtual void setGLProgram(GLProgram* program);
    GLProgram* getGLProgram() const;
    virtual void setGLProgramState(GLProgramState* state);
    GLProgramState* getGLProgramState() const { return _glProgramState; }

    // ---- life cycle ----
    virtual bool isRunning() const { return _running; }
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExit();
    virtual void onExitTransitionDidStart();
    // Stops the node's actions and timers for good, then its children's.
    virtual void cleanup();
    void setOnEnterCallback(const std::function<void()>& callback);
    void setOnExitCallback(const std::function<void()>& callback);
    void setonEnterTransitionDidFinishCallback(const std::function<void()>& callback);
    void setonExitTransitionDidStartCallback(const std::function<void()>& callback);

    // ---- visiting ----
    // Queues the node's render commands; nothing in a plain node.
    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags);
    virtual void draw();
    virtual void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    virtual void visit();

    // Walks up to the root; the root when it is a scene. A scene itself answers null.
    virtual Scene* getScene() const;
    virtual Rect getBoundingBox() const;
    virtual Rect legacyGetBoundingBox() const { return getBoundingBox(); }

    // ---- director objects ----
    virtual void setEventDispatcher(EventDispatcher* dispatcher);
    virtual EventDispatcher* getEventDispatcher() const { return eventDispatcher(); }
    virtual void setActionManager(ActionManager* actionManager);
    virtual ActionManager* getActionManager() { return actionManager(); }
    virtual const ActionManager* getActionManagerConst() const { return actionManager(); }

    // ---- actions ----
    virtual Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    void stopAllActionsByTag(int tag);
    Action* getActionByTag(int tag);
    ssize_t getNumberOfRunningActions() const;

    // ---- scheduling ----
    virtual void setScheduler(Scheduler* scheduler);
    virtual Scheduler* getScheduler() { return scheduler(); }
    virtual const Scheduler* getSchedulerConst() const { return scheduler(); }
    // Timers, actions and listeners of this node (not of its children).
    virtual void resume();
    virtual void pause();
    // The per-frame callback: the script handler, when set, hears of it.
    virtual void update(float delta);
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    void scheduleUpdateWithPriorityLua(int handler, int priority);
    void unscheduleUpdate();
    void schedule(SEL_SCHEDULE selector);
    void scheduleWithInterval(SEL_SCHEDULE selector, float interval);
    void scheduleWithRepeat(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay);
    void unschedule(SEL_SCHEDULE selector);
    void unscheduleEverything();
    bool isScheduled(const std::string& key) const;
    int getUpdateScriptHandler() const;
    int getScriptType() const { return _scriptType; }

    // ---- components ----
    // False when a component of the same name is already attached.
    virtual bool addComponent(Component* component);
    Component* getComponent(const std::string& name);
    virtual bool removeComponent(const std::string& name);
    // False when the component is not attached to this node.
    virtual bool removeComponent(Component* component);
    // Also removes the per-frame update, when the node had components.
    virtual void removeAllComponents();

    // ---- matrices ----
    virtual void updateTransform();
    // Built from the cached parts on each call: most nodes keep only the six entries a flat
    // placement can change.
    virtual Mat4 getNodeToParentTransform() const;
    virtual AffineTransform getNodeToParentAffineTransform() const;
    virtual void setNodeToParentTransform(const Mat4& transform);
    virtual AffineTransform legacyGetNodeToParentAffine() const { return getNodeToParentAffineTransform(); }
    virtual const Mat4& getParentToNodeTransform() const;
    virtual AffineTransform getParentToNodeAffineTransform() const;
    virtual AffineTransform legacyGetParentToNodeAffine() const { return getParentToNodeAffineTransform(); }
    virtual Mat4 getNodeToWorldTransform() const;
    virtual AffineTransform getNodeToWorldAffineTransform() const;
    virtual AffineTransform legacyGetNodeToWorldAffine() const { return getNodeToWorldAffineTransform(); }
    virtual Mat4 getWorldToNodeTransform() const;
    virtual AffineTransform getWorldToNodeAffineTransform() const;
    virtual AffineTransform legacyGetWorldToNodeAffine() const { return getWorldToNodeAffineTransform(); }
    // Multiplied in last; null clears it.
    void setAdditionalTransform(const Mat4* additionalTransform);
    void setAdditionalTransform(const AffineTransform& additionalTransform);
    const Mat4& getModelViewTransform() const { return _modelViewTransform; }

    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    Vec2 convertTouchToNodeSpace(Touch* touch) const;
    Vec2 convertTouchToNodeSpaceAR(Touch* touch) const;

    // ---- physics ----
    // The body is reached through the physics library's hooks (see PhysicsHooks.h).
    virtual void pushTransformToPhysicsBody(const Mat4& parentTransform, uint32_t parentFlags,
                                            float parentScaleX, float parentScaleY);
    void setPhysicsBody(PhysicsBody* body);
    // Asked of every node on every frame: answered from a flag beside the other per-frame fields,
    // so a node without a body never reads its out-of-line record.
    PhysicsBody* getPhysicsBody() const { return _hasPhysicsBody ? attachedPhysicsBody() : nullptr; }
    // Takes the bodies of this node and of every descendant out of their world.
    void removeFromPhysicsWorld();

    // ---- colour and opacity ----
    virtual uint8_t getOpacity() const { return _realOpacity; }
    virtual uint8_t getDisplayedOpacity() const { return _displayedOpacity; }
    virtual void setOpacity(uint8_t opacity);
    virtual void updateDisplayedOpacity(uint8_t parentOpacity);
    virtual bool isCascadeOpacityEnabled() const { return _cascadeOpacityEnabled; }
    virtual void setCascadeOpacityEnabled(bool cascadeOpacityEnabled);
    virtual const Color3B& getColor() const { return _realColor; }
    virtual const Color3B& getDisplayedColor() const { return _displayedColor; }
    virtual void setColor(const Color3B& color);
    virtual void updateDisplayedColor(const Color3B& parentColor);
    virtual bool isCascadeColorEnabled() const { return _cascadeColorEnabled; }
    virtual void setCascadeColorEnabled(bool cascadeColorEnabled);
    virtual void setOpacityModifyRGB(bool value) {}
    virtual bool isOpacityModifyRGB() const { return false; }

    virtual void setCameraMask(unsigned short mask, bool applyChildren = true);
    unsigned short getCameraMask() const { return _cameraMask; }

    virtual bool init() { return true; }

    // ---- calling out to user code ----
    // Keeps a node alive while it calls user code (listeners, callbacks, script handlers, delegates)
    // and tells afterwards whether that code took the node away: out of its parent, out of the
    // running scene, or released by everyone but its guards. Code that finds its node gone returns
    // without touching it again; a node nobody else holds is freed as its outermost guard ends.
    // Guards nest, and "gone" always means gone from where the node was when the outermost one
    // began, so code under an outer guard can still ask after an inner one ended.
    class CallbackGuard {
    public:
        // AT_FRAME_END: for a call from platform code that goes on using the node's parts after the
        // call returns; the guard's reference then lasts until the end of the frame.
        enum class Release { NOW, AT_FRAME_END };

        explicit CallbackGuard(Node* node, Release release = Release::NOW);
        ~CallbackGuard();
        CallbackGuard(const CallbackGuard&) = delete;
        CallbackGuard& operator=(const CallbackGuard&) = delete;
        bool isGone() const { return _node->isGoneDuringCallbacks(); }

    private:
        Node* _node;
        Release _release;
    };

    // Whether user code run while a guard holds this node took it away; false while none does.
    bool isGoneDuringCallbacks() const;

    // Keeps a node alive through a life-cycle step (onEnter, onExit, their transition steps,
    // cleanup; and the unlinks, removeChild and the like, setUserObject) and the override around
    // it: the base step sends the node's script event, and its handler (or one reached by a later
    // call-out of the override) may drop every other reference; an unlink may let go of the last
    // object that held the node (a child or a user object that keeps it).
    // An override holds its node for its whole body. An entering step returns at once when
    // isReleased() after such a call, starting nothing on a node that is going; a leaving step
    // finishes its tear-down, which the hold keeps safe. Being taken out of the parent or the scene
    // is no reason to stop: that is what the step is for. A node held by nothing else afterwards
    // lives to the end of the frame, since the callers further up the stack may still be using it.
    class LifecycleHold {
    public:
        // Inline: every insertion into a running node takes one.
        explicit LifecycleHold(Node* node) : _node(node && node->getReferenceCount() > 0 ? node : nullptr) {
            if (!_node) return;
            _node->retain();
            _outer = innermost;
// gcc sees a hold on the stack linked into the static list and not that the destructor (out of
// line, in end()) takes it out again before the scope ends.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
            innermost = this;
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif
        }
        ~LifecycleHold() {
            if (_node) end();
        }
        LifecycleHold(const LifecycleHold&) = delete;
        LifecycleHold& operator=(const LifecycleHold&) = delete;
        // Only holds (this one and the ones around it) keep the node any more.
        bool isReleased() const;

    private:
        void end();

        // The innermost of the holds that steps now running have taken: steps nest (an override
        // calls its base, which holds the node again), and only the holds on the stack know how
        // many there are. Linked through the holds themselves, so that taking one allocates nothing.
        static const LifecycleHold* innermost;

        Node* _node;  // null for a node already being destroyed
        const LifecycleHold* _outer = nullptr;
    };

    // Runs user code (a call of one or more callbacks) under a guard. False when the node is gone
    // afterwards: the caller returns at once, since the node may already be freed.
    template <typename UserCode>
    bool callOut(UserCode&& code) {
        CallbackGuard guard(this);
        code();
        return !guard.isGone();
    }

protected:
    // The node as a scene, or null when it is none (or null).
    static Scene* asScene(Node* node);
    // `cleanup` of each node of a list of this node's children that is still its child when its
    // turn comes; survives the children's handlers changing the list.
    void cleanupEach(const std::vector<Node*>& children);

    virtual void refreshCascadedOpacity();
    virtual void disableCascadeOpacity();
    virtual void refreshCascadedColor();
    virtual void disableCascadeColor();
    // Subclasses refresh their vertices after the displayed colour or opacity changed.
    virtual void updateColor() {}

public:
    // ---- visit steps, public for the subclasses of other libraries ----
    // The node's visit flags from its parent's; refreshes the model-view transform when dirty.
    uint32_t computeVisitFlags(const Mat4& parentTransform, uint32_t parentFlags);
    Mat4 computeModelViewTransform(const Mat4& parentTransform) const;
    // The rest of a visit once the flags are known: loads the model-view transform on the
    // director's stack, visits the children below local Z 0, draws this node when drawSelf, visits
    // the other children and pops the stack. Nodes that adjust the flags or the transform first
    // (3D nodes, billboards) finish their visit with it.
    void visitChildrenAndDraw(Renderer* renderer, uint32_t flags, bool drawSelf);
    // Whether the camera being visited (if any) draws this node.
    bool passesCameraMask() const;
    // The node's box (its content rectangle placed in its parent), for culling: false for a node
    // without an area (a plain group, whose children may draw anywhere) and for one placed in 3D,
    // which its flat box does not bound.
    bool getCullingBox(Rect* box) const;
    // Whether the culling box lies entirely outside `area`, a rectangle in the parent's space
    // (touching counts as inside); false when the node has no culling box.
    bool isBoxOutside(const Rect& area) const;
    // Set when a child is added, removed, reordered or placed anew (position, size, anchor, scale,
    // rotation...); cleared by whoever keeps something computed from the children's boxes.
    bool childMovedSinceCleared() const { return _childMoved; }
    void clearChildMoved() { _childMoved = false; }
    // A container that skipped this node's visit while its transform changed marks it, and the
    // node's next visit from such a container recomputes its transform: the change is not lost.
    void markVisitSkipped() { _visitSkipped = true; }
    bool takeVisitSkipped() {
        if (!_visitSkipped) return false;
        _visitSkipped = false;
        return true;
    }

protected:
    Node();

    // The director current when the node was made (may be null) and the node's managers; read
    // without a virtual call, as the node's own code always has.
    Director* director() const { return _managers->director(); }
    Scheduler* scheduler() const { return _managers->scheduler(); }
    ActionManager* actionManager() const { return _managers->actionManager(); }
    EventDispatcher* eventDispatcher() const { return _managers->eventDispatcher(); }
    // The record the node shares with the nodes made under the same director and managers.
    const NodeManagers* managers() const { return _managers; }

    // Sets transform updated, transform dirty and inverse dirty.
    void markTransformDirty() {
        _transformUpdated = true;
        _transformDirty = true;
        _inverseDirty = true;
        if (_parent) _parent->_childMoved = true;
    }
    // The matrix a draw call was given, kept where a render command may point to it until the frame
    // is drawn: visit passes this node's own model-view transform; any other matrix is copied in.
    const Mat4& keepModelView(const Mat4& transform) {
        if (&transform != &_modelViewTransform) _modelViewTransform = transform;
        return _modelViewTransform;
    }
    // Asks the body's world to push the scene's transforms into its bodies before its next step.
    void notifyPhysics();
    // The quaternion follows the Euler angles from now on (until one is set explicitly).
    void rotationQuatFollowsAngles() {
        _rotationQuatDerived = true;
        _rotationQuatInRecord = false;
    }
    void setRotationAboutXY(float rotationX, float rotationY);
    void rebuildRotationFromQuat(const Quaternion& quat);
    // What the rotation API answers: the explicit quaternion, the one the Euler angles give, or
    // none for a node never rotated.
    Quaternion rotationQuat() const;
    Quaternion rotationQuatFromEulerAngles() const;
    float rotationAboutX() const;
    float rotationAboutY() const;
    // The node-to-parent matrix as last computed or set, without computing it again.
    Mat4 cachedNodeToParentTransform() const;
    // Keeps the matrix: the six entries of a flat matrix in the object, any other in the record.
    void cacheNodeToParentTransform(const Mat4& transform, float scaleZ) const;
    // Whether the record's skew, Z scale or X/Y rotation may differ from the defaults.
    void refreshPlacementInRecord();
    // Gives the Z scale a value of its own before the X scale it followed changes.
    void detachScaleZ(float newScaleX);
    void storeScaleZ(float scaleZ);
    float physicsRotation() const;
    void setPhysicsRotation(float rotation);
    void syncFromPhysicsBody(const Mat4& parentTransform, uint32_t parentFlags);
    // The node takes its body's place (world coordinates) or rotation (degrees).
    void takePhysicsPosition(const Mat4& parentTransform, const Vec2& bodyPosition);
    void takePhysicsRotation(float bodyRotation);
    // Insertion before and after the child's tag or name is set; false for a refused child.
    bool insertChild(Node* child, int localZOrder);
    void detachChild(Node* child, bool cleanup);
    // ---- removal, shared with the protected list ----
    // A child that a removal is taking away (from the moment the removal begins until its parent is
    // cleared) belongs to that removal: another removal of it does nothing, and the parent's own
    // enter, exit and cleanup walks pass it by, so that whatever its handlers (or its siblings')
    // do, it gets its exit and cleanup once, from the removal. While a list is being emptied, the
    // same holds for every child in it.
    static bool isLeaving(const Node* child) { return child->_leavingParent; }
    static void markLeaving(Node* child) { child->_leavingParent = true; }
    // Whether an enter of the node is under way (it does not run yet).
    static bool isEntering(const Node* node) { return node->_entering; }
    // Whether a walk entering (exiting) a parent is to enter (exit) the child. An exit that has
    // only begun (its callback runs) is cut short by an enter as well; one under way is not
    // started again, nor an enter.
    static bool isToEnter(const Node* child) {
        return (!child->_running || child->_exiting) && !child->_entering;
    }
    static bool isToExit(const Node* child) { return child->_running || child->_entering; }
    // Whether a child of this node is past its enter as far as leaving goes: it runs, or no enter
    // of it is under way or to come from an enter walk of this node that has still to reach it.
    // Only such a child hears that an exit transition starts, or exits when this node runs and it
    // does not (one taken over by an engine of kind 2).
    bool childHasEntered(const Node* child) const {
        return child->_running || (!child->_entering && !enterWalkAwaits(child));
    }
    bool enterWalkAwaits(const Node* child) const;
    // The steps of a removal before the child is unlisted, for a child the caller holds and has
    // marked as leaving: exit when this node (or, its parent gone meanwhile, the child) runs and
    // the child has entered, or while its enter is under way; the physics bodies of its subtree
    // (or its own alone), cleanup when asked, the parent cleared.
    void leaveChild(Node* child, bool cleanup, bool subtreeBodies);
    // removeAllChildren's steps over one of this node's lists, for a caller that holds this node
    // and keeps other removals off the list meanwhile: each child still here at its turn, those
    // added meanwhile too, leaves once (one that a removal under way is taking away is left to
    // it); then the list is emptied and its references dropped.
    void leaveAll(std::vector<Node*>& list, bool cleanup, bool subtreeBodies);
    // The last steps of an insertion, once the child is listed and its parent set: for a running
    // node the child's enter steps, the child held across them, then the cascaded colour and opacity.
    // A handler that takes the child away (or this node off the stage) ends them.
    void enterChild(Node* child);
    void completeInsertion(Node* child);
    void stampOrderOfArrival();
    void sendScriptNodeEventAfter(int action);
    // Takes over the reference the caller holds on the record and drops the old one.
    void replaceManagers(NodeManagers* managers);
    bool sendScriptNodeEventBefore(int action);

    // State that few nodes ever use (names, user data, script callbacks, components, a physics
    // body and its rotation, an additional transform, a node-to-parent matrix that is not flat, the
    // cached inverse, a normalized position, rotations about X and Y, an explicit quaternion, skews,
    // a Z scale of its own, the script update handler): one record, made on first use, so the many
    // nodes that never touch it stay small.
    struct RareState;
    RareState& rareState() const;
    const std::string& nameRef() const;
    bool nameMatches(const std::string& name, std::size_t hash) const;
    PhysicsBody* attachedPhysicsBody() const;

    // The fields every visit reads or writes come first, the flags in the base's tail padding.
    // No holes: the fields of two bytes and one go last.
    bool _visible : 1;
    bool _transformUpdated : 1;
    mutable bool _transformDirty : 1;
    mutable bool _inverseDirty : 1;
    bool _contentSizeDirty : 1;
    bool _reorderChildDirty : 1;
    bool _usingNormalizedPosition : 1;
    bool _normalizedPositionDirty : 1;
    bool _ignoreAnchorPointForPosition : 1;
    bool _useAdditionalTransform : 1;
    bool _hasPhysicsBody : 1;
    bool _updateTransformFromPhysics : 1;
    bool _physicsTransformDirty : 1;
    bool _running : 1;
    bool _isTransitionFinished : 1;
    bool _cascadeColorEnabled : 1;
    bool _cascadeOpacityEnabled : 1;
    // Set by setName, even to an empty name: only named nodes are found by name.
    bool _hasName : 1;
    // The record's skews, Z scale or rotations about X and Y may be other than their defaults; a
    // flat node's matrix is built without reading the record.
    bool _placementInRecord : 1;
    // setScale gave all three axes one value: the Z scale reads the X scale.
    bool _scaleZFollowsX : 1;
    // The quaternion set explicitly, kept in the record as given.
    bool _rotationQuatInRecord : 1;
    // An Euler angle was set: the quaternion is made from the angles when asked for.
    bool _rotationQuatDerived : 1;
    // The cached node-to-parent matrix is not flat (rotations about X or Y, an additional
    // transform, a matrix set from outside): the record keeps all of it. A flat matrix is the
    // identity but for the six entries in _flatTransform, the Z scale and the Z position; the four
    // zeros a negative scale or a skew can turn to negative zeros keep their signs here.
    mutable bool _transformInRecord : 1;
    mutable bool _negativeZeroM2 : 1;
    mutable bool _negativeZeroM6 : 1;
    mutable bool _negativeZeroM8 : 1;
    mutable bool _negativeZeroM9 : 1;
    // Skipped by a culling container while its transform changed (markVisitSkipped).
    bool _visitSkipped : 1;
    // The children or their placements changed (childMovedSinceCleared).
    bool _childMoved : 1;
    // Set by the scene's constructor: a scene among the ancestors is found without a dynamic_cast
    // per ancestor and insertion.
    bool _isScene : 1;
    // A removal is taking the node out of its parent (its exit and cleanup are running).
    bool _leavingParent : 1;
    // removeAllChildren is under way: it takes every child there is, added meanwhile or not.
    bool _removingAllChildren : 1;

    uint8_t _displayedOpacity = 255;
    uint8_t _realOpacity = 255;
    Color3B _displayedColor = Color3B(255, 255, 255);
    Color3B _realColor = Color3B(255, 255, 255);

    int _localZOrder = 0;
    float _globalZOrder = 0.0f;
    int _orderOfArrival = 0;

    Vec2 _position;
    // Kept here, not in the record: the batching of sprites reads it.
    float _positionZ = 0.0f;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    float _rotationZ_X = 0.0f;
    float _rotationZ_Y = 0.0f;
    Vec2 _anchorPointInPoints;
    Size _contentSize;
    // Read when a setter runs or a script asks, not on every frame.
    Vec2 _anchorPoint;

    Node* _parent = nullptr;
    std::vector<Node*> _children;
    // Never null (the empty record when there is no director); one reference.
    NodeManagers* _managers;
    GLProgramState* _glProgramState = nullptr;
    // Beside the per-frame fields: setting a rotation reads it to find the X and Y parts.
    mutable std::unique_ptr<RareState> _rare;

    Mat4 _modelViewTransform;
    // Entries 0, 1, 4, 5, 12 and 13 of the cached node-to-parent matrix while it is flat.
    mutable AffineTransform _flatTransform;

    int _tag = INVALID_TAG;
    unsigned short _cameraMask = 1;
    // The kind of the script engine present when the node was made (0 none, 1 or 2). Last, in the
    // padding, which leaves the flags their four bytes of the base's tail.
    uint8_t _scriptType = 0;
    // An enter (an exit) of the node is under way: its walk goes on only while the flag stays set.
    // An exit (an enter) that a handler starts meanwhile clears it, and that walk stops where it
    // is; the one started by the handler leaves the node as it should be.
    bool _entering : 1;
    bool _exiting : 1;
    // The node's script heard "enter" and has not heard "exit" since: an enter or exit that cut
    // the other short sends no event when the script did not hear that one's.
    bool _enterSent : 1;

private:
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
};

}  // namespace bolt
