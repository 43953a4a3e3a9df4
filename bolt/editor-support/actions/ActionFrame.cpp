#include "bolt/editor-support/actions/ActionFrame.h"

#include <cstdint>
#include <new>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/math/NumberCast.h"
#include "bolt/scene/actions/ActionEase.h"
#include "bolt/scene/actions/ActionTransformMove.h"
#include "bolt/scene/actions/ActionTransformRotate.h"
#include "bolt/scene/actions/ActionTransformScale.h"
#include "bolt/scene/actions/ActionVisualFade.h"
#include "bolt/scene/actions/ActionVisualTint.h"

namespace studio {

// Named, not anonymous: the library is built in unity batches.
namespace action_frame_detail {

using EaseMaker = bolt::ActionInterval* (*)(bolt::ActionInterval*);

template <class Ease>
bolt::ActionInterval* makeEase(bolt::ActionInterval* action) {
    return Ease::create(action);
}

// Easing types 1 to 30: sine, quad, cubic, quart, quint, expo, circ, elastic, back and bounce, each
// as in, out and in-out.
constexpr EaseMaker kEases[] = {
    makeEase<bolt::EaseSineIn>,
    makeEase<bolt::EaseSineOut>,
    makeEase<bolt::EaseSineInOut>,
    makeEase<bolt::EaseQuadraticActionIn>,
    makeEase<bolt::EaseQuadraticActionOut>,
    makeEase<bolt::EaseQuadraticActionInOut>,
    makeEase<bolt::EaseCubicActionIn>,
    makeEase<bolt::EaseCubicActionOut>,
    makeEase<bolt::EaseCubicActionInOut>,
    makeEase<bolt::EaseQuarticActionIn>,
    makeEase<bolt::EaseQuarticActionOut>,
    makeEase<bolt::EaseQuarticActionInOut>,
    makeEase<bolt::EaseQuinticActionIn>,
    makeEase<bolt::EaseQuinticActionOut>,
    makeEase<bolt::EaseQuinticActionInOut>,
    makeEase<bolt::EaseExponentialIn>,
    makeEase<bolt::EaseExponentialOut>,
    makeEase<bolt::EaseExponentialInOut>,
    makeEase<bolt::EaseCircleActionIn>,
    makeEase<bolt::EaseCircleActionOut>,
    makeEase<bolt::EaseCircleActionInOut>,
    makeEase<bolt::EaseElasticIn>,
    makeEase<bolt::EaseElasticOut>,
    makeEase<bolt::EaseElasticInOut>,
    makeEase<bolt::EaseBackIn>,
    makeEase<bolt::EaseBackOut>,
    makeEase<bolt::EaseBackInOut>,
    makeEase<bolt::EaseBounceIn>,
    makeEase<bolt::EaseBounceOut>,
    makeEase<bolt::EaseBounceInOut>,
};
constexpr int kEaseCount = static_cast<int>(sizeof(kEases) / sizeof(kEases[0]));
static_assert(kEaseCount == 30, "one ease per easing type 1 to 30");

// The custom curve is a cubic Bezier of four values.
constexpr size_t kBezierParameterCount = 4;

template <class Frame>
Frame* createFrame() {
    auto* frame = new (std::nothrow) Frame();
    if (frame != nullptr) frame->autorelease();
    return frame;
}

}  // namespace action_frame_detail

using namespace action_frame_detail;

ActionFrame::~ActionFrame() = default;

bolt::ActionInterval* ActionFrame::getAction(float) {
    bolt::printLog("Need a definition of <getAction> for ActionFrame");
    return nullptr;
}

bolt::ActionInterval* ActionFrame::getAction(float duration, ActionFrame*) {
    return getAction(duration);
}

void ActionFrame::setEasingParameter(const std::vector<float>& parameters) {
    _easingParameters = parameters;
}

bolt::ActionInterval* ActionFrame::wrapWithEasing(bolt::ActionInterval* action) {
    if (action == nullptr) return nullptr;
    if (_easingType == kCustomEasing) {
        bolt::EaseBezierAction* ease = bolt::EaseBezierAction::create(action);
        // The parameters come from the file: only a frame that carries all four values of the curve
        // sets it (extra values are not part of it). With fewer, the ease keeps its straight-line
        // curve, so the frame runs as if linear rather than reading values that are not there.
        if (ease != nullptr && _easingParameters.size() >= kBezierParameterCount)
            ease->setBezierParamer(_easingParameters[0], _easingParameters[1], _easingParameters[2],
                                   _easingParameters[3]);
        return ease;
    }
    if (_easingType >= 1 && _easingType <= kEaseCount) return kEases[_easingType - 1](action);
    return action;
}

ActionMoveFrame* ActionMoveFrame::create() {
    return createFrame<ActionMoveFrame>();
}

ActionMoveFrame::ActionMoveFrame() {
    _frameType = kKeyframeMove;
}

bolt::ActionInterval* ActionMoveFrame::getAction(float duration) {
    return wrapWithEasing(bolt::MoveTo::create(duration, _position));
}

ActionScaleFrame* ActionScaleFrame::create() {
    return createFrame<ActionScaleFrame>();
}

ActionScaleFrame::ActionScaleFrame() {
    _frameType = kKeyframeScale;
}

bolt::ActionInterval* ActionScaleFrame::getAction(float duration) {
    return wrapWithEasing(bolt::ScaleTo::create(duration, _scaleX, _scaleY));
}

ActionRotationFrame* ActionRotationFrame::create() {
    return createFrame<ActionRotationFrame>();
}

ActionRotationFrame::ActionRotationFrame() {
    _frameType = kKeyframeRotate;
}

bolt::ActionInterval* ActionRotationFrame::getAction(float duration) {
    return wrapWithEasing(bolt::RotateTo::create(duration, _rotation));
}

bolt::ActionInterval* ActionRotationFrame::getAction(float duration, ActionFrame* previousFrame) {
    auto* previous = dynamic_cast<ActionRotationFrame*>(previousFrame);
    if (previous == nullptr) return getAction(duration);
    return wrapWithEasing(bolt::RotateBy::create(duration, _rotation - previous->_rotation));
}

ActionTintFrame* ActionTintFrame::create() {
    return createFrame<ActionTintFrame>();
}

ActionTintFrame::ActionTintFrame() {
    _frameType = kKeyframeTint;
}

bolt::ActionInterval* ActionTintFrame::getAction(float duration) {
    return wrapWithEasing(bolt::TintTo::create(duration, _color.r, _color.g, _color.b));
}

ActionFadeFrame* ActionFadeFrame::create() {
    return createFrame<ActionFadeFrame>();
}

ActionFadeFrame::ActionFadeFrame() {
    _frameType = kKeyframeFade;
}

int ActionFadeFrame::getOpacity() const {
    // Any int is stored, and the nearest float of the largest ones lies past the int range.
    return bolt::clampToInteger<int>(_opacity);
}

bolt::ActionInterval* ActionFadeFrame::getAction(float duration) {
    return wrapWithEasing(bolt::FadeTo::create(duration, static_cast<uint8_t>(getOpacity())));
}

}  // namespace studio
