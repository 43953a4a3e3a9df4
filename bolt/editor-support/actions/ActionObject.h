#pragma once

// One named UI action of an older layout file: action nodes, each animating one widget of the
// layout, played together. While it plays, a check on every scheduler tick waits for all nodes to
// finish, then runs the completion callback and either restarts (looping) or stops.

#include <rapidjson/fwd.h>

#include <string>

#include "bolt/editor-support/actions/ActionNode.h"
#include "bolt/foundation/Ref.h"
#include "bolt/foundation/RefVector.h"

namespace bolt {
class CallFunc;
class Scheduler;
}  // namespace bolt

namespace studio {

class BJsonLoader;
struct stExpBJsonNode;

class ActionObject : public bolt::Ref {
public:
    static ActionObject* create();
    // Takes the director's scheduler, which runs the per-tick check.
    ActionObject();
    ~ActionObject() override;

    void setName(const char* name) { _name = name != nullptr ? name : ""; }
    const char* getName() const { return _name.c_str(); }
    void setLoop(bool loop) { _loop = loop; }
    bool getLoop() const { return _loop; }
    // Seconds per editor frame, handed to every node (which rebuilds its actions).
    void setUnitTime(float unitTime);
    float getUnitTime() const { return _unitTime; }
    // Only stores the time; updateToFrameByTime puts the widgets there.
    void setCurrentTime(float currentTime) { _currentTime = currentTime; }
    float getCurrentTime() const { return _currentTime; }
    // The longest node's length in seconds, as read from the file.
    float getTotalTime() const { return _totalTime; }
    bool isPlaying() const { return _playing; }

    void addActionNode(ActionNode* node);
    void removeActionNode(ActionNode* node);

    // One element of a layout's action list, and the layout's root widget.
    void readFromJson(const rapidjson::Value& value, bolt::Ref* root);
    void readFromBinary(BJsonLoader* loader, stExpBJsonNode* node, bolt::Ref* root);

    // Rewinds every widget to time 0 and plays all nodes from there.
    void play();
    // The same; the callback runs each time all nodes are done (it replaces one held before).
    void play(bolt::CallFunc* callback);
    // Only clears the playing flag: the widgets' actions and the per-tick check go on.
    void pause();
    void stop();
    void updateToFrameByTime(float time);
    // The per-tick check while playing.
    void simulationActionUpdate(float dt);

private:
    void unscheduleCheck();
    // The total time from the nodes' frame ranges.
    void measureTotalTime();

    bolt::Vector<ActionNode*> _actionNodes;
    std::string _name;
    bool _loop = false;
    bool _paused = false;
    bool _playing = false;
    float _unitTime = 0.1f;
    float _currentTime = 0.0f;
    bolt::Scheduler* _scheduler = nullptr;
    bolt::CallFunc* _callback = nullptr;
    float _totalTime = 0.0f;
    unsigned _stops = 0;  // how often stop ran, so that the check sees a callback that stopped it
};

}  // namespace studio
