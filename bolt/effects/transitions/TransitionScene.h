#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "bolt/director/SceneTransition.h"
#include "bolt/foundation/RefPtr.h"
#include "bolt/scene/nodes/Scene.h"

namespace bolt {

class Action;
class ActionInterval;
class FiniteTimeAction;
class Renderer;

// A temporary scene that the director runs in place of a scene change. It holds the scene that was
// running (the outgoing one) and the scene to run next (the incoming one), plays actions on them,
// or on stand-ins made from them, for its duration, and then hands its place in the director's
// stack to the incoming scene.
//
// The director's scene switch alone sends the two scenes their enter, exit and cleanup calls (see
// SceneSwitch): while the transition plays, the outgoing scene has started its exit and the
// incoming one has entered; at the hand-over the outgoing scene exits and the incoming one finishes
// its entry. No touch reaches any listener while it plays.
//
// A transition plays once. Left before its end (the director switched to another scene while it
// played) it stops what it started and puts both scenes back in place, shown; shown again later (a
// scene pushed over it popped) it does not play again but ends at once, and its incoming scene
// takes its place. So does one that would not start from the scene the director runs.
class TransitionScene : public Scene, public SceneTransition {
public:
    // Null when the arguments are refused (see initWithDuration) or memory runs out.
    static TransitionScene* create(float duration, Scene* scene);

    ~TransitionScene() override;

    // False, leaving the transition unusable, for a null incoming scene, for the scene the
    // director runs now, for an incoming scene that is a transition itself (a warning says so),
    // for a duration that is negative or not finite, and when the incoming or the running scene
    // has the transition below it already (it would draw itself; a warning says so). Otherwise the
    // outgoing scene is the director's running scene, or a new empty scene when nothing runs. Both
    // scenes are listed in HoldLinks while held, so that the transition cannot be added below
    // either later.
    virtual bool initWithDuration(float duration, Scene* scene);

    // The end of every transition, called by its last action: both scenes are put back in place
    // (visible incoming, hidden outgoing, at (0, 0), scale 1, rotation 0, no additional transform)
    // and the hand-over is scheduled for the next scheduler pass. Nothing for a transition that
    // does not play.
    void finish();
    // Shows the incoming scene and hides the outgoing one.
    void hideOutShowIn();
    // The hand-over that finish schedules: the director gives the transition's place in its stack
    // to the incoming scene. Nothing unless the transition plays. The argument (the scheduler's
    // delta) is not used.
    void switchToInScene(float ignored);

    Scene* getInScene() const { return _inScene; }
    Scene* getOutScene() const { return _outScene; }
    float getDuration() const { return _duration; }
    bool isInSceneOnTop() const { return _isInSceneOnTop; }

    // Entered by the director to play, it sets up and starts its actions (the classes do, in
    // their onEnter); entered any other way (added below a node) it only enters as a node.
    void onEnter() override;
    void onExit() override;
    using Scene::visit;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Scene::draw;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // Whether the scene is a transition; what the director asks before it enters or exits scenes.
    static bool isTransition(const Scene* scene);

    // ---- what the director's scene switch asks ----
    Scene* getTransitionInScene() const override { return _inScene; }
    Scene* getTransitionOutScene() const override { return _outScene; }
    bool hasBegun() const override { return _phase != Phase::Made; }
    void beginPlaying() override;
    void stopPlaying() override;

protected:
    TransitionScene();

    // Sets the draw order: in scene on top (the outgoing scene drawn first) unless a class says
    // otherwise.
    virtual void decideSceneOrder();

    // True in the onEnter that starts the transition playing: the classes set up only then.
    bool isStartingToPlay() const { return _startingToPlay; }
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
    bool _visiting = false;

private:
    // Made; begun by the director (about to be entered); playing; finished (its hand-over
    // scheduled); stopped (it never plays or hands over again).
    enum class Phase : unsigned char { Made, Begun, Playing, Finished, Stopped };
    Phase _phase = Phase::Made;
    bool _startingToPlay = false;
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
