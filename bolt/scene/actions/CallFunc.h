#pragma once

#include <functional>

#include "bolt/scene/actions/ActionInstant.h"

namespace bolt {

// Calls back into application or script code when it fires. The script host derives its own
// callback action from this one and overrides execute and clone.
class CallFunc : public ActionInstant {
public:
    static CallFunc* create(const std::function<void()>& func);

    ~CallFunc() override;

    // Calls the callable when there is one.
    virtual void execute();

    // An object kept alive for the action's life; execute does not use it. Retained.
    Ref* getTargetCallback() const { return _selectorTarget; }
    void setTargetCallback(Ref* selectorTarget);

    void update(float t) override;
    CallFunc* reverse() const override;
    // With a target object set, the copy keeps that object and gets no callable.
    CallFunc* clone() const override;

protected:
    CallFunc() = default;

    Ref* _selectorTarget = nullptr;
    std::function<void()> _function;
};

// Calls back with the action's target node.
class CallFuncN : public CallFunc {
public:
    static CallFuncN* create(const std::function<void(Node*)>& func);

    void execute() override;
    CallFuncN* clone() const override;

protected:
    CallFuncN() = default;

    std::function<void(Node*)> _functionN;
};

}  // namespace bolt
