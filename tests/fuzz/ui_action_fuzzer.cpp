// Feeds arbitrary bytes to the binary-JSON reader and, when it accepts them, reads them as the
// "animation" node of an older layout file (the action manager's list) and as one action object,
// over a small widget tree whose widgets carry action tags 0 to 3. Every action read is then sought
// across its length, played with a completion callback for a few ticks of the director's scheduler,
// paused and stopped, so the frame lists, the eases and the per-tick check see whatever the file
// holds.

#include <cstdint>
#include <cstring>
#include <vector>

#include "bolt/director/Director.h"
#include "bolt/director/Scheduler.h"
#include "bolt/editor-support/actions/ActionManagerEx.h"
#include "bolt/editor-support/layout/json/BJsonLoader.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/scene/actions/ActionManager.h"
#include "bolt/scene/actions/CallFunc.h"
#include "bolt/ui/widgets/Widget.h"
#include "tests/fuzz/FuzzSupport.h"

namespace studio {
namespace ui_action_fuzz {

constexpr const char* kFile = "fuzz/layout.json";

bolt::ui::Widget* layout() {
    bolt::ui::Widget* root = bolt::ui::Widget::create();
    for (int tag = 1; tag <= 3; ++tag) {
        bolt::ui::Widget* child = bolt::ui::Widget::create();
        child->setActionTag(tag);
        root->addChild(child);
    }
    return root;
}

void exercise(ActionObject* action) {
    if (action == nullptr) return;
    const float total = action->getTotalTime();
    for (float time : {-1.0f, 0.0f, total * 0.5f, total, total + 1.0f}) action->updateToFrameByTime(time);
    int completions = 0;
    action->play(bolt::CallFunc::create([&completions] { ++completions; }));
    bolt::Scheduler* scheduler = bolt::Director::getInstance()->getScheduler();
    for (int tick = 0; tick < 6; ++tick) scheduler->runFrame(0.25f);
    action->pause();
    scheduler->runFrame(0.25f);
    action->stop();
    volatile int sink = completions;
    (void)sink;
}

// The names of the actions under the first "actionlist" child, as the manager reads them.
std::vector<const char*> actionNames(BJsonLoader& loader, stExpBJsonNode* animation) {
    std::vector<const char*> names;
    stExpBJsonNode* children = animation->getChildren(&loader);
    for (int i = 0; i < animation->getChildCount(); ++i) {
        if (std::strcmp(children[i].getKeyName(&loader), "actionlist") != 0) continue;
        stExpBJsonNode* actions = children[i].getChildren(&loader);
        for (int a = 0; a < children[i].getChildCount(); ++a) {
            stExpBJsonNode* keys = actions[a].getChildren(&loader);
            for (int k = 0; k < actions[a].getChildCount(); ++k)
                if (std::strcmp(keys[k].getKeyName(&loader), "name") == 0)
                    names.push_back(keys[k].getValueText(&loader));
        }
        break;
    }
    return names;
}

}  // namespace ui_action_fuzz
}  // namespace studio

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    bolt::fuzz::quietLog();
    // The director takes its action manager from this table when it is made.
    bolt::ActionManager::installDirectorHooks();
    bolt::Director::getInstance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The reader blanks "null" texts in place, so it gets a copy; an exact-size heap copy also lets
    // the sanitizer see a read one byte past the image.
    std::vector<char> image(data, data + size);
    studio::BJsonLoader loader;
    if (loader.loadBinaryData(image.data(), image.size())) {
        using namespace studio;
        bolt::ui::Widget* root = ui_action_fuzz::layout();
        // Running, so that the actions run rather than wait paused.
        root->onEnter();
        ActionManagerEx* manager = ActionManagerEx::getInstance();
        manager->readActionListFromBinary(ui_action_fuzz::kFile, root, &loader, loader.getRootNode());
        for (const char* name : ui_action_fuzz::actionNames(loader, loader.getRootNode()))
            ui_action_fuzz::exercise(manager->getActionByName(ui_action_fuzz::kFile, name));

        ActionObject* single = ActionObject::create();
        single->readFromBinary(&loader, loader.getRootNode(), root);
        ui_action_fuzz::exercise(single);

        manager->releaseActions();
        root->onExit();
    }
    bolt::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
