#pragma once

// The actions the builder animation manager puts into its keyframe sequences: a display-frame
// swap, a sound effect, three rotations to an absolute angle and an ease that jumps to the end.

#include <string>

#include "bolt/scene/actions/ActionEase.h"
#include "bolt/scene/actions/ActionInstant.h"
#include "bolt/scene/actions/ActionInterval.h"

namespace bolt {
class SpriteFrame;
}

namespace builder {

class BTBSetSpriteFrame : public bolt::ActionInstant {
public:
    // Keeps the frame (retained when not null).
    static BTBSetSpriteFrame* create(bolt::SpriteFrame* frame);
    ~BTBSetSpriteFrame() override;

    BTBSetSpriteFrame* clone() const override;
    BTBSetSpriteFrame* reverse() const override;
    void update(float t) override;

    bolt::SpriteFrame* getSpriteFrame() const { return _frame; }

private:
    BTBSetSpriteFrame() = default;
    bolt::SpriteFrame* _frame = nullptr;
};

// Plays the file through the simple audio engine at pitch 1, pan 0 and gain 1.
class BTBSoundEffect : public bolt::ActionInstant {
public:
    static BTBSoundEffect* create(const std::string& soundFile);

    BTBSoundEffect* clone() const override;
    BTBSoundEffect* reverse() const override;
    void update(float t) override;

    const std::string& getSoundFile() const { return _soundFile; }

private:
    BTBSoundEffect() = default;
    std::string _soundFile;
};

// Turns an angle of the node from its value at start to the target, through the plain difference
// (350 from 10 turns +340 degrees, not -20). Which angle is the subclass's.
class BTBRotateAngleTo : public bolt::ActionInterval {
public:
    bolt::ActionInterval* reverse() const override { return nullptr; }
    void startWithTarget(bolt::Node* target) override;
    void update(float t) override;

    float getTargetAngle() const { return _targetAngle; }

protected:
    BTBRotateAngleTo() = default;
    bool initWithDurationAndAngle(float duration, float angle);
    virtual float angleOf(bolt::Node* node) const = 0;
    virtual void setAngleOf(bolt::Node* node, float angle) const = 0;

    float _startAngle = 0.0f;
    float _targetAngle = 0.0f;
    float _difference = 0.0f;
};

class BTBRotateTo : public BTBRotateAngleTo {
public:
    static BTBRotateTo* create(float duration, float angle);
    BTBRotateTo* clone() const override;

protected:
    float angleOf(bolt::Node* node) const override;
    void setAngleOf(bolt::Node* node, float angle) const override;
};

class BTBRotateXTo : public BTBRotateAngleTo {
public:
    static BTBRotateXTo* create(float duration, float angle);
    BTBRotateXTo* clone() const override;

protected:
    float angleOf(bolt::Node* node) const override;
    void setAngleOf(bolt::Node* node, float angle) const override;
};

class BTBRotateYTo : public BTBRotateAngleTo {
public:
    static BTBRotateYTo* create(float duration, float angle);
    BTBRotateYTo* clone() const override;

protected:
    float angleOf(bolt::Node* node) const override;
    void setAngleOf(bolt::Node* node, float angle) const override;
};

// Shows the inner action's end state for the whole segment: any progress from 0 on updates the
// inner action with 1 (a negative progress with 0).
class BTBEaseInstant : public bolt::ActionEase {
public:
    static BTBEaseInstant* create(bolt::ActionInterval* action);

    // A new ease over a clone of the inner action: two running copies never drive one inner action.
    BTBEaseInstant* clone() const override;
    BTBEaseInstant* reverse() const override;
    void update(float t) override;

private:
    BTBEaseInstant() = default;
};

}  // namespace builder
