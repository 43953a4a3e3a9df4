#pragma once

#include <cstddef>
#include <vector>

namespace bolt {

class Director;
class Scene;
class SceneTransition;

// The one owner of the director's scenes: the stack the game changes, and which scenes are on the
// stage. Every scene change comes here, and every enter, exit and cleanup call a scene gets comes
// from here, transitions' scenes included:
//
// - The game's requests (push, replace, pop, pop to a level, a transition's hand-over) only change
//   the stack; nothing is called out then. The calls come at one point of the frame, `apply`, which
//   brings the stage to what the stack's top asks for one call at a time and looks at the stack
//   again after each, so a handler that changes the scenes is followed from where it left them.
// - What the top asks: a scene that is no transition runs (entered, then its entry finished). A
//   transition that plays runs with its incoming scene entered and its outgoing scene exiting. A
//   transition plays once, when it becomes the top straight from the scene it was made over (or
//   when nothing ran yet); one that cannot, or that played before and was left (something was
//   pushed over it, then popped), ends at once where it shows: its incoming scene takes its place.
// - A scene leaving the stage hears exitTransitionStart (unless it has already) and exit; one
//   coming on hears enter and, once nothing is left to finish its entry, enterTransitionFinish. A
//   scene's calls alternate: enter, (enterTransitionFinish), exitTransitionStart, exit.
// - Cleanup: every scene the stack took (with a transition's two scenes) is cleaned up once,
//   after its last exit, when neither the stack nor a transition the stack holds holds it any more.
//   A scene on the stack keeps its actions and timers while a scene pushed over it runs.
//
// Every scene named here is retained while it is named. Main thread only.
class SceneSwitch {
public:
    explicit SceneSwitch(Director& owner) : _owner(owner) {}
    ~SceneSwitch() { releaseAll(); }
    SceneSwitch(const SceneSwitch&) = delete;
    SceneSwitch& operator=(const SceneSwitch&) = delete;

    // ---- requests: the stack changes now, the scenes hear of it at the next apply ----
    void push(Scene* scene);
    // The top of the stack becomes the scene (the top pushed or replaced earlier in the frame, when
    // there is one); on an empty stack it is pushed. Nothing for the scene already pending.
    void replace(Scene* scene);
    // Nothing on an empty stack (a warning); emptying it ends the director.
    void pop();
    // Pops down to `level` scenes; nothing when the stack holds no more than that. Level 0 ends the
    // director, which the caller does.
    void popToLevel(std::size_t level);
    // The transition played to its end: its place in the stack goes to its incoming scene. Nothing
    // for a transition that does not play now.
    void handOver(Scene* transition);

    // ---- the switch ----
    // Brings the stage to what the stack asks. Nothing while the stack is empty (the director ends,
    // and its reset takes the scenes down), nor when reached again from a handler it called.
    void apply();
    // Empties the stack and takes every scene down: each on the stage leaves it, each owed a
    // cleanup gets it. For the director's reset (end, restart).
    void takeDown();

    // Lets go of every scene without a call (a director going away without its reset).
    void releaseAll();

    bool isPending() const { return _pending; }
    Scene* running() const { return _running; }
    // The top of the stack while a change waits for the switch.
    Scene* pendingScene() const { return _pending && !_stack.empty() ? _stack.back() : nullptr; }
    bool sendsCleanup() const { return _sendCleanup; }
    const std::vector<Scene*>& stack() const { return _stack; }

private:
    enum class Stage : unsigned char { Entered, Finished, Leaving };
    enum class Want : unsigned char { None, Entered, Finished, Leaving };
    struct Live {
        Scene* scene;
        Stage stage;
    };
    struct Target {
        Scene* scene;
        Want want;
    };
    struct Targets {
        Target items[3];
        std::size_t count = 0;
        Want wantFor(const Scene* scene) const;
    };

    static SceneTransition* transitionOf(Scene* scene);

    // Lists the scene (and a transition's scenes) as owed a cleanup, once.
    void take(Scene* scene);
    // The stack's top once transitions that do not play have ended; starts or stops the playing
    // transition to match.
    Scene* settleTop();
    void setPlaying(Scene* transition);
    void setRunning(Scene* scene);
    Targets targetsFor(Scene* top) const;
    // One call towards the targets; false when there is nothing left to do.
    bool step(Scene* top);
    bool leaveStep(const Targets& targets);
    bool cleanupStep();
    bool enterStep(const Targets& targets, bool onlyFinishing);
    // Whether the stack, or a transition it holds (at any depth), holds the scene.
    bool isHeld(const Scene* scene) const;
    Live* findLive(const Scene* scene);
    void releaseStack();

    Director& _owner;
    std::vector<Scene*> _stack;
    std::vector<Live> _live;    // in the order the scenes came on
    std::vector<Scene*> _owed;  // in the order the stack took them
    Scene* _running = nullptr;
    Scene* _playing = nullptr;
    // The playing transition once it has handed over (not retained: _playing holds it).
    const Scene* _handedOver = nullptr;
    bool _pending = false;
    bool _sendCleanup = false;
    bool _busy = false;
};

}  // namespace bolt
