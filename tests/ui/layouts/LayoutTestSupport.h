#pragma once

// What the layout tests share: the widget fixture (a running scene on the headless surface), a
// sized probe widget, and a pixel check with a little tolerance.

#include <gtest/gtest.h>

#include <vector>

#include "bolt/ui/layouts/Layout.h"
#include "bolt/ui/layouts/LayoutParameter.h"
#include "tests/ui/widgets/WidgetTestSupport.h"

namespace bolt {
namespace layout_test {

using widget_test::kNormalColor;
using widget_test::ProbeWidget;

struct Probe {
    int x, y;
    Color4B expected;
};

class LayoutTest : public widget_test::WidgetTest {
protected:
    // A probe widget of the given size and anchor (not yet placed).
    static ProbeWidget* sized(const Size& size, const Vec2& anchor = Vec2::ZERO) {
        ProbeWidget* widget = ProbeWidget::create();
        widget->ignoreContentAdaptWithSize(false);
        widget->setContentSize(size);
        widget->setAnchorPoint(anchor);
        return widget;
    }
    static ui::Layout* layoutAt(float x, float y, const Size& size) {
        ui::Layout* layout = ui::Layout::create();
        layout->setContentSize(size);
        layout->setPosition(Vec2(x, y));
        return layout;
    }
    static ui::LinearLayoutParameter* linearOf(ui::Widget* widget) {
        return dynamic_cast<ui::LinearLayoutParameter*>(widget->getLayoutParameter());
    }
    static ui::RelativeLayoutParameter* relativeOf(ui::Widget* widget) {
        return dynamic_cast<ui::RelativeLayoutParameter*>(widget->getLayoutParameter());
    }
    static void expectPixels(const std::vector<Probe>& probes) {
        for (const Probe& p : probes) {
            EXPECT_TRUE(renderer_test::colorNear(renderer_test::pixel(p.x, p.y), p.expected))
                << "at " << p.x << "," << p.y;
        }
    }
};

}  // namespace layout_test
}  // namespace bolt
