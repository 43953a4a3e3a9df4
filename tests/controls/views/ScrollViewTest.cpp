#include <gtest/gtest.h>

#include <cmath>

#include "bolt/controls/views/ScrollView.h"
#include "bolt/controls/views/TableView.h"
#include "bolt/director/Scheduler.h"
#include "bolt/platform/ios/Device.h"
#include "bolt/renderer/GL.h"
#include "bolt/scene/layers/LayerColor.h"
#include "tests/controls/ControlTestSupport.h"

namespace bolt {
namespace control_test {

using extension::ScrollView;
using extension::ScrollViewDelegate;

class ScrollCounter : public ScrollViewDelegate {
public:
    void scrollViewDidScroll(ScrollView*) override { ++scrolls; }
    void scrollViewDidZoom(ScrollView*) override { ++zooms; }
    int scrolls = 0;
    int zooms = 0;
};

// A 200 x 200 window at (100, 100) onto a container 200 wide and 1000 high, scrolled vertically.
class ScrollViewTest : public ControlTest {
protected:
    ScrollView* shownView() {
        ScrollView* made = ScrollView::create(Size(200, 200), nullptr);
        EXPECT_NE(made, nullptr);
        if (!made) return nullptr;
        made->setPosition(100, 100);
        made->setContentSize(Size(200, 1000));
        made->setDirection(ScrollView::Direction::VERTICAL);
        made->setDelegate(&counter);
        scene->addChild(made);
        return made;
    }
    // The finger travel, in points, that makes a drag start.
    float threshold() const {
        const float pointScale = (view->getScaleX() + view->getScaleY()) / 2.0f;
        return 0.04375f * Device::getDPI() / pointScale;
    }
    void frames(int count, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < count; ++i) director->getScheduler()->runFrame(dt);
    }
    // Drags finger 1 from (200, y) past the threshold, then `step` points up; the finger stays down.
    void dragUp(float y, float step) {
        began(1, 200, y);
        moved(1, 200, y + threshold() + 1);
        moved(1, 200, y + threshold() + 1 + step);
    }

    ScrollCounter counter;
};

TEST_F(ScrollViewTest, DragStartsPastTheThresholdThenFollowsTheFinger) {
    ScrollView* sv = shownView();
    ASSERT_NE(sv, nullptr);
    sv->setContentOffset(Vec2(0, -400));

    began(1, 200, 150);
    moved(1, 200, 150 + threshold() * 0.5f);
    EXPECT_FALSE(sv->isTouchMoved());
    EXPECT_FLOAT_EQ(sv->getContentOffset().y, -400);
    // The move that passes the threshold moves nothing itself.
    moved(1, 200, 150 + threshold() * 1.5f);
    EXPECT_TRUE(sv->isTouchMoved());
    EXPECT_FLOAT_EQ(sv->getContentOffset().y, -400);
    moved(1, 230, 150 + threshold() * 1.5f + 30);
    EXPECT_FLOAT_EQ(sv->getContentOffset().y, -370);
    // Vertical only: the sideways part of the move is dropped.
    EXPECT_FLOAT_EQ(sv->getContentOffset().x, 0);
    cancel(1);
    EXPECT_FALSE(sv->isDragging());

    // Past the top limit the content follows 0.35 of the finger.
    sv->setContentOffset(Vec2(0, 10));
    dragUp(150, 20);
    EXPECT_FLOAT_EQ(sv->getContentOffset().y, 17);
    cancel(1);
    // A touch outside the window does not start a drag.
    began(2, 50, 150);
    EXPECT_FALSE(sv->isDragging());
}

TEST_F(ScrollViewTest, ReleaseGlidesSlowingDownThenSettlesInsideTheLimits) {
    ScrollView* sv = shownView();
    ASSERT_NE(sv, nullptr);
    sv->setContentOffset(Vec2(0, -100));
    dragUp(150, 20);
    ASSERT_FLOAT_EQ(sv->getContentOffset().y, -80);
    ended(1, 200, 150 + threshold() + 21);

    // A callback scheduled during a frame's input first runs at the frame after next.
    frames(1);
    ASSERT_FLOAT_EQ(sv->getContentOffset().y, -80);
    frames(1);
    EXPECT_NEAR(sv->getContentOffset().y, -60, 1e-3);
    frames(1);
    EXPECT_NEAR(sv->getContentOffset().y, -41, 1e-3);
    frames(1);
    EXPECT_NEAR(sv->getContentOffset().y, -22.95, 1e-3);
    // It overshoots the top, up to the inset of a fifth of the view, then moves back to the limit.
    frames(8);
    EXPECT_GT(sv->getContentOffset().y, 0);
    EXPECT_LT(sv->getContentOffset().y, 40 + 20);
    frames(30);
    EXPECT_FLOAT_EQ(sv->getContentOffset().y, 0);
    const int reports = counter.scrolls;
    frames(10);
    EXPECT_EQ(counter.scrolls, reports);
}

TEST_F(ScrollViewTest, ANewDragStopsTheGlide) {
    ScrollView* sv = shownView();
    ASSERT_NE(sv, nullptr);
    sv->setContentOffset(Vec2(0, -500));
    dragUp(150, 20);
    ended(1, 200, 150 + threshold() + 21);
    frames(2);
    began(1, 200, 150);
    const float held = sv->getContentOffset().y;
    frames(5);
    EXPECT_FLOAT_EQ(sv->getContentOffset().y, held);
}

TEST_F(ScrollViewTest, AFingerLiftedWhileTheViewWasHiddenLeavesNothingBehind) {
    // Hidden, the view does not hear the finger end; the touch dies with the finger all the same.
    // The next finger starts a drag of its own: no pinch with the dead touch, no view stuck in a
    // drag nobody makes.
    for (bool draggedFirst : {false, true}) {
        SCOPED_TRACE(draggedFirst ? "the first finger dragged" : "the first finger only touched");
        ScrollView* sv = shownView();
        ASSERT_NE(sv, nullptr);
        sv->setContentOffset(Vec2(0, -400));
        if (draggedFirst) {
            dragUp(150, 20);
        } else {
            began(1, 200, 150);
        }
        sv->setVisible(false);
        ended(1, 200, 150);
        sv->setVisible(true);

        began(2, 200, 150);
        EXPECT_TRUE(sv->isDragging());
        EXPECT_FALSE(sv->isTouchMoved());
        const float before = sv->getContentOffset().y;
        moved(2, 200, 150 + threshold() + 1);
        moved(2, 200, 150 + threshold() + 31);
        EXPECT_FLOAT_EQ(sv->getContentOffset().y, before + 30);
        ended(2, 200, 150 + threshold() + 31);
        EXPECT_FALSE(sv->isDragging());
        sv->removeFromParent();
    }
}

TEST_F(ScrollViewTest, WithoutBounceTheOffsetStaysInsideTheLimits) {
    ScrollView* sv = shownView();
    ASSERT_NE(sv, nullptr);
    sv->setBounceable(false);
    struct Case {
        Size content;
        Vec2 asked;
        Vec2 kept;
    };
    // Content smaller than the view keeps its far edge on the view's far edge.
    const Case cases[] = {
        {Size(200, 1000), Vec2(0, 50), Vec2(0, 0)},
        {Size(200, 1000), Vec2(0, -900), Vec2(0, -800)},
        {Size(200, 1000), Vec2(0, -300), Vec2(0, -300)},
        {Size(150, 120), Vec2(-20, -20), Vec2(50, 80)},
        {Size(150, 120), Vec2(90, 90), Vec2(50, 80)},
    };
    for (const Case& c : cases) {
        sv->setContentSize(c.content);
        sv->setContentOffset(c.asked);
        EXPECT_TRUE(sv->getContentOffset().equalsWithin(c.kept))
            << c.asked.x << "," << c.asked.y << " gave " << sv->getContentOffset().x << "," << sv->getContentOffset().y;
    }
}

TEST_F(ScrollViewTest, ZoomStaysInItsRangeAndAnimatedChangesReportEveryFrame) {
    ScrollView* sv = shownView();
    ASSERT_NE(sv, nullptr);
    sv->setZoomScale(2.0f);
    EXPECT_FLOAT_EQ(sv->getZoomScale(), 1.0f);
    sv->setMinScale(0.5f);
    sv->setMaxScale(3.0f);
    sv->setZoomScaleInDuration(2.0f, 0.0f);
    EXPECT_FLOAT_EQ(sv->getZoomScale(), 2.0f);
    EXPECT_EQ(counter.zooms, 2);
    sv->setZoomScale(5.0f);
    EXPECT_FLOAT_EQ(sv->getZoomScale(), 3.0f);
    // The window's middle stays on the same point of the content.
    const Vec2 middle = sv->convertToWorldSpace(Vec2(100, 100));
    const Vec2 seen = sv->getContainer()->convertToNodeSpace(middle);
    sv->setZoomScale(1.5f);
    const Vec2 after = sv->getContainer()->convertToNodeSpace(middle);
    EXPECT_NEAR(after.x, seen.x, 1e-3);
    EXPECT_NEAR(after.y, seen.y, 1e-3);

    counter.scrolls = 0;
    sv->setContentOffset(Vec2(0, -100), true);
    frames(12, 0.05f);
    EXPECT_FLOAT_EQ(sv->getContentOffset().y, -100);
    EXPECT_GE(counter.scrolls, 3);
    const int reports = counter.scrolls;
    frames(5, 0.05f);
    EXPECT_EQ(counter.scrolls, reports);
}

TEST_F(ScrollViewTest, CreatorsRefuseAWindowOrContainerTheyCannotUse) {
    EXPECT_EQ(ScrollView::create(Size(-1, 100), nullptr), nullptr);
    EXPECT_EQ(ScrollView::create(Size(NAN, 100), nullptr), nullptr);
    Node* placed = Node::create();
    scene->addChild(placed);
    EXPECT_EQ(ScrollView::create(Size(100, 100), placed), nullptr);
    EXPECT_EQ(placed->getParent(), scene);
    ScrollView* plain = ScrollView::create();
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->getViewSize().equalsWithin(Size(200, 200)));
    EXPECT_TRUE(plain->isBounceable());
    EXPECT_TRUE(plain->isClippingToBounds());
    // A child goes into the container.
    Node* child = Node::create();
    plain->addChild(child, 0, 7);
    EXPECT_EQ(child->getParent(), plain->getContainer());
}

TEST_F(ScrollViewTest, TheContainerStaysWithItsViewWhatAScriptRemoves) {
    ScrollView* sv = shownView();
    ASSERT_NE(sv, nullptr);
    Node* container = sv->getContainer();
    Node* first = Node::create();
    sv->addChild(first);
    drainPool();

    // Removing the view's children empties the container; the view goes on showing it.
    first->retain();
    sv->removeAllChildren();
    EXPECT_EQ(first->getParent(), nullptr);
    first->release();
    EXPECT_EQ(sv->getContainer(), container);
    EXPECT_EQ(container->getParent(), sv);
    EXPECT_EQ(container->getChildrenCount(), 0);
    Node* second = Node::create();
    sv->addChild(second);
    EXPECT_EQ(second->getParent(), container);

    // Taking the container itself away leaves it where it is.
    container->removeFromParent();
    sv->removeChild(container);
    EXPECT_EQ(container->getParent(), sv);

    // Nodes placed elsewhere, the view itself and its ancestors cannot become its container.
    Node* placed = Node::create();
    scene->addChild(placed);
    for (Node* refused : {placed, static_cast<Node*>(sv), static_cast<Node*>(scene)}) {
        sv->setContainer(refused);
        EXPECT_EQ(sv->getContainer(), container);
    }
    sv->setContainer(container);
    EXPECT_EQ(sv->getContainer(), container);
    EXPECT_EQ(container->getParent(), sv);
}

TEST_F(ScrollViewTest, ViewsMadeWithoutAnInitialiserAreSafeToUse) {
    using extension::TableView;
    Node* plain = new ScrollView();
    Node* table = new TableView();
    for (Node* made : {plain, table}) {
        auto* sv = static_cast<ScrollView*>(made);
        Node* child = Node::create();
        sv->addChild(child);
        EXPECT_EQ(child->getParent(), sv->getContainer());
        sv->setContentOffset(Vec2(-5, -5));
        EXPECT_TRUE(sv->getContentOffset().equalsWithin(Vec2(-5, -5)));
        sv->setZoomScale(2.0f);
        sv->isNodeVisible(child);
        sv->pause(nullptr);
        sv->resume(nullptr);
        sv->removeAllChildren();
        scene->addChild(sv);
        renderScene();
        // An initialiser later makes it a working view.
        EXPECT_TRUE(made == table ? static_cast<TableView*>(made)->initWithViewSize(Size(100, 100))
                                  : sv->initWithViewSize(Size(100, 100)));
        EXPECT_EQ(sv->getContainer()->getParent(), sv);
        sv->removeFromParent();
    }
    static_cast<TableView*>(table)->reloadData();
    EXPECT_EQ(static_cast<TableView*>(table)->usedCellCount(), 0u);
    plain->release();
    table->release();
}

TEST_F(ScrollViewTest, ANaNScaleClipsEverythingAway) {
    LayerColor* content = LayerColor::create(renderer_test::kRed, 300, 300);
    ScrollView* sv = ScrollView::create(Size(100, 100), content);
    ASSERT_NE(sv, nullptr);
    sv->setPosition(100, 100);
    scene->addChild(sv);
    sv->setScale(NAN);
    renderScene();
    GLint box[4] = {-1, -1, -1, -1};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[2], 0);
    EXPECT_EQ(box[3], 0);
    EXPECT_EQ(renderer_test::pixel(150, 150), renderer_test::kBlack);
}

}  // namespace control_test
}  // namespace bolt
