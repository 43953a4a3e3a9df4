#pragma once

// What the scroll-container tests share: the widget fixture (a real GL view taking injected
// fingers, a running scene), frames on a virtual clock through the scheduler, and an event journal.

#include <gtest/gtest.h>

#include <string>

#include "bolt/director/Scheduler.h"
#include "tests/ui/widgets/WidgetTestSupport.h"

namespace bolt {
namespace scroll_test {

constexpr float kFrame = 1.0f / 60.0f;

class ScrollTest : public widget_test::WidgetTest {
protected:
    // Runs the scheduler for whole frames of 1/60 s covering the given time.
    void runFrames(int frames) {
        for (int i = 0; i < frames; ++i) director->getScheduler()->runFrame(kFrame);
    }
    void runSeconds(float seconds) { runFrames(static_cast<int>(seconds / kFrame + 0.5f)); }

    // A finger dragged from (x, y) by (dx, dy) in the given number of equal moves, with the given
    // frames between the moves; it stays down.
    void drag(float x, float y, float dx, float dy, int moves = 1, int framesBetween = 0) {
        began(1, x, y);
        for (int i = 1; i <= moves; ++i) {
            runFrames(framesBetween);
            moved(1, x + dx * i / moves, y + dy * i / moves);
        }
    }

    std::string events;
};

}  // namespace scroll_test
}  // namespace bolt
