/*
 * Applies animated values to nodes, with one class per kind of value. Once a frame is bound with
 * setTimeline and setNode, enterFrame writes its key value and, for a tweening kind, stores the
 * difference to the next key frame; apply then writes the start value plus that difference times
 * percent. apply therefore relies on what the last enterFrame left behind. Kinds that ignore the
 * next frame, such as visibility and texture, change in one step. Links to nodes and timelines can
 * read null, and the call then does nothing. Clones carry values, not bindings.
 */
#include "bolt/editor-support/timeline/Frame.h"

#include <new>

#include "bolt/editor-support/timeline/ActionTimeline.h"
#include "bolt/editor-support/timeline/Timeline.h"
#include "bolt/foundation/Log.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/scene/sprites/SpriteFrameCache.h"

namespace studio {
namespace timeline {

namespace {

// The new frame lives until the autorelease pool drains unless something retains it. Null means
// the allocation failed.
template <class T>
T* createFrame() {
    T* frame = new (std::nothrow) T();
    if (frame != nullptr) frame->autorelease();
    return frame;
}

// A new frame of the source's kind with its values (copied by copyValues), frame index and tween.
template <class T, class CopyValues>
Frame* cloneOf(const T* source, CopyValues copyValues) {
    T* frame = T::create();
    if (frame == nullptr) return nullptr;
    // Values pass through the setters, so a rule that a setter enforces holds for the copy too.
    // Node, timeline and tween differences are not copied: the clone must be bound and entered
    // before it can drive a node.
    copyValues(frame);
    frame->copyFrameProperties(source);
    return frame;
}

// The next key frame read as a frame of the entered frame's kind. A timeline that mixes kinds (only
// a script can build one) tweens towards the frame itself, that is, not at all.
template <class T>
const T* sameKind(const T* self, Frame* next) {
    // The cast also fails for a null next frame, so that case tweens towards the frame itself and
    // each difference comes out zero. A RotationSkewFrame passes as a SkewFrame, being derived
    // from it.
    const T* typed = dynamic_cast<const T*>(next);
    return typed != nullptr ? typed : self;
}

// A tweened channel: truncated toward zero, low 8 bits kept. Values a float cannot bring back into
// 32 bits (only a script's extreme frame indices make them) saturate instead of being undefined.
uint8_t lowByteOfTruncated(float value) {
    // Only NaN differs from itself, and converting it to an integer would be undefined.
    if (!(value == value)) return 0;
    // As a float this constant rounds to 2147483648, so the test catches exactly the values too
    // large for int32_t.
    if (value >= 2147483647.0f) return 0xFF;
    if (value <= -2147483648.0f) return 0;
    // Values outside a byte wrap rather than clamp: 127.5 gives 127, 300.7 gives 44 and -1.5 gives
    // 255.
    return static_cast<uint8_t>(static_cast<uint32_t>(static_cast<int32_t>(value)) & 0xFFu);
}

}  // namespace

void Frame::setTimeline(Timeline* timeline) {
    _timeline = timeline;
}

void Frame::setNode(bolt::Node* node) {
    _node = node;
}

void Frame::fireFrameEvent() {
    Timeline* timeline = _timeline.get();
    if (timeline == nullptr) return;
    // An event travels from frame to timeline to action and stops quietly at a missing link, so a
    // frame outside a timeline, or a timeline outside an action, fires nothing.
    if (ActionTimeline* action = timeline->getActionTimeline()) action->fireFrameEvent(this);
}

void Frame::copyFrameProperties(const Frame* other) {
    // Scripts can hand nil, or a frame they already let go: there is nothing to copy.
    if (other == nullptr) return;
    // Index and tween flag are the values common to all kinds. The receiving frame keeps its own
    // node and timeline.
    _frameIndex = other->_frameIndex;
    _tween = other->_tween;
}

// ---- visible ----

VisibleFrame* VisibleFrame::create() {
    return createFrame<VisibleFrame>();
}

void VisibleFrame::enterFrame(Frame*, int) {
    // The next frame is ignored, so visibility switches here at once, whatever the tween flag
    // says.
    if (bolt::Node* node = _node.get()) node->setVisible(_visible);
}

Frame* VisibleFrame::clone() const {
    return cloneOf(this, [this](VisibleFrame* copy) { copy->setVisible(_visible); });
}

// ---- texture ----

TextureFrame* TextureFrame::create() {
    return createFrame<TextureFrame>();
}

void TextureFrame::setNode(bolt::Node* node) {
    Frame::setNode(node);
    // The cast is done once per binding. A node that is not a sprite leaves the link null, and
    // enterFrame then has no effect.
    _sprite = dynamic_cast<bolt::Sprite*>(node);
}

void TextureFrame::enterFrame(Frame*, int) {
    bolt::Sprite* sprite = _sprite.get();
    if (sprite == nullptr) return;
    // Sprite frame names win over texture files: the cache is asked first, and only a name it does
    // not know goes to setTexture.
    if (bolt::SpriteFrame* spriteFrame =
            bolt::SpriteFrameCache::getInstance()->getSpriteFrameByName(_textureName)) {
        sprite->setSpriteFrame(spriteFrame);
    } else {
        sprite->setTexture(_textureName);
    }
}

Frame* TextureFrame::clone() const {
    return cloneOf(this, [this](TextureFrame* copy) { copy->setTextureName(_textureName); });
}

// ---- rotation ----

RotationFrame* RotationFrame::create() {
    return createFrame<RotationFrame>();
}

void RotationFrame::enterFrame(Frame* nextFrame, int) {
    bolt::Node* node = _node.get();
    if (node == nullptr) return;
    node->setRotation(_rotation);
    // A plain difference, not the shortest turn: from 350 to 10 it is -340, so halfway the node
    // stands at 180.
    if (_tween) _betweenRotation = sameKind(this, nextFrame)->_rotation - _rotation;
}

void RotationFrame::apply(float percent) {
    bolt::Node* node = _node.get();
    // With a zero difference enterFrame has already written the right value, so the node is left
    // alone.
    if (node == nullptr || !_tween || _betweenRotation == 0.0f) return;
    node->setRotation(_rotation + _betweenRotation * percent);
}

Frame* RotationFrame::clone() const {
    return cloneOf(this, [this](RotationFrame* copy) { copy->setRotation(_rotation); });
}

// ---- skew and rotation skew ----

SkewFrame* SkewFrame::create() {
    return createFrame<SkewFrame>();
}

// Both skew kinds share the stored pair and the tween arithmetic; this step decides which node
// properties receive the result.
void SkewFrame::writeSkews(float skewX, float skewY) {
    bolt::Node* node = _node.get();
    if (node == nullptr) return;
    node->setSkewX(skewX);
    node->setSkewY(skewY);
}

void SkewFrame::enterFrame(Frame* nextFrame, int) {
    if (!_node) return;
    writeSkews(_skewX, _skewY);
    if (_tween) {
        const SkewFrame* next = sameKind(this, nextFrame);
        _betweenSkewX = next->_skewX - _skewX;
        _betweenSkewY = next->_skewY - _skewY;
    }
}

void SkewFrame::apply(float percent) {
    // The axes are handled together: if only one differs, the other is rewritten with its
    // unchanged start value.
    if (!_node || !_tween || (_betweenSkewX == 0.0f && _betweenSkewY == 0.0f)) return;
    writeSkews(_skewX + _betweenSkewX * percent, _skewY + _betweenSkewY * percent);
}

// Takes the base type so that RotationSkewFrame::clone can use it as well.
void SkewFrame::copySkewsTo(SkewFrame* frame) const {
    frame->setSkewX(_skewX);
    frame->setSkewY(_skewY);
}

Frame* SkewFrame::clone() const {
    return cloneOf(this, [this](SkewFrame* copy) { copySkewsTo(copy); });
}

RotationSkewFrame* RotationSkewFrame::create() {
    return createFrame<RotationSkewFrame>();
}

void RotationSkewFrame::writeSkews(float skewX, float skewY) {
    bolt::Node* node = _node.get();
    if (node == nullptr) return;
    node->setRotationSkewX(skewX);
    node->setRotationSkewY(skewY);
}

// This kind needs its own clone: the inherited one would create a plain SkewFrame, which writes
// the node's skew instead of its rotation skew.
Frame* RotationSkewFrame::clone() const {
    return cloneOf(this, [this](RotationSkewFrame* copy) { copySkewsTo(copy); });
}

// ---- position ----

PositionFrame* PositionFrame::create() {
    return createFrame<PositionFrame>();
}

void PositionFrame::enterFrame(Frame* nextFrame, int) {
    bolt::Node* node = _node.get();
    if (node == nullptr) return;
    node->setPosition(_position);
    if (_tween) {
        const PositionFrame* next = sameKind(this, nextFrame);
        // The distance is fixed on entry. From (10, 20) to (30, 20) it is (20, 0), and apply at
        // 0.25 gives (15, 20). A position changed on the next frame later does not count until
        // this frame is entered again.
        _betweenX = next->_position.x - _position.x;
        _betweenY = next->_position.y - _position.y;
    }
}

void PositionFrame::apply(float percent) {
    bolt::Node* node = _node.get();
    if (node == nullptr || !_tween || (_betweenX == 0.0f && _betweenY == 0.0f)) return;
    node->setPosition(bolt::Vec2(_position.x + _betweenX * percent, _position.y + _betweenY * percent));
}

Frame* PositionFrame::clone() const {
    return cloneOf(this, [this](PositionFrame* copy) { copy->setPosition(_position); });
}

// ---- scale ----

ScaleFrame* ScaleFrame::create() {
    return createFrame<ScaleFrame>();
}

void ScaleFrame::enterFrame(Frame* nextFrame, int) {
    bolt::Node* node = _node.get();
    if (node == nullptr) return;
    node->setScaleX(_scaleX);
    node->setScaleY(_scaleY);
    // Scale is interpolated linearly on each axis, so from 1 to 3 the halfway value is 2.
    if (_tween) {
        const ScaleFrame* next = sameKind(this, nextFrame);
        _betweenScaleX = next->_scaleX - _scaleX;
        _betweenScaleY = next->_scaleY - _scaleY;
    }
}

void ScaleFrame::apply(float percent) {
    bolt::Node* node = _node.get();
    if (node == nullptr || !_tween || (_betweenScaleX == 0.0f && _betweenScaleY == 0.0f)) return;
    node->setScaleX(_scaleX + _betweenScaleX * percent);
    node->setScaleY(_scaleY + _betweenScaleY * percent);
}

Frame* ScaleFrame::clone() const {
    return cloneOf(this, [this](ScaleFrame* copy) {
        copy->setScaleX(_scaleX);
        copy->setScaleY(_scaleY);
    });
}

// ---- anchor point ----

AnchorPointFrame* AnchorPointFrame::create() {
    return createFrame<AnchorPointFrame>();
}

void AnchorPointFrame::enterFrame(Frame*, int) {
    // The anchor jumps even when the frame is marked as tweening, since no difference is kept for
    // it.
    if (bolt::Node* node = _node.get()) node->setAnchorPoint(_anchorPoint);
}

Frame* AnchorPointFrame::clone() const {
    return cloneOf(this, [this](AnchorPointFrame* copy) { copy->setAnchorPoint(_anchorPoint); });
}

// ---- inner action ----

const char* const InnerActionFrame::AnimationAllName = "-- ALL --";

InnerActionFrame* InnerActionFrame::create() {
    return createFrame<InnerActionFrame>();
}

bool InnerActionFrame::setStartFrameIndex(int frameIndex) {
    // Name mode and range mode exclude each other, and this setter works only in range mode. A
    // false result means the stored value is unchanged.
    if (_enterWithName) {
        BOLT_LOG_WARN(
            "InnerActionFrame: a start frame is ignored while the frame plays an animation by name");
        return false;
    }
    _startFrameIndex = frameIndex;
    return true;
}

bool InnerActionFrame::setEndFrameIndex(int frameIndex) {
    if (_enterWithName) {
        BOLT_LOG_WARN("InnerActionFrame: an end frame is ignored while the frame plays an animation by name");
        return false;
    }
    _endFrameIndex = frameIndex;
    return true;
}

bool InnerActionFrame::setAnimationName(const std::string& animationName) {
    // The mirror case: a name is accepted only after setEnterWithName(true).
    if (!_enterWithName) {
        BOLT_LOG_WARN("InnerActionFrame: an animation name is ignored while the frame plays a frame range");
        return false;
    }
    _animationName = animationName;
    return true;
}

void InnerActionFrame::enterFrame(Frame*, int) {
    bolt::Node* node = _node.get();
    if (node == nullptr) return;
    // Another kind of action under the node's tag is not an inner timeline: it is left alone.
    auto* inner = dynamic_cast<ActionTimeline*>(node->getActionByTag(node->getTag()));
    if (inner == nullptr) return;

    // A single frame needs no range, so it skips the name lookup and the clipping below.
    if (_innerActionType == SingleFrame) {
        inner->gotoFrameAndPause(_singleFrameIndex);
        return;
    }

    int start = _startFrameIndex;
    int end = _endFrameIndex;
    if (_enterWithName) {
        if (_animationName == AnimationAllName) {
            start = 0;
            end = inner->getDuration();
        } else if (inner->IsAnimationInfoExists(_animationName)) {
            const AnimationInfo info = inner->getAnimationInfo(_animationName);
            start = info.startIndex;
            end = info.endIndex;
        }
    }

    // The inner range never outlasts the outer action. Wide arithmetic: the indices come from files.
    Timeline* timeline = _timeline.get();
    ActionTimeline* outer = timeline != nullptr ? timeline->getActionTimeline() : nullptr;
    if (outer != nullptr) {
        const int64_t remaining =
            static_cast<int64_t>(outer->getDuration()) - static_cast<int64_t>(_frameIndex);
        // With an outer duration of 100 and this frame at 80, 20 frames remain, so an inner range
        // of 0 to 50 is cut to 0 to 20. Without an outer action no limit applies.
        if (static_cast<int64_t>(end) - start > remaining) end = static_cast<int>(start + remaining);
    }

    // Any other type value starts nothing.
    if (_innerActionType == LoopAction) {
        inner->gotoFrameAndPlay(start, end, true);
    } else if (_innerActionType == NoLoopAction) {
        inner->gotoFrameAndPlay(start, end, false);
    }
}

Frame* InnerActionFrame::clone() const {
    return cloneOf(this, [this](InnerActionFrame* copy) {
        copy->setInnerActionType(_innerActionType);
        copy->setSingleFrameIndex(_singleFrameIndex);
        if (_enterWithName) {
            // The mode goes first because setAnimationName checks it. The range is not copied in
            // this mode, as its setters would refuse it.
            copy->setEnterWithName(true);
            copy->setAnimationName(_animationName);
        } else {
            copy->setStartFrameIndex(_startFrameIndex);
            copy->setEndFrameIndex(_endFrameIndex);
        }
    });
}

// ---- colour ----

ColorFrame* ColorFrame::create() {
    return createFrame<ColorFrame>();
}

void ColorFrame::enterFrame(Frame* nextFrame, int) {
    bolt::Node* node = _node.get();
    if (node == nullptr) return;
    node->setColor(_color);
    if (_tween) {
        const ColorFrame* next = sameKind(this, nextFrame);
        // The difference is signed and runs from -255 to 255: from red 200 to 50 it is -150, which
        // gives 125 halfway.
        _betweenRed = static_cast<int32_t>(next->_color.r) - _color.r;
        _betweenGreen = static_cast<int32_t>(next->_color.g) - _color.g;
        _betweenBlue = static_cast<int32_t>(next->_color.b) - _color.b;
    }
}

void ColorFrame::apply(float percent) {
    bolt::Node* node = _node.get();
    if (node == nullptr || !_tween) return;
    if (_betweenRed == 0 && _betweenGreen == 0 && _betweenBlue == 0) return;
    auto channel = [percent](uint8_t from, int32_t between) {
        // A percent outside 0 to 1 can push the sum out of byte range, and lowByteOfTruncated then
        // wraps it.
        return lowByteOfTruncated(static_cast<float>(from) + static_cast<float>(between) * percent);
    };
    node->setColor(bolt::Color3B(channel(_color.r, _betweenRed), channel(_color.g, _betweenGreen),
                                  channel(_color.b, _betweenBlue)));
}

Frame* ColorFrame::clone() const {
    return cloneOf(this, [this](ColorFrame* copy) { copy->setColor(_color); });
}

// ---- alpha ----

AlphaFrame* AlphaFrame::create() {
    return createFrame<AlphaFrame>();
}

void AlphaFrame::enterFrame(Frame* nextFrame, int) {
    bolt::Node* node = _node.get();
    if (node == nullptr) return;
    node->setOpacity(_alpha);
    if (_tween) _betweenAlpha = static_cast<int32_t>(sameKind(this, nextFrame)->_alpha) - _alpha;
}

void AlphaFrame::apply(float percent) {
    bolt::Node* node = _node.get();
    if (node == nullptr || !_tween) return;
    // There is no exit for a zero difference, so a tweening frame rewrites the opacity on each
    // call. From 255 to 0 the difference is -255, and at 0.5 the sum 127.5 is truncated to 127.
    node->setOpacity(
        lowByteOfTruncated(static_cast<float>(_alpha) + static_cast<float>(_betweenAlpha) * percent));
}

Frame* AlphaFrame::clone() const {
    return cloneOf(this, [this](AlphaFrame* copy) { copy->setAlpha(_alpha); });
}

// ---- event ----

EventFrame* EventFrame::create() {
    EventFrame* frame = createFrame<EventFrame>();
    // Cloning goes through create, so a copy gets the flag from init as well; copyFrameProperties
    // does not carry it.
    if (frame != nullptr) frame->init();
    return frame;
}

void EventFrame::init() {
    _enterWhenPassed = true;
}

void EventFrame::setNode(bolt::Node* node) {
    Frame::setNode(node);
    Timeline* timeline = _timeline.get();
    // The frame must be in its timeline, and the timeline in its action, before the node is set.
    // Otherwise this link is null and enterFrame fires nothing until the node is set again.
    _action = timeline != nullptr ? timeline->getActionTimeline() : nullptr;
}

void EventFrame::enterFrame(Frame*, int currentFrameIndex) {
    // Bound once (the node was set); the range is then read from the action that holds the frame's
    // timeline now, so a timeline moved or removed since never reaches a stale action.
    if (!_action) return;
    Timeline* timeline = _timeline.get();
    ActionTimeline* action = timeline != nullptr ? timeline->getActionTimeline() : nullptr;
    if (action == nullptr) return;
    // Widened so that the unsigned index compares correctly with signed bounds, negative ones
    // included.
    const int64_t index = _frameIndex;
    // With a range of 10 to 50, a frame at 20 fires when the current frame is 25 but not when it
    // is 15, because playback has not reached it.
    if (index < action->getStartFrame() || index > action->getEndFrame() || index > currentFrameIndex) return;
    fireFrameEvent();
}

Frame* EventFrame::clone() const {
    return cloneOf(this, [this](EventFrame* copy) { copy->setEvent(_event); });
}

// ---- Z order ----

ZOrderFrame* ZOrderFrame::create() {
    return createFrame<ZOrderFrame>();
}

void ZOrderFrame::enterFrame(Frame*, int) {
    // The order switches at once; neither the next frame nor the tween flag plays a part.
    if (bolt::Node* node = _node.get()) node->setLocalZOrder(_zOrder);
}

Frame* ZOrderFrame::clone() const {
    return cloneOf(this, [this](ZOrderFrame* copy) { copy->setZOrder(_zOrder); });
}

}  // namespace timeline
}  // namespace studio
