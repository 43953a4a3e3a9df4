#pragma once

#include <vector>

#include "bolt/foundation/Value.h"
#include "bolt/scene/actions/ActionInterval.h"

namespace bolt {

class Animation;
class EventCustom;
class SpriteFrame;

// What an Animate hands its listeners as the user data of a frame-displayed event: the node
// whose frame changed and the user info of the frame it now shows. It lives inside the action and
// is overwritten for every announced frame, so listeners copy what they want to keep.
struct AnimationFrameDisplayedInfo {
    Node* target = nullptr;
    const ValueMap* userInfo = nullptr;
};

// Shows the frames of an animation on a sprite one after the other, each for its share of the
// loop, as many loops as the animation says. Frames that carry user info are announced through
// the director's event dispatcher as they are shown. A target that is not a sprite is left alone.
class Animate : public ActionInterval {
public:
    // The event name under which shown frames with user info are announced.
    static constexpr const char* FRAME_DISPLAYED_NOTIFICATION = "BTAnimationFrameDisplayedNotification";

    // Null (with a log line) for a null animation.
    static Animate* create(Animation* animation);

    bool initWithAnimation(Animation* animation);
    ~Animate() override;

    // Retains the new animation and releases the old one. The split times stay those of the
    // animation given at creation.
    void setAnimation(Animation* animation);
    Animation* getAnimation() const { return _animation; }

    Animate* clone() const override;
    // The frames in reverse order (as clones), with the same timing, loops and restore flag.
    Animate* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    Animate() = default;

    void announceFrame(const ValueMap& userInfo);

    // The moment (0..1 within one loop) at which each frame is shown.
    std::vector<float> _splitTimes;
    int _nextFrame = 0;
    SpriteFrame* _origFrame = nullptr;
    unsigned int _executedLoops = 0;
    Animation* _animation = nullptr;
    EventCustom* _frameDisplayedEvent = nullptr;
    AnimationFrameDisplayedInfo _frameDisplayedEventInfo;
};

}  // namespace bolt
