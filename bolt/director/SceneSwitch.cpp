#include "bolt/director/SceneSwitch.h"

#include <algorithm>
#include <utility>

#include "bolt/director/Director.h"
#include "bolt/director/NodeHooks.h"
#include "bolt/director/SceneTransition.h"
#include "bolt/director/events/EventDispatcher.h"
#include "bolt/foundation/Log.h"

namespace bolt {

namespace scene_switch_detail {

// Handlers that keep changing the scenes (an enter handler that pushes a new scene every time)
// would keep one switch going for ever: past this many calls it stops for the frame and goes on
// at the next.
constexpr int kMaxCallsPerSwitch = 10000;

Node* asNode(Scene* scene) {
    const NodeHooks& hooks = nodeHooks();
    return (scene && hooks.sceneAsNode) ? hooks.sceneAsNode(scene) : nullptr;
}

void retain(Scene* scene) {
    if (Node* node = asNode(scene); node && nodeHooks().retain) nodeHooks().retain(node);
}

void release(Scene* scene) {
    if (Node* node = asNode(scene); node && nodeHooks().release) nodeHooks().release(node);
}

// One lifecycle call on a scene, which the caller holds.
void send(void (*NodeHooks::*call)(Node*), Scene* scene) {
    const NodeHooks& hooks = nodeHooks();
    Node* node = asNode(scene);
    if (node && hooks.*call) (hooks.*call)(node);
}

// Sets a flag for as long as a step it guards runs.
class BusyScope {
public:
    explicit BusyScope(bool& flag) : _flag(flag) { _flag = true; }
    ~BusyScope() { _flag = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& _flag;
};

}  // namespace scene_switch_detail

namespace ssd = scene_switch_detail;

void SceneSwitch::releaseAll() {
    // Taken out first: releasing a scene may run code that looks at the director's scenes.
    releaseStack();
    std::vector<Live> live;
    live.swap(_live);
    std::vector<Scene*> owed;
    owed.swap(_owed);
    Scene* running = std::exchange(_running, nullptr);
    Scene* playing = std::exchange(_playing, nullptr);
    _handedOver = nullptr;
    _pending = false;
    for (const Live& entry : live) ssd::release(entry.scene);
    for (Scene* scene : owed) ssd::release(scene);
    ssd::release(running);
    ssd::release(playing);
}

SceneTransition* SceneSwitch::transitionOf(Scene* scene) {
    const NodeHooks& hooks = nodeHooks();
    return (scene && hooks.asTransition) ? hooks.asTransition(scene) : nullptr;
}

// ---- requests ----

void SceneSwitch::take(Scene* scene) {
    // A transition's outgoing scene may be a transition, whose own scenes come along: a chain, never
    // a loop (a transition cannot hold itself), walked without recursion. A transition still owed
    // its cleanup may hold scenes that had theirs already: they are walked to all the same.
    Scene* next = scene;
    while (next) {
        Scene* current = next;
        next = nullptr;
        if (std::find(_owed.begin(), _owed.end(), current) == _owed.end()) {
            ssd::retain(current);
            _owed.push_back(current);
        }
        if (SceneTransition* transition = transitionOf(current)) {
            take(transition->getTransitionInScene());
            next = transition->getTransitionOutScene();
        }
    }
}

void SceneSwitch::push(Scene* scene) {
    _sendCleanup = false;
    take(scene);
    ssd::retain(scene);
    _stack.push_back(scene);
    _pending = true;
}

void SceneSwitch::replace(Scene* scene) {
    if (_pending && !_stack.empty() && _stack.back() == scene) return;
    _sendCleanup = true;
    take(scene);
    ssd::retain(scene);
    if (_stack.empty()) {
        _stack.push_back(scene);
    } else {
        ssd::release(std::exchange(_stack.back(), scene));
    }
    _pending = true;
}

void SceneSwitch::pop() {
    if (_stack.empty()) {
        BOLT_LOG_WARN("Director::popScene: the scene stack is empty");
        return;
    }
    Scene* top = _stack.back();
    _stack.pop_back();
    ssd::release(top);
    _sendCleanup = true;
    _pending = true;
    // Nothing left to switch to: the director ends, and its reset takes the scenes down.
    if (_stack.empty()) _owner.end();
}

void SceneSwitch::popToLevel(std::size_t level) {
    if (level >= _stack.size()) return;
    while (_stack.size() > level) {
        Scene* top = _stack.back();
        _stack.pop_back();
        ssd::release(top);
    }
    _sendCleanup = true;
    _pending = true;
}

void SceneSwitch::handOver(Scene* transition) {
    if (!transition || transition != _playing) return;
    SceneTransition* played = transitionOf(transition);
    Scene* in = played ? played->getTransitionInScene() : nullptr;
    if (!in) return;
    // Its own place: a scene pushed over it earlier in the frame stays on top.
    auto place = std::find(_stack.rbegin(), _stack.rend(), transition);
    if (place == _stack.rend()) return;
    ssd::retain(in);
    *place = in;
    ssd::release(transition);
    // It plays until the switch takes it off the stage, but has played: given to the stack again
    // before then (pushed in the same frame), it ends at once like any transition shown again.
    _handedOver = transition;
    _pending = true;
}

// ---- the switch ----

void SceneSwitch::apply() {
    if (_busy) return;
    ssd::BusyScope busy(_busy);
    for (int calls = 0; calls < ssd::kMaxCallsPerSwitch; ++calls) {
        // A handler that popped the last scene ended the director: its reset does the rest.
        if (_stack.empty() || !step(settleTop())) {
            _pending = false;
            return;
        }
    }
    BOLT_LOG_WARN("Director: scene handlers kept changing the scenes; the scene change goes on next frame");
}

Scene* SceneSwitch::settleTop() {
    for (;;) {
        Scene* top = _stack.back();
        SceneTransition* transition = transitionOf(top);
        if (!transition) {
            setPlaying(nullptr);
            return top;
        }
        if (top == _playing && top != _handedOver) return top;
        Scene* in = transition->getTransitionInScene();
        if (in && !transition->hasBegun() && (!_running || transition->getTransitionOutScene() == _running)) {
            setPlaying(top);
            transition->beginPlaying();
            return top;
        }
        // It played already, or would not go from the scene that runs: it ends at once.
        transition->stopPlaying();
        if (!in) {
            setPlaying(nullptr);
            return top;
        }
        take(in);
        ssd::retain(in);
        _stack.back() = in;
        ssd::release(top);
    }
}

void SceneSwitch::setPlaying(Scene* transition) {
    if (transition == _playing) return;
    _handedOver = nullptr;
    Scene* stopped = std::exchange(_playing, transition);
    ssd::retain(transition);
    if (stopped) {
        if (SceneTransition* played = transitionOf(stopped)) played->stopPlaying();
        ssd::release(stopped);
    }
    // No touch reaches a scene while a transition plays. The dispatcher stays off until the
    // director has a view, whatever a transition did before then.
    if ((stopped == nullptr) != (transition == nullptr)) {
        EventDispatcher* dispatcher = _owner.getEventDispatcher();
        if (dispatcher) dispatcher->setEnabled(!transition && _owner.getOpenGLView());
    }
}

void SceneSwitch::setRunning(Scene* scene) {
    if (scene == _running) return;
    ssd::retain(scene);
    ssd::release(std::exchange(_running, scene));
}

SceneSwitch::Want SceneSwitch::Targets::wantFor(const Scene* scene) const {
    for (std::size_t i = 0; i < count; ++i) {
        if (items[i].scene == scene) return items[i].want;
    }
    return Want::None;
}

SceneSwitch::Targets SceneSwitch::targetsFor(Scene* top) const {
    Targets targets;
    SceneTransition* transition = top == _playing ? transitionOf(top) : nullptr;
    if (transition) {
        Scene* out = transition->getTransitionOutScene();
        Scene* in = transition->getTransitionInScene();
        if (out && out != in && out != top) targets.items[targets.count++] = Target{out, Want::Leaving};
        targets.items[targets.count++] = Target{in, Want::Entered};
    }
    targets.items[targets.count++] = Target{top, Want::Finished};
    return targets;
}

bool SceneSwitch::step(Scene* top) {
    const Targets targets = targetsFor(top);
    if (leaveStep(targets)) return true;
    // From the first call the new scenes get, the director names the new top as its running scene.
    setRunning(top);
    return enterStep(targets, true) || cleanupStep() || enterStep(targets, false);
}

bool SceneSwitch::leaveStep(const Targets& targets) {
    for (std::size_t i = 0; i < _live.size(); ++i) {
        const Want want = targets.wantFor(_live[i].scene);
        // A scene that has started its exit cannot take it back: one wanted again exits and enters.
        if (want != Want::None && (_live[i].stage != Stage::Leaving || want == Want::Leaving)) continue;
        Scene* scene = _live[i].scene;
        if (_live[i].stage != Stage::Leaving) {
            _live[i].stage = Stage::Leaving;
            ssd::send(&NodeHooks::onExitTransitionDidStart, scene);
            return true;
        }
        // Held by this call until it returns; the owed list keeps it until its cleanup.
        _live.erase(_live.begin() + static_cast<std::ptrdiff_t>(i));
        ssd::send(&NodeHooks::onExit, scene);
        ssd::release(scene);
        return true;
    }
    return false;
}

bool SceneSwitch::enterStep(const Targets& targets, bool onlyFinishing) {
    for (std::size_t i = 0; i < targets.count; ++i) {
        Scene* scene = targets.items[i].scene;
        const Want want = targets.items[i].want;
        Live* live = findLive(scene);
        if (live && live->stage == Stage::Entered && want == Want::Finished) {
            live->stage = Stage::Finished;
            ssd::send(&NodeHooks::onEnterTransitionDidFinish, scene);
            return true;
        }
        if (onlyFinishing) continue;
        if (!live) {
            ssd::retain(scene);
            _live.push_back(Live{scene, Stage::Entered});
            ssd::send(&NodeHooks::onEnter, scene);
            return true;
        }
        if (want == Want::Leaving && live->stage != Stage::Leaving) {
            live->stage = Stage::Leaving;
            ssd::send(&NodeHooks::onExitTransitionDidStart, scene);
            return true;
        }
    }
    return false;
}

bool SceneSwitch::cleanupStep() {
    for (std::size_t i = 0; i < _owed.size(); ++i) {
        Scene* scene = _owed[i];
        if (findLive(scene) || isHeld(scene)) continue;
        _owed.erase(_owed.begin() + static_cast<std::ptrdiff_t>(i));
        ssd::send(&NodeHooks::cleanup, scene);
        ssd::release(scene);
        return true;
    }
    return false;
}

bool SceneSwitch::isHeld(const Scene* scene) const {
    for (Scene* entry : _stack) {
        // Down the chain of scenes a transition holds: its incoming scene (never a transition) and
        // its outgoing one (perhaps a transition again).
        for (Scene* held = entry; held;) {
            if (held == scene) return true;
            SceneTransition* transition = transitionOf(held);
            if (!transition) break;
            if (transition->getTransitionInScene() == scene) return true;
            held = transition->getTransitionOutScene();
        }
    }
    return false;
}

SceneSwitch::Live* SceneSwitch::findLive(const Scene* scene) {
    for (Live& live : _live) {
        if (live.scene == scene) return &live;
    }
    return nullptr;
}

void SceneSwitch::releaseStack() {
    std::vector<Scene*> stack;
    stack.swap(_stack);
    for (Scene* scene : stack) ssd::release(scene);
}

void SceneSwitch::takeDown() {
    if (_busy) return;
    ssd::BusyScope busy(_busy);
    int calls = 0;
    for (; calls < ssd::kMaxCallsPerSwitch; ++calls) {
        // Emptied on every pass: a scene a handler pushes while everything leaves goes too.
        releaseStack();
        setPlaying(nullptr);
        if (!_live.empty()) {
            Scene* scene = _live.front().scene;
            if (_live.front().stage != Stage::Leaving) {
                _live.front().stage = Stage::Leaving;
                ssd::send(&NodeHooks::onExitTransitionDidStart, scene);
            } else {
                _live.erase(_live.begin());
                ssd::send(&NodeHooks::onExit, scene);
                ssd::release(scene);
            }
            continue;
        }
        if (_owed.empty()) break;
        Scene* scene = _owed.front();
        _owed.erase(_owed.begin());
        ssd::send(&NodeHooks::cleanup, scene);
        ssd::release(scene);
    }
    if (calls == ssd::kMaxCallsPerSwitch) {
        BOLT_LOG_WARN("Director: scene handlers kept adding scenes while the director ended; the rest go without their calls");
    }
    releaseAll();
    // Handlers may have asked for more while the scenes left: nothing is pending after a reset.
    _pending = false;
}

}  // namespace bolt
