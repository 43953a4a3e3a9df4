#pragma once

// What the edit box tests share: a GL view over a device view (so native fields have a view to lie
// on and keyboard notifications reach the text-input router), a keyboard that covers the bottom 216
// points of the 960 x 640 screen, a script engine that records the common events it is sent, and
// helpers for boxes and taps.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/platform/ios/BTEAGLView.h"
#include "bolt/ui/platform/EditBox.h"
#include "bolt/ui/platform/EditBoxImplIOS.h"
#include "bolt/ui/sprites/Scale9Sprite.h"
#include "sim/Keyboard.h"
#include "sim/NativeTextField.h"
#include "tests/ui/widgets/WidgetTestSupport.h"

namespace bolt {
namespace edit_box_test {

using namespace widget_test;

// The script engine as the edit box sees it: the common events it is sent and the handlers it is
// told to release.
class RecordingEngine : public ScriptEngineProtocol {
public:
    struct Event {
        int handler;
        std::string name;
        Ref* source;
    };
    int getScriptKind() override { return 1; }
    void forgetScriptObject(Ref*) override {}
    void releaseScriptHandler(int handler) override { released.push_back(handler); }
    int duplicateScriptHandler(int handler) override { return handler; }
    int runString(const char*) override { return 0; }
    int runScriptFile(const char*) override { return 0; }
    int callGlobalFunction(const char*) override { return 0; }
    int sendScriptEvent(ScriptEngineEvent* event) override {
        if (!event || event->kind != kScriptEventCommon) return 0;
        auto* data = static_cast<ScriptCommonData*>(event->data);
        events.push_back({data->handlerId, data->eventName, data->eventSource});
        return 1;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const Event& e : events) out.push_back(e.name);
        return out;
    }

    std::vector<Event> events;
    std::vector<int> released;
};

// The GL view over a device view (not drawing: the frames come from the test surface), so that the
// native fields have a view to lie on and the keyboard's notifications reach the router.
class NativeTouchView : public menu_test::TouchView {
public:
    explicit NativeTouchView(BTEAGLView* native) : _native(native) {}
    BTEAGLView* getEAGLView() const override { return _native; }

private:
    BTEAGLView* _native;
};

class EditBoxTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        if (HasFatalFailure()) return;
        sim::Keyboard::shared().reset();
        sim::Keyboard::shared().configure(960, 640, 216, 0.25);
        native = new BTEAGLView();
        native->surfaceView().setFrame({0, 0, 960, 640});
        native->setContentScaleFactor(1.0f);
        native->moveToWindow();
        // The menu fixture's view, replaced by one over the device view.
        view->release();
        view = new NativeTouchView(native);
        director->setOpenGLView(view);
        engine = new RecordingEngine();
        ScriptEngineRegistry::getInstance()->setEngine(engine);
    }
    void TearDown() override {
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        scene->removeAllChildren();
        ScriptEngineRegistry::destroyInstance();
        WidgetTest::TearDown();
        if (native) {
            native->removeFromSuperview();
            native->release();
        }
        sim::Keyboard::shared().reset();
    }

    ui::EditBox* box(float x, float y, const Size& size = Size(200, 40)) {
        ui::EditBox* made = ui::EditBox::create(size, ui::Scale9Sprite::create());
        made->setAnchorPoint(Vec2::ZERO);
        made->setPosition(Vec2(x, y));
        scene->addChild(made);
        return made;
    }
    static ui::EditBoxImplIOS* impl(ui::EditBox* box) {
        return static_cast<ui::EditBoxImplIOS*>(box->getImpl());
    }
    static sim::NativeTextField* nativeField(ui::EditBox* box) { return impl(box)->wrapper()->textField(); }
    // A tap at a GL point, as the device view reports it (y from the top, in points).
    void nativeTap(float x, float y) {
        const double top = 640 - y;
        native->surfaceView().injectTouches(sim::TouchPhase::Began, {{7, x, top}});
        native->surfaceView().injectTouches(sim::TouchPhase::Ended, {{7, x, top}});
    }

    BTEAGLView* native = nullptr;
    RecordingEngine* engine = nullptr;
};

}  // namespace edit_box_test
}  // namespace bolt
