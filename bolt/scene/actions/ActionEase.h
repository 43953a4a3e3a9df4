#pragma once

#include "bolt/scene/actions/ActionInterval.h"

namespace bolt {

// Wraps an interval action and reshapes its progress with an easing curve: the ease lasts as long
// as the inner action, starts and stops it with itself and hands it the curve of its own progress.
// The inner action is driven directly, never through the action manager.
//
// Every concrete ease has `create(action, ...)`, which returns null (with a log line) when the
// action is null; clone and reverse work on a clone or the reverse of the inner action and so are
// null when the inner action has none (a MoveTo has no reverse).
class ActionEase : public ActionInterval {
public:
    ~ActionEase() override;

    // Takes the inner action's duration and retains it; false for a null action.
    bool initWithInnerAction(ActionInterval* action);
    virtual ActionInterval* getInnerAction() const { return _inner; }

    ActionEase* clone() const override { return nullptr; }
    ActionEase* reverse() const override { return nullptr; }
    void appendInnerActions(std::vector<Action*>* actions) const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    // Passes t unchanged; the concrete eases pass their curve of t.
    void update(float t) override;

protected:
    ActionEase() = default;

    ActionInterval* _inner = nullptr;
};

// An ease shaped by a rate (an exponent).
class EaseRateAction : public ActionEase {
public:
    bool initWithInnerAction(ActionInterval* action, float rate);
    float getRate() const { return _rate; }
    void setRate(float rate) { _rate = rate; }

protected:
    EaseRateAction() = default;

    float _rate = 1.0f;
};

// t to the power rate.
class EaseIn : public EaseRateAction {
public:
    static EaseIn* create(ActionInterval* action, float rate);
    void update(float t) override;
    EaseIn* clone() const override;
    // Rate 1 / rate over the reversed inner action.
    EaseIn* reverse() const override;
};

// t to the power 1 / rate.
class EaseOut : public EaseRateAction {
public:
    static EaseOut* create(ActionInterval* action, float rate);
    void update(float t) override;
    EaseOut* clone() const override;
    // Rate 1 / rate over the reversed inner action.
    EaseOut* reverse() const override;
};

class EaseInOut : public EaseRateAction {
public:
    static EaseInOut* create(ActionInterval* action, float rate);
    void update(float t) override;
    EaseInOut* clone() const override;
    EaseInOut* reverse() const override;
};

// An ease that oscillates with a period (in units of the action's progress).
class EaseElastic : public ActionEase {
public:
    bool initWithInnerAction(ActionInterval* action, float period = 0.3f);
    float getPeriod() const { return _period; }
    void setPeriod(float period) { _period = period; }

protected:
    EaseElastic() = default;

    float _period = 0.3f;
};

class EaseElasticIn : public EaseElastic {
public:
    static EaseElasticIn* create(ActionInterval* action, float period = 0.3f);
    void update(float t) override;
    EaseElasticIn* clone() const override;
    ActionEase* reverse() const override;  // EaseElasticOut with the same period
};

class EaseElasticOut : public EaseElastic {
public:
    static EaseElasticOut* create(ActionInterval* action, float period = 0.3f);
    void update(float t) override;
    EaseElasticOut* clone() const override;
    ActionEase* reverse() const override;  // EaseElasticIn with the same period
};

class EaseElasticInOut : public EaseElastic {
public:
    static EaseElasticInOut* create(ActionInterval* action, float period = 0.3f);
    void update(float t) override;
    EaseElasticInOut* clone() const override;
    EaseElasticInOut* reverse() const override;
};

// The family of the bouncing eases.
class EaseBounce : public ActionEase {
protected:
    EaseBounce() = default;
};

// A cubic Bezier of the progress through four curve values. Until setBezierParamer is called the
// curve is the straight line (0, 1/3, 2/3, 1), so an unset ease does not stall its action.
class EaseBezierAction : public ActionEase {
public:
    static EaseBezierAction* create(ActionInterval* action);
    virtual void setBezierParamer(float p0, float p1, float p2, float p3);
    void update(float t) override;
    EaseBezierAction* clone() const override;
    // The same curve run backwards: parameters p3, p2, p1, p0 over the reversed inner action.
    EaseBezierAction* reverse() const override;

protected:
    float _p0 = 0.0f;
    float _p1 = 1.0f / 3.0f;
    float _p2 = 2.0f / 3.0f;
    float _p3 = 1.0f;
};

// The eases below only apply their curve. An In ease of the exponential, sine, elastic, bounce and
// back families reverses to its Out ease and the other way round; the in-out eases and the
// polynomial and circle eases reverse to their own kind.

class EaseExponentialIn : public ActionEase {
public:
    static EaseExponentialIn* create(ActionInterval* action);
    void update(float t) override;
    EaseExponentialIn* clone() const override;
    ActionEase* reverse() const override;
};

class EaseExponentialOut : public ActionEase {
public:
    static EaseExponentialOut* create(ActionInterval* action);
    void update(float t) override;
    EaseExponentialOut* clone() const override;
    ActionEase* reverse() const override;
};

class EaseExponentialInOut : public ActionEase {
public:
    static EaseExponentialInOut* create(ActionInterval* action);
    void update(float t) override;
    EaseExponentialInOut* clone() const override;
    ActionEase* reverse() const override;
};

class EaseSineIn : public ActionEase {
public:
    static EaseSineIn* create(ActionInterval* action);
    void update(float t) override;
    EaseSineIn* clone() const override;
    ActionEase* reverse() const override;
};

class EaseSineOut : public ActionEase {
public:
    static EaseSineOut* create(ActionInterval* action);
    void update(float t) override;
    EaseSineOut* clone() const override;
    ActionEase* reverse() const override;
};

class EaseSineInOut : public ActionEase {
public:
    static EaseSineInOut* create(ActionInterval* action);
    void update(float t) override;
    EaseSineInOut* clone() const override;
    ActionEase* reverse() const override;
};

class EaseBounceIn : public EaseBounce {
public:
    static EaseBounceIn* create(ActionInterval* action);
    void update(float t) override;
    EaseBounceIn* clone() const override;
    ActionEase* reverse() const override;
};

class EaseBounceOut : public EaseBounce {
public:
    static EaseBounceOut* create(ActionInterval* action);
    void update(float t) override;
    EaseBounceOut* clone() const override;
    ActionEase* reverse() const override;
};

class EaseBounceInOut : public EaseBounce {
public:
    static EaseBounceInOut* create(ActionInterval* action);
    void update(float t) override;
    EaseBounceInOut* clone() const override;
    ActionEase* reverse() const override;
};

class EaseBackIn : public ActionEase {
public:
    static EaseBackIn* create(ActionInterval* action);
    void update(float t) override;
    EaseBackIn* clone() const override;
    ActionEase* reverse() const override;
};

class EaseBackOut : public ActionEase {
public:
    static EaseBackOut* create(ActionInterval* action);
    void update(float t) override;
    EaseBackOut* clone() const override;
    ActionEase* reverse() const override;
};

class EaseBackInOut : public ActionEase {
public:
    static EaseBackInOut* create(ActionInterval* action);
    void update(float t) override;
    EaseBackInOut* clone() const override;
    ActionEase* reverse() const override;
};

class EaseQuadraticActionIn : public ActionEase {
public:
    static EaseQuadraticActionIn* create(ActionInterval* action);
    void update(float t) override;
    EaseQuadraticActionIn* clone() const override;
    ActionEase* reverse() const override;
};

class EaseQuadraticActionOut : public ActionEase {
public:
    static EaseQuadraticActionOut* create(ActionInterval* action);
    void update(float t) override;
    EaseQuadraticActionOut* clone() const override;
    ActionEase* reverse() const override;
};

class EaseQuadraticActionInOut : public ActionEase {
public:
    static EaseQuadraticActionInOut* create(ActionInterval* action);
    void update(float t) override;
    EaseQuadraticActionInOut* clone() const override;
    ActionEase* reverse() const override;
};

class EaseQuarticActionIn : public ActionEase {
public:
    static EaseQuarticActionIn* create(ActionInterval* action);
    void update(float t) override;
    EaseQuarticActionIn* clone() const override;
    ActionEase* reverse() const override;
};

class EaseQuarticActionOut : public ActionEase {
public:
    static EaseQuarticActionOut* create(ActionInterval* action);
    void update(float t) override;
    EaseQuarticActionOut* clone() const override;
    ActionEase* reverse() const override;
};

class EaseQuarticActionInOut : public ActionEase {
public:
    static EaseQuarticActionInOut* create(ActionInterval* action);
    void update(float t) override;
    EaseQuarticActionInOut* clone() const override;
    ActionEase* reverse() const override;
};

class EaseQuinticActionIn : public ActionEase {
public:
    static EaseQuinticActionIn* create(ActionInterval* action);
    void update(float t) override;
    EaseQuinticActionIn* clone() const override;
    ActionEase* reverse() const override;
};

class EaseQuinticActionOut : public ActionEase {
public:
    static EaseQuinticActionOut* create(ActionInterval* action);
    void update(float t) override;
    EaseQuinticActionOut* clone() const override;
    ActionEase* reverse() const override;
};

class EaseQuinticActionInOut : public ActionEase {
public:
    static EaseQuinticActionInOut* create(ActionInterval* action);
    void update(float t) override;
    EaseQuinticActionInOut* clone() const override;
    ActionEase* reverse() const override;
};

class EaseCircleActionIn : public ActionEase {
public:
    static EaseCircleActionIn* create(ActionInterval* action);
    void update(float t) override;
    EaseCircleActionIn* clone() const override;
    ActionEase* reverse() const override;
};

class EaseCircleActionOut : public ActionEase {
public:
    static EaseCircleActionOut* create(ActionInterval* action);
    void update(float t) override;
    EaseCircleActionOut* clone() const override;
    ActionEase* reverse() const override;
};

class EaseCircleActionInOut : public ActionEase {
public:
    static EaseCircleActionInOut* create(ActionInterval* action);
    void update(float t) override;
    EaseCircleActionInOut* clone() const override;
    ActionEase* reverse() const override;
};

class EaseCubicActionIn : public ActionEase {
public:
    static EaseCubicActionIn* create(ActionInterval* action);
    void update(float t) override;
    EaseCubicActionIn* clone() const override;
    ActionEase* reverse() const override;
};

class EaseCubicActionOut : public ActionEase {
public:
    static EaseCubicActionOut* create(ActionInterval* action);
    void update(float t) override;
    EaseCubicActionOut* clone() const override;
    ActionEase* reverse() const override;
};

class EaseCubicActionInOut : public ActionEase {
public:
    static EaseCubicActionInOut* create(ActionInterval* action);
    void update(float t) override;
    EaseCubicActionInOut* clone() const override;
    ActionEase* reverse() const override;
};

}  // namespace bolt
