/*
 * Turns the key frames of one widget's UI action into engine actions and plays them. Reading a
 * JSON or binary node puts the frames into one list per property kind and binds the widget that
 * carries the action tag. setUnitTime then builds a spawn in which the kinds run side by side,
 * each as a sequence, so it has to come after reading; play wraps that spawn in a new sequence and
 * runs it on the widget. seekToTime works from the frame lists instead and sets the widget's state
 * directly. The widget, the spawn and the play sequence are retained while the node's members hold
 * them.
 */
#include "bolt/editor-support/actions/ActionNode.h"

#include <rapidjson/document.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "bolt/editor-support/actions/ActionText.h"
#include "bolt/editor-support/layout/json/BJsonLoader.h"
#include "bolt/editor-support/layout/json/JsonAccessor.h"
#include "bolt/scene/actions/Sequence.h"
#include "bolt/scene/actions/Spawn.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/ui/layouts/Helper.h"
#include "bolt/ui/widgets/Widget.h"

namespace studio {

// Named, not anonymous: the library is built in unity batches.
namespace action_node_detail {

// Only the custom curve reads easing parameters, and it reads four: a file may list more, but
// keeping them all would let each key frame copy an arbitrarily long list.
constexpr size_t kMaxEasingParameters = 4;

bool named(const char* key, const char* expected) {
    return key != nullptr && std::strcmp(key, expected) == 0;
}

// Frame indexes come from the file: their difference is taken in 64 bits so that any two of them
// give a finite time.
float framesToSeconds(int64_t frames, float unitTime) {
    return static_cast<float>(frames) * unitTime;
}

// The frame index, easing type and easing parameters every key frame of one frame object shares.
struct FrameHeader {
    int frameIndex = 0;
    int easingType = 0;
    std::vector<float> easingParameters;

    void addParameter(float value) {
        if (easingParameters.size() < kMaxEasingParameters) easingParameters.push_back(value);
    }
    // A new frame of the given kind carrying this header's values. It is null when the frame
    // cannot be created, so callers check it before they set the property value.
    template <class Frame>
    Frame* make() const {
        Frame* frame = Frame::create();
        if (frame == nullptr) return nullptr;
        frame->setFrameIndex(frameIndex);
        frame->setEasingType(easingType);
        frame->setEasingParameter(easingParameters);
        return frame;
    }
};

}  // namespace action_node_detail

using namespace action_node_detail;

ActionNode* ActionNode::create() {
    auto* node = new (std::nothrow) ActionNode();
    if (node != nullptr) node->autorelease();
    return node;
}

// Gives back the references taken by play, buildSpawn and bindTarget.
ActionNode::~ActionNode() {
    dropPlaySequence();
    if (_spawn != nullptr) _spawn->release();
    if (_target != nullptr) _target->release();
}

// Files the frame under its kind; a null frame or a type outside 0 to _listCount - 1 is dropped.
// Frames stay in the order they are added and are not sorted, while buildSpawn, seekToTime and the
// first and last index lookups count on ascending frame indexes within a list.
void ActionNode::addFrame(ActionFrame* frame) {
    if (frame == nullptr) return;
    const int type = frame->getFrameType();
    if (type < 0 || type >= _listCount) return;
    _frames[static_cast<size_t>(type)].pushBack(frame);
}

// Clearing the pointer makes a second call a no-op, and isDoneOnce answers true until the next
// play.
void ActionNode::dropPlaySequence() {
    if (_playSequence == nullptr) return;
    _playSequence->release();
    _playSequence = nullptr;
}

// One frame object can give several key frames, one for each property it carries: with "positionx"
// and "opacity" it adds a move frame and a fade frame, both with the same frame index and easing.
void ActionNode::readFromJson(const rapidjson::Value& value, bolt::Ref* root) {
    JsonAccessor* json = JsonAccessor::getInstance();
    _actionTag = json->getIntValue(value, "ActionTag");

    const int frameCount = json->getArrayCount(value, "actionframelist");
    for (int i = 0; i < frameCount; ++i) {
        const rapidjson::Value& element = json->getSubValueFromArray(value, "actionframelist", unsigned(i));
        // Made anew for each element, so no index, easing type or parameter carries over from the
        // element before, unlike in the binary reader.
        FrameHeader header;
        header.frameIndex = json->getIntValue(element, "frameid");
        header.easingType = json->getIntValue(element, "tweenType");
        const int parameterCount = json->getArrayCount(element, "tweenParameter");
        for (int p = 0; p < parameterCount; ++p)
            header.addParameter(json->getFloatValueFromArray(element, "tweenParameter", unsigned(p)));

        // The x key alone decides whether there is a move frame: an element with only "positiony"
        // makes none. "scalex" and "colorr" decide in the same way for scale and tint.
        if (json->hasMember(element, "positionx")) {
            if (auto* frame = header.make<ActionMoveFrame>()) {
                frame->setPosition(bolt::Vec2(json->getFloatValue(element, "positionx"),
                                              json->getFloatValue(element, "positiony")));
                addFrame(frame);
            }
        }
        if (json->hasMember(element, "scalex")) {
            if (auto* frame = header.make<ActionScaleFrame>()) {
                frame->setScaleX(json->getFloatValue(element, "scalex"));
                frame->setScaleY(json->getFloatValue(element, "scaley"));
                addFrame(frame);
            }
        }
        if (json->hasMember(element, "rotation")) {
            if (auto* frame = header.make<ActionRotationFrame>()) {
                frame->setRotation(json->getFloatValue(element, "rotation"));
                addFrame(frame);
            }
        }
        if (json->hasMember(element, "opacity")) {
            if (auto* frame = header.make<ActionFadeFrame>()) {
                frame->setOpacity(json->getIntValue(element, "opacity"));
                addFrame(frame);
            }
        }
        if (json->hasMember(element, "colorr")) {
            if (auto* frame = header.make<ActionTintFrame>()) {
                // Each channel keeps the low 8 bits of its number, so 300 becomes 44.
                frame->setColor(bolt::Color3B(static_cast<uint8_t>(json->getIntValue(element, "colorr")),
                                              static_cast<uint8_t>(json->getIntValue(element, "colorg")),
                                              static_cast<uint8_t>(json->getIntValue(element, "colorb"))));
                addFrame(frame);
            }
        }
    }
    // Comes after the tag is read, because the widget is looked up by _actionTag.
    bindTarget(root);
}

void ActionNode::readFromBinary(BJsonLoader* loader, stExpBJsonNode* node, bolt::Ref* root) {
    using action_text::intValue;
    using action_text::numberValue;
    // Leaves before bindTarget, so the tag, the frames and the target stay as they were.
    if (loader == nullptr || node == nullptr) return;

    // The first pass only notes the tag and the frame list, so the two keys may come in either
    // order. If a key is repeated, the last one counts.
    stExpBJsonNode* frameList = nullptr;
    stExpBJsonNode* children = node->getChildren(loader);
    for (int i = 0; i < node->getChildCount(); ++i) {
        const char* key = children[i].getKeyName(loader);
        if (named(key, "ActionTag"))
            _actionTag = intValue(children[i].getValueText(loader));
        else if (named(key, "actionframelist"))
            frameList = &children[i];
    }

    if (frameList != nullptr) {
        // The editor writes the shared keys ("frameid", "tweenType", "tweenParameter") before the
        // property keys, and x before y: a frame is made when its last key comes. A frame object
        // that leaves a shared key or an x out takes the value of the frame object before it.
        FrameHeader header;
        float positionX = 0.0f;
        float scaleX = 0.0f;
        stExpBJsonNode* frameObjects = frameList->getChildren(loader);
        for (int f = 0; f < frameList->getChildCount(); ++f) {
            stExpBJsonNode& frameObject = frameObjects[f];
            // Parameters do not carry over, although the index and the easing type do. Without the
            // clear, addParameter would find the four places already taken and ignore this
            // object's own curve.
            header.easingParameters.clear();
            // Green and blue before red: a missing one is -1, whose low 8 bits are 255.
            int green = -1;
            int blue = -1;
            stExpBJsonNode* keys = frameObject.getChildren(loader);
            for (int k = 0; k < frameObject.getChildCount(); ++k) {
                stExpBJsonNode& entry = keys[k];
                const char* key = entry.getKeyName(loader);
                if (named(key, "frameid")) {
                    header.frameIndex = intValue(entry.getValueText(loader));
                } else if (named(key, "tweenType")) {
                    header.easingType = intValue(entry.getValueText(loader));
                } else if (named(key, "tweenParameter")) {
                    stExpBJsonNode* parameters = entry.getChildren(loader);
                    for (int p = 0; p < entry.getChildCount(); ++p)
                        header.addParameter(numberValue(parameters[p].getValueText(loader)));
                } else if (named(key, "positionx")) {
                    positionX = numberValue(entry.getValueText(loader));
                } else if (named(key, "positiony")) {
                    // The frame takes the header and x as read so far: "frameid" 10, "positionx"
                    // 5, "positiony" 7 gives a move frame at index 10 with the position (5, 7). A
                    // "frameid" that came after "positiony" would not reach this frame.
                    if (auto* frame = header.make<ActionMoveFrame>()) {
                        frame->setPosition(bolt::Vec2(positionX, numberValue(entry.getValueText(loader))));
                        addFrame(frame);
                    }
                } else if (named(key, "scalex")) {
                    scaleX = numberValue(entry.getValueText(loader));
                } else if (named(key, "scaley")) {
                    if (auto* frame = header.make<ActionScaleFrame>()) {
                        frame->setScaleX(scaleX);
                        frame->setScaleY(numberValue(entry.getValueText(loader)));
                        addFrame(frame);
                    }
                } else if (named(key, "rotation")) {
                    if (auto* frame = header.make<ActionRotationFrame>()) {
                        frame->setRotation(numberValue(entry.getValueText(loader)));
                        addFrame(frame);
                    }
                } else if (named(key, "opacity")) {
                    if (auto* frame = header.make<ActionFadeFrame>()) {
                        frame->setOpacity(intValue(entry.getValueText(loader)));
                        addFrame(frame);
                    }
                } else if (named(key, "colorb")) {
                    blue = intValue(entry.getValueText(loader));
                } else if (named(key, "colorg")) {
                    green = intValue(entry.getValueText(loader));
                } else if (named(key, "colorr")) {
                    // Red completes the colour, so a green or blue that follows it in the same
                    // object is not used.
                    if (auto* frame = header.make<ActionTintFrame>()) {
                        const int red = intValue(entry.getValueText(loader));
                        frame->setColor(bolt::Color3B(static_cast<uint8_t>(red), static_cast<uint8_t>(green),
                                                      static_cast<uint8_t>(blue)));
                        addFrame(frame);
                    }
                }
            }
        }
    }
    bindTarget(root);
}

// Looks up the widget with this node's action tag under root. If root is not a widget, or no
// widget is found, the earlier target stays.
void ActionNode::bindTarget(bolt::Ref* root) {
    auto* widget = dynamic_cast<bolt::ui::Widget*>(root);
    if (widget == nullptr) return;
    if (bolt::ui::Widget* found = bolt::ui::Helper::seekActionWidgetByActionTag(widget, _actionTag)) {
        // Retained before the old target is released: when both are the same widget and this node
        // holds its last reference, the other order would destroy it.
        found->retain();
        if (_target != nullptr) _target->release();
        _target = found;
    }
}

bolt::Node* ActionNode::getTargetNode() {
    return dynamic_cast<bolt::Node*>(_target);
}

// The durations are fixed when the actions are made, so a new unit time needs a new spawn.
void ActionNode::setUnitTime(float unitTime) {
    _unitTime = unitTime;
    buildSpawn();
}

// Makes one action for each pair of neighbouring frames, lasting the gap between them times the
// unit time: frames at 0, 10 and 25 with a unit time of 0.1 give actions of 1 and 1.5 seconds.
// Without a target node it returns null and leaves the current spawn and play sequence alone.
bolt::Spawn* ActionNode::buildSpawn() {
    if (getTargetNode() == nullptr) return nullptr;

    std::vector<bolt::FiniteTimeAction*> spawnList;
    for (const auto& frames : _frames) {
        // The first key frame is the starting state, which seekToTime(0) sets: it makes no action.
        std::vector<bolt::FiniteTimeAction*> sequenceList;
        for (ssize_t i = 1; i < frames.size(); ++i) {
            ActionFrame* previous = frames.at(i - 1);
            ActionFrame* frame = frames.at(i);
            const int64_t span = int64_t{frame->getFrameIndex()} - previous->getFrameIndex();
            if (bolt::ActionInterval* action = frame->getAction(framesToSeconds(span, _unitTime)))
                sequenceList.push_back(action);
        }
        // A kind with fewer than two key frames has an empty list here; a null sequence is left
        // out of the spawn.
        if (bolt::Sequence* sequence = bolt::Sequence::create(sequenceList)) spawnList.push_back(sequence);
    }

    // The play sequence was made around the old spawn, so it goes together with it.
    dropPlaySequence();
    if (_spawn != nullptr) _spawn->release();
    _spawn = spawnList.empty() ? nullptr : bolt::Spawn::create(spawnList);
    // The member has to hold its own reference, since later play calls use the spawn long after
    // this call.
    if (_spawn != nullptr) _spawn->retain();
    return _spawn;
}

// Does nothing until a target is bound and a spawn is built. Each call makes a new sequence around
// the same spawn, so isDoneOnce speaks of the latest play.
void ActionNode::play() {
    if (_target == nullptr || _spawn == nullptr) return;
    dropPlaySequence();
    _playSequence = bolt::Sequence::create(_spawn);
    // Retained so that stop and isDoneOnce can still use it once the target has finished with it.
    if (_playSequence != nullptr) _playSequence->retain();
    runOnTarget();
}

void ActionNode::runOnTarget() {
    bolt::Node* node = getTargetNode();
    if (node != nullptr && _playSequence != nullptr) node->runAction(_playSequence);
}

// Keeps _playSequence, so isDoneOnce goes on asking the stopped sequence.
void ActionNode::stop() {
    bolt::Node* node = getTargetNode();
    if (node != nullptr && _playSequence != nullptr) node->stopAction(_playSequence);
}

// A node that has not been played, or whose spawn was rebuilt since, counts as done.
bool ActionNode::isDoneOnce() {
    return _playSequence == nullptr || _playSequence->isDone();
}

// Sets a state at once instead of running an action over time: the action is started on the node
// by hand and updated a single time. A percent of 1 gives the value of `to`, and a smaller one
// gives the eased share of the way there. With `from` given, a rotation frame turns by the
// difference between the two.
void ActionNode::applyFrameAt(float duration, float percent, ActionFrame* from, ActionFrame* to) {
    if (to == nullptr) return;
    bolt::ActionInterval* action = to->getAction(duration, from);
    bolt::Node* node = getTargetNode();
    if (action == nullptr || node == nullptr) return;
    action->startWithTarget(node);
    action->update(percent);
}

// For each kind, looks for the first frame at or after `time` and sets the widget from it. A kind
// whose frames all lie before `time` is left as it is.
bool ActionNode::seekToTime(float time) {
    bool found = false;
    for (const auto& frames : _frames) {
        for (ssize_t i = 0; i < frames.size(); ++i) {
            ActionFrame* frame = frames.at(i);
            const float frameTime = framesToSeconds(frame->getFrameIndex(), _unitTime);
            // An exact match needs no blending with the frame before it. A time just short of this
            // one goes to the branch below.
            if (frameTime == time) {
                applyFrameAt(1.0f, 1.0f, nullptr, frame);
                found = true;
                break;
            }
            if (frameTime > time) {
                // Before the first key frame there is nothing to blend from, so the widget takes
                // that frame's value.
                if (i == 0) {
                    applyFrameAt(1.0f, 1.0f, nullptr, frame);
                    found = false;
                } else {
                    // The loop passed this frame without a match, so its time is below `time` and
                    // the next one's is above it. The two times differ, so the division below is
                    // not by zero.
                    ActionFrame* previous = frames.at(i - 1);
                    const int64_t span = int64_t{frame->getFrameIndex()} - previous->getFrameIndex();
                    const float duration = framesToSeconds(span, _unitTime);
                    const float delay = time - framesToSeconds(previous->getFrameIndex(), _unitTime);
                    // The previous frame's value first, then the eased share of the way to this one.
                    applyFrameAt(duration, 1.0f, nullptr, previous);
                    // With frames at 0 and 10 and a unit time of 0.1, time 0.25 gives a duration
                    // of 1 and a percent of 0.25. A rotation from 30 to 90 without easing is first
                    // set to 30 and then turned by a quarter of 60, to 45; without the first step
                    // it would turn from wherever the widget stood.
                    applyFrameAt(duration, delay / duration, previous, frame);
                    found = true;
                }
                break;
            }
        }
    }
    return found;
}

// The smallest index among the front frames of the lists, which relies on each list being in
// ascending order. Empty kinds are passed over, and a node without frames answers 0.
int ActionNode::firstFrameIndex() const {
    bool any = false;
    int first = 99999;
    for (const auto& frames : _frames) {
        if (frames.empty()) continue;
        any = true;
        if (frames.front()->getFrameIndex() < first) first = frames.front()->getFrameIndex();
    }
    return any ? first : 0;
}

// The kind that ends last decides: with move frames ending at 20 and fade frames at 35 the answer
// is 35. As above, it is 0 without frames.
int ActionNode::lastFrameIndex() const {
    bool any = false;
    int last = -1;
    for (const auto& frames : _frames) {
        if (frames.empty()) continue;
        any = true;
        if (frames.back()->getFrameIndex() > last) last = frames.back()->getFrameIndex();
    }
    return any ? last : 0;
}

}  // namespace studio
