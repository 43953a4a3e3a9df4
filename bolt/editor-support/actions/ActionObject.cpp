/*
 * Loads an action's nodes, runs them together and notices when the last of them is done. Both
 * readers pass each node through addActionNode, so all share one unit time, and then measure the
 * length. Playing stops the old run, rewinds, starts the nodes and schedules
 * simulationActionUpdate, which polls them and either ends the run or starts the next. Every stop
 * raises _stops, by which the poll sees that the callback has already changed the run.
 */
#include "bolt/editor-support/actions/ActionObject.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "bolt/director/Director.h"
#include "bolt/director/Scheduler.h"
#include "bolt/editor-support/actions/ActionText.h"
#include "bolt/editor-support/layout/json/BJsonLoader.h"
#include "bolt/editor-support/layout/json/JsonAccessor.h"
#include "bolt/scene/actions/CallFunc.h"

namespace studio {

// Named, not anonymous: the library is built in unity batches.
namespace action_object_detail {

// One value serves scheduling and unscheduling, so the check that is dropped is the one that was
// added. The cast to the general selector type requires that the check is only ever scheduled on
// an ActionObject.
const bolt::SEL_SCHEDULE kCheckSelector =
    static_cast<bolt::SEL_SCHEDULE>(&ActionObject::simulationActionUpdate);

}  // namespace action_object_detail

using namespace action_object_detail;

ActionObject* ActionObject::create() {
    auto* object = new (std::nothrow) ActionObject();
    if (object != nullptr) object->autorelease();
    return object;
}

ActionObject::ActionObject() {
    _scheduler = bolt::Director::getInstance()->getScheduler();
    if (_scheduler != nullptr) _scheduler->retain();
}

ActionObject::~ActionObject() {
    // The scheduler does not hold its targets: an object dropped while it plays (its layout read
    // again) must not leave a check behind that calls into freed memory.
    unscheduleCheck();
    if (_scheduler != nullptr) _scheduler->release();
    if (_callback != nullptr) _callback->release();
}

void ActionObject::setUnitTime(float unitTime) {
    _unitTime = unitTime;
    for (ActionNode* node : _actionNodes) node->setUnitTime(unitTime);
}

void ActionObject::addActionNode(ActionNode* node) {
    if (node == nullptr) return;
    _actionNodes.pushBack(node);
    node->setUnitTime(_unitTime);
}

void ActionObject::removeActionNode(ActionNode* node) {
    if (node == nullptr) return;
    _actionNodes.eraseObject(node);
}

// A node's length runs from its own first key frame, not from frame 0: with nodes spanning frames
// 0 to 30 and 10 to 25 the lengths are 30 and 15, and at 0.1 seconds per frame the total is 3
// seconds. The subtraction is done in 64 bits so that extreme indices cannot overflow. Without
// nodes the total is 0.
void ActionObject::measureTotalTime() {
    int64_t longest = 0;
    for (ActionNode* node : _actionNodes)
        longest = std::max(longest, int64_t{node->lastFrameIndex()} - node->firstFrameIndex());
    _totalTime = static_cast<float>(longest) * _unitTime;
}

void ActionObject::readFromJson(const rapidjson::Value& value, bolt::Ref* root) {
    JsonAccessor* json = JsonAccessor::getInstance();
    setName(json->getStringValue(value, "name"));
    _loop = json->getBoolValue(value, "loop");
    setUnitTime(json->getFloatValue(value, "unittime"));

    const int nodeCount = json->getArrayCount(value, "actionnodelist");
    for (int i = 0; i < nodeCount; ++i) {
        ActionNode* node = ActionNode::create();
        if (node == nullptr) continue;
        node->readFromJson(json->getSubValueFromArray(value, "actionnodelist", unsigned(i)), root);
        // Added after reading, because handing over the unit time rebuilds the node's actions,
        // which needs its key frames and widget.
        addActionNode(node);
    }
    measureTotalTime();
}

void ActionObject::readFromBinary(BJsonLoader* loader, stExpBJsonNode* node, bolt::Ref* root) {
    if (loader == nullptr || node == nullptr) return;
    // The node list is only remembered in this pass, since the keys may come in any order; the
    // nodes are then read once the unit time is known.
    stExpBJsonNode* nodeList = nullptr;
    stExpBJsonNode* children = node->getChildren(loader);
    for (int i = 0; i < node->getChildCount(); ++i) {
        const char* key = children[i].getKeyName(loader);
        if (std::strcmp(key, "name") == 0)
            setName(children[i].getValueText(loader));
        else if (std::strcmp(key, "loop") == 0)
            _loop = action_text::intValue(children[i].getValueText(loader)) == 1;
        else if (std::strcmp(key, "unittime") == 0)
            setUnitTime(action_text::numberValue(children[i].getValueText(loader)));
        else if (std::strcmp(key, "actionnodelist") == 0)
            nodeList = &children[i];
    }
    if (nodeList == nullptr) return;

    stExpBJsonNode* entries = nodeList->getChildren(loader);
    for (int i = 0; i < nodeList->getChildCount(); ++i) {
        ActionNode* actionNode = ActionNode::create();
        if (actionNode == nullptr) continue;
        actionNode->readFromBinary(loader, &entries[i], root);
        addActionNode(actionNode);
    }
    measureTotalTime();
}

void ActionObject::play() {
    stop();
    // The nodes' actions run from the widgets' current state, so the rewind has to come before
    // they start.
    updateToFrameByTime(0.0f);
    for (ActionNode* node : _actionNodes) node->play();
    if (_scheduler != nullptr) _scheduler->scheduleMemberCallback(kCheckSelector, this, 0.0f, false);
    _playing = true;
}

void ActionObject::play(bolt::CallFunc* callback) {
    // Started first, so the callback is replaced even if the action was already running. A null
    // callback clears the one held; play without an argument keeps it.
    play();
    if (callback == _callback) return;
    if (callback != nullptr) callback->retain();
    if (_callback != nullptr) _callback->release();
    _callback = callback;
}

void ActionObject::pause() {
    _paused = true;
    _playing = false;
}

void ActionObject::stop() {
    // Counted even when nothing was playing. As play calls stop, a restart changes the count too.
    ++_stops;
    for (ActionNode* node : _actionNodes) node->stop();
    _playing = false;
    unscheduleCheck();
    _paused = false;
}

void ActionObject::unscheduleCheck() {
    if (_scheduler != nullptr) _scheduler->unscheduleMemberCallback(kCheckSelector, this);
}

void ActionObject::updateToFrameByTime(float time) {
    _currentTime = time;
    for (ActionNode* node : _actionNodes) node->seekToTime(time);
}

void ActionObject::simulationActionUpdate(float) {
    // One unfinished node postpones everything below to a later tick. An action without nodes
    // passes at the first check.
    for (ActionNode* node : _actionNodes)
        if (!node->isDoneOnce()) return;

    if (_callback != nullptr) {
        // The callback is application or script code: it may stop this action, replace its
        // callback, play it again or drop the manager's lists. The scheduler holds this object for
        // the tick and the callback is held here; a callback that stopped (or restarted) the action
        // has the last word.
        const unsigned stopsBefore = _stops;
        bolt::Scheduler::HeldTarget<bolt::CallFunc> hold(_callback);
        _callback->execute();
        // If the count was 5 and the callback played the action again, it is now 6. Going on would
        // restart that new run or, without looping, remove its check.
        if (_stops != stopsBefore) return;
    }
    if (_loop) {
        play();
    } else {
        _playing = false;
        unscheduleCheck();
    }
}

}  // namespace studio
