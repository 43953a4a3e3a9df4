#include <string>

#include "bolt/editor-support/layout/converter/SldToSlbConverter.h"
#include "bolt/foundation/Log.h"
#include "tests/editor-support/layout/loader/LoaderTestSupport.h"

namespace bolt {
namespace loader_test {
namespace {

class InMemoryProjectTest : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        defaultHandlerClicks().clear();
    }
    void TearDown() override {
        defaultHandlerClicks().clear();
        studio::SldToSlbConverter::getInstance()->isSimulator = false;
        LoaderTest::TearDown();
    }
};

// The first node built becomes the handler root; a converted project's root is a plain node, so
// its widgets find no callables. After a nested project the handler root is gone, and the next node
// built takes its place for the rest of the outer project: here a handler, whose callables the
// widgets after it get.
TEST_F(InMemoryProjectTest, WidgetsBindToTheFirstNodeBuiltAfterANestedProject) {
    std::string tapped;
    defaultHandlerClicks()["onBuy"] = [&tapped](Ref*) { tapped += "buy "; };
    defaultHandlerClicks()["onBack"] = [&tapped](Ref*) { tapped += "back "; };
    writeProject("inner.csd", "inner",
                 element("ProbeWidget", "innerButton", R"(CallBackType="Click" CallBackName="onBuy")"));
    const std::string outer = writeProject(
        "outer.csd", "outer",
        nestedElement("slot", "inner.csd") +
            element("ProbeHandler", "shop", R"(CallBackType="Click" CallBackName="onShop")",
                    element("ProbeWidget", "buy", R"(CallBackType="Click" CallBackName="onBuy")")) +
            element("ProbeWidget", "back", R"(CallBackType="Click" CallBackName="onBack")"));

    Node* built = loader->createNodeWithFlatBuffersForSimulator(outer);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(loader->getCallbackRoot(), nullptr);
    EXPECT_TRUE(studio::SldToSlbConverter::getInstance()->isSimulator);
    EXPECT_EQ(childNames(built), "slot shop back ");
    auto* shop = dynamic_cast<HandlerLayout*>(built->getChildByName("shop"));
    ASSERT_NE(shop, nullptr);
    // The handler's own callback is bound to the handler root before it: none.
    EXPECT_EQ(shop->asked, "click:onBuy click:onBack ");
    EXPECT_EQ(childNames(built->getChildByName("slot")), "innerButton ");

    scene->addChild(built);
    const auto place = [](Node* node, float x) {
        auto* widget = dynamic_cast<ui::Widget*>(node);
        ASSERT_NE(widget, nullptr);
        widget->setTouchEnabled(true);
        widget->ignoreContentAdaptWithSize(false);
        widget->setContentSize(Size(60, 40));
        widget->setAnchorPoint(Vec2::ZERO);
        widget->setPosition(widget->getParent()->convertToNodeSpace(Vec2(x, 300)));
    };
    place(shop->getChildByName("buy"), 100);
    place(built->getChildByName("back"), 300);
    place(built->getChildByName("slot")->getChildByName("innerButton"), 500);
    tap(120, 320);
    tap(320, 320);
    tap(520, 320);  // bound to the outer root, which is no handler: nothing
    EXPECT_EQ(tapped, "buy back ");
}

// A project that places itself is refused where it closes the circle; a project that does not
// convert gives null; a nested project that is missing gives a plain node.
TEST_F(InMemoryProjectTest, NestedProjectsAreBoundedLikeLayoutFiles) {
    writeProject("self.csd", "self", nestedElement("again", "self.csd") + element("ProbeNode", "x"));
    writeProject("outer2.csd", "outer", nestedElement("missing", "nowhere.csd") + element("ProbeNode", "y"));
    writeText("broken.csd", "<GameFile><Content");

    LogCapture log;
    Node* self = loader->createNodeWithFlatBuffersForSimulator("self.csd");
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(childNames(self), "x ");
    EXPECT_TRUE(log.contains("places itself")) << log.text();

    Node* outer = loader->createNodeWithFlatBuffersForSimulator("outer2.csd");
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(childNames(outer), "missing y ");

    EXPECT_EQ(loader->createNodeWithFlatBuffersForSimulator("broken.csd"), nullptr);
    EXPECT_EQ(loader->createNodeWithFlatBuffersForSimulator("absent.csd"), nullptr);
    EXPECT_EQ(loader->getCallbackRoot(), nullptr);
}

}  // namespace
}  // namespace loader_test
}  // namespace bolt
