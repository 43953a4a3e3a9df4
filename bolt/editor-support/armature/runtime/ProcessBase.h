#pragma once

// The frame clock of an armature's animation and of each bone's tween: elapsed seconds become
// played frames and a progress fraction of the current pass; the subclass reacts in
// handleProgress.

#include "bolt/foundation/Ref.h"

namespace studio {

class ProcessBase : public bolt::Ref {
public:
    // The same numbers serve the animation and the tweens.
    enum LoopMode : int {
        singleFrame = -4,      // the clip has length 0
        blendInOnce = -3,      // blend-in pass of a clip that plays once
        blendInLoop = -2,      // blend-in pass of a looping clip
        blendInLoopBack = -1,  // nothing sets it; treated like the looping modes
        looping = 0,
        loopingBack = 1,
        playingOnce = 2,
    };

    ProcessBase();
    ~ProcessBase() override;

    // durationTo becomes the first pass's length; the other two are for the subclasses.
    virtual void startProcess(int durationTo, int durationTween, int loop, int tweenEasing);
    virtual void pause();
    virtual void resume();
    virtual void stop();
    virtual void update(float dt);
    virtual int getPlayedFrameIndex();

    virtual void setProgressScale(float scale);
    virtual float getProgressScale() const;
    virtual void setPaused(bool paused);
    virtual bool isPaused() const;
    virtual void setComplete(bool complete);
    virtual bool isComplete() const;
    virtual void setPlaying(bool playing);
    virtual bool isPlaying() const;
    virtual float getProgress() const;
    virtual int getFrameCount() const;

    virtual void seekFrame(int frameIndex);
    // Called by update after the clock advanced.
    virtual void handleProgress() {}

    int getLoopMode() const { return _loopMode; }
    float getCurrentFrame() const { return _currentFrame; }
    int getTweenDuration() const { return _tweenDuration; }

protected:
    // The progress a jump to `frameIndex` stands for in a clip of `frameCount` frames (0 for a
    // clip of one frame).
    static float playedFraction(int frameIndex, int frameCount);
    // A frame count or index computed in float, truncated toward zero; values from files or
    // scripts beyond what an int holds (or not a number) are brought into range first.
    static int truncateFrames(float frames);

    float _progressScale = 1.0f;
    bool _paused = true;
    bool _complete = true;
    bool _playing = false;
    float _progress = 0.0f;  // 1 or more: the pass has ended
    int _frameCount = 0;
    int _loopMode = loopingBack;
    int _tweenEasing = 0;
    float _frameInterval = 1.0f / 60.0f;
    int _tweenDuration = 0;      // frames of the clip's body pass
    float _currentFrame = 0.0f;  // frames played in the current pass
    int _playedFrameIndex = 0;
    int _passLength = 0;  // frames of the current pass
};

}  // namespace studio
