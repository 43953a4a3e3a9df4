#include "bolt/editor-support/armature/runtime/ProcessBase.h"

#include <cmath>

namespace studio {

ProcessBase::ProcessBase() = default;
ProcessBase::~ProcessBase() = default;

void ProcessBase::startProcess(int durationTo, int /*durationTween*/, int /*loop*/, int tweenEasing) {
    _complete = false;
    _paused = false;
    _playing = true;
    _currentFrame = 0.0f;
    _passLength = durationTo;
    _tweenEasing = tweenEasing;
}

void ProcessBase::pause() {
    _paused = true;
    _playing = false;
}

void ProcessBase::resume() {
    _paused = false;
    _playing = true;
}

void ProcessBase::stop() {
    _complete = true;
    _playing = false;
}

void ProcessBase::update(float dt) {
    if (_complete || _paused) return;
    // A gap of more than a second (the application was suspended) is dropped rather than played.
    if (!(dt <= 1.0f) || _frameCount < 1) return;

    if (_passLength <= 0) {
        _progress = 1.0f;
        _currentFrame = 0.0f;
    } else {
        _currentFrame += _progressScale * (dt / _frameInterval);
        // Before wrapping, so that it can pass 1 and tell the subclass the pass has ended.
        _progress = _currentFrame / static_cast<float>(_passLength);
        // Inside the pass the remainder is the value itself: the division is only paid at a wrap.
        const float passLength = static_cast<float>(_passLength);
        if (!(std::fabs(_currentFrame) < passLength)) _currentFrame = std::fmod(_currentFrame, passLength);
    }
    handleProgress();
}

int ProcessBase::getPlayedFrameIndex() {
    _playedFrameIndex = truncateFrames(_progress * (static_cast<float>(_frameCount) - 1.0f));
    return _playedFrameIndex;
}

void ProcessBase::setProgressScale(float scale) { _progressScale = scale; }
float ProcessBase::getProgressScale() const { return _progressScale; }
void ProcessBase::setPaused(bool paused) { _paused = paused; }
bool ProcessBase::isPaused() const { return _paused; }
void ProcessBase::setComplete(bool complete) { _complete = complete; }
bool ProcessBase::isComplete() const { return _complete; }
void ProcessBase::setPlaying(bool playing) { _playing = playing; }
bool ProcessBase::isPlaying() const { return _playing; }
float ProcessBase::getProgress() const { return _progress; }
int ProcessBase::getFrameCount() const { return _frameCount; }

void ProcessBase::seekFrame(int frameIndex) {
    if (_loopMode == blendInOnce) {
        _loopMode = playingOnce;
    } else if (_loopMode == blendInLoop) {
        _loopMode = looping;
    }
    _playedFrameIndex = frameIndex;
    _passLength = _tweenDuration;
}

float ProcessBase::playedFraction(int frameIndex, int frameCount) {
    // A one-frame clip has no span to divide: it always sits at its start.
    if (frameCount <= 1) return 0.0f;
    return static_cast<float>(frameIndex) / static_cast<float>(frameCount - 1);
}

int ProcessBase::truncateFrames(float frames) {
    constexpr float kLimit = 1.0e9f;
    if (!(frames > -kLimit)) return frames != frames ? 0 : -static_cast<int>(kLimit);
    if (!(frames < kLimit)) return static_cast<int>(kLimit);
    return static_cast<int>(frames);
}

}  // namespace studio
