#pragma once

// The timeline player of one node graph read from a builder file. The reader hands it the graph's
// sequences, the animated properties of each node per sequence, the base value of every
// animatable property and the display-frame objects; running a sequence resets every animated
// node to the sequence's first frame (optionally tweening there), runs one action timeline per
// animated property and the sequence's callback and sound channels on the root node, and at the
// end records the sequence as completed and starts its chained sequence.
//
// Nodes are not retained (the graph keeps them alive), but each node the manager knows carries a
// small watch component: when the node goes, its entries go with it, so a node removed by a script
// is never touched again.

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "bolt/editor-support/builder/BTBSequence.h"
#include "bolt/foundation/Ref.h"
#include "bolt/foundation/RefMap.h"
#include "bolt/foundation/RefVector.h"
#include "bolt/foundation/Value.h"
#include "bolt/foundation/math/Geometry.h"

namespace bolt {
class Node;
class ActionInterval;
class CallFunc;
class FiniteTimeAction;
class Sequence;
}  // namespace bolt

namespace builder {

class BTBAnimationManager : public bolt::Ref {
public:
    using PropertyMap = bolt::Map<std::string, BTBSequenceProperty*>;
    using SequenceTimelines = std::unordered_map<int, PropertyMap>;

    BTBAnimationManager();
    ~BTBAnimationManager() override;
    bool init() { return true; }

    bool isScriptControlled() const { return _scriptControlled; }
    void setScriptControlled(bool scriptControlled) { _scriptControlled = scriptControlled; }
    bolt::Ref* getOwner() const { return _owner; }
    void setOwner(bolt::Ref* owner) { _owner = owner; }

    bolt::Node* getRootNode() const { return _rootNode; }
    void setRootNode(bolt::Node* node);
    bolt::Vector<BTBSequence*>& getSequences() { return _sequences; }
    void setSequences(const bolt::Vector<BTBSequence*>& sequences);
    int getAutoPlaySequenceId() const { return _autoPlaySequenceId; }
    void setAutoPlaySequenceId(int id) { _autoPlaySequenceId = id; }

    std::string getDocumentControllerName() const { return _documentControllerName; }
    void setDocumentControllerName(const std::string& name) { _documentControllerName = name; }
    void addDocumentOutletName(const std::string& name);
    void addDocumentOutletNode(bolt::Node* node);
    void addDocumentCallbackName(const std::string& name);
    void addDocumentCallbackNode(bolt::Node* node);
    void addDocumentCallbackControlEvents(int controlEvents);
    // The document lists name nodes of the graph, the root included: the root holds the manager, so
    // the manager holds them like the nodes it animates (watched, not retained) and a node that goes
    // leaves the lists with its name. The node lists are handed out as retaining copies.
    bolt::ValueVector& getDocumentOutletNames() { return _documentOutletNames; }
    bolt::Vector<bolt::Node*> getDocumentOutletNodes() const;
    bolt::ValueVector& getDocumentCallbackNames() { return _documentCallbackNames; }
    bolt::Vector<bolt::Node*> getDocumentCallbackNodes() const;
    bolt::ValueVector& getDocumentCallbackControlEvents() { return _documentCallbackControlEvents; }
    bolt::ValueVector& getKeyframeCallbacks() { return _keyframeCallbacks; }

    std::string getLastCompletedSequenceName() const { return _lastCompletedSequenceName; }
    void setRootContainerSize(const bolt::Size& size) { _rootContainerSize = size; }
    const bolt::Size& getRootContainerSize() const { return _rootContainerSize; }
    // The node's content size; the root container size for null.
    bolt::Size getContainerSize(bolt::Node* node) const;
    // The running sequence's name, or null when none runs.
    const char* getRunningSequenceName() const;
    void debug() {}

    void addNodeTimelines(bolt::Node* node, const SequenceTimelines& timelines);
    void setBaseValue(const bolt::Value& value, bolt::Node* node, const std::string& propertyName);
    const bolt::Value& baseValueFor(bolt::Node* node, const std::string& propertyName) const;
    void setObject(bolt::Ref* object, bolt::Node* node, const std::string& propertyName);
    bolt::Ref* objectFor(bolt::Node* node, const std::string& propertyName) const;
    void moveAnimationsFromNode(bolt::Node* fromNode, bolt::Node* toNode);
    void setCallFuncForLuaCallbackNamed(bolt::CallFunc* callFunc, const std::string& callbackKey);
    bolt::CallFunc* callFuncForKey(const std::string& callbackKey) const {
        return _keyframeCallFuncs.at(callbackKey);
    }

    int getSequenceId(const std::string& name) const;
    BTBSequence* sequenceById(int id) const;
    float getSequenceDuration(const std::string& name) const;
    void runAnimationsForSequenceNamed(const std::string& name);
    void runAnimationsForSequenceNamedTweenDuration(const std::string& name, float tween);
    // An id that names no sequence logs and changes nothing.
    void runAnimationsForSequenceIdTweenDuration(int sequenceId, float tween);

    bolt::Sequence* actionForCallbackChannel(BTBSequenceProperty* channel);
    bolt::Sequence* actionForSoundChannel(BTBSequenceProperty* channel);

    // Whether the manager holds anything for the node (tests and the watch use it).
    bool knowsNode(bolt::Node* node) const;
    // Called by a node's watch as the node goes: every entry of the node is dropped.
    void forgetNode(bolt::Node* node);

private:
    void watchNode(bolt::Node* node);
    void applyFirstKeyframe(bolt::Node* node, BTBSequenceProperty* property, float tween);
    void runPropertyTimeline(bolt::Node* node, BTBSequenceProperty* property, float tween);
    void applyPropertyValue(const std::string& name, bolt::Node* node, const bolt::Value& value,
                            bolt::Ref* object, float tween);
    bolt::FiniteTimeAction* makeKeyframeAction(BTBKeyframe* from, BTBKeyframe* to, const std::string& name,
                                               bolt::Node* node);
    bolt::FiniteTimeAction* applyEasing(bolt::FiniteTimeAction* action, int easingType, float easingOption);
    void onSequenceFinished();
    // The keyframes of a callback or sound channel as one sequence: a delay for every gap in time,
    // then the keyframe's action (if any) made from its value.
    bolt::Sequence* channelSequence(
        BTBSequenceProperty* channel,
        const std::function<bolt::FiniteTimeAction*(const bolt::ValueVector&)>& actionOf);
    int baseTypeOf(bolt::Node* node, const std::string& name) const;

    bool _scriptControlled = false;
    bolt::Ref* _owner = nullptr;
    bolt::Vector<BTBSequence*> _sequences;
    std::unordered_map<bolt::Node*, SequenceTimelines> _nodeTimelines;
    std::unordered_map<bolt::Node*, std::unordered_map<std::string, bolt::Value>> _baseValues;
    std::unordered_map<bolt::Node*, std::unordered_map<std::string, bolt::Ref*>> _objects;
    int _autoPlaySequenceId = 0;
    bolt::Node* _rootNode = nullptr;
    bolt::Size _rootContainerSize;
    BTBSequence* _runningSequence = nullptr;
    bolt::ValueVector _documentOutletNames;
    std::vector<bolt::Node*> _documentOutletNodes;
    bolt::ValueVector _documentCallbackNames;
    std::vector<bolt::Node*> _documentCallbackNodes;
    bolt::ValueVector _documentCallbackControlEvents;
    bolt::ValueVector _keyframeCallbacks;
    bolt::Map<std::string, bolt::CallFunc*> _keyframeCallFuncs;
    std::string _documentControllerName;
    std::string _lastCompletedSequenceName;
    // Nodes that carry a watch naming this manager.
    std::vector<bolt::Node*> _watched;
};

}  // namespace builder
