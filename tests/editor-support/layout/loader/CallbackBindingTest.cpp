#include <string>

#include "tests/editor-support/layout/loader/LoaderTestSupport.h"

namespace bolt {
namespace loader_test {
namespace {

using CallbackBindingTest = LoaderTest;

// A widget whose listeners the test can fire directly.
class ListenedWidget : public widget_test::ProbeWidget {
public:
    static ListenedWidget* create() {
        auto* widget = new (std::nothrow) ListenedWidget();
        if (widget && widget->init()) {
            widget->autorelease();
            return widget;
        }
        delete widget;
        return nullptr;
    }
    void fireAll() {
        if (_clickCallback) _clickCallback(this);
        if (_touchEventCallback) _touchEventCallback(this, TouchEventType::ENDED);
        if (_eventCallback) _eventCallback(this, 7);
    }
};

// Which listener a callback type reaches, and every way binding fails without touching the widget.
TEST_F(CallbackBindingTest, TypeSelectsTheListenerAndEveryFailureLeavesTheWidgetAlone) {
    HandlerLayout* handler = HandlerLayout::create();
    std::string heard;
    handler->clicks["onClick"] = [&heard](Ref*) { heard += "click "; };
    handler->touches["onTouch"] = [&heard](Ref*, ui::Widget::TouchEventType) { heard += "touch "; };
    handler->events["onEvent"] = [&heard](Ref*, int code) { heard += "event" + std::to_string(code) + " "; };
    Node* plainNode = Node::create();

    struct Case {
        const char* name;
        const char* type;
        Node* root;
        bool bound;
    };
    const Case cases[] = {
        {"onClick", "Click", handler, true},
        {"onTouch", "Touch", handler, true},
        {"onEvent", "Event", handler, true},
        {"onClick", "click", handler, false},  // the type is compared exactly
        {"onClick", "Touch", handler, false},  // known under "Click" only
        {"onClick", "", handler, false},
        {"nobody", "Click", handler, false},
        {"onClick", "Click", plainNode, false},  // no handler protocol
        {"onClick", "Click", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "/" + c.type);
        ListenedWidget* widget = ListenedWidget::create();
        EXPECT_EQ(loader->bindCallback(c.name, c.type, widget, c.root), c.bound);
        heard.clear();
        widget->fireAll();
        const std::string expected = !c.bound                         ? ""
                                     : std::string(c.type) == "Click" ? "click "
                                     : std::string(c.type) == "Touch" ? "touch "
                                                                      : "event7 ";
        EXPECT_EQ(heard, expected);
    }
}

// A layout whose root is a handler: the script binds the names its widgets carry, and a tap on a
// bound button reaches the handler's callable.
TEST_F(CallbackBindingTest, TappedButtonOfALoadedLayoutReachesItsHandlerRoot) {
    TreeSpec button = node("ProbeWidget", "buy");
    button.callbackName = "onBuy";
    button.callbackType = "Click";
    Node* built =
        StudioLoader::createNode(writeLayout("shop.slb", node("ProbeHandler", "shop").child(button)));
    auto* handler = dynamic_cast<HandlerLayout*>(built);
    ASSERT_NE(handler, nullptr);
    int bought = 0;
    handler->clicks["onBuy"] = [&bought](Ref*) { ++bought; };

    auto* widget = dynamic_cast<ui::Widget*>(handler->getChildByName("buy"));
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(loader->bindCallback(widget->getCallbackName(), widget->getCallbackType(), widget, handler));
    EXPECT_EQ(handler->asked, "click:onBuy ");

    widget->setTouchEnabled(true);
    widget->ignoreContentAdaptWithSize(false);
    widget->setContentSize(Size(80, 40));
    widget->setAnchorPoint(Vec2::ZERO);
    widget->setPosition(Vec2(100, 100));
    scene->addChild(built);
    tap(120, 120);
    EXPECT_EQ(bought, 1);
}

// A file's handler roots stand only while the file is built: after the build the stack and the
// current handler root are as they were before it, however many handler nodes the file held.
TEST_F(CallbackBindingTest, HandlerRootsOfAFileAreGoneAfterItsBuild) {
    struct Case {
        const char* name;
        TreeSpec root;
    };
    const Case cases[] = {
        {"root only", node("ProbeHandler", "R").child(node("ProbeWidget", "w"))},
        {"root and child", node("ProbeHandler", "R").child(node("ProbeHandler", "H"))},
        {"children only",
         node("ProbeNode", "R").child(node("ProbeHandler", "H1")).child(node("ProbeHandler", "H2"))},
        {"none", node("ProbeNode", "R")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string seen;
        const std::string file = writeLayout("handlers.slb", c.root);
        FileUtils::getInstance()->purgeCachedEntries();
        Node* built = StudioLoader::createNode(file, [this, &seen](Ref* made) {
            Node* root = loader->getCallbackRoot();
            seen += static_cast<Node*>(made)->getName() + ">" + (root ? root->getName() : "null") + " ";
        });
        ASSERT_NE(built, nullptr);
        EXPECT_TRUE(loader->getCallbackRootStack().empty());
        EXPECT_EQ(loader->getCallbackRoot(), nullptr);
        if (std::string(c.name) == "root and child") EXPECT_EQ(seen, "H>H ");
        if (std::string(c.name) == "children only") EXPECT_EQ(seen, "H1>H1 H2>H2 ");
    }
}

}  // namespace
}  // namespace loader_test
}  // namespace bolt
