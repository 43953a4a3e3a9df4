#pragma once

// What the widget tests share: the menu fixture (a real GL view whose touch entry takes injected
// fingers, a running scene, pixel helpers), the process-wide focus state reset around each test,
// and a probe widget that records its hooks and shows its look with a coloured renderer.

#include <gtest/gtest.h>

#include <string>

#include "bolt/scene/layers/LayerColor.h"
#include "bolt/ui/widgets/FocusNavigationController.h"
#include "bolt/ui/widgets/Widget.h"
#include "tests/text-and-drawing/menus/MenuTestSupport.h"

namespace bolt {
namespace widget_test {

const Color4B kNormalColor(0, 200, 0, 255);
const Color4B kPressedColor(220, 0, 0, 255);
const Color4B kDisabledColor(0, 0, 200, 255);

// A widget with one renderer: a colour layer that fills its content size and shows the look
// (green normal, red pressed, blue disabled). Its hooks append to a journal, and its renderer's
// natural size is what the test sets.
class ProbeWidget : public ui::Widget {
public:
    static ProbeWidget* create(const Size& naturalSize = Size(30, 20)) {
        auto* widget = new (std::nothrow) ProbeWidget();
        if (!widget) return nullptr;
        widget->_naturalSize = naturalSize;
        if (widget->init()) {
            widget->autorelease();
            return widget;
        }
        delete widget;
        return nullptr;
    }

    std::string journal;
    int sizeChanges = 0;
    int adaptCalls = 0;
    std::string ownProperty;

    Size getVirtualRendererSize() const override { return _naturalSize; }
    Node* getVirtualRenderer() override { return _renderer; }
    LayerColor* renderer() const { return _renderer; }

protected:
    void createRenderers() override {
        journal += "create ";
        _renderer = LayerColor::create(kNormalColor);
        addProtectedChild(_renderer, -1);
    }
    void showNormalState() override {
        journal += "normal ";
        if (_renderer) _renderer->setColor(Color3B(kNormalColor.r, kNormalColor.g, kNormalColor.b));
    }
    void showPressedState() override {
        journal += "pressed ";
        if (_renderer) _renderer->setColor(Color3B(kPressedColor.r, kPressedColor.g, kPressedColor.b));
    }
    void showDisabledState() override {
        journal += "disabled ";
        if (_renderer) _renderer->setColor(Color3B(kDisabledColor.r, kDisabledColor.g, kDisabledColor.b));
    }
    void handleSizeChanged() override {
        Widget::handleSizeChanged();
        ++sizeChanges;
        _rendererDirty = true;
    }
    void adaptRenderers() override {
        ++adaptCalls;
        if (!_rendererDirty || !_renderer) return;
        _renderer->setContentSize(_contentSize);
        _rendererDirty = false;
    }
    Widget* createCloneInstance() override { return ProbeWidget::create(_naturalSize); }
    void copyOwnProperties(Widget* model) override {
        if (auto* probe = dynamic_cast<ProbeWidget*>(model)) ownProperty = probe->ownProperty;
    }

private:
    Size _naturalSize;
    LayerColor* _renderer = nullptr;
    bool _rendererDirty = true;
};

class WidgetTest : public menu_test::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        ui::Widget::enableDpadNavigation(false);
    }
    void TearDown() override {
        ui::Widget::enableDpadNavigation(false);
        if (ui::Widget* focused = ui::Widget::getCurrentFocusedWidget()) focused->setFocused(false);
        MenuTest::TearDown();
    }

    // A widget of the given size, anchored at its bottom-left corner at (x, y) of its parent.
    template <typename W = ProbeWidget>
    static W* placed(float x, float y, const Size& size) {
        W* widget = W::create();
        widget->ignoreContentAdaptWithSize(false);
        widget->setContentSize(size);
        widget->setAnchorPoint(Vec2::ZERO);
        widget->setPosition(Vec2(x, y));
        return widget;
    }
};

}  // namespace widget_test
}  // namespace bolt
