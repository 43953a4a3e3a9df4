#include "bolt/editor-support/timeline/ActionTimeline.h"

#include <new>
#include <vector>

#include "bolt/editor-support/timeline/ActionTimelineData.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/WarnedNames.h"
#include "bolt/scene/nodes/Node.h"

namespace studio {
namespace timeline {

namespace {

// Keeps an engine object alive across a call out to a callback, which may drop the last other
// reference to it (a script stopping the action from its own event handler).
class KeepAlive {
public:
    explicit KeepAlive(bolt::Ref* object) : _object(object) { _object->retain(); }
    ~KeepAlive() { _object->release(); }
    KeepAlive(const KeepAlive&) = delete;
    KeepAlive& operator=(const KeepAlive&) = delete;

private:
    bolt::Ref* _object;
};

// The frame a clock time falls in, truncated toward zero; times outside the 32-bit frame range
// (an absurd speed or delta from a script) saturate instead of being undefined.
int frameAtTime(double time, float frameInterval) {
    const double frame = time / static_cast<double>(frameInterval);
    if (!(frame == frame)) return 0;
    if (frame >= 2147483647.0) return 2147483647;
    if (frame <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(frame);
}

double timeOfFrame(int frame, float frameInterval) {
    return static_cast<double>(static_cast<float>(frame) * frameInterval);
}

}  // namespace

template <class Fn>
void ActionTimeline::forEachTimeline(Fn fn) {
    // A copy retains every timeline, so a frame-event callback that removes timelines (or the last
    // reference to this action) leaves the iteration on live objects.
    const bolt::Vector<Timeline*> timelines = _timelineList;
    for (Timeline* timeline : timelines) fn(timeline);
}

ActionTimeline* ActionTimeline::create() {
    auto* action = new (std::nothrow) ActionTimeline();
    if (action == nullptr) return nullptr;
    action->init();
    action->autorelease();
    return action;
}

ActionTimeline::ActionTimeline() = default;

ActionTimeline::~ActionTimeline() {
    for (Timeline* timeline : _timelineList) {
        if (timeline->getActionTimeline() == this) timeline->setActionTimeline(nullptr);
    }
}

ActionTimeline* ActionTimeline::clone() const {
    ActionTimeline* action = create();
    if (action == nullptr) return nullptr;
    action->setDuration(_duration);
    action->setTimeSpeed(_timeSpeed);
    for (const auto& entry : _timelineMap) {
        for (Timeline* timeline : entry.second) {
            if (Timeline* copy = timeline->clone()) action->addTimeline(copy);
        }
    }
    for (const auto& entry : _animationInfos) action->addAnimationInfo(entry.second);
    return action;
}

void ActionTimeline::startWithTarget(bolt::Node* target) {
    bolt::Action::startWithTarget(target);
    if (target == nullptr) return;
    // Inner-action frames of an outer timeline find this action by its node's tag.
    setTag(target->getTag());

    // Pre-order over the tree (a node, then each child's subtree in child order), kept on an
    // explicit stack so that a deep tree cannot exhaust the call stack.
    std::vector<bolt::Node*> pending{target};
    while (!pending.empty()) {
        bolt::Node* node = pending.back();
        pending.pop_back();
        int actionTag = 0;
        if (findActionTag(node, &actionTag)) {
            auto found = _timelineMap.find(actionTag);
            if (found != _timelineMap.end()) {
                for (Timeline* timeline : found->second) timeline->setNode(node);
            }
        }
        const std::vector<bolt::Node*>& children = node->getChildren();
        for (auto child = children.rbegin(); child != children.rend(); ++child) pending.push_back(*child);
    }
}

void ActionTimeline::step(float delta) {
    if (!_playing || _timelineMap.empty() || _duration == 0) return;
    KeepAlive keepAlive(this);

    _time += static_cast<double>(delta * _timeSpeed);
    _currentFrame = frameAtTime(_time, _frameInterval);
    stepToFrame(_currentFrame);

    const double endTime = timeOfFrame(_endFrame, _frameInterval);
    if (_time > endTime) {
        if (_lastFrameCallback) {
            // A copy: the callback may replace or clear itself.
            const LastFrameCallFunc callback = _lastFrameCallback;
            callback();
        }
        _playing = _loop;
        if (_loop) {
            gotoFrameAndPlay(_startFrame, _endFrame, true);
        } else {
            _time = timeOfFrame(_endFrame, _frameInterval);
        }
    }
}

void ActionTimeline::play(const std::string& name, bool loop) {
    auto found = _animationInfos.find(name);
    if (found == _animationInfos.end()) {
        // Once per name: a script may ask every frame, or of each of many copies of a layout.
        static bolt::WarnedNames warned;
        if (warned.firstTime(name)) BOLT_LOG_WARN("ActionTimeline: no animation named \"%s\"", name.c_str());
        return;
    }
    const AnimationInfo info = found->second;
    gotoFrameAndPlay(info.startIndex, info.endIndex, loop);
}

void ActionTimeline::gotoFrameAndPlay(int startIndex) {
    gotoFrameAndPlay(startIndex, true);
}

void ActionTimeline::gotoFrameAndPlay(int startIndex, bool loop) {
    gotoFrameAndPlay(startIndex, _duration, loop);
}

void ActionTimeline::gotoFrameAndPlay(int startIndex, int endIndex, bool loop) {
    gotoFrameAndPlay(startIndex, endIndex, startIndex, loop);
}

void ActionTimeline::gotoFrameAndPlay(int startIndex, int endIndex, int currentFrameIndex, bool loop) {
    _startFrame = startIndex;
    _endFrame = endIndex;
    _currentFrame = currentFrameIndex;
    _loop = loop;
    _time = timeOfFrame(_currentFrame, _frameInterval);
    resume();
    gotoFrame(_currentFrame);
}

void ActionTimeline::gotoFrameAndPause(int startIndex) {
    _startFrame = startIndex;
    _currentFrame = startIndex;
    _time = timeOfFrame(_currentFrame, _frameInterval);
    pause();
    gotoFrame(_currentFrame);
}

void ActionTimeline::setCurrentFrame(int frameIndex) {
    if (frameIndex < _startFrame || frameIndex > _endFrame) return;
    _currentFrame = frameIndex;
    _time = timeOfFrame(_currentFrame, _frameInterval);
}

void ActionTimeline::addTimeline(Timeline* timeline) {
    if (timeline == nullptr) return;
    bolt::Vector<Timeline*>& tagged = _timelineMap[timeline->getActionTag()];
    if (tagged.contains(timeline)) return;
    _timelineList.pushBack(timeline);
    tagged.pushBack(timeline);
    timeline->setActionTimeline(this);
}

void ActionTimeline::removeTimeline(Timeline* timeline) {
    if (timeline == nullptr) return;
    auto found = _timelineMap.find(timeline->getActionTag());
    if (found == _timelineMap.end() || !found->second.contains(timeline)) return;
    KeepAlive keepAlive(timeline);
    timeline->setActionTimeline(nullptr);
    found->second.eraseObject(timeline);
    _timelineList.eraseObject(timeline);
}

void ActionTimeline::addAnimationInfo(const AnimationInfo& info) {
    _animationInfos.emplace(info.name, info);
}

void ActionTimeline::removeAnimationInfo(const std::string& name) {
    _animationInfos.erase(name);
}

bool ActionTimeline::IsAnimationInfoExists(const std::string& name) const {
    return _animationInfos.find(name) != _animationInfos.end();
}

AnimationInfo ActionTimeline::getAnimationInfo(const std::string& name) const {
    auto found = _animationInfos.find(name);
    return found != _animationInfos.end() ? found->second : AnimationInfo();
}

void ActionTimeline::gotoFrame(int frameIndex) {
    if (_target == nullptr) return;
    forEachTimeline([frameIndex](Timeline* timeline) { timeline->gotoFrame(frameIndex); });
}

void ActionTimeline::stepToFrame(int frameIndex) {
    forEachTimeline([frameIndex](Timeline* timeline) { timeline->stepToFrame(frameIndex); });
}

void ActionTimeline::fireFrameEvent(Frame* frame) {
    if (!_frameEventCallback) return;
    KeepAlive keepAlive(this);
    const FrameEventCallFunc callback = _frameEventCallback;
    callback(frame);
}

}  // namespace timeline
}  // namespace studio
