#pragma once

// The UI actions of older layout files, kept per layout file and played or stopped by file and
// action name. The layout reader hands each file's "animation" object over while it reads the
// file. Files are told apart by their bare name: two files of one name in different folders share
// one entry, the later read replacing the earlier.

#include <rapidjson/fwd.h>

#include <string>
#include <unordered_map>

#include "bolt/editor-support/actions/ActionObject.h"
#include "bolt/foundation/Ref.h"
#include "bolt/foundation/RefVector.h"

namespace bolt {
class CallFunc;
namespace ui {
class Widget;
}
}  // namespace bolt

namespace studio {

class BJsonLoader;
struct stExpBJsonNode;

class ActionManagerEx : public bolt::Ref {
public:
    static ActionManagerEx* getInstance();
    // Releases every action (stopping them first), then the manager.
    static void destroyInstance();

    ActionManagerEx();
    ~ActionManagerEx() override;

    // The actions of the "animation" object of a layout file, bound to the widgets of `root`.
    void readActionListFromJson(const std::string& fileName, const rapidjson::Value& animation,
                                bolt::ui::Widget* root);
    // The same from the "animation" node of a binary layout file.
    void readActionListFromBinary(const std::string& fileName, bolt::ui::Widget* root, BJsonLoader* loader,
                                  stExpBJsonNode* animation);

    // The first action of that name in the file's list; null when there is none. The file name may
    // carry a folder.
    ActionObject* getActionByName(const char* fileName, const char* actionName);
    ActionObject* playActionByName(const char* fileName, const char* actionName);
    ActionObject* playActionByName(const char* fileName, const char* actionName, bolt::CallFunc* callback);
    ActionObject* stopActionByName(const char* fileName, const char* actionName);
    // Stops every action and drops every list.
    void releaseActions();

private:
    void store(const std::string& fileName, bolt::Vector<ActionObject*>&& actions);

    std::unordered_map<std::string, bolt::Vector<ActionObject*>> _actionLists;
};

}  // namespace studio
