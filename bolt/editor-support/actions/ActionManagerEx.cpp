/*
 * Keeps lists of UI actions in a map keyed by a layout file's bare name, and finds, plays or stops
 * one by file name and action name. Both readers fill a fresh list and hand it to store, which
 * puts it in the map whole, so a second read under the same key replaces the list rather than
 * adding to it. The play and stop calls go through getActionByName and return what it found, so
 * null tells the caller that nothing was played or stopped. destroyInstance stops and drops the
 * actions before it lets the shared manager go.
 */
#include "bolt/editor-support/actions/ActionManagerEx.h"

#include <rapidjson/document.h>

#include <cstring>
#include <new>
#include <utility>

#include "bolt/editor-support/layout/json/BJsonLoader.h"
#include "bolt/editor-support/layout/json/JsonAccessor.h"
#include "bolt/ui/widgets/Widget.h"

namespace studio {

// Named, not anonymous: the library is built in unity batches.
namespace action_manager_detail {

ActionManagerEx* instance = nullptr;

// Lists are kept under the file's bare name.
std::string fileKey(const std::string& fileName) {
    // Only '/' separates folders: "ui/menu.json" and "menu.json" both give "menu.json", while a
    // backslash stays in the key.
    const size_t slash = fileName.rfind('/');
    return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

}  // namespace action_manager_detail

using namespace action_manager_detail;

ActionManagerEx* ActionManagerEx::getInstance() {
    if (instance == nullptr) instance = new (std::nothrow) ActionManagerEx();
    return instance;
}

void ActionManagerEx::destroyInstance() {
    if (instance == nullptr) return;
    ActionManagerEx* dying = instance;
    // Cleared before the actions are stopped, so a getInstance call made during the teardown gets
    // a new manager and not the dying one.
    instance = nullptr;
    dying->releaseActions();
    // Gives back the reference that came with new; a manager retained elsewhere lives on with an
    // empty map.
    dying->release();
}

ActionManagerEx::ActionManagerEx() {
    _actionLists.max_load_factor(1.0f);
}

ActionManagerEx::~ActionManagerEx() = default;

void ActionManagerEx::store(const std::string& fileName, bolt::Vector<ActionObject*>&& actions) {
    // Replacing a list releases its actions.
    _actionLists[fileKey(fileName)] = std::move(actions);
}

void ActionManagerEx::readActionListFromJson(const std::string& fileName, const rapidjson::Value& animation,
                                             bolt::ui::Widget* root) {
    JsonAccessor* json = JsonAccessor::getInstance();
    bolt::Vector<ActionObject*> actions;
    // With a count of 0 the loop is skipped and an empty list is still stored, which drops the
    // earlier list of that name.
    const int count = json->getArrayCount(animation, "actionlist");
    for (int i = 0; i < count; ++i) {
        ActionObject* action = ActionObject::create();
        if (action == nullptr) continue;
        action->readFromJson(json->getSubValueFromArray(animation, "actionlist", unsigned(i)), root);
        actions.pushBack(action);
    }
    store(fileName, std::move(actions));
}

void ActionManagerEx::readActionListFromBinary(const std::string& fileName, bolt::ui::Widget* root,
                                               BJsonLoader* loader, stExpBJsonNode* animation) {
    bolt::Vector<ActionObject*> actions;
    // Without a loader or a node the list stays empty and, as in the JSON reader, still replaces
    // the earlier one.
    if (loader != nullptr && animation != nullptr) {
        stExpBJsonNode* children = animation->getChildren(loader);
        for (int i = 0; i < animation->getChildCount(); ++i) {
            if (std::strcmp(children[i].getKeyName(loader), "actionlist") != 0) continue;
            stExpBJsonNode* list = &children[i];
            stExpBJsonNode* entries = list->getChildren(loader);
            for (int a = 0; a < list->getChildCount(); ++a) {
                ActionObject* action = ActionObject::create();
                if (action == nullptr) continue;
                action->readFromBinary(loader, &entries[a], root);
                actions.pushBack(action);
            }
            // Only the first "actionlist" child is read; a later one is ignored.
            break;
        }
    }
    store(fileName, std::move(actions));
}

ActionObject* ActionManagerEx::getActionByName(const char* fileName, const char* actionName) {
    if (fileName == nullptr || actionName == nullptr) return nullptr;
    // A lookup with find leaves the map as it is, where operator[] would add an empty list for an
    // unknown file.
    const auto found = _actionLists.find(fileKey(fileName));
    if (found == _actionLists.end()) return nullptr;
    for (ActionObject* action : found->second)
        if (std::strcmp(action->getName(), actionName) == 0) return action;
    return nullptr;
}

ActionObject* ActionManagerEx::playActionByName(const char* fileName, const char* actionName) {
    ActionObject* action = getActionByName(fileName, actionName);
    if (action != nullptr) action->play();
    return action;
}

ActionObject* ActionManagerEx::playActionByName(const char* fileName, const char* actionName,
                                                bolt::CallFunc* callback) {
    ActionObject* action = getActionByName(fileName, actionName);
    if (action != nullptr) action->play(callback);
    return action;
}

ActionObject* ActionManagerEx::stopActionByName(const char* fileName, const char* actionName) {
    ActionObject* action = getActionByName(fileName, actionName);
    if (action != nullptr) action->stop();
    return action;
}

void ActionManagerEx::releaseActions() {
    // The actions are stopped while the map still holds its references to them.
    for (auto& entry : _actionLists)
        for (ActionObject* action : entry.second) action->stop();
    // Taken out first: releasing the last action of a list must not meet a map in mid-change.
    std::unordered_map<std::string, bolt::Vector<ActionObject*>> dropped;
    dropped.swap(_actionLists);
}

}  // namespace studio
