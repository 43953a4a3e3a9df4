/*
 * Checks how a process-wide handler turns controller connect and disconnect notifications into
 * calls to two registered blocks. The tests post through `device`, the handler runs the current
 * block for that kind of event, and the block leaves a trace in `heard` or in a thread id. Blocks
 * are registered as a pair, so a later registration replaces both, and destroying the handler ends
 * the calls.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "bolt/director/events/GCControllerConnectionEventHandler.h"
#include "sim/GameController.h"

namespace bolt {
namespace controller_handler_test {

class GCControllerConnectionEventHandlerTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The blocks capture locals and members by reference, and the test body's locals are gone
        // by now. The handler must go before the disconnects below are posted, or they could reach
        // such a block.
        GCControllerConnectionEventHandler::destroyInstance();
        for (sim::GCController* connected : device.controllers()) device.postDidDisconnect(connected);
    }

    sim::GameControllers& device = sim::GameControllers::shared();
    sim::GCController pad{"pad"};
    std::vector<std::string> heard;
};

TEST_F(GCControllerConnectionEventHandlerTest, BlocksHearConnectAndDisconnectUntilTheInstanceIsDestroyed) {
    auto* handler = GCControllerConnectionEventHandler::getInstance();
    EXPECT_EQ(handler, GCControllerConnectionEventHandler::getInstance());
    device.postDidConnect(&pad);  // no blocks yet: nothing to call
    handler->observerConnection(
        [&](sim::GCController* c) { heard.push_back("connect:" + c->vendorName()); },
        [&](sim::GCController* c) { heard.push_back("disconnect:" + c->vendorName()); });
    device.postDidConnect(&pad);
    device.postDidDisconnect(&pad);
    EXPECT_EQ(heard, (std::vector<std::string>{"connect:pad", "disconnect:pad"}));

    // New blocks replace the old ones; the notifications are still heard once each.
    handler->observerConnection([&](sim::GCController*) { heard.push_back("second"); }, nullptr);
    device.postDidConnect(&pad);
    device.postDidDisconnect(&pad);  // no disconnection block: nothing happens
    EXPECT_EQ(heard.back(), "second");
    // Three entries: connect and disconnect from the first pair, then one "second". A leftover
    // first block or a doubled registration would add more.
    EXPECT_EQ(heard.size(), 3u);

    GCControllerConnectionEventHandler::destroyInstance();
    device.postDidConnect(&pad);
    EXPECT_EQ(heard.size(), 3u);
    EXPECT_NE(GCControllerConnectionEventHandler::getInstance(), nullptr);  // a fresh one
}

TEST_F(GCControllerConnectionEventHandlerTest, BlocksRunOnThePostingThread) {
    std::thread::id blockThread;
    GCControllerConnectionEventHandler::getInstance()->observerConnection(
        [&](sim::GCController*) { blockThread = std::this_thread::get_id(); }, nullptr);
    std::thread poster([&] { device.postDidConnect(&pad); });
    // The id must be read before `join()`, because a joined thread reports the id of no thread.
    const std::thread::id posterId = poster.get_id();
    // Joining also makes the write to `blockThread` visible here without a lock.
    poster.join();
    EXPECT_EQ(blockThread, posterId);
    EXPECT_EQ(device.controllers(), std::vector<sim::GCController*>{&pad});
    device.postDidDisconnect(&pad);
    EXPECT_TRUE(device.controllers().empty());
    device.postDidDisconnect(&pad);  // a second disconnect is harmless
    EXPECT_TRUE(device.controllers().empty());
}

}  // namespace controller_handler_test
}  // namespace bolt
