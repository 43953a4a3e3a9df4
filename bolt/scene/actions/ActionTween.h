#pragma once

#include <string>

#include "bolt/scene/actions/ActionInterval.h"

namespace bolt {

// What a target implements to be driven by an ActionTween: it is handed the value for the key at
// every step and decides itself what the value means.
class ActionTweenDelegate {
public:
    virtual ~ActionTweenDelegate() {}
    virtual void updateTweenAction(float value, const std::string& key) = 0;
};

// Moves a named number linearly from one value to another over its duration and hands each value
// to its target's ActionTweenDelegate. A target that is not a delegate is left alone.
class ActionTween : public ActionInterval {
public:
    // Null when the interval cannot be initialised.
    static ActionTween* create(float duration, const std::string& key, float from, float to);

    bool initWithDuration(float duration, const std::string& key, float from, float to);

    const std::string& getKey() const { return _key; }
    float getFrom() const { return _from; }
    float getTo() const { return _to; }

    ActionTween* clone() const override;
    // The same key and duration, running from the end value back to the start value.
    ActionTween* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    ActionTween() = default;

    std::string _key;
    float _from = 0.0f;
    float _to = 0.0f;
    float _delta = 0.0f;
};

}  // namespace bolt
