#pragma once

// What the application and frame-clock tests share: the director made with the real renderer,
// texture cache, action manager and GL-view tables, one headless view that it draws on, and a
// fixture that runs on a virtual clock and leaves no frame clock behind.

#include <gtest/gtest.h>

#include <memory>

#include "bolt/director/Director.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/platform/ios/BTDirectorCaller.h"
#include "bolt/platform/ios/BTEAGLView.h"
#include "bolt/platform/ios/GLViewImpl.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/renderer/textures/TextureCache.h"
#include "bolt/scene/actions/ActionManager.h"
#include "sim/Clock.h"

namespace bolt {
namespace platform_test {

// In before main: whichever test makes the director first, it gets the real tables.
inline const bool kDirectorTablesInstalled = [] {
    Renderer::installDirectorHooks();
    TextureCache::installDirectorHooks();
    ActionManager::installDirectorHooks();
    GLView::installDirectorHooks();
    return true;
}();

// A small headless view, made once and kept for the whole run.
inline GLViewImpl* sharedView() {
    static GLViewImpl* view = [] {
        BTEAGLView* native =
            BTEAGLView::viewWithFrame(Rect(0, 0, 160, 120), kEAGLColorFormatRGBA8, kDepthFormat24Stencil8);
        GLViewImpl* made = native ? GLViewImpl::createWithEAGLView(native) : nullptr;
        if (made) made->retain();
        return made;
    }();
    return view;
}

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = std::make_unique<sim::ScopedVirtualClock>(1000.0);
        director = Director::getInstance();
        ASSERT_NE(director, nullptr);
        if (!director->getOpenGLView()) {
            ASSERT_NE(sharedView(), nullptr);
            director->setOpenGLView(sharedView());
        }
    }

    void TearDown() override {
        BTDirectorCaller::destroy();
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        clock.reset();
    }

    std::unique_ptr<sim::ScopedVirtualClock> clock;
    Director* director = nullptr;
};

}  // namespace platform_test
}  // namespace bolt
