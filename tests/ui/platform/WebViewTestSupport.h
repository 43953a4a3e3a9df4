#pragma once

// What the web view and video player tests share: the widget fixture with the director drawing
// through a real device view (480 x 320 points at content scale 2, design size 480 x 320), so that
// native views land on its surface view, and a visit of the scene as a frame makes it.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "bolt/platform/ios/BTEAGLView.h"
#include "bolt/platform/ios/GLViewImpl.h"
#include "bolt/renderer/Renderer.h"
#include "sim/OverlayView.h"
#include "sim/Paths.h"
#include "tests/ui/widgets/WidgetTestSupport.h"

namespace bolt {
namespace native_view_test {

class NativeViewTest : public widget_test::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        if (HasFatalFailure()) return;
        device = BTEAGLView::viewWithFrame(Rect(0, 0, 480, 320), kEAGLColorFormatRGBA8, 0, false,
                                           renderer_test::surface());
        ASSERT_NE(device, nullptr);
        device->retain();
        device->setContentScaleFactor(2.0f);
        glView = GLViewImpl::createWithEAGLView(device);
        ASSERT_NE(glView, nullptr);
        glView->retain();
        glView->setDesignResolutionSize(480, 320, ResolutionPolicy::SHOW_ALL);
        // The GL view's own director hooks are installed now, and they release the view replaced:
        // the fixture's touch view is kept for the way back.
        view->retain();
        director->setOpenGLView(glView);
        ASSERT_TRUE(renderer_test::surface()->makeCurrent());
        ASSERT_EQ(director->getWinSize(), Size(480, 320));
    }

    void TearDown() override {
        if (scene) scene->removeAllChildren();
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        if (glView) {
            director->setOpenGLView(view);
            view->release();
            glView->release();
        }
        renderer_test::installTestViewHooks();
        if (device) {
            EXPECT_TRUE(device->surfaceView().subviews().empty()) << "a native view outlived its widget";
            device->release();
        }
        renderer_test::surface()->makeCurrent();
        WidgetTest::TearDown();
    }

    // One frame's visit: a node's transform-dirty bit is set only when its transform changed.
    void visitScene() { scene->visit(director->getRenderer(), Mat4::IDENTITY, 0); }

    // A file of the (test run's own) bundle; its full path.
    static std::string writeBundleFile(const std::string& relative, const std::string& content) {
        const std::string path = sim::Paths::bundle() + relative;
        sim::Paths::makeDirectories(path.substr(0, path.rfind('/')));
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    bool isOnDevice(const sim::OverlayView* overlay) const {
        const auto& subviews = device->surfaceView().subviews();
        return overlay && std::find(subviews.begin(), subviews.end(), overlay) != subviews.end();
    }

    BTEAGLView* device = nullptr;
    GLViewImpl* glView = nullptr;
};

}  // namespace native_view_test
}  // namespace bolt
