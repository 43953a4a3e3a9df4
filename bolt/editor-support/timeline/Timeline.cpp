#include "bolt/editor-support/timeline/Timeline.h"

#include <new>

#include "bolt/editor-support/timeline/ActionTimeline.h"
#include "bolt/scene/nodes/Node.h"

namespace studio {
namespace timeline {

namespace {

// A signed 32-bit difference that wraps instead of overflowing.
int32_t wrappingDifference(int a, int b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

}  // namespace

Timeline* Timeline::create() {
    auto* timeline = new (std::nothrow) Timeline();
    if (timeline != nullptr) timeline->autorelease();
    return timeline;
}

Timeline::~Timeline() {
    // Frames a script still holds no longer belong anywhere: they forget this timeline and the node
    // it drove.
    for (Frame* frame : _frames) {
        if (frame->getTimeline() != this) continue;
        frame->setTimeline(nullptr);
        frame->setNode(nullptr);
    }
}

void Timeline::adopt(Frame* frame) {
    frame->setTimeline(this);
    frame->setNode(_node.get());
}

void Timeline::addFrame(Frame* frame) {
    if (frame == nullptr) return;
    _frames.pushBack(frame);
    adopt(frame);
}

void Timeline::insertFrame(Frame* frame, int index) {
    if (frame == nullptr || index < 0 || index > _frames.size()) return;
    _frames.insert(index, frame);
    adopt(frame);
}

void Timeline::removeFrame(Frame* frame) {
    if (frame == nullptr) return;
    // Detached even when the list does not hold it: it leaves with neither timeline nor node.
    frame->setTimeline(nullptr);
    frame->setNode(nullptr);
    // The list's reference may be the last one: playback must not keep pointing at the frame.
    if (frame == _currentKeyFrame) _currentKeyFrame = nullptr;
    _frames.eraseObject(frame);
}

void Timeline::setActionTimeline(ActionTimeline* action) {
    _actionTimeline = action;
}

void Timeline::setNode(bolt::Node* node) {
    _node = node;
    for (Frame* frame : _frames) frame->setNode(node);
}

Timeline* Timeline::clone() const {
    Timeline* timeline = create();
    if (timeline == nullptr) return nullptr;
    timeline->_actionTag = _actionTag;
    for (Frame* frame : _frames) {
        if (Frame* copy = frame->clone()) timeline->addFrame(copy);
    }
    return timeline;
}

void Timeline::gotoFrame(int frameIndex) {
    if (_frames.empty()) return;
    searchKeyFrame(frameIndex);
    applyKeyFrame(frameIndex);
}

void Timeline::stepToFrame(int frameIndex) {
    if (_frames.empty()) return;
    advanceKeyFrame(frameIndex);
    applyKeyFrame(frameIndex);
}

void Timeline::applyKeyFrame(int frameIndex) {
    if (_currentKeyFrame == nullptr) return;
    float percent = 0.0f;
    if (_betweenDuration != 0) {
        percent = static_cast<float>(wrappingDifference(frameIndex, _currentKeyFrameIndex)) /
                  static_cast<float>(_betweenDuration);
    }
    _currentKeyFrame->apply(percent);
}

void Timeline::resetPlayback() {
    _currentKeyFrame = nullptr;
    _currentKeyFrameIndex = 0;
    _fromIndex = 0;
    _toIndex = 0;
    _betweenDuration = 0;
}

void Timeline::enterCurrentKeyFrame(Frame* from, Frame* to, int frameIndex) {
    _currentKeyFrame = from;
    // Entering writes into the node and may call out to the frame-event callback; the frames stay
    // alive through the call even if the callback empties this timeline.
    from->retain();
    to->retain();
    from->enterFrame(to, frameIndex);
    to->release();
    from->release();
}

void Timeline::searchKeyFrame(int frameIndex) {
    const int count = static_cast<int>(_frames.size());
    const unsigned int index = static_cast<unsigned int>(frameIndex);
    const unsigned int first = frameIndexAt(0);
    const unsigned int last = frameIndexAt(count - 1);
    bool enterAnew = false;

    if (index < first) {
        enterAnew = static_cast<unsigned int>(_currentKeyFrameIndex) >= first;
        _fromIndex = 0;
        _toIndex = 0;
        _currentKeyFrameIndex = 0;
        _betweenDuration = static_cast<int>(first);
    } else if (index >= last) {
        _fromIndex = count - 1;
        _toIndex = 0;
        _currentKeyFrameIndex = static_cast<int>(last);
        _betweenDuration = 0;
    } else {
        int target = -1;
        int low = 0;
        int high = count - 1;
        while (low <= high) {
            const int mid = (low + high) / 2;
            const unsigned int at = frameIndexAt(mid);
            if (at <= index && mid + 1 < count && index < frameIndexAt(mid + 1)) {
                target = mid;
                break;
            }
            if (at > index) {
                high = mid - 1;
            } else {
                low = mid + 1;
            }
        }
        // Frames out of order (only a script can add them so) can hide the frame: nothing moves.
        if (target < 0) return;
        _fromIndex = target;
        _toIndex = count > 1 ? target + 1 : target;
        enterAnew = target == 0 && static_cast<unsigned int>(_currentKeyFrameIndex) < first;
        _currentKeyFrameIndex = static_cast<int>(frameIndexAt(_fromIndex));
        _betweenDuration = static_cast<int>(frameIndexAt(_toIndex) - frameIndexAt(_fromIndex));
    }

    Frame* from = _frames.at(_fromIndex);
    Frame* to = _frames.at(_toIndex);
    if (index < first || index >= last) to = from;
    if (enterAnew || _currentKeyFrame != from) enterCurrentKeyFrame(from, to, frameIndex);
}

void Timeline::advanceKeyFrame(int frameIndex) {
    const int count = static_cast<int>(_frames.size());
    const unsigned int first = frameIndexAt(0);
    const unsigned int last = frameIndexAt(count - 1);

    // Still inside the current segment.
    if (_currentKeyFrameIndex <= frameIndex &&
        static_cast<int64_t>(frameIndex) < static_cast<int64_t>(_currentKeyFrameIndex) + _betweenDuration) {
        return;
    }

    Frame* from = nullptr;
    Frame* to = nullptr;
    if (static_cast<unsigned int>(frameIndex) < first) {
        from = to = _frames.at(0);
        _currentKeyFrameIndex = 0;
        _betweenDuration = static_cast<int>(first);
    } else {
        unsigned int target = static_cast<unsigned int>(frameIndex);
        if (target >= last) {
            if (_currentKeyFrameIndex >= static_cast<int>(last)) return;
            target = last;
        }
        // Frames added or removed since the last step can leave the walk's start past the end.
        if (_toIndex < 0 || _toIndex >= count) _toIndex = 0;
        // The walk goes forward from where playback was, wrapping at the end; with frames in
        // ascending order it stops within one round, which also bounds it when they are not.
        for (int walked = 0; walked < count; ++walked) {
            _fromIndex = _toIndex;
            from = _frames.at(_fromIndex);
            _currentKeyFrameIndex = static_cast<int>(from->getFrameIndex());
            _toIndex = _fromIndex + 1 == count ? 0 : _fromIndex + 1;
            to = _frames.at(_toIndex);
            const unsigned int fromIndex = from->getFrameIndex();
            if (target == fromIndex || (fromIndex < target && target < to->getFrameIndex())) break;
            if (walked + 1 < count && from->isEnterWhenPassed()) {
                enterCurrentKeyFrame(from, to, static_cast<int>(fromIndex));
                // The event callback changed this timeline's frames: the walk's positions mean
                // nothing any more, so playback starts over at the next step.
                if (_frames.size() != count || _frames.at(_fromIndex) != from) {
                    resetPlayback();
                    return;
                }
            }
        }
        if (_fromIndex == count - 1) to = from;
        _betweenDuration = static_cast<int>(to->getFrameIndex() - from->getFrameIndex());
    }
    enterCurrentKeyFrame(from, to, frameIndex);
}

}  // namespace timeline
}  // namespace studio
