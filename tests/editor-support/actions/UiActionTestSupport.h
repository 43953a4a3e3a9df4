#pragma once

// What the UI action tests share: a layout of widgets in the running scene (a root tagged 100 with
// children tagged 1, 2 and 3), frames of the director's scheduler on a virtual clock, JSON documents
// and their binary forms kept for the test's length, and a node that an action is applied to once.

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "bolt/director/Scheduler.h"
#include "bolt/editor-support/actions/ActionManagerEx.h"
#include "bolt/editor-support/layout/json/BJsonLoader.h"
#include "bolt/editor-support/layout/json/BJsonWriter.h"
#include "bolt/scene/actions/ActionInterval.h"
#include "bolt/ui/layouts/Helper.h"
#include "bolt/ui/widgets/Widget.h"
#include "tests/ui/widgets/WidgetTestSupport.h"

namespace studio {
namespace ui_action_test {

// The binary form of a JSON document, as the editor writes it, and a loader over it.
class BinaryDocument {
public:
    explicit BinaryDocument(const rapidjson::Value& value) {
        std::string error;
        EXPECT_TRUE(BJsonWriter::write(value, &_image, &error)) << error;
        EXPECT_TRUE(_loader.loadBinaryData(_image.data(), _image.size()));
    }
    BJsonLoader* loader() { return &_loader; }
    stExpBJsonNode* root() { return _loader.getRootNode(); }

private:
    std::vector<char> _image;
    BJsonLoader _loader;
};

// A tenth of a second: one editor frame at the default unit time.
constexpr float kTick = 0.1f;

class UiActionTest : public bolt::widget_test::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        if (HasFatalFailure()) return;
        root = bolt::ui::Widget::create();
        root->setActionTag(100);
        scene->addChild(root);
        for (int tag : {1, 2, 3}) {
            bolt::ui::Widget* child = bolt::ui::Widget::create();
            child->setActionTag(tag);
            root->addChild(child);
        }
    }
    void TearDown() override {
        ActionManagerEx::destroyInstance();
        if (root != nullptr) root->removeFromParent();
        WidgetTest::TearDown();
    }

    bolt::ui::Widget* widget(int actionTag) const {
        return bolt::ui::Helper::seekActionWidgetByActionTag(root, actionTag);
    }

    // Frames of the director's scheduler: the action manager steps the widgets' actions, then the
    // actions' per-tick checks run.
    void ticks(int count, float dt = kTick) {
        for (int i = 0; i < count; ++i) director->getScheduler()->runFrame(dt);
    }

    const rapidjson::Value& json(const std::string& text) {
        documents.emplace_back();
        documents.back().Parse(text.c_str());
        EXPECT_FALSE(documents.back().HasParseError()) << text;
        return documents.back();
    }

    BinaryDocument& binary(const std::string& text) {
        binaries.push_back(std::make_unique<BinaryDocument>(json(text)));
        return *binaries.back();
    }

    bolt::ui::Widget* root = nullptr;
    std::deque<rapidjson::Document> documents;
    std::vector<std::unique_ptr<BinaryDocument>> binaries;
};

// The state `action` leaves a fresh node in at `percent`.
template <class Check>
void applyOnce(bolt::ActionInterval* action, float percent, Check check) {
    ASSERT_NE(action, nullptr);
    bolt::Node* node = bolt::Node::create();
    action->startWithTarget(node);
    action->update(percent);
    check(node);
}

}  // namespace ui_action_test
}  // namespace studio
