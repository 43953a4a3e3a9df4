#include <gtest/gtest.h>

#include <memory>

#include "sim/SurfaceView.h"
#include "sim/Window.h"

namespace sim {
namespace {

// Nothing in the hierarchy owns anything else: whichever goes first, the others forget it.
TEST(SimWindow, ViewsControllersAndWindowsForgetWhatGoesFirst) {
    auto window = std::make_unique<Window>();
    auto controller = std::make_unique<ViewController>();
    auto view = std::make_unique<SurfaceView>(ViewRect{0, 0, 10, 10});
    SurfaceView other(ViewRect{0, 0, 5, 5});
    window->addSubview(&other);
    controller->setView(view.get());
    window->setRootViewController(controller.get());
    window->makeKeyWindow();
    ASSERT_EQ(window->subviews(), (std::vector<SurfaceView*>{view.get(), &other}));
    EXPECT_EQ(view->nextResponder(), controller.get());
    EXPECT_EQ(other.nextResponder(), window.get());

    // A view handed to another controller leaves the first; one added to another window leaves this one.
    ViewController second;
    second.setView(view.get());
    EXPECT_EQ(controller->view(), nullptr);
    EXPECT_EQ(view->nextResponder(), &second);
    Window elsewhere;
    elsewhere.addSubview(&other);
    EXPECT_EQ(window->subviews(), std::vector<SurfaceView*>{view.get()});

    view.reset();
    EXPECT_TRUE(window->subviews().empty());
    EXPECT_EQ(second.view(), nullptr);
    controller.reset();
    EXPECT_EQ(window->rootViewController(), nullptr);
    Window* const gone = window.get();
    window.reset();
    EXPECT_EQ(UIApplication::shared().keyWindow(), nullptr);
    EXPECT_EQ(UIApplication::shared().windows(), std::vector<Window*>{&elsewhere});
    EXPECT_NE(UIApplication::shared().windows().front(), gone);
}

}  // namespace
}  // namespace sim
