/*
 * Tests the native helpers that scripts call for alerts, the activity indicator, URLs, vibration,
 * device facts and reachability. A script acts first, then a console command plays the player or
 * the network, and the test reads either the script's globals or the simulators' records. Alert
 * state is shared between calls: one alert exists from its creation until a press or a cancel, and
 * adding a button or showing depends on it.
 */
#include <gtest/gtest.h>

#include <string>

#include "ServiceConsole.h"
#include "ServiceTestSupport.h"
#include "bolt/scripting/lua-bindings/preloads/LuaExtensions.h"
#include "sim/AlertView.h"
#include "sim/Device.h"
#include "sim/DeviceServices.h"

namespace mirbolt {
namespace service_test {

// bt.Native and bt.Network as scripts use them, with the player's answers and the reachability
// monitors injected through the console's platform commands.
class NativeHelpersTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        lua_bolt_open_extra_modules();
    }
};

TEST_F(NativeHelpersTest, AlertButtonsReachTheListenerCountedFromOne) {
    struct Case {
        const char* press;
        double buttonIndex;
    };
    for (const Case& c : {Case{"alert press 1", 1}, Case{"alert press 2", 2}}) {
        SCOPED_TRACE(c.press);
        // Two numberings meet here. addAlertButton counts from zero, so 'Leave' gets 1 after the
        // cancel button 'Stay' at 0, while the listener counts from one, so pressing 'Leave' gives
        // 2. The globals are cleared first so that the second round cannot pass on values left by
        // the first.
        run("pressed = nil; action = nil\n"
            "bt.Native:createAlert('Quit?', 'The table is still open', 'Stay')\n"
            "okIndex = bt.Native:addAlertButton('Leave')\n"
            "bt.Native:showAlert(function(t) pressed = t.buttonIndex; action = t.action end)");
        EXPECT_EQ(number("okIndex"), 1);
        EXPECT_EQ(runPlatformCommand(c.press), "ok: the button press");
        EXPECT_EQ(number("pressed"), c.buttonIndex);
        EXPECT_EQ(text("action"), "clicked");
        EXPECT_FALSE(sim::AlertView::exists()) << "a press ends the alert";
    }
    // The second round's press ended the alert, so the same command that worked before now has
    // nothing to press.
    EXPECT_EQ(runPlatformCommand("alert press 1").compare(0, 7, "error: "), 0) << "no alert is shown";
}

TEST_F(NativeHelpersTest, OneAlertAtATimeAndCancelTellsNobody) {
    // The second createAlert must leave no trace. Had its cancel button 'No' been added, the
    // untitled button would get index 1 and the alert would hold two buttons.
    run("bt.Native:createAlert('First', 'one')\n"
        "bt.Native:createAlert('Second', 'two', 'No')\n"
        "firstButton = bt.Native:addAlertButton()\n"
        "called = false\n"
        "bt.Native:showAlert(function() called = true end)");
    const sim::AlertView::Alert alert = sim::AlertView::current();
    EXPECT_EQ(alert.title, "First") << "the second alert waits for the first to end";
    EXPECT_EQ(alert.message, "one");
    ASSERT_EQ(alert.buttons.size(), 1u) << "no cancel button was asked for";
    EXPECT_EQ(alert.buttons[0], "Button") << "a button without a title";
    EXPECT_EQ(number("firstButton"), 0);
    // The returned 0 is also the index of a first button, so it proves nothing alone; the check
    // that no alert exists tells the two cases apart.
    run("bt.Native:cancelAlert()\nafterCancel = bt.Native:addAlertButton('late')");
    EXPECT_FALSE(sim::AlertView::exists());
    EXPECT_EQ(number("afterCancel"), 0) << "no alert to add to";
    // called is a boolean, so it is turned into text for text() to compare.
    run("calledText = tostring(called)");
    EXPECT_EQ(text("calledText"), "false") << "a cancel presses nothing";
    run("bt.Native:showAlert(function() end)");  // no alert: nothing shown
    EXPECT_FALSE(sim::AlertView::exists());
}

TEST_F(NativeHelpersTest, IndicatorUrlVibrationAndDeviceFacts) {
    sim::DeviceServices::setDeviceName("Test Phone");
    // Shows are not counted: after two of them a single hide is enough to take the indicator away.
    run("bt.Native:showActivityIndicator()\nbt.Native:showActivityIndicator()");
    EXPECT_TRUE(sim::AlertView::activityIndicatorShown());
    EXPECT_EQ(sim::AlertView::activityIndicatorsCreated(), 1) << "shown twice, made once";
    run("bt.Native:hideActivityIndicator()");
    EXPECT_FALSE(sim::AlertView::activityIndicatorShown());
    // Only the growth of the list is checked, so URLs opened earlier do not matter. Of the two
    // openURL calls below, the one without an argument must add nothing.
    const size_t opened = sim::Device::openedURLs().size();
    run("bt.Native:openURL('https://example.org/help')\nbt.Native:openURL()\nbt.Native:vibrate()\n"
        "input = bt.Native:getInputText('a', 'b', 'c')\nname = bt.Native:getDeviceName()\n"
        "udid = bt.Native:getOpenUDID()\nudid2 = bt.Native:getOpenUDID()");
    ASSERT_EQ(sim::Device::openedURLs().size(), opened + 1) << "a missing URL opens nothing";
    EXPECT_EQ(sim::Device::openedURLs().back(), "https://example.org/help");
    EXPECT_EQ(sim::AlertView::vibrations(), 1);
    EXPECT_EQ(text("input"), "");
    EXPECT_EQ(text("name"), "Test Phone");
    EXPECT_EQ(text("udid").size(), 40u);
    EXPECT_EQ(text("udid"), text("udid2")) << "the same identifier for the whole run";
}

TEST_F(NativeHelpersTest, ReachabilityFromTheConsole) {
    struct Case {
        const char* command;
        const char* script;
        const char* expected;
    };
    // Each row first sets a network state and then asks one question. Answers are compared as text
    // because the status is a number and the other answers are booleans. The two "internet none"
    // rows put both questions to the same state, giving "0" and "false". A host counts as
    // reachable over wwan too.
    const Case cases[] = {
        {"network internet wifi", "tostring(bt.Network:getInternetConnectionStatus())", "1"},
        {"network internet wwan", "tostring(bt.Network:getInternetConnectionStatus())", "2"},
        {"network internet none", "tostring(bt.Network:getInternetConnectionStatus())", "0"},
        {"network internet none", "tostring(bt.Network:isInternetConnectionAvailable())", "false"},
        {"network wifi none", "tostring(bt.Network:isLocalWiFiAvailable())", "false"},
        {"network wifi wifi", "tostring(bt.Network:isLocalWiFiAvailable())", "true"},
        {"network host games.example.org wwan", "tostring(bt.Network:isHostNameReachable('games.example.org'))",
         "true"},
        {"network host games.example.org none", "tostring(bt.Network:isHostNameReachable('games.example.org'))",
         "false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Only the prefix is compared, since the rest of the answer differs between commands.
        EXPECT_EQ(runPlatformCommand(c.command).compare(0, 4, "ok: "), 0);
        run(std::string("answer = ") + c.script);
        EXPECT_EQ(text("answer"), c.expected);
    }
    // These stop at different points: a missing argument, an unknown state, a host without a
    // state, and a button that is missing or not a number.
    for (const char* bad : {"network", "network internet fast", "network host x", "alert press", "alert press x"}) {
        EXPECT_EQ(runPlatformCommand(bad).compare(0, 7, "error: "), 0) << bad;
    }
}

}  // namespace service_test
}  // namespace mirbolt
