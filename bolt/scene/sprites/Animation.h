#pragma once

#include <cstdint>
#include <string>

#include "bolt/foundation/Clonable.h"
#include "bolt/foundation/Ref.h"
#include "bolt/foundation/RefVector.h"
#include "bolt/foundation/Value.h"
#include "bolt/foundation/math/Geometry.h"
#include "bolt/scene/sprites/SpriteFrame.h"

namespace bolt {

class Texture2D;

// One step of a frame-by-frame animation: the sprite frame shown, for how many of the
// animation's delay units, and free data that the animate action announces when it shows it.
class AnimationFrame : public Ref, public Clonable {
public:
    // Null (with a log line) only for a null sprite frame: a step must show something.
    static AnimationFrame* create(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo);

    bool initWithSpriteFrame(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo);
    ~AnimationFrame() override;

    SpriteFrame* getSpriteFrame() const { return _spriteFrame; }
    // Retains the new frame and releases the old one.
    void setSpriteFrame(SpriteFrame* frame);
    float getDelayUnits() const { return _delayUnits; }
    void setDelayUnits(float delayUnits) { _delayUnits = delayUnits; }
    const ValueMap& getUserInfo() const { return _userInfo; }
    ValueMap& getUserInfo() { return _userInfo; }
    void setUserInfo(const ValueMap& userInfo) { _userInfo = userInfo; }

    // A copy over a clone of the sprite frame, with the same delay units and user info.
    AnimationFrame* clone() const override;

protected:
    AnimationFrame() = default;

    SpriteFrame* _spriteFrame = nullptr;
    float _delayUnits = 0.0f;
    ValueMap _userInfo;
};

// The data of a frame-by-frame animation: its frames in order, the length of one delay unit in
// seconds, how many times it plays and whether the sprite gets its own frame back at the end.
class Animation : public Ref, public Clonable {
public:
    // One loop, no delay, no frames.
    static Animation* create();
    // Every sprite frame lasts one unit of delay seconds.
    static Animation* createWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay = 0.0f,
                                             unsigned int loops = 1);
    // The animation frames themselves are kept (shared, not copied).
    static Animation* create(const Vector<AnimationFrame*>& arrayOfAnimationFrames, float delayPerUnit,
                             unsigned int loops = 1);

    bool init();
    bool initWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay = 0.0f, unsigned int loops = 1);
    bool initWithAnimationFrames(const Vector<AnimationFrame*>& arrayOfAnimationFrames, float delayPerUnit,
                                 unsigned int loops);

    // A step of one unit showing the frame.
    void addSpriteFrame(SpriteFrame* frame);
    // A step showing the whole image; nothing when the image cannot be loaded.
    void addSpriteFrameWithFile(const std::string& filename);
    // A step showing the rectangle (in points) of the texture.
    void addSpriteFrameWithTexture(Texture2D* texture, const Rect& rect);

    // Seconds of one loop: total delay units x delay per unit.
    float getDuration() const;

    // Keeps the total delay units as they are.
    void setFrames(const Vector<AnimationFrame*>& frames) { _frames = frames; }
    const Vector<AnimationFrame*>& getFrames() const { return _frames; }

    float getTotalDelayUnits() const { return _totalDelayUnits; }
    float getDelayPerUnit() const { return _delayPerUnit; }
    void setDelayPerUnit(float delayPerUnit) { _delayPerUnit = delayPerUnit; }
    unsigned int getLoops() const { return _loops; }
    void setLoops(unsigned int loops) { _loops = loops; }
    bool getRestoreOriginalFrame() const { return _restoreOriginalFrame; }
    void setRestoreOriginalFrame(bool restore) { _restoreOriginalFrame = restore; }

    // A new animation sharing these animation frames, with the same delay, loops and restore flag.
    Animation* clone() const override;

protected:
    Animation() = default;

    float _totalDelayUnits = 0.0f;
    float _delayPerUnit = 0.0f;
    Vector<AnimationFrame*> _frames;
    bool _restoreOriginalFrame = false;
    uint32_t _loops = 0;
};

}  // namespace bolt
