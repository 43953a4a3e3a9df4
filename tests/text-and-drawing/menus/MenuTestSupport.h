#pragma once

// What the menu tests share: the label fixture with a real GL view as the director's view, through
// whose touch entry fingers are injected as the device view reports them, and a running scene.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "bolt/director/Director.h"
#include "bolt/director/events/EventDispatcher.h"
#include "bolt/director/events/EventListenerTouch.h"
#include "bolt/platform/ios/GLView.h"
#include "bolt/scene/actions/ActionManager.h"
#include "bolt/scene/nodes/Scene.h"
#include "bolt/text-and-drawing/menus/Menu.h"
#include "tests/text-and-drawing/label/LabelTestSupport.h"

namespace bolt {
namespace menu_test {

// A plain GL view on the headless surface: only its touch entry matters here.
class TouchView : public GLView {
public:
    void end() override {}
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
};

class MenuTest : public label_test::LabelTest {
protected:
    void SetUp() override {
        LabelTest::SetUp();
        if (HasFatalFailure()) return;
        view = new TouchView();
        director->setOpenGLView(view);
        winSize = director->getWinSize();
        ASSERT_GT(winSize.height, 0.0f);
        scene = Scene::create();
        director->pushScene(scene);
        director->drawScene();
        ASSERT_EQ(director->getRunningScene(), scene);
    }
    void TearDown() override {
        // The view's finger slots are process-wide: no finger may stay down for the next test.
        for (std::intptr_t finger : std::set<std::intptr_t>(down)) cancel(finger);
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        if (director) director->setOpenGLView(renderer_test::testView());
        if (view) view->release();
        LabelTest::TearDown();
    }

    // Fingers at GL points (origin at the bottom left), sent as the device view reports them.
    void began(std::intptr_t finger, float x, float y) {
        down.insert(finger);
        send(&GLView::handleTouchesBegin, finger, x, y);
    }
    void moved(std::intptr_t finger, float x, float y) { send(&GLView::handleTouchesMove, finger, x, y); }
    void ended(std::intptr_t finger, float x, float y) {
        down.erase(finger);
        send(&GLView::handleTouchesEnd, finger, x, y);
    }
    void cancel(std::intptr_t finger) {
        down.erase(finger);
        send(&GLView::handleTouchesCancel, finger, 0.0f, 0.0f);
    }
    void tap(float x, float y) {
        began(1, x, y);
        ended(1, x, y);
    }

    // A plain item of the given size at a position in the menu, whose activations append its name
    // to the journal.
    MenuItem* item(const std::string& name, const Vec2& position, const Size& size = Size(100, 40)) {
        MenuItem* made = MenuItem::create([this, name](Ref*) { journal += name + " "; });
        made->setContentSize(size);
        made->setPosition(position);
        return made;
    }
    // The world point of a point of the menu (the menu's origin is the window's centre).
    Vec2 at(float x, float y) const { return Vec2(winSize.width / 2 + x, winSize.height / 2 + y); }

    void runActions(float seconds) {
        for (float t = 0.0f; t < seconds; t += 0.05f) director->getActionManager()->update(0.05f);
    }

    TouchView* view = nullptr;
    Scene* scene = nullptr;
    Size winSize;
    std::string journal;
    std::set<std::intptr_t> down;

private:
    using Entry = void (GLView::*)(int, const intptr_t[], const float[], const float[]);
    void send(Entry entry, std::intptr_t finger, float x, float y) {
        const intptr_t ids[1] = {finger};
        const float xs[1] = {x};
        const float ys[1] = {winSize.height - y};  // the device view's origin is the top left
        (view->*entry)(1, ids, xs, ys);
    }
};

}  // namespace menu_test
}  // namespace bolt
