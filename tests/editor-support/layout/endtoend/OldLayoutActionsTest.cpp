// An older UI layout as games ship it, in either form: the layout reader builds the widget tree and
// hands the file's "animation" list to the action manager, and an action played by the file's name
// moves the widget that carries the action tag its key frames name.

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>
#include <vector>

#include "bolt/director/Scheduler.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/editor-support/actions/ActionManagerEx.h"
#include "bolt/editor-support/layout/json/BJsonWriter.h"
#include "bolt/foundation/JsonText.h"
#include "bolt/scene/actions/CallFunc.h"
#include "tests/editor-support/layout/gui/OldUiTestSupport.h"

namespace studio {
namespace old_layout_actions_test {

// A panel with a box tagged 7, and an action "slide" that moves the box from (0, 0) at frame 0 to
// (100, 40) at frame 10, a tenth of a second per frame.
const char* const kLayout = R"({"version": "1.2.0.0",
    "widgetTree": {"classname": "Panel", "options": {"name": "root", "width": 200, "height": 100},
        "children": [{"classname": "Panel",
                      "options": {"name": "box", "actiontag": 7, "width": 10, "height": 10, "x": 5, "y": 5}}]},
    "animation": {"name": "animation", "actionlist": [
        {"name": "slide", "loop": false, "unittime": 0.1, "actionnodelist": [
            {"ActionTag": 7, "actionframelist": [
                {"frameid": 0, "tweenType": 0, "positionx": 0, "positiony": 0},
                {"frameid": 10, "tweenType": 0, "positionx": 100, "positiony": 40}]}]}]}})";

class OldLayoutActionsTest : public old_ui_test::OldUiTest {
protected:
    void TearDown() override {
        ActionManagerEx::destroyInstance();
        OldUiTest::TearDown();
    }

    bolt::ui::Widget* readBinaryLayout(const std::string& fileName) {
        rapidjson::Document document;
        EXPECT_TRUE(bolt::JsonText::parse(&document, kLayout));
        std::vector<char> image;
        std::string error;
        EXPECT_TRUE(BJsonWriter::write(document, &image, &error)) << error;
        writeBinary(fileName, image);
        return gui->widgetFromBinaryFile(fileName);
    }

    void ticks(int count) {
        for (int i = 0; i < count; ++i) director->getScheduler()->runFrame(0.1f);
    }
};

TEST_F(OldLayoutActionsTest, AnActionOfTheLayoutFilePlayedByNameMovesItsWidget) {
    writeFile("ui/screen.json", kLayout);
    const struct {
        const char* fileName;
        bool binary;
    } forms[] = {{"ui/screen.json", false}, {"ui/screen.bin", true}};
    for (const auto& form : forms) {
        SCOPED_TRACE(form.fileName);
        bolt::ui::Widget* layout =
            form.binary ? readBinaryLayout(form.fileName) : gui->widgetFromJsonFile(form.fileName);
        ASSERT_NE(layout, nullptr);
        scene->addChild(layout);
        bolt::ui::Widget* box = child(layout, "box");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->getPosition(), bolt::Vec2(5, 5));

        int completions = 0;
        ActionObject* slide = ActionManagerEx::getInstance()->playActionByName(
            form.fileName, "slide", bolt::CallFunc::create([&completions] { ++completions; }));
        ASSERT_NE(slide, nullptr);
        // Playing starts from the first key frame; the first tick starts the widget's actions.
        EXPECT_EQ(box->getPosition(), bolt::Vec2(0, 0));
        ticks(6);
        EXPECT_NEAR(box->getPosition().x, 50.0f, 0.01f);
        EXPECT_NEAR(box->getPosition().y, 20.0f, 0.01f);
        ticks(6);
        EXPECT_EQ(box->getPosition(), bolt::Vec2(100, 40));
        EXPECT_EQ(completions, 1);
        EXPECT_FALSE(slide->isPlaying());

        // The list is kept under the bare file name.
        const std::string bare = std::string(form.fileName).substr(3);
        EXPECT_EQ(ActionManagerEx::getInstance()->getActionByName(bare.c_str(), "slide"), slide);
        ActionManagerEx::getInstance()->releaseActions();
        layout->removeFromParent();
    }
}

// The widgets of a layout can go before its action list: playing the list afterwards moves the
// widget it holds, which nothing else shows any more, and reaches no freed one.
TEST_F(OldLayoutActionsTest, AnActionOutlivesTheLayoutItWasReadWith) {
    writeFile("ui/gone.json", kLayout);
    bolt::ui::Widget* layout = gui->widgetFromJsonFile("ui/gone.json");
    ASSERT_NE(layout, nullptr);
    bolt::ui::Widget* box = child(layout, "box");
    ASSERT_NE(box, nullptr);
    scene->addChild(layout);
    layout->removeFromParent();
    bolt::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();

    // Playing puts the widget on the first key frame at once.
    ActionObject* slide = ActionManagerEx::getInstance()->playActionByName("gone.json", "slide");
    ASSERT_NE(slide, nullptr);
    EXPECT_EQ(box->getPosition(), bolt::Vec2(0, 0));
    ticks(3);
    EXPECT_NE(ActionManagerEx::getInstance()->stopActionByName("gone.json", "slide"), nullptr);
    EXPECT_FALSE(slide->isPlaying());
}

}  // namespace old_layout_actions_test
}  // namespace studio
