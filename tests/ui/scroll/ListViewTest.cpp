#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/ui/layouts/LayoutParameter.h"
#include "bolt/ui/scroll/ListView.h"
#include "tests/ui/scroll/ScrollTestSupport.h"

namespace bolt {
namespace scroll_test {

using ui::LinearLayoutParameter;
using ui::ListView;
using widget_test::ProbeWidget;
using Align = ListView::ItemAlign;
using Axis = ui::ScrollView::ScrollAxis;

class ListViewTest : public ScrollTest {
protected:
    // A 200 x 200 list at (100, 100) of the scene.
    ListView* makeList(bool running = true) {
        ListView* list = ListView::create();
        list->setContentSize(Size(200, 200));
        list->setPosition(Vec2(100, 100));
        if (running) scene->addChild(list);
        return list;
    }
    static ProbeWidget* row(const Size& size = Size(50, 40)) {
        ProbeWidget* made = ProbeWidget::create();
        made->ignoreContentAdaptWithSize(false);
        made->setContentSize(size);
        return made;
    }
    static LinearLayoutParameter* parameterOf(ui::Widget* item) {
        return dynamic_cast<LinearLayoutParameter*>(item->getLayoutParameter());
    }
};

TEST_F(ListViewTest, ItemsStackFromTheTopWithTheMarginAndGravity) {
    ListView* list = makeList();
    EXPECT_EQ(list->getDescription(), "ListView");
    EXPECT_NE(dynamic_cast<ListView*>(ObjectFactory::getInstance()->createObject("ListView")), nullptr);
    EXPECT_EQ(list->getLayoutType(), ui::Layout::ArrangeKind::VERTICAL);
    list->setItemsMargin(10);
    ProbeWidget* rows[4] = {row(), row(Size(80, 60)), row(), row()};
    for (ProbeWidget* r : rows) list->pushBackCustomItem(r);
    // Pushed before a refresh, even the first item carries the margin, until the refresh.
    ASSERT_NE(parameterOf(rows[0]), nullptr);
    EXPECT_EQ(parameterOf(rows[0])->getMargin().top, 10);
    list->setGravity(Align::ALIGN_RIGHT);
    list->forceDoLayout();

    // 40 + 60 + 40 + 40 + 3 x 10 = 210: taller than the view.
    EXPECT_EQ(list->getInnerContainerSize(), Size(200, 210));
    const float tops[4] = {210, 160, 90, 40};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(rows[i]->getTopBoundary(), tops[i]) << i;
        EXPECT_FLOAT_EQ(rows[i]->getRightBoundary(), 200) << i;
        EXPECT_EQ(rows[i]->getLocalZOrder(), i);
        EXPECT_EQ(parameterOf(rows[i])->getGravity(), LinearLayoutParameter::GravityKind::RIGHT);
        EXPECT_EQ(parameterOf(rows[i])->getMargin().top, i == 0 ? 0.0f : 10.0f);
    }

    // The default gravity leaves the items' own linear gravity alone.
    ListView* plain = makeList(false);
    ProbeWidget* own = row();
    LinearLayoutParameter* parameter = LinearLayoutParameter::create();
    parameter->setGravity(LinearLayoutParameter::GravityKind::CENTER_HORIZONTAL);
    own->setLayoutParameter(parameter);
    plain->pushBackCustomItem(own);
    plain->forceDoLayout();
    EXPECT_EQ(parameterOf(own), parameter);
    EXPECT_EQ(parameter->getGravity(), LinearLayoutParameter::GravityKind::CENTER_HORIZONTAL);
    EXPECT_FLOAT_EQ(own->getLeftBoundary(), 75);
}

TEST_F(ListViewTest, InsertRemoveAndIndexesKeepTheItemsInStep) {
    ListView* list = makeList();
    ProbeWidget* a = row();
    ProbeWidget* b = row();
    ProbeWidget* c = row();
    list->pushBackCustomItem(a);
    list->pushBackCustomItem(c);
    list->insertCustomItem(b, 1);
    ASSERT_EQ(list->getItems().size(), 3);
    EXPECT_EQ(list->getItem(0), a);
    EXPECT_EQ(list->getItem(1), b);
    EXPECT_EQ(list->getItem(2), c);
    EXPECT_EQ(list->getIndex(c), 2);
    EXPECT_EQ(list->getIndex(nullptr), -1);
    EXPECT_EQ(list->getItem(-1), nullptr);
    EXPECT_EQ(list->getItem(3), nullptr);
    EXPECT_EQ(list->getChildrenCount(), 3u);
    // Out-of-range insert indexes go to the nearest end; an item with a parent is refused.
    ProbeWidget* first = row();
    list->insertCustomItem(first, -5);
    EXPECT_EQ(list->getItem(0), first);
    {
        LogCapture log;
        list->insertCustomItem(a, 2);
        list->pushBackCustomItem(b);
        EXPECT_EQ(list->getItems().size(), 4);
        EXPECT_TRUE(log.contains("warning: ListView::insertCustomItem: the item already has a parent"))
            << log.text();
        EXPECT_TRUE(log.contains("warning: ListView::pushBackCustomItem: the item already has a parent"))
            << log.text();
    }
    list->forceDoLayout();
    EXPECT_FLOAT_EQ(b->getTopBoundary(), 200 - 80);

    list->removeItem(7);
    list->removeItem(-1);
    EXPECT_EQ(list->getItems().size(), 4);
    list->removeItem(0);
    EXPECT_EQ(first->getParent(), nullptr);
    list->removeLastItem();
    EXPECT_EQ(list->getItems().size(), 2);
    EXPECT_EQ(list->getIndex(c), -1);
    EXPECT_EQ(list->getIndex(b), 1);
    list->forceDoLayout();
    EXPECT_FLOAT_EQ(a->getTopBoundary(), 200);
    EXPECT_FLOAT_EQ(b->getTopBoundary(), 160);

    // removeAllItems keeps the container's size until the next change.
    list->setItemsMargin(0);
    for (int i = 0; i < 6; ++i) list->pushBackCustomItem(row());
    list->forceDoLayout();
    EXPECT_EQ(list->getInnerContainerSize(), Size(200, 320));
    list->removeAllItems();
    EXPECT_EQ(list->getItems().size(), 0);
    EXPECT_EQ(list->getChildrenCount(), 0u);
    list->forceDoLayout();
    EXPECT_EQ(list->getInnerContainerSize(), Size(200, 320));
    list->requestRefreshView();
    list->forceDoLayout();
    EXPECT_EQ(list->getInnerContainerSize(), Size(200, 200));
}

TEST_F(ListViewTest, DefaultItemsAreClonesOfTheModel) {
    ListView* list = makeList();
    list->pushBackDefaultItem();  // no model: nothing
    EXPECT_EQ(list->getItems().size(), 0);
    ProbeWidget* model = row(Size(60, 30));
    model->ownProperty = "from the model";
    list->setItemModel(model);
    list->pushBackDefaultItem();
    list->pushBackDefaultItem();
    list->insertDefaultItem(0);
    ASSERT_EQ(list->getItems().size(), 3);
    for (ui::Widget* item : list->getItems()) {
        auto* probe = dynamic_cast<ProbeWidget*>(item);
        ASSERT_NE(probe, nullptr);
        EXPECT_NE(probe, model);
        EXPECT_EQ(probe->ownProperty, "from the model");
        EXPECT_EQ(probe->getContentSize(), Size(60, 30));
        EXPECT_EQ(probe->getParent(), list->getInnerContainer());
    }
    EXPECT_EQ(model->getParent(), nullptr);

    // A cloned list clones its items and keeps its model, margin and gravity.
    list->setItemsMargin(5);
    list->setGravity(Align::ALIGN_HCENTER);
    auto* copy = dynamic_cast<ListView*>(list->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getItems().size(), 3);
    EXPECT_EQ(copy->getItemModel(), model);
    EXPECT_EQ(copy->getItemsMargin(), 5);
    EXPECT_EQ(copy->getGravity(), Align::ALIGN_HCENTER);
    EXPECT_NE(copy->getItem(0), list->getItem(0));
}

TEST_F(ListViewTest, AHorizontalListStacksFromTheLeft) {
    ListView* list = makeList();
    list->setDirection(static_cast<Axis>(7));
    EXPECT_EQ(list->getDirection(), Axis::VERTICAL);
    list->setDirection(Axis::HORIZONTAL);
    EXPECT_EQ(list->getLayoutType(), ui::Layout::ArrangeKind::HORIZONTAL);
    list->setItemsMargin(4);
    list->setGravity(Align::ALIGN_BOTTOM);
    ProbeWidget* rows[3] = {row(Size(100, 40)), row(Size(100, 40)), row(Size(100, 40))};
    for (ProbeWidget* r : rows) list->pushBackCustomItem(r);
    list->forceDoLayout();
    EXPECT_EQ(list->getInnerContainerSize(), Size(308, 200));
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(rows[i]->getLeftBoundary(), i * 104.0f) << i;
        EXPECT_FLOAT_EQ(rows[i]->getBottomBoundary(), 0) << i;
        EXPECT_EQ(parameterOf(rows[i])->getMargin().left, i == 0 ? 0.0f : 4.0f);
    }
    list->jumpToRight();
    EXPECT_FLOAT_EQ(list->getInnerContainer()->getPosition().x, -108);
    list->scrollToLeft(0.25f, false);
    runSeconds(0.3f);
    EXPECT_FLOAT_EQ(list->getInnerContainer()->getPosition().x, 0);
}

TEST_F(ListViewTest, ATouchOnAnItemReportsItsIndexPressedAndReleased) {
    ListView* list = makeList();
    std::string selections;
    list->addEventListener(
        [&](Ref*, ListView::EventType type) { selections += std::to_string(static_cast<int>(type)) + " "; });
    for (int i = 0; i < 8; ++i) {
        ProbeWidget* item = row(Size(200, 50));
        item->setTouchEnabled(true);
        list->pushBackCustomItem(item);
    }
    // A plain child of the inner container that is not an item.
    ProbeWidget* stray = ProbeWidget::create();
    stray->setTouchEnabled(true);
    stray->setLocalZOrder(100);  // after the items, above them
    list->ScrollView::addChild(stray);
    list->forceDoLayout();
    // The generic callback hears the scroll events too (the layout pass above sent some) and the
    // selection events with the same numbers.
    std::string generic;
    list->setEventCallback([&](Ref*, int type) { generic += std::to_string(type) + " "; });
    // Rows of 50 from the top: the second row is at world y 200..250.
    ASSERT_FLOAT_EQ(list->getItem(1)->convertToWorldSpace(Vec2::ZERO).y, 200);

    tap(200, 225);
    EXPECT_EQ(list->getCurSelectedIndex(), 1);
    EXPECT_EQ(selections, "0 1 ");
    EXPECT_EQ(generic, "0 1 ");

    // A touch that turns into a drag: pressed but never released.
    selections.clear();
    drag(200, 285, 0, 40, 2);
    ended(1, 200, 325);
    EXPECT_EQ(list->getCurSelectedIndex(), 0);
    EXPECT_EQ(selections, "0 ");
    EXPECT_FLOAT_EQ(list->getInnerContainer()->getPosition().y, -200 + 40);

    // The stray child: index -1.
    list->getInnerContainer()->setPosition(Vec2(0, -200));
    stray->setPosition(Vec2(100, 210));
    tap(200, 110);
    EXPECT_EQ(list->getCurSelectedIndex(), -1);

    // The scroll events still reach the scroll listener.
    std::string scrolls;
    list->addEventListener([&](Ref*, ui::ScrollView::EventType type) {
        scrolls += std::to_string(static_cast<int>(type)) + " ";
    });
    list->jumpToTop();
    drag(150, 150, 0, -10);
    ended(1, 150, 140);
    EXPECT_EQ(scrolls, "4 0 ");
}

// Pull to refresh: a list with bounce whose scroll listener reloads its rows when the top is
// reached, while the finger that pulled it still holds one of the rows it drops.
TEST_F(ListViewTest, ReloadingTheRowsFromAScrollEventKeepsTheTouchedRowSafe) {
    struct Case {
        const char* when;
        std::vector<float> pulls;  // finger heights after the press at world y 280, in the first row
    };
    const Case cases[] = {
        {"at the release", {260}},        // a short pull: the top is reached as the list bounces back
        {"during the drag", {260, 180}},  // pulled past the bounce limit while moving
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        ListView* list = makeList();
        list->setBounceEnabled(true);
        std::string rowEvents;
        for (int i = 0; i < 8; ++i) {
            ProbeWidget* item = row(Size(200, 50));
            item->setTouchEnabled(true);
            item->addTouchEventListener([&rowEvents](Ref*, ui::Widget::TouchEventType type) {
                rowEvents += std::to_string(static_cast<int>(type)) + " ";
            });
            list->pushBackCustomItem(item);
        }
        list->forceDoLayout();
        // The rows now belong to the list alone, as after any frame: dropping them frees them.
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        int reloads = 0;
        list->addEventListener([&](Ref*, ui::ScrollView::EventType type) {
            if (type != ui::ScrollView::EventType::TOP_REACHED || reloads > 0) return;
            ++reloads;
            list->removeAllItems();
            for (int i = 0; i < 3; ++i) list->pushBackCustomItem(row(Size(200, 50)));
        });
        began(1, 200, 280);
        for (float y : c.pulls) moved(1, 200, y);
        ended(1, 200, c.pulls.back());
        EXPECT_EQ(reloads, 1);
        EXPECT_EQ(list->getItems().size(), 3u);
        // The row heard its press and the first move, and nothing once the list had dropped it.
        EXPECT_EQ(rowEvents, "0 1 ");
        list->removeFromParent();
    }
}

TEST_F(ListViewTest, AListRemovedByItsSelectionListenerStopsThere) {
    ListView* list = makeList();
    std::string heard;
    for (int i = 0; i < 4; ++i) {
        ProbeWidget* item = row(Size(200, 50));
        item->setTouchEnabled(true);
        item->addTouchEventListener([&heard](Ref*, ui::Widget::TouchEventType type) {
            heard += "row:" + std::to_string(static_cast<int>(type)) + " ";
        });
        list->pushBackCustomItem(item);
    }
    list->forceDoLayout();
    list->addEventListener([&heard, list](Ref*, ListView::EventType type) {
        heard += "list:" + std::to_string(static_cast<int>(type)) + " ";
        list->removeAllItems();
        list->removeFromParent();
    });
    // The scene holds the list, the list its rows: the listener frees them all.
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    tap(200, 280);
    EXPECT_EQ(heard, "list:0 ");
}

}  // namespace scroll_test
}  // namespace bolt
