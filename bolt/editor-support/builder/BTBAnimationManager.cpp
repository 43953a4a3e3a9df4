/*
 * Turns stored animation data into running actions. The setters fill per-node tables of timelines,
 * base values and retained objects, and each setter also puts a watch on its node, so that a
 * departing node clears its own entries. Starting a sequence looks it up by id, stops the old
 * actions, puts nodes at their starting values and queues keyframe segments on them. A delayed
 * callback on the root node then reports the end and may start the chained sequence. Sequences,
 * tables and root must therefore be in place before a run.
 */
#include "bolt/editor-support/builder/BTBAnimationManager.h"

#include <algorithm>
#include <memory>
#include <new>

#include "bolt/editor-support/builder/BTBActions.h"
#include "bolt/editor-support/builder/BTBReader.h"
#include "bolt/editor-support/builder/BTBTypes.h"
#include "bolt/foundation/Log.h"
#include "bolt/scene/actions/ActionEase.h"
#include "bolt/scene/actions/ActionInstant.h"
#include "bolt/scene/actions/ActionTransformMove.h"
#include "bolt/scene/actions/ActionTransformScale.h"
#include "bolt/scene/actions/ActionTransformSkew.h"
#include "bolt/scene/actions/ActionVisualFade.h"
#include "bolt/scene/actions/ActionVisualTint.h"
#include "bolt/scene/actions/CallFunc.h"
#include "bolt/scene/actions/DelayTime.h"
#include "bolt/scene/actions/Sequence.h"
#include "bolt/scene/nodes/Component.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/scene/sprites/SpriteFrame.h"

namespace builder {

namespace btb_animation_detail {

// Watches are stored and looked up under this name, so managers that know the same node share one
// watch on it.
const char* const kWatchName = "btb.animationWatch";

// Lives on a node as long as the node (or until a script strips its components) and tells every
// manager that knows the node when it goes. It tells them when it leaves the node, not when it is
// freed: the node's death removes it, and a script may hold the watch itself past the node.
class NodeWatch : public bolt::Component {
public:
    // The result is autoreleased, so the caller does not release it. It is null when the
    // allocation fails.
    static NodeWatch* create(bolt::Node* node) {
        auto* watch = new (std::nothrow) NodeWatch(node);
        if (watch) watch->autorelease();
        return watch;
    }
    // Normally onExit has already emptied the list and this second call does nothing. It matters
    // for a watch freed without having left a node, so that no manager keeps a stale entry.
    ~NodeWatch() override { tellManagers(); }
    void onExit() override { tellManagers(); }
    // A manager is listed once however often it is added, so it is told once.
    void add(BTBAnimationManager* manager) {
        if (std::find(_managers.begin(), _managers.end(), manager) == _managers.end())
            _managers.push_back(manager);
    }
    void remove(BTBAnimationManager* manager) {
        _managers.erase(std::remove(_managers.begin(), _managers.end(), manager), _managers.end());
    }

private:
    explicit NodeWatch(bolt::Node* node) : _node(node) { setName(kWatchName); }
    void tellManagers() {
        // A manager may forget itself from the list while it is told; walk a copy.
        const std::vector<BTBAnimationManager*> managers = std::move(_managers);
        // A moved-from vector has no guaranteed content. Clearing it ensures that a later call,
        // such as the one from the destructor, tells nobody twice.
        _managers.clear();
        for (BTBAnimationManager* manager : managers) manager->forgetNode(_node);
    }
    // Not retained and not dereferenced here; it is only handed to the managers as the key of the
    // entries to drop.
    bolt::Node* _node;
    std::vector<BTBAnimationManager*> _managers;
};

// The cast yields null both when the node has no such component and when a component of another
// type has the name. The node must not be null.
NodeWatch* watchOf(bolt::Node* node) {
    return dynamic_cast<NodeWatch*>(node->getComponent(kWatchName));
}

// A missing entry reads as 0, so a short list does not cause an out-of-range access.
float entryOf(const bolt::Value& value, std::size_t index) {
    const bolt::ValueVector& entries = value.asValueVector();
    return index < entries.size() ? entries[index].asFloat() : 0.0f;
}

// More than two entries are accepted because base values may carry a type as a third one, as in
// [10, 20, 1].
bool isPair(const bolt::Value& value) {
    return value.getType() == bolt::Value::Type::VECTOR && value.asValueVector().size() >= 2;
}

// A channel absent from the map counts as 0: a map with just r = 255 gives (255, 0, 0).
bolt::Color3B colourOf(const bolt::Value& value) {
    const bolt::ValueMap& map = value.asValueMap();
    auto channel = [&map](const char* key) -> uint8_t {
        auto found = map.find(key);
        return found == map.end() ? 0 : found->second.asByte();
    };
    return bolt::Color3B(channel("r"), channel("g"), channel("b"));
}

// A node without a parent is measured against the root container size, which getContainerSize
// returns for null.
bolt::Size parentSizeOf(const BTBAnimationManager& manager, bolt::Node* node) {
    return manager.getContainerSize(node->getParent());
}

}  // namespace btb_animation_detail

using namespace btb_animation_detail;

BTBAnimationManager::BTBAnimationManager() {
    init();
}

BTBAnimationManager::~BTBAnimationManager() {
    // The completion callback queued on the root captures this manager as a plain pointer, so it
    // has to be stopped before the manager goes.
    if (_rootNode) _rootNode->stopAllActions();
    _rootNode = nullptr;
    // Every watched node is alive (a node that went has been forgotten): take this manager off
    // their watches.
    for (bolt::Node* node : _watched) {
        // The watch holds plain manager pointers. Left in its list, this manager would be called
        // after its destruction when the node goes.
        if (NodeWatch* watch = watchOf(node)) watch->remove(this);
    }
    _watched.clear();
    for (auto& node : _objects) {
        // Gives back the references taken in setObject. No null check is needed because setObject
        // erases an entry that is set to null.
        for (auto& entry : node.second) entry.second->release();
    }
    _objects.clear();
}

// Callers store their entry first and call this last, so that a failed watch can drop what was
// just stored. Null and nodes already watched are ignored.
void BTBAnimationManager::watchNode(bolt::Node* node) {
    if (!node || std::find(_watched.begin(), _watched.end(), node) != _watched.end()) return;
    NodeWatch* watch = watchOf(node);
    // Another manager may have put a watch on the node already; then that one is reused.
    if (!watch) {
        watch = NodeWatch::create(node);
        if (!watch || !node->addComponent(watch)) {
            // Without a watch the manager would not hear of the node's end: it keeps nothing of it.
            // (A script's own component may hold the watch's name.)
            bolt::printLog("BTBAnimationManager: cannot watch the node (a component already has the name \"%s\"); "
                           "the node is not animated",
                           kWatchName);
            forgetNode(node);
            return;
        }
    }
    // The two lists mirror each other: the watch names the manager and the manager names the node.
    // The destructor relies on this to find the watches it must leave.
    watch->add(this);
    _watched.push_back(node);
}

// Uses the node just as a key and for comparison, without calling into it, because the node may be
// in the middle of its destruction. A node the manager does not know is harmless here.
void BTBAnimationManager::forgetNode(bolt::Node* node) {
    _watched.erase(std::remove(_watched.begin(), _watched.end(), node), _watched.end());
    _nodeTimelines.erase(node);
    _baseValues.erase(node);
    auto objects = _objects.find(node);
    if (objects != _objects.end()) {
        for (auto& entry : objects->second) entry.second->release();
        _objects.erase(objects);
    }
    // Without a root, later runs still animate the remaining nodes but schedule no completion,
    // callbacks or sounds.
    if (_rootNode == node) _rootNode = nullptr;
    // The name lists run parallel to the node lists: an entry goes with its name (and events).
    for (std::size_t i = _documentOutletNodes.size(); i-- > 0;) {
        // Walking from the end keeps the indexes still to be visited valid after an erase: a node
        // stored at 1 and 3 is removed at 3 first, then at 1.
        if (_documentOutletNodes[i] != node) continue;
        _documentOutletNodes.erase(_documentOutletNodes.begin() + static_cast<std::ptrdiff_t>(i));
        // Names and nodes are added by separate calls, so the name list can be shorter than the
        // node list at this moment.
        if (i < _documentOutletNames.size())
            _documentOutletNames.erase(_documentOutletNames.begin() + static_cast<std::ptrdiff_t>(i));
    }
    for (std::size_t i = _documentCallbackNodes.size(); i-- > 0;) {
        if (_documentCallbackNodes[i] != node) continue;
        _documentCallbackNodes.erase(_documentCallbackNodes.begin() + static_cast<std::ptrdiff_t>(i));
        if (i < _documentCallbackNames.size()) {
            _documentCallbackNames.erase(_documentCallbackNames.begin() + static_cast<std::ptrdiff_t>(i));
        }
        // Control events are also added on their own, so this index may not exist yet.
        if (i < _documentCallbackControlEvents.size()) {
            _documentCallbackControlEvents.erase(_documentCallbackControlEvents.begin() +
                                                 static_cast<std::ptrdiff_t>(i));
        }
    }
}

// Looks at the three animation tables. Being the root or standing in a document list does not
// count.
bool BTBAnimationManager::knowsNode(bolt::Node* node) const {
    return _nodeTimelines.count(node) || _baseValues.count(node) || _objects.count(node);
}

void BTBAnimationManager::setRootNode(bolt::Node* node) {
    // Stored before the watch is set, so that a failed watch resets it to null through forgetNode.
    _rootNode = node;
    watchNode(node);
}

void BTBAnimationManager::setSequences(const bolt::Vector<BTBSequence*>& sequences) {
    // getSequences hands out this same container by reference, so a caller may pass it back;
    // assigning it to itself is skipped.
    if (&sequences == &_sequences) return;
    _sequences = sequences;
}

// Names and nodes are matched by position, so each name must be added in step with its node for
// forgetNode to remove the right pair.
void BTBAnimationManager::addDocumentOutletName(const std::string& name) {
    _documentOutletNames.push_back(bolt::Value(name));
}

void BTBAnimationManager::addDocumentOutletNode(bolt::Node* node) {
    if (!node) return;
    _documentOutletNodes.push_back(node);
    watchNode(node);
}

void BTBAnimationManager::addDocumentCallbackName(const std::string& name) {
    _documentCallbackNames.push_back(bolt::Value(name));
}

void BTBAnimationManager::addDocumentCallbackNode(bolt::Node* node) {
    if (!node) return;
    _documentCallbackNodes.push_back(node);
    watchNode(node);
}

bolt::Vector<bolt::Node*> BTBAnimationManager::getDocumentOutletNodes() const {
    bolt::Vector<bolt::Node*> nodes;
    for (bolt::Node* node : _documentOutletNodes) nodes.pushBack(node);
    return nodes;
}

bolt::Vector<bolt::Node*> BTBAnimationManager::getDocumentCallbackNodes() const {
    bolt::Vector<bolt::Node*> nodes;
    for (bolt::Node* node : _documentCallbackNodes) nodes.pushBack(node);
    return nodes;
}

void BTBAnimationManager::addDocumentCallbackControlEvents(int controlEvents) {
    _documentCallbackControlEvents.push_back(bolt::Value(controlEvents));
}

bolt::Size BTBAnimationManager::getContainerSize(bolt::Node* node) const {
    return node ? node->getContentSize() : _rootContainerSize;
}

const char* BTBAnimationManager::getRunningSequenceName() const {
    return _runningSequence ? _runningSequence->getName().c_str() : nullptr;
}

void BTBAnimationManager::addNodeTimelines(bolt::Node* node, const SequenceTimelines& timelines) {
    if (!node) return;
    // Replaces the whole set of timelines the node had, for every sequence id, instead of merging.
    _nodeTimelines[node] = timelines;
    watchNode(node);
}

// For position and scale, a third entry of the value is the type that baseTypeOf reads later for
// keyframes too, so it must be set before a sequence runs.
void BTBAnimationManager::setBaseValue(const bolt::Value& value, bolt::Node* node,
                                       const std::string& propertyName) {
    if (!node) return;
    _baseValues[node][propertyName] = value;
    watchNode(node);
}

// Falls back to the shared empty value when the node or the property is unknown. Otherwise the
// reference points into the table and ends with its entry.
const bolt::Value& BTBAnimationManager::baseValueFor(bolt::Node* node,
                                                     const std::string& propertyName) const {
    auto values = _baseValues.find(node);
    if (values == _baseValues.end()) return bolt::Value::EMPTY;
    auto found = values->second.find(propertyName);
    return found == values->second.end() ? bolt::Value::EMPTY : found->second;
}

void BTBAnimationManager::setObject(bolt::Ref* object, bolt::Node* node, const std::string& propertyName) {
    if (!node) return;
    auto& objects = _objects[node];
    bolt::Ref*& slot = objects[propertyName];
    // The new object is retained before the old one is released, so setting the same object again
    // cannot free it in between.
    if (object) object->retain();
    if (slot) slot->release();
    slot = object;
    // Null removes the entry, which keeps the stored pointers non-null for the code that releases
    // them. The slot reference is dead after this line.
    if (!object) objects.erase(propertyName);
    watchNode(node);
}

// The caller gets a borrowed pointer; the table keeps its reference.
bolt::Ref* BTBAnimationManager::objectFor(bolt::Node* node, const std::string& propertyName) const {
    auto objects = _objects.find(node);
    if (objects == _objects.end()) return nullptr;
    auto found = objects->second.find(propertyName);
    return found == objects->second.end() ? nullptr : found->second;
}

// Each table moves by itself, and just when the source has an entry in it. What the target held in
// that table is replaced as a whole, not merged property by property.
void BTBAnimationManager::moveAnimationsFromNode(bolt::Node* fromNode, bolt::Node* toNode) {
    if (!fromNode || !toNode || fromNode == toNode) return;
    auto values = _baseValues.find(fromNode);
    if (values != _baseValues.end()) {
        _baseValues[toNode] = std::move(values->second);
        // Erased by key, because inserting the target may have rehashed the table and invalidated
        // the iterator found above.
        _baseValues.erase(fromNode);
        watchNode(toNode);
    }
    auto objects = _objects.find(fromNode);
    if (objects != _objects.end()) {
        // The retained objects change hands; what the to node held there is released.
        auto moved = std::move(objects->second);
        _objects.erase(fromNode);
        auto& target = _objects[toNode];
        for (auto& entry : target) entry.second->release();
        target = std::move(moved);
        watchNode(toNode);
    }
    auto timelines = _nodeTimelines.find(fromNode);
    if (timelines != _nodeTimelines.end()) {
        _nodeTimelines[toNode] = std::move(timelines->second);
        _nodeTimelines.erase(fromNode);
        watchNode(toNode);
    }
}

// The key has the form "targetType:selector", for example "1:onHit", as actionForCallbackChannel
// builds it for its lookup. A null callFunc removes the entry.
void BTBAnimationManager::setCallFuncForLuaCallbackNamed(bolt::CallFunc* callFunc,
                                                         const std::string& callbackKey) {
    if (!callFunc) {
        _keyframeCallFuncs.erase(callbackKey);
        return;
    }
    _keyframeCallFuncs.insert(callbackKey, callFunc);
}

// The first sequence with the name wins. An unknown name gives -1, the same number that marks a
// sequence without a chained one.
int BTBAnimationManager::getSequenceId(const std::string& name) const {
    for (BTBSequence* sequence : _sequences) {
        if (sequence->getName() == name) return sequence->getSequenceId();
    }
    return -1;
}

BTBSequence* BTBAnimationManager::sequenceById(int id) const {
    for (BTBSequence* sequence : _sequences) {
        if (sequence->getSequenceId() == id) return sequence;
    }
    return nullptr;
}

float BTBAnimationManager::getSequenceDuration(const std::string& name) const {
    const int id = getSequenceId(name);
    if (id == -1) return 0.0f;
    BTBSequence* sequence = sequenceById(id);
    return sequence ? sequence->getDuration() : 0.0f;
}

void BTBAnimationManager::runAnimationsForSequenceNamed(const std::string& name) {
    // An unknown name is passed on as -1 and ends in the log message of the id version, provided
    // no sequence has that id.
    runAnimationsForSequenceIdTweenDuration(getSequenceId(name), 0.0f);
}

void BTBAnimationManager::runAnimationsForSequenceNamedTweenDuration(const std::string& name, float tween) {
    runAnimationsForSequenceIdTweenDuration(getSequenceId(name), tween);
}

void BTBAnimationManager::runAnimationsForSequenceIdTweenDuration(int sequenceId, float tween) {
    BTBSequence* sequence = sequenceById(sequenceId);
    if (!sequence) {
        bolt::printLog("BTBAnimationManager: no sequence with id %d", sequenceId);
        return;
    }
    // Also cancels the pending completion callback and channels of the previous run, which would
    // otherwise fire during the new one.
    if (_rootNode) _rootNode->stopAllActions();

    // Visit a snapshot: nothing below removes nodes, but the maps are not walked while written.
    std::vector<bolt::Node*> nodes;
    // Nodes come from the timeline table, so a node that has base values but no timelines is not
    // reset by a run.
    nodes.reserve(_nodeTimelines.size());
    for (auto& entry : _nodeTimelines) nodes.push_back(entry.first);
    for (bolt::Node* node : nodes) {
        // Done even when the node has no track in this sequence, so that segments left from the
        // previous one stop.
        node->stopAllActions();
        std::vector<std::string> animated;
        auto& perSequence = _nodeTimelines[node];
        auto properties = perSequence.find(sequenceId);
        if (properties != perSequence.end()) {
            // A copy keeps the tracks alive whatever the actions do to the maps.
            const PropertyMap tracks = properties->second;
            for (const auto& track : tracks) {
                animated.push_back(track.first);
                // Setting the start and playing the track share the same tween. With tween 0.5 and
                // a first keyframe at 1.0, the value moves there from 0 to 0.5 and the track waits
                // until 1.5.
                applyFirstKeyframe(node, track.second, tween);
                runPropertyTimeline(node, track.second, tween);
            }
        }
        // A property with a track has just received its first keyframe. Applying its base value or
        // object as well would overwrite or compete with that.
        auto isAnimated = [&animated](const std::string& name) {
            return std::find(animated.begin(), animated.end(), name) != animated.end();
        };
        auto values = _baseValues.find(node);
        if (values != _baseValues.end()) {
            const auto copy = values->second;
            for (const auto& entry : copy) {
                if (!isAnimated(entry.first))
                    applyPropertyValue(entry.first, node, entry.second, nullptr, tween);
            }
        }
        auto objects = _objects.find(node);
        if (objects != _objects.end()) {
            std::vector<std::pair<std::string, bolt::Ref*>> copy(objects->second.begin(),
                                                                 objects->second.end());
            // Holds the objects while they are applied, so that dropping a table entry meanwhile
            // cannot free one.
            for (auto& entry : copy) entry.second->retain();
            for (auto& entry : copy) {
                if (!isAnimated(entry.first))
                    applyPropertyValue(entry.first, node, bolt::Value::EMPTY, entry.second, tween);
            }
            for (auto& entry : copy) entry.second->release();
        }
    }

    if (_rootNode) {
        auto* finished = bolt::CallFunc::create([this] { onSequenceFinished(); });
        // The end comes after the tween and the full length: a 2.0 second sequence with tween 0.5
        // finishes at 2.5.
        _rootNode->runAction(bolt::Sequence::create(bolt::DelayTime::create(sequence->getDuration() + tween),
                                                    finished, nullptr));
        // Channel times count from the start of the run, since the tween is not passed on. A
        // channel without any action yields null and is skipped.
        if (BTBSequenceProperty* channel = sequence->getCallbackChannel()) {
            if (bolt::Sequence* action = actionForCallbackChannel(channel)) _rootNode->runAction(action);
        }
        if (BTBSequenceProperty* channel = sequence->getSoundChannel()) {
            if (bolt::Sequence* action = actionForSoundChannel(channel)) _rootNode->runAction(action);
        }
    }
    // onSequenceFinished reads this to learn which sequence ended and which one follows.
    _runningSequence = sequence;
}

// A track without keyframes falls back to the node's base value and object, so the property is
// still reset.
void BTBAnimationManager::applyFirstKeyframe(bolt::Node* node, BTBSequenceProperty* property, float tween) {
    auto& keyframes = property->getKeyframes();
    if (!keyframes.empty()) {
        BTBKeyframe* first = keyframes.at(0);
        applyPropertyValue(property->getName(), node, first->getValue(), first->getObject(), tween);
    } else {
        applyPropertyValue(property->getName(), node, baseValueFor(node, property->getName()),
                           objectFor(node, property->getName()), tween);
    }
}

void BTBAnimationManager::runPropertyTimeline(bolt::Node* node, BTBSequenceProperty* property, float tween) {
    auto& keyframes = property->getKeyframes();
    const ssize_t count = keyframes.size();
    // A single keyframe has nothing to move towards; applyFirstKeyframe has already set its value.
    if (count < 2) return;
    std::vector<bolt::FiniteTimeAction*> actions;
    // With a first keyframe at 0.5 and a tween of 0.2 the track starts after 0.7 seconds.
    const float delay = keyframes.at(0)->getTime() + tween;
    if (delay > 0.0f) actions.push_back(bolt::DelayTime::create(delay));
    for (ssize_t i = 0; i + 1 < count; ++i) {
        BTBKeyframe* from = keyframes.at(i);
        bolt::FiniteTimeAction* action =
            makeKeyframeAction(from, keyframes.at(i + 1), property->getName(), node);
        // The easing of a segment comes from the keyframe it starts at, so the last keyframe's
        // easing is not used. Three keyframes give two segments.
        if (action) action = applyEasing(action, from->getEasingType(), from->getEasingOption());
        if (action) actions.push_back(action);
    }
    if (actions.empty()) return;
    if (bolt::Sequence* sequence = bolt::Sequence::create(actions)) node->runAction(sequence);
}

// Reads the type from the base value, not from a keyframe: [10, 20, 1] gives 1, and a list without
// a third entry gives 0.
int BTBAnimationManager::baseTypeOf(bolt::Node* node, const std::string& name) const {
    const bolt::ValueVector& base = baseValueFor(node, name).asValueVector();
    return base.size() > 2 ? base[2].asInt() : 0;
}

void BTBAnimationManager::applyPropertyValue(const std::string& name, bolt::Node* node,
                                             const bolt::Value& value, bolt::Ref* object, float tween) {
    // Tweening reuses the keyframe code: a temporary keyframe at time tween, with no predecessor,
    // gives an action lasting exactly tween seconds.
    if (tween > 0.0f) {
        auto* keyframe = new (std::nothrow) BTBKeyframe();
        if (!keyframe) return;
        keyframe->autorelease();
        keyframe->setValue(value);
        keyframe->setObject(object);
        keyframe->setTime(tween);
        keyframe->setEasingType(1);
        if (bolt::FiniteTimeAction* action = makeKeyframeAction(nullptr, keyframe, name, node))
            node->runAction(action);
        return;
    }
    if (name == "position") {
        // A value that is not a pair leaves the property as it is; scale and skew follow the same
        // rule.
        if (!isPair(value)) return;
        const bolt::Vec2 stored(entryOf(value, 0), entryOf(value, 1));
        // The stored pair is converted with the type from the base value and the parent's current
        // size, so the node should already be in its place in the graph.
        node->setPosition(
            toAbsolutePosition(stored, baseTypeOf(node, name), parentSizeOf(*this, node), name));
    } else if (name == "scale") {
        if (!isPair(value)) return;
        applyRelativeScale(node, entryOf(value, 0), entryOf(value, 1), baseTypeOf(node, name), name);
    } else if (name == "skew") {
        if (!isPair(value)) return;
        node->setSkewX(entryOf(value, 0));
        node->setSkewY(entryOf(value, 1));
    } else if (name == "rotation") {
        node->setRotation(value.asFloat());
    } else if (name == "rotationX") {
        node->setRotationSkewX(value.asFloat());
    } else if (name == "rotationY") {
        node->setRotationSkewY(value.asFloat());
    } else if (name == "opacity") {
        node->setOpacity(value.asByte());
    } else if (name == "displayFrame") {
        auto* sprite = dynamic_cast<bolt::Sprite*>(node);
        auto* frame = dynamic_cast<bolt::SpriteFrame*>(object);
        // A node that is not a sprite, or an object that is not a sprite frame, is passed over
        // silently.
        if (sprite && frame) sprite->setSpriteFrame(frame);
    } else if (name == "color") {
        node->setColor(colourOf(value));
    } else if (name == "visible") {
        node->setVisible(value.asBool());
    } else {
        bolt::printLog("unsupported property name is %s", name.c_str());
    }
}

bolt::FiniteTimeAction* BTBAnimationManager::makeKeyframeAction(BTBKeyframe* from, BTBKeyframe* to,
                                                                const std::string& name, bolt::Node* node) {
    // Keyframe times are absolute, so keyframes at 1.0 and 1.75 give 0.75 seconds. Without a start
    // keyframe the target's time is the duration.
    const float duration = to->getTime() - (from ? from->getTime() : 0.0f);
    const bolt::Value& value = to->getValue();
    if (name == "rotationX") return BTBRotateXTo::create(duration, value.asFloat());
    if (name == "rotationY") return BTBRotateYTo::create(duration, value.asFloat());
    if (name == "rotation") return BTBRotateTo::create(duration, value.asFloat());
    if (name == "opacity") return bolt::FadeTo::create(duration, value.asByte());
    if (name == "color") return bolt::TintTo::create(duration, colourOf(value));
    if (name == "visible") {
        // Visibility cannot be interpolated. The segment waits its full duration and switches at
        // the end, which is the target keyframe's time; display frames work the same way.
        bolt::FiniteTimeAction* change = value.asBool()
                                             ? static_cast<bolt::FiniteTimeAction*>(bolt::Show::create())
                                             : static_cast<bolt::FiniteTimeAction*>(bolt::Hide::create());
        return bolt::Sequence::create(bolt::DelayTime::create(duration), change, nullptr);
    }
    if (name == "displayFrame") {
        auto* frame = dynamic_cast<bolt::SpriteFrame*>(to->getObject());
        return bolt::Sequence::create(bolt::DelayTime::create(duration), BTBSetSpriteFrame::create(frame),
                                      nullptr);
    }
    if (name == "position" && isPair(value)) {
        const bolt::Vec2 stored(entryOf(value, 0), entryOf(value, 1));
        // The target position is computed now, when the action is built. A parent resized while
        // the sequence plays does not alter it.
        return bolt::MoveTo::create(
            duration, toAbsolutePosition(stored, baseTypeOf(node, name), parentSizeOf(*this, node), name));
    }
    if (name == "scale" && isPair(value)) {
        float x = entryOf(value, 0);
        float y = entryOf(value, 1);
        // The action takes absolute scales, so the resolution factor is multiplied in here: a
        // stored 0.5 with a factor of 2 becomes 1.0.
        if (baseTypeOf(node, name) == static_cast<int>(BTBScaleType::ResolutionScaled)) {
            x *= BTBReader::getResolutionScale();
            y *= BTBReader::getResolutionScale();
        }
        return bolt::ScaleTo::create(duration, x, y);
    }
    if (name == "skew" && isPair(value))
        return bolt::SkewTo::create(duration, entryOf(value, 0), entryOf(value, 1));
    // Reached for unknown names and also for position, scale or skew whose value is not a pair.
    // Callers must accept the null.
    bolt::printLog("BTBReader: Failed to create animation for property: %s", name.c_str());
    return nullptr;
}

bolt::FiniteTimeAction* BTBAnimationManager::applyEasing(bolt::FiniteTimeAction* action, int easingType,
                                                         float easingOption) {
    // Sequences (the visibility and display-frame segments) are never eased.
    if (dynamic_cast<bolt::Sequence*>(action)) return action;
    auto* interval = dynamic_cast<bolt::ActionInterval*>(action);
    // The easing wrappers take an interval action, so another kind is returned unchanged.
    if (!interval) return action;
    switch (easingType) {
        case 0:
            return BTBEaseInstant::create(interval);
        case 1:
            // Type 1 plays the segment as it is, without a wrapper.
            return action;
        case 2:
            // Types 2 to 7 use the keyframe's easing option; the bounce and back types from 8 to
            // 13 ignore it.
            return bolt::EaseIn::create(interval, easingOption);
        case 3:
            return bolt::EaseOut::create(interval, easingOption);
        case 4:
            return bolt::EaseInOut::create(interval, easingOption);
        case 5:
            return bolt::EaseElasticIn::create(interval, easingOption);
        case 6:
            return bolt::EaseElasticOut::create(interval, easingOption);
        case 7:
            return bolt::EaseElasticInOut::create(interval, easingOption);
        case 8:
            return bolt::EaseBounceIn::create(interval);
        case 9:
            return bolt::EaseBounceOut::create(interval);
        case 10:
            return bolt::EaseBounceInOut::create(interval);
        case 11:
            return bolt::EaseBackIn::create(interval);
        case 12:
            return bolt::EaseBackOut::create(interval);
        case 13:
            return bolt::EaseBackInOut::create(interval);
        default:
            // An unknown type is logged and the segment plays without easing, so the track keeps
            // its length.
            bolt::printLog("BTBReader: Unknown easing type %d", easingType);
            return action;
    }
}

// Each keyframe value holds a selector and a target type. Returning null for one drops its call
// while its time still counts in the channel.
bolt::Sequence* BTBAnimationManager::actionForCallbackChannel(BTBSequenceProperty* channel) {
    return channelSequence(channel, [this](const bolt::ValueVector& entries) -> bolt::FiniteTimeAction* {
        if (entries.size() < 2) return nullptr;
        const std::string selector = entries[0].asString();
        const int targetType = entries[1].asInt();
        if (_scriptControlled) {
            // Must build the key exactly as it was registered: type 1 with selector "onHit" looks
            // up "1:onHit".
            bolt::CallFunc* callFunc = _keyframeCallFuncs.at(std::to_string(targetType) + ":" + selector);
            // Each keyframe gets its own clone, which leaves the registered action free for other
            // keyframes and later runs.
            return callFunc ? callFunc->clone() : nullptr;
        }
        bolt::Ref* target = nullptr;
        if (targetType == static_cast<int>(BTBTargetType::Document)) target = _rootNode;
        if (targetType == static_cast<int>(BTBTargetType::Owner)) target = _owner;
        if (!target || selector.empty()) return nullptr;
        // The target itself has to implement the resolver interface; otherwise no callback is
        // found and the keyframe does nothing.
        auto* resolver = dynamic_cast<BTBSelectorResolver*>(target);
        NodeCallback callback = resolver ? resolver->resolveCallFunc(target, selector) : nullptr;
        if (!callback) return nullptr;
        target->retain();
        // The callback owns one reference to the target; a shared holder gives it back once.
        std::shared_ptr<bolt::Ref> held(target, [](bolt::Ref* ref) { ref->release(); });
        // The node passed in is the one running the action, which is the root when the channel was
        // started by a sequence run.
        return bolt::CallFuncN::create([held, callback](bolt::Node* node) { (held.get()->*callback)(node); });
    });
}

bolt::Sequence* BTBAnimationManager::actionForSoundChannel(BTBSequenceProperty* channel) {
    return channelSequence(channel, [](const bolt::ValueVector& entries) -> bolt::FiniteTimeAction* {
        // Pitch, pan and gain are kept in the keyframe but every effect plays plainly.
        return entries.empty() ? nullptr : BTBSoundEffect::create(entries[0].asString());
    });
}

// Keyframes at 0.5, 0.5 and 2.0 give a delay of 0.5, two actions in a row, a delay of 1.5 and the
// third action. The times must not decrease, since a negative gap adds no delay.
bolt::Sequence* BTBAnimationManager::channelSequence(
    BTBSequenceProperty* channel,
    const std::function<bolt::FiniteTimeAction*(const bolt::ValueVector&)>& actionOf) {
    if (!channel) return nullptr;
    std::vector<bolt::FiniteTimeAction*> actions;
    float lastTime = 0.0f;
    for (BTBKeyframe* keyframe : channel->getKeyframes()) {
        const float gap = keyframe->getTime() - lastTime;
        // Moved forward even when the keyframe yields no action, so that the following ones keep
        // their times.
        lastTime = keyframe->getTime();
        if (gap > 0.0f) actions.push_back(bolt::DelayTime::create(gap));
        if (bolt::FiniteTimeAction* action = actionOf(keyframe->getValue().asValueVector()))
            actions.push_back(action);
    }
    // An empty channel gives null, so callers must check before running the result.
    return actions.empty() ? nullptr : bolt::Sequence::create(actions);
}

void BTBAnimationManager::onSequenceFinished() {
    if (!_runningSequence) return;
    // The name and chained id are read before the pointer is cleared, since starting the chained
    // sequence sets a new running one.
    const std::string name = _runningSequence->getName();
    const int chained = _runningSequence->getChainedSequenceId();
    // Cleared before chaining, so that a chained id that matches no sequence leaves none marked as
    // running.
    _runningSequence = nullptr;
    if (_lastCompletedSequenceName != name) _lastCompletedSequenceName = name;
    // The chained sequence starts without a tween, so its first values are set at once. A sequence
    // that names its own id repeats this way.
    if (chained != -1) runAnimationsForSequenceIdTweenDuration(chained, 0.0f);
}

}  // namespace builder
