#include "bolt/editor-support/armature/runtime/ProcessBase.h"

namespace studio {

ProcessBase::ProcessBase() = default;
ProcessBase::~ProcessBase() = default;

void ProcessBase::startProcess(int, int, int, int) {}
void ProcessBase::pause() {}
void ProcessBase::resume() {}
void ProcessBase::stop() {}
void ProcessBase::update(float) {}
int ProcessBase::getPlayedFrameIndex() { return 0; }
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
void ProcessBase::seekFrame(int) {}

}  // namespace studio
