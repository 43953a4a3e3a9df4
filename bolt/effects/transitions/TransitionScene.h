#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "bolt/foundation/RefPtr.h"
#include "bolt/scene/nodes/Scene.h"

namespace bolt {

class Action;
class ActionInterval;
class FiniteTimeAction;
class Renderer;

// A temporary scene that the director runs in place of a scene change. It holds the scene that was
// running (the outgoing one) and the scene to run next (the incoming one), plays actions on them,
// or on stand-ins made from them, for its duration, and then asks the director to replace it with
// the incoming scene.
//
// The director leaves the enter and exit calls of both scenes to the transition: the outgoing scene
// starts its exit when the transition enters and finishes it when the transition exits; the
// incoming scene enters with the transition and finishes its entry when the transition exits. No
// event reaches any listener in between.
//
// A transition left before its end (the director switched to another scene while it ran, or the
// transition that took over from it ended) hands nothing over: its exit stops what it started, puts
// both scenes back in place and shown, and exits both; its cleanup cleans up each scene it exited
// that the director's stack no longer holds.
class TransitionScene : public Scene {
public:
    // Null when the arguments are refused (see initWithDuration) or memory runs out.
    static TransitionScene* create(float duration, Scene* scene);

    ~TransitionScene() override;

    // False, leaving the transition unusable, for a null incoming scene, for the scene the
    // director runs now, for a duration that is negative or not finite, and when the incoming or
    // the running scene has the transition below it already (it would draw itself; a warning says
    // so). Otherwise the outgoing scene is the director's running scene, or a new empty scene when
    // nothing runs. Both scenes are listed in HoldLinks while held, so that the transition cannot
    // be added below either later.
    virtual bool initWithDuration(float duration, Scene* scene);

    // The end of every transition, called by its last action: both scenes are put back in place
    // (visible incoming, hidden outgoing, at (0, 0), scale 1, rotation 0, no additional transform)
    // and the hand-over is scheduled for the next scheduler pass. Nothing for a transition that
    // does not run.
    void finish();
    // Shows the incoming scene and hides the outgoing one.
    void hideOutShowIn();
    // The hand-over that finish schedules: the director replaces this transition with the
    // incoming scene. Nothing unless the director runs this transition (one left before its end,
    // or drawn by another transition, has nothing to hand over). The argument (the scheduler's
    // delta) is not used.
    void switchToInScene(float ignored);

    Scene* getInScene() const { return _inScene; }
    Scene* getOutScene() const { return _outScene; }
    float getDuration() const { return _duration; }
    bool isInSceneOnTop() const { return _isInSceneOnTop; }

    // A transition added below one of its own scenes leaves that scene to its tree: it neither
    // enters, exits, cleans up nor draws it. An incoming scene that runs already is not entered
    // again.
    void onEnter() override;
    void onExit() override;
    void cleanup() override;
    using Scene::visit;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Scene::draw;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // Whether the scene is a transition; what the director asks before it enters or exits scenes.
    static bool isTransition(const Scene* scene);

protected:
    TransitionScene();

    // Sets the draw order: in scene on top (the outgoing scene drawn first) unless a class says
    // otherwise.
    virtual void decideSceneOrder();

    // The scene, unless it is this transition or one of its ancestors (then null).
    Scene* drivenScene(Scene* scene) const;
    // Whether the director is switching from this transition to its incoming scene, which then
    // runs on; any other exit leaves the transition before its end.
    bool handsOver() const;
    // Whether the director's scene stack holds the scene: it runs again later.
    bool stackHolds(const Scene* scene) const;
    // The two nodes standing for the scenes (the scenes themselves or stand-ins for them), in
    // scene order, with the given transform.
    void visitInSceneOrder(Node* in, Node* out, Renderer* renderer, const Mat4& transform, uint32_t flags);
    // The call-function action that ends the transition.
    FiniteTimeAction* finishAction();
    // A call-function action that calls the member on this transition while it runs.
    template <class Transition>
    FiniteTimeAction* callAction(void (Transition::*member)()) {
        return callWhileRunning([member](TransitionScene* self) { (static_cast<Transition*>(self)->*member)(); });
    }
    FiniteTimeAction* callWhileRunning(std::function<void(TransitionScene*)> call);
    // Runs the action on the target; when either is missing (an action that could not be made),
    // finishes at once instead, so that no transition is left without an end.
    void runOrFinish(Node* target, FiniteTimeAction* action);
    // Runs the action on a node the transition moves (one of its scenes, or a node of its own that
    // stands for them) and keeps it, so that leaving before the end stops it.
    void play(Node* target, FiniteTimeAction* action);
    // The director's window size in points.
    Size windowSize() const;

    // How every transition is made: the new object, made by the caller's own class, initialised
    // with the arguments and autoreleased; deleted, and null, when it could not be allocated or
    // its initialisation refuses the arguments.
    template <class Made, class... Args>
    static Made* adopt(Made* made, Args&&... args) {
        if (made && made->initWithDuration(static_cast<Args&&>(args)...)) {
            made->autorelease();
            return made;
        }
        delete made;
        return nullptr;
    }

    Scene* _inScene = nullptr;
    Scene* _outScene = nullptr;
    // What play started since the transition entered.
    struct Played {
        RefPtr<Node> target;
        RefPtr<Action> action;
    };
    std::vector<Played> _played;
    // What the call-function actions hold instead of the transition: cleared when it is destroyed,
    // so an action that outlives an abandoned transition calls nothing.
    std::shared_ptr<TransitionScene*> _handle;
    float _duration = 0.0f;
    bool _isInSceneOnTop = false;
    bool _isSendCleanupToScene = false;
    // The scenes the last exit left for cleanup to clean up, once.
    bool _cleanOutScene = false;
    bool _cleanInScene = false;
    bool _visiting = false;
    // While it enters, exits or cleans up the scenes it drives: through another transition below
    // them, those scenes can hold this one again, and the step must not start over.
    bool _drivingScenes = false;
};

// A transition with an orientation; what each value means is stated by the classes that use it.
class TransitionSceneOriented : public TransitionScene {
public:
    // Null when the transition's initialisation refuses the arguments.
    static TransitionSceneOriented* create(float duration, Scene* scene, int orientation);

    using TransitionScene::initWithDuration;
    bool initWithDuration(float duration, Scene* scene, int orientation);

    int getOrientation() const { return _orientation; }

protected:
    TransitionSceneOriented() = default;

    int _orientation = 0;
};

// Transitions whose main action can be wrapped in an easing action.
class TransitionEaseScene {
public:
    virtual ~TransitionEaseScene() = default;
    virtual ActionInterval* easeActionWithAction(ActionInterval* action) = 0;
};

}  // namespace bolt
