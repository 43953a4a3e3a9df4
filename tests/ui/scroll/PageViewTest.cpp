#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/ui/scroll/PageView.h"
#include "tests/ui/scroll/ScrollTestSupport.h"

namespace bolt {
namespace scroll_test {

using ui::Layout;
using ui::PageView;

class PageViewTest : public ScrollTest {
protected:
    // A running 200 x 100 view at (100, 100) of the scene with the given number of pages, laid
    // out; turns go to the journal as "T", and the scroll listener sums its offsets.
    PageView* makeView(int pages = 3) {
        PageView* view = PageView::create();
        view->setContentSize(Size(200, 100));
        view->setPosition(Vec2(100, 100));
        for (int i = 0; i < pages; ++i) view->addPage(Layout::create());
        view->addEventListener([this](Ref*, PageView::EventType type) {
            events += type == PageView::EventType::PAGE_TURNED ? "T " : "? ";
        });
        view->addScrollEventListener([this](float offset) { shifted += offset; });
        scene->addChild(view);
        view->forceDoLayout();
        return view;
    }
    static float x(PageView* view, int page) { return view->getPage(page)->getPosition().x; }
    // Frames until the running slide ends (at most 5 s).
    void finishSlide(PageView* view) {
        for (int i = 0; i < 300 && view->isAutoScrolling(); ++i) runFrames(1);
    }

    float shifted = 0.0f;
};

TEST_F(PageViewTest, PagesAreLaidOutInARowAsLargeAsTheView) {
    PageView* view = makeView();
    EXPECT_EQ(view->getDescription(), "PageView");
    EXPECT_NE(dynamic_cast<PageView*>(ObjectFactory::getInstance()->createObject("PageView")), nullptr);
    EXPECT_TRUE(view->isClippingEnabled());
    EXPECT_EQ(view->getPageCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(view->getPage(i)->getContentSize(), Size(200, 100));
        EXPECT_EQ(view->getPage(i)->getPosition(), Vec2(200.0f * i, 0));
    }
    view->setLayoutType(Layout::ArrangeKind::VERTICAL);
    EXPECT_EQ(view->getLayoutType(), Layout::ArrangeKind::ABSOLUTE);

    // An insert index at or past the count appends; a page already there is ignored.
    Layout* extra = Layout::create();
    view->insertPage(extra, 10);
    EXPECT_EQ(view->getPage(3), extra);
    view->addPage(extra);
    view->insertPage(extra, 0);
    EXPECT_EQ(view->getPageCount(), 4);
    Layout* front = Layout::create();
    view->insertPage(front, 0);
    EXPECT_EQ(view->getPage(0), front);

    // Widgets go to a page, or to a new one only when asked.
    ui::Widget* label = ui::Widget::create();
    view->addWidgetToPage(label, 9, false);
    EXPECT_EQ(label->getParent(), nullptr);
    view->addWidgetToPage(label, 9, true);
    EXPECT_EQ(view->getPageCount(), 6);
    EXPECT_EQ(label->getParent(), view->getPage(5));
    EXPECT_EQ(view->getPage(5)->getContentSize(), Size(200, 100));

    view->removePageAtIndex(0);
    view->removePageAtIndex(17);
    EXPECT_EQ(view->getPageCount(), 5);
    EXPECT_EQ(front->getParent(), nullptr);
}

TEST_F(PageViewTest, ASwipePastHalfTheWidthTurnsToTheNextPage) {
    PageView* view = makeView();
    EXPECT_EQ(view->getCustomScrollThreshold(), 0);
    drag(250, 150, -120, 0, 3);
    EXPECT_FLOAT_EQ(x(view, 0), -120);
    EXPECT_FLOAT_EQ(shifted, -120);
    ended(1, 130, 150);
    EXPECT_EQ(view->getCustomScrollThreshold(), 100);
    EXPECT_FALSE(view->isUsingCustomScrollThreshold());
    EXPECT_EQ(view->getCurPageIndex(), 1);
    EXPECT_TRUE(view->isAutoScrolling());
    EXPECT_EQ(events, "");
    // The slide brakes: the first frame moves it fast, then it slows.
    runFrames(1);
    const float first = 80 - x(view, 1);
    EXPECT_GT(first, 5);
    finishSlide(view);
    EXPECT_FALSE(view->isAutoScrolling());
    EXPECT_EQ(events, "T ");
    EXPECT_FLOAT_EQ(x(view, 1), 0);
    EXPECT_FLOAT_EQ(x(view, 0), -200);
    EXPECT_FLOAT_EQ(shifted, -200);

    // A short swipe slides back to the same page and still reports a turn.
    events.clear();
    drag(250, 150, -50, 0);
    ended(1, 200, 150);
    EXPECT_EQ(view->getCurPageIndex(), 1);
    finishSlide(view);
    EXPECT_EQ(events, "T ");
    EXPECT_FLOAT_EQ(x(view, 1), 0);

    // Right past the threshold: back to the first page.
    events.clear();
    drag(150, 150, 130, 0);
    ended(1, 280, 150);
    finishSlide(view);
    EXPECT_EQ(view->getCurPageIndex(), 0);
    EXPECT_EQ(events, "T ");
    EXPECT_FLOAT_EQ(x(view, 0), 0);
}

TEST_F(PageViewTest, DragsStopAtTheFirstAndLastPages) {
    PageView* view = makeView(2);
    // Right on the first page: the first page's left edge stays at 0.
    drag(150, 150, 80, 0);
    EXPECT_FLOAT_EQ(x(view, 0), 0);
    ended(1, 230, 150);
    // The page at position 0 "slides" for one frame and reports the turn.
    runFrames(1);
    EXPECT_FALSE(view->isAutoScrolling());
    EXPECT_EQ(events, "T ");

    view->jumpToPage(1);
    EXPECT_FLOAT_EQ(x(view, 1), 0);
    EXPECT_EQ(events, "T ");  // a jump reports nothing
    drag(250, 150, -150, 0);
    EXPECT_FLOAT_EQ(x(view, 1), 0);
    ended(1, 100, 150);
    runFrames(2);
    EXPECT_EQ(view->getCurPageIndex(), 1);

    // A custom threshold: 30 points are enough.
    events.clear();
    view->setCustomScrollThreshold(30);
    EXPECT_TRUE(view->isUsingCustomScrollThreshold());
    drag(150, 150, 40, 0);
    ended(1, 190, 150);
    finishSlide(view);
    EXPECT_EQ(view->getCurPageIndex(), 0);
    EXPECT_EQ(events, "T ");
}

TEST_F(PageViewTest, AJumpDuringASlideLeavesTheSlideRunning) {
    PageView* view = makeView();
    view->scrollToPage(2);
    runFrames(2);
    ASSERT_TRUE(view->isAutoScrolling());
    view->jumpToPage(0);
    EXPECT_TRUE(view->isAutoScrolling());
    EXPECT_EQ(events, "");
    view->scrollToPage(7);  // out of range: nothing
    EXPECT_EQ(view->getCurPageIndex(), 0);
}

TEST_F(PageViewTest, RemovingPagesNeverLeavesADragOnAGonePage) {
    PageView* view = makeView();
    // The last page goes; before any layout pass, a drag left must stop at the new last page.
    view->removePage(view->getPage(2));
    view->jumpToPage(1);
    drag(250, 150, -100, 0);
    EXPECT_FLOAT_EQ(x(view, 1), 0);
    ended(1, 150, 150);
    finishSlide(view);

    // All pages gone, no layout pass yet: drags and releases move nothing and do not crash.
    view->removeAllPages();
    EXPECT_EQ(view->getPageCount(), 0);
    drag(250, 150, -60, 0);
    ended(1, 190, 150);
    runFrames(3);
    view->forceDoLayout();
    EXPECT_EQ(view->getCurPageIndex(), 0);
}

TEST_F(PageViewTest, AClonedViewHasClonesOfThePagesAndTheThreshold) {
    PageView* view = makeView();
    view->setCustomScrollThreshold(42);
    view->getPage(1)->addChild(ui::Widget::create());
    auto* copy = dynamic_cast<PageView*>(view->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getPageCount(), 3);
    EXPECT_NE(copy->getPage(0), view->getPage(0));
    EXPECT_EQ(copy->getPage(1)->getChildrenCount(), 1u);
    EXPECT_TRUE(copy->isUsingCustomScrollThreshold());
    EXPECT_EQ(copy->getCustomScrollThreshold(), 42);
}

// A view that its own listener or touch callback takes off the scene in the middle of a motion:
// what it was doing ends there, and nothing more is heard from it.
TEST_F(PageViewTest, AViewTakenAwayByItsOwnCallbackStopsWhereItWas) {
    struct Case {
        const char* what;
        bool byScroll;  // removed by the scroll listener, else by the touch callback's ENDED
        std::function<void(PageView*)> act;
        const char* heard;
    };
    const Case cases[] = {
        {"a shift during a drag", true,
         [this](PageView*) {
             drag(250, 150, -40, 0, 2);
             ended(1, 210, 150);
             runFrames(60);
         },
         "shift "},
        {"a shift during a slide", true,
         [this](PageView* view) {
             view->scrollToPage(1);
             runFrames(60);
         },
         "shift "},
        {"the touch callback at the release", false,
         [this](PageView*) {
             drag(250, 150, -40, 0);
             ended(1, 210, 150);
             runFrames(60);
         },
         "ended "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        const std::size_t before = scene->getChildrenCount();
        PageView* view = makeView();
        const bool byScroll = c.byScroll;
        view->addScrollEventListener([this, view, byScroll](float) {
            if (!byScroll) return;
            events += "shift ";
            view->removeFromParent();
        });
        view->addTouchEventListener([this, view, byScroll](Ref*, ui::Widget::TouchEventType type) {
            if (byScroll || type != ui::Widget::TouchEventType::ENDED) return;
            events += "ended ";
            view->removeFromParent();
        });
        // The scene holds the only reference, as in a game: the removal frees the view.
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        c.act(view);
        EXPECT_EQ(events, c.heard);
        EXPECT_EQ(scene->getChildrenCount(), before);
    }
}

}  // namespace scroll_test
}  // namespace bolt
