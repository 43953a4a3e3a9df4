/*
 * Wraps an interval action so that it runs on a reshaped progress: every update passes through a
 * curve and the result goes to the inner action. The create functions share one helper that
 * allocates, attaches the inner action and autoreleases, then store their own rate or period on
 * the result. The base class holds the only reference to the inner action and forwards start, stop
 * and progress to it, so a concrete ease adds just its curve and its way to clone and reverse.
 * Clones and reverses go back through create, with a new inner action. Eases without parameters
 * are generated by a macro at the end.
 */
#include "bolt/scene/actions/ActionEase.h"

#include <new>

#include "bolt/foundation/Log.h"
#include "bolt/scene/actions/TweenFunction.h"

namespace bolt {
namespace action_ease_detail {

// Allocates an ease over action and autoreleases it; null (and a log line) for a null action.
template <class Ease>
Ease* makeEase(ActionInterval* action, const char* className) {
    if (!action) {
        printLog("%s::create: the inner action is null", className);
        return nullptr;
    }
    // The new object starts with one reference, which is either dropped below on failure or handed
    // to the autorelease pool; a caller that wants to keep the ease must retain it.
    auto* ease = new (std::nothrow) Ease();
    if (!ease) return nullptr;
    // The qualified name is needed because the rate and elastic classes hide this method with
    // versions that take a parameter. Their rate or period therefore still has its default here,
    // and create sets it afterwards.
    if (!ease->ActionEase::initWithInnerAction(action)) {
        ease->release();
        return nullptr;
    }
    ease->autorelease();
    return ease;
}

// A null result is passed on rather than handled: create then logs it and returns null, so clone()
// yields null instead of an ease around nothing.
inline ActionInterval* cloneOf(const ActionInterval* action) {
    return action ? action->clone() : nullptr;
}

// Null also when the inner action has no reverse. The log line then names the class whose create
// was called, so a failed EaseElasticIn::reverse() reports EaseElasticOut.
inline ActionInterval* reverseOf(const ActionInterval* action) {
    return action ? action->reverse() : nullptr;
}

}  // namespace action_ease_detail

ActionEase::~ActionEase() {
    if (_inner) _inner->release();
}

bool ActionEase::initWithInnerAction(ActionInterval* action) {
    if (!action) {
        printLog("ActionEase::initWithInnerAction: the inner action is null");
        return false;
    }
    // Tested before any member changes, so a refused action leaves the earlier inner action and
    // duration in place.
    if (wouldRunInsideItself(this, action, "ActionEase::initWithInnerAction")) return false;
    // The duration is read once, here. Changing the inner action's duration later does not change
    // how long the ease lasts.
    ActionInterval::initWithDuration(action->getDuration());
    // Retain comes before release so that passing the current inner action again cannot destroy it
    // between the two calls.
    action->retain();
    if (_inner) _inner->release();
    _inner = action;
    return true;
}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (_inner) _inner->startWithTarget(target);
}

void ActionEase::stop() {
    // The inner action is stopped first, the opposite order to startWithTarget.
    if (_inner) _inner->stop();
    ActionInterval::stop();
}

void ActionEase::update(float t) {
    // The concrete eases call this with their curve's value, not the raw progress. That value may
    // lie outside 0..1, so an inner action must cope with it.
    if (_inner) _inner->update(t);
}

// The rate is stored only once the action is accepted; after a failure the old rate stays.
bool EaseRateAction::initWithInnerAction(ActionInterval* action, float rate) {
    if (!ActionEase::initWithInnerAction(action)) return false;
    _rate = rate;
    return true;
}

EaseIn* EaseIn::create(ActionInterval* action, float rate) {
    EaseIn* ease = action_ease_detail::makeEase<EaseIn>(action, "EaseIn");
    if (ease) ease->_rate = rate;
    return ease;
}

void EaseIn::update(float t) {
    ActionEase::update(curveRateIn(t, _rate));
}

EaseIn* EaseIn::clone() const {
    return EaseIn::create(action_ease_detail::cloneOf(_inner), _rate);
}

EaseIn* EaseIn::reverse() const {
    // The inverse exponent undoes the curve: with rate 2, 0.5 becomes 0.25, and the reverse's rate
    // 0.5 takes 0.25 back to 0.5. Reversing twice restores the rate, apart from rounding.
    return EaseIn::create(action_ease_detail::reverseOf(_inner), 1.0f / _rate);
}

EaseOut* EaseOut::create(ActionInterval* action, float rate) {
    EaseOut* ease = action_ease_detail::makeEase<EaseOut>(action, "EaseOut");
    if (ease) ease->_rate = rate;
    return ease;
}

void EaseOut::update(float t) {
    ActionEase::update(curveRateOut(t, _rate));
}

EaseOut* EaseOut::clone() const {
    return EaseOut::create(action_ease_detail::cloneOf(_inner), _rate);
}

EaseOut* EaseOut::reverse() const {
    return EaseOut::create(action_ease_detail::reverseOf(_inner), 1.0f / _rate);
}

EaseInOut* EaseInOut::create(ActionInterval* action, float rate) {
    EaseInOut* ease = action_ease_detail::makeEase<EaseInOut>(action, "EaseInOut");
    if (ease) ease->_rate = rate;
    return ease;
}

void EaseInOut::update(float t) {
    ActionEase::update(curveRateInOut(t, _rate));
}

EaseInOut* EaseInOut::clone() const {
    return EaseInOut::create(action_ease_detail::cloneOf(_inner), _rate);
}

EaseInOut* EaseInOut::reverse() const {
    // Unlike EaseIn and EaseOut, the rate is kept as it is and not inverted.
    return EaseInOut::create(action_ease_detail::reverseOf(_inner), _rate);
}

// Calling this without a period sets 0.3, replacing any value given earlier through setPeriod.
bool EaseElastic::initWithInnerAction(ActionInterval* action, float period) {
    if (!ActionEase::initWithInnerAction(action)) return false;
    _period = period;
    return true;
}

EaseElasticIn* EaseElasticIn::create(ActionInterval* action, float period) {
    EaseElasticIn* ease = action_ease_detail::makeEase<EaseElasticIn>(action, "EaseElasticIn");
    if (ease) ease->_period = period;
    return ease;
}

void EaseElasticIn::update(float t) {
    ActionEase::update(curveElasticIn(t, _period));
}

EaseElasticIn* EaseElasticIn::clone() const {
    return EaseElasticIn::create(action_ease_detail::cloneOf(_inner), _period);
}

ActionEase* EaseElasticIn::reverse() const {
    // The result is a sibling class, not an EaseElasticIn, which is why the return type is the
    // common base.
    return EaseElasticOut::create(action_ease_detail::reverseOf(_inner), _period);
}

EaseElasticOut* EaseElasticOut::create(ActionInterval* action, float period) {
    EaseElasticOut* ease = action_ease_detail::makeEase<EaseElasticOut>(action, "EaseElasticOut");
    if (ease) ease->_period = period;
    return ease;
}

void EaseElasticOut::update(float t) {
    ActionEase::update(curveElasticOut(t, _period));
}

EaseElasticOut* EaseElasticOut::clone() const {
    return EaseElasticOut::create(action_ease_detail::cloneOf(_inner), _period);
}

ActionEase* EaseElasticOut::reverse() const {
    return EaseElasticIn::create(action_ease_detail::reverseOf(_inner), _period);
}

EaseElasticInOut* EaseElasticInOut::create(ActionInterval* action, float period) {
    EaseElasticInOut* ease = action_ease_detail::makeEase<EaseElasticInOut>(action, "EaseElasticInOut");
    if (ease) ease->_period = period;
    return ease;
}

void EaseElasticInOut::update(float t) {
    ActionEase::update(curveElasticInOut(t, _period));
}

EaseElasticInOut* EaseElasticInOut::clone() const {
    return EaseElasticInOut::create(action_ease_detail::cloneOf(_inner), _period);
}

EaseElasticInOut* EaseElasticInOut::reverse() const {
    return EaseElasticInOut::create(action_ease_detail::reverseOf(_inner), _period);
}

EaseBezierAction* EaseBezierAction::create(ActionInterval* action) {
    return action_ease_detail::makeEase<EaseBezierAction>(action, "EaseBezierAction");
}

// The values are read on every update, so a change during a run takes effect at the next step.
void EaseBezierAction::setBezierParamer(float p0, float p1, float p2, float p3) {
    _p0 = p0;
    _p1 = p1;
    _p2 = p2;
    _p3 = p3;
}

void EaseBezierAction::update(float t) {
    ActionEase::update(curveBezier(_p0, _p1, _p2, _p3, t));
}

EaseBezierAction* EaseBezierAction::clone() const {
    EaseBezierAction* ease = EaseBezierAction::create(action_ease_detail::cloneOf(_inner));
    // create takes no curve values, so without this copy the clone would run on the default
    // straight line.
    if (ease) ease->setBezierParamer(_p0, _p1, _p2, _p3);
    return ease;
}

EaseBezierAction* EaseBezierAction::reverse() const {
    EaseBezierAction* ease = EaseBezierAction::create(action_ease_detail::reverseOf(_inner));
    if (ease) ease->setBezierParamer(_p3, _p2, _p1, _p0);
    return ease;
}

// The eases that only apply a curve differ in the curve and the class of their reverse.
#define BOLT_EASE_CURVE_ACTION(Ease, curve, ReverseEase)                   \
    Ease* Ease::create(ActionInterval* action) {                           \
        return action_ease_detail::makeEase<Ease>(action, #Ease);          \
    }                                                                      \
    void Ease::update(float t) {                                           \
        ActionEase::update(curve(t));                                      \
    }                                                                      \
    Ease* Ease::clone() const {                                            \
        return Ease::create(action_ease_detail::cloneOf(_inner));          \
    }                                                                      \
    ActionEase* Ease::reverse() const {                                    \
        return ReverseEase::create(action_ease_detail::reverseOf(_inner)); \
    }

// Each line defines create, update, clone and reverse for a class declared in the header, and the
// class name also becomes the name in the log. In and Out classes that reverse into each other
// must name one another in the third argument, or reversing twice would not return to the first
// kind.
BOLT_EASE_CURVE_ACTION(EaseExponentialIn, curveExponentialIn, EaseExponentialOut)
BOLT_EASE_CURVE_ACTION(EaseExponentialOut, curveExponentialOut, EaseExponentialIn)
BOLT_EASE_CURVE_ACTION(EaseExponentialInOut, curveExponentialInOut, EaseExponentialInOut)
BOLT_EASE_CURVE_ACTION(EaseSineIn, curveSineIn, EaseSineOut)
BOLT_EASE_CURVE_ACTION(EaseSineOut, curveSineOut, EaseSineIn)
BOLT_EASE_CURVE_ACTION(EaseSineInOut, curveSineInOut, EaseSineInOut)
BOLT_EASE_CURVE_ACTION(EaseBounceIn, curveBounceIn, EaseBounceOut)
BOLT_EASE_CURVE_ACTION(EaseBounceOut, curveBounceOut, EaseBounceIn)
BOLT_EASE_CURVE_ACTION(EaseBounceInOut, curveBounceInOut, EaseBounceInOut)
BOLT_EASE_CURVE_ACTION(EaseBackIn, curveBackIn, EaseBackOut)
BOLT_EASE_CURVE_ACTION(EaseBackOut, curveBackOut, EaseBackIn)
BOLT_EASE_CURVE_ACTION(EaseBackInOut, curveBackInOut, EaseBackInOut)
BOLT_EASE_CURVE_ACTION(EaseQuadraticActionIn, curveQuadraticIn, EaseQuadraticActionIn)
BOLT_EASE_CURVE_ACTION(EaseQuadraticActionOut, curveQuadraticOut, EaseQuadraticActionOut)
BOLT_EASE_CURVE_ACTION(EaseQuadraticActionInOut, curveQuadraticInOut, EaseQuadraticActionInOut)
BOLT_EASE_CURVE_ACTION(EaseQuarticActionIn, curveQuarticIn, EaseQuarticActionIn)
BOLT_EASE_CURVE_ACTION(EaseQuarticActionOut, curveQuarticOut, EaseQuarticActionOut)
BOLT_EASE_CURVE_ACTION(EaseQuarticActionInOut, curveQuarticInOut, EaseQuarticActionInOut)
BOLT_EASE_CURVE_ACTION(EaseQuinticActionIn, curveQuinticIn, EaseQuinticActionIn)
BOLT_EASE_CURVE_ACTION(EaseQuinticActionOut, curveQuinticOut, EaseQuinticActionOut)
BOLT_EASE_CURVE_ACTION(EaseQuinticActionInOut, curveQuinticInOut, EaseQuinticActionInOut)
BOLT_EASE_CURVE_ACTION(EaseCircleActionIn, curveCircleIn, EaseCircleActionIn)
BOLT_EASE_CURVE_ACTION(EaseCircleActionOut, curveCircleOut, EaseCircleActionOut)
BOLT_EASE_CURVE_ACTION(EaseCircleActionInOut, curveCircleInOut, EaseCircleActionInOut)
BOLT_EASE_CURVE_ACTION(EaseCubicActionIn, curveCubicIn, EaseCubicActionIn)
BOLT_EASE_CURVE_ACTION(EaseCubicActionOut, curveCubicOut, EaseCubicActionOut)
BOLT_EASE_CURVE_ACTION(EaseCubicActionInOut, curveCubicInOut, EaseCubicActionInOut)

#undef BOLT_EASE_CURVE_ACTION

void ActionEase::appendInnerActions(std::vector<Action*>* actions) const {
    // The pointer is lent without a retain and is valid only while this ease holds the action.
    // Only the direct inner action is added, not those nested deeper.
    if (_inner) actions->push_back(_inner);
}

}  // namespace bolt
