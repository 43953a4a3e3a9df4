#pragma once

// One widget's part of a UI action of an older layout file: the widget's key frames, one list per
// property kind, read from the file; the widget, found in the layout's tree by its action tag; and
// the actions made from the key frames, one sequence per property, run together. The node can also
// put the widget straight into its state at any time, which is how an action rewinds before it
// plays.

#include <rapidjson/fwd.h>

#include <array>

#include "bolt/editor-support/actions/ActionFrame.h"
#include "bolt/foundation/Ref.h"
#include "bolt/foundation/RefVector.h"

namespace bolt {
class Action;
class Node;
class Spawn;
}  // namespace bolt

namespace studio {

class BJsonLoader;
struct stExpBJsonNode;

class ActionNode : public bolt::Ref {
public:
    static ActionNode* create();
    ActionNode() = default;
    ~ActionNode() override;

    // Puts the widget into its state at `time` seconds: each property takes the value of its key
    // frames at that time, eased. True when the last list that had a say found frames around the
    // time.
    virtual bool seekToTime(float time);
    // Runs the key frames' actions on the widget from its current state.
    virtual void play();
    virtual void stop();
    // One element of an action's node list, and the layout's root widget, in which the node finds
    // its widget.
    virtual void readFromJson(const rapidjson::Value& value, bolt::Ref* root);
    virtual void readFromBinary(BJsonLoader* loader, stExpBJsonNode* node, bolt::Ref* root);
    // Whether the actions started by the last play have finished; true before any play.
    virtual bool isDoneOnce();
    virtual bolt::Node* getTargetNode();
    // Rebuilds the actions from the key frames; null (and nothing changes) without a widget.
    virtual bolt::Spawn* buildSpawn();
    virtual void runOnTarget();
    virtual void bindTarget(bolt::Ref* root);
    // Puts the widget into the state of `percent` of `to`'s action over `duration`, made knowing
    // the frame `from` before it; the action is only applied once, never run.
    virtual void applyFrameAt(float duration, float percent, ActionFrame* from, ActionFrame* to);

    // Seconds per editor frame; the actions are rebuilt with it.
    void setUnitTime(float unitTime);
    float getUnitTime() const { return _unitTime; }
    void setActionTag(int actionTag) { _actionTag = actionTag; }
    int getActionTag() const { return _actionTag; }
    // The frame index where the key frames start and end (0 without key frames).
    int firstFrameIndex() const;
    int lastFrameIndex() const;

private:
    void addFrame(ActionFrame* frame);
    void dropPlaySequence();

    float _unitTime = 0.1f;
    int _actionTag = 0;
    bolt::Spawn* _spawn = nullptr;
    bolt::Action* _playSequence = nullptr;
    // Retained: a layout's widgets may go before its action list does (the list lives until the file
    // is read again or the actions are released), and a later play or stop must not reach a freed one.
    bolt::Ref* _target = nullptr;
    std::array<bolt::Vector<ActionFrame*>, kKeyframeMax> _frames;
    int _listCount = kKeyframeMax;
};

}  // namespace studio
