/*
 * Holds timelines as plain data: a sequence has two optional channels, each a track that lists
 * keyframes, and a keyframe pairs a value or an object with a time and an easing. Nothing here
 * plays or sorts them. The plain setters store what they are given without checks, while those
 * that take a pointer retain its object and the destructors release it, so a held object lives at
 * least as long as its holder keeps it.
 */
#pragma once

// The timelines of a builder file once read: a named sequence, the keyframe track of one animated
// property (also the callback and sound channels of a sequence), and one keyframe.

#include <string>

#include "bolt/foundation/Ref.h"
#include "bolt/foundation/RefVector.h"
#include "bolt/foundation/Value.h"

namespace builder {

class BTBKeyframe : public bolt::Ref {
public:
    BTBKeyframe() = default;
    ~BTBKeyframe() override;

    const bolt::Value& getValue() const { return _value; }
    void setValue(const bolt::Value& value) { _value = value; }
    // Borrowed pointer: a caller that needs the object beyond this keyframe's life has to retain
    // it.
    bolt::Ref* getObject() const { return _object; }
    void setObject(bolt::Ref* object);
    float getTime() const { return _time; }
    void setTime(float time) { _time = time; }
    int getEasingType() const { return _easingType; }
    void setEasingType(int type) { _easingType = type; }
    float getEasingOption() const { return _easingOption; }
    void setEasingOption(float option) { _easingOption = option; }

private:
    bolt::Value _value;
    bolt::Ref* _object = nullptr;
    float _time = 0.0f;
    int _easingType = 0;
    float _easingOption = 0.0f;
};

class BTBSequenceProperty : public bolt::Ref {
public:
    // Called from a constructor, init runs this class's version even where a subclass overrides
    // it.
    BTBSequenceProperty() { init(); }
    ~BTBSequenceProperty() override = default;
    virtual bool init() { return true; }

    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    int getType() const { return _type; }
    void setType(int type) { _type = type; }
    // Hands out the list itself, so a caller fills or changes the track in place.
    bolt::Vector<BTBKeyframe*>& getKeyframes() { return _keyframes; }

private:
    std::string _name;
    int _type = 0;
    bolt::Vector<BTBKeyframe*> _keyframes;
};

class BTBSequence : public bolt::Ref {
public:
    BTBSequence() = default;
    ~BTBSequence() override;

    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }
    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    int getSequenceId() const { return _sequenceId; }
    void setSequenceId(int id) { _sequenceId = id; }
    int getChainedSequenceId() const { return _chainedSequenceId; }
    void setChainedSequenceId(int id) { _chainedSequenceId = id; }
    BTBSequenceProperty* getCallbackChannel() const { return _callbackChannel; }
    void setCallbackChannel(BTBSequenceProperty* channel);
    BTBSequenceProperty* getSoundChannel() const { return _soundChannel; }
    void setSoundChannel(BTBSequenceProperty* channel);

private:
    float _duration = 0.0f;
    std::string _name;
    int _sequenceId = 0;
    int _chainedSequenceId = 0;
    // Both channels are null until set, so code that walks them has to check first.
    BTBSequenceProperty* _callbackChannel = nullptr;
    BTBSequenceProperty* _soundChannel = nullptr;
};

}  // namespace builder
