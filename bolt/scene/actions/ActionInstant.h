#pragma once

#include "bolt/foundation/math/Vec2.h"
#include "bolt/scene/actions/Action.h"

namespace bolt {

// An action whose whole work happens in one update: run by the action manager it fires on the
// first frame after it was added, inside a sequence at the moment the sequence reaches it.
// Starting it only binds the node.
class ActionInstant : public FiniteTimeAction {
public:
    ActionInstant* clone() const override { return nullptr; }
    ActionInstant* reverse() const override { return nullptr; }
    bool isDone() const override;
    void step(float dt) override;
    void update(float t) override;

protected:
    ActionInstant() = default;
};

class Show : public ActionInstant {
public:
    static Show* create();
    void update(float t) override;
    ActionInstant* reverse() const override;
    Show* clone() const override;
};

class Hide : public ActionInstant {
public:
    static Hide* create();
    void update(float t) override;
    ActionInstant* reverse() const override;
    Hide* clone() const override;
};

class ToggleVisibility : public ActionInstant {
public:
    static ToggleVisibility* create();
    void update(float t) override;
    ToggleVisibility* reverse() const override;
    ToggleVisibility* clone() const override;
};

// Takes the target out of its parent, cleaning it up (its actions and timers go) when asked.
class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create(bool isNeedCleanUp = true);
    void update(float t) override;
    RemoveSelf* reverse() const override;
    RemoveSelf* clone() const override;

protected:
    bool _isNeedCleanUp = true;
};

class Place : public ActionInstant {
public:
    static Place* create(const Vec2& position);
    void update(float t) override;
    Place* reverse() const override;
    Place* clone() const override;

protected:
    Vec2 _position;
};

}  // namespace bolt
