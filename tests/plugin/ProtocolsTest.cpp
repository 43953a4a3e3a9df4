/*
 * Checks each kind of plug-in in both directions, then the placing of ad views and the reading of
 * JSON. Calls on a C++ plug-in end at a fake native object that records selectors and arguments;
 * results start at the static wrapper functions, which find the C++ object from the native pointer
 * and report to a listener or a callback. The manager, the class registry, the log sink, the
 * paying flag and the simulated application are shared between tests, so the fixtures restore what
 * they touch. The placement tests first compute frames from plain numbers and then lay a view over
 * simulated windows.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "plugin/protocols/FacebookAgent.h"
#include "plugin/protocols/PluginManager.h"
#include "plugin/protocols/ProtocolAds.h"
#include "plugin/protocols/ProtocolAnalytics.h"
#include "plugin/protocols/ProtocolIAP.h"
#include "plugin/protocols/ProtocolShare.h"
#include "plugin/protocols/ProtocolSocial.h"
#include "plugin/protocols/ProtocolUser.h"
#include "plugin/protocols/platform/ios/PluginBridgeUtils.h"
#include "plugin/protocols/platform/ios/Wrappers.h"
#include "sim/Device.h"
#include "sim/OverlayView.h"
#include "sim/SurfaceView.h"
#include "sim/Window.h"

namespace bolt::plugin {
namespace {

using Strings = std::map<std::string, std::string>;

// One call as the native object received it, with its full argument list; the order in sent is the
// order of arrival.
struct Sent {
    std::string selector;
    std::vector<NativeValue> arguments;
};

// A test plug-in class adopting the given native protocols and answering every selector listed,
// recording what reaches it.
class ProtocolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        PluginBridgeUtils::setLogSink([this](const std::string& line) { logLines.push_back(line); });
    }
    void TearDown() override {
        // Ending the manager comes first, so its plug-ins are let go before their classes are
        // unregistered and the sink is removed.
        PluginManager::end();
        for (const auto& name : registered) NativePluginClasses::unregisterClass(name);
        PluginBridgeUtils::setLogSink(nullptr);
    }
    // Registers a class made to order and loads it at once. The factory copies the name and both
    // lists, because it can run again after this function has returned, as when a test unloads the
    // plug-in and loads it anew. The result may be null or of any kind, so callers check or cast
    // it.
    PluginProtocol* load(const std::string& name, const std::vector<std::string>& protocols,
                         const std::vector<std::string>& selectors = {}) {
        NativePluginClasses::registerClass(name, [this, name, protocols, selectors] {
            auto object = std::make_shared<NativePluginObject>(name);
            for (const auto& p : protocols) object->adopt(p);
            for (const auto& selector : selectors) {
                object->addMethod(selector, [this, selector](const std::vector<NativeValue>& args) {
                    // The answer is nil in every case; tests deliver results separately by calling
                    // the wrapper functions.
                    sent.push_back({selector, args});
                    return NativeValue();
                });
            }
            // Points to the object made last, whichever class it belongs to, and does not own it.
            // With two plug-ins loaded, the record of the wanted one has to be asked instead.
            native = object.get();
            return object;
        });
        registered.push_back(name);
        return PluginManager::getInstance()->loadPlugin(name.c_str());
    }
    std::vector<std::string> selectors() const {
        std::vector<std::string> out;
        for (const auto& s : sent) out.push_back(s.selector);
        return out;
    }

    std::vector<Sent> sent;
    std::vector<std::string> logLines;
    std::vector<std::string> registered;
    NativePluginObject* native = nullptr;
};

// The order in which a class adopts its protocols has no influence: User before Share still gives
// a share plug-in, and Share before IAP gives a purchase plug-in.
TEST_F(ProtocolsTest, TheFirstAdoptedProtocolInFixedOrderDecidesTheKind) {
    struct Case {
        std::vector<std::string> protocols;
        const char* expected;
    };
    const std::vector<Case> cases{
        {{"InterfaceAds"}, "ads"},
        {{"InterfaceAnalytics"}, "analytics"},
        {{"InterfaceIAP"}, "iap"},
        {{"InterfaceSocial"}, "social"},
        {{"InterfaceUser", "InterfaceShare"}, "share"},
        {{"InterfaceUser", "InterfaceSocial"}, "social"},
        {{"InterfaceShare", "InterfaceIAP"}, "iap"},
    };
    int i = 0;
    for (const auto& c : cases) {
        // Each case gets its own name, Kind0, Kind1 and so on, because the manager keeps one
        // plug-in per name and would hand out the earlier one again.
        PluginProtocol* p = load("Kind" + std::to_string(i++), c.protocols);
        // A cast of null stays null, so a plug-in that failed to load ends as "none" and fails the
        // comparison instead of crashing the test.
        const char* kind = dynamic_cast<ProtocolAds*>(p)         ? "ads"
                           : dynamic_cast<ProtocolAnalytics*>(p) ? "analytics"
                           : dynamic_cast<ProtocolIAP*>(p)       ? "iap"
                           : dynamic_cast<ProtocolShare*>(p)     ? "share"
                           : dynamic_cast<ProtocolSocial*>(p)    ? "social"
                           : dynamic_cast<ProtocolUser*>(p)      ? "user"
                                                                 : "none";
        EXPECT_STREQ(kind, c.expected) << c.protocols[0];
    }
}

// Copies each message into a string, so the records don't depend on how long the reported pointer
// stays valid.
struct AdsListener : ProtocolAdsListener {
    std::vector<std::pair<int, std::string>> results;
    std::vector<int> points;
    void onAdsResult(int code, const char* message) override { results.emplace_back(code, message); }
    void onPlayerGetPoints(ProtocolAds*, int p) override { points.push_back(p); }
};

TEST_F(ProtocolsTest, AdsForwardTheirOperationsAndReportToListenerElseCallback) {
    auto* ads = dynamic_cast<ProtocolAds*>(
        load("TestAds", {"InterfaceAds"}, {"showAds:position:", "hideAds:", "queryPoints", "spendPoints:"}));
    ASSERT_NE(ads, nullptr);
    // Both arguments of one call arrive side by side, the map as a dictionary and the position as
    // a number, 4 for kPosBottom.
    ads->showAds({{"size", "banner"}}, ProtocolAds::kPosBottom);
    ads->hideAds({{"size", "banner"}});
    ads->queryPoints();
    ads->spendPoints(30);
    ASSERT_EQ(selectors(), (std::vector<std::string>{"showAds:position:", "hideAds:", "queryPoints", "spendPoints:"}));
    EXPECT_EQ(sent[0].arguments[0]["size"].stringValue(), "banner");
    EXPECT_EQ(sent[0].arguments[1].intValue(), 4);
    EXPECT_EQ(sent[3].arguments[0].intValue(), 30);

    std::vector<std::pair<int, std::string>> called;
    // The callback gets results only as long as no listener is set. It sees (2, "shown"); the
    // later (3, "closed") goes to the listener alone, so called keeps its single entry.
    ads->setCallback([&](int code, std::string& message) { called.emplace_back(code, message); });
    AdsWrapper::onAdsResult(native, 2, "shown");
    AdsWrapper::onPlayerGetPoints(native, 5);  // no listener: nothing
    AdsListener listener;
    ads->setAdsListener(&listener);
    AdsWrapper::onAdsResult(native, 3, "closed");
    AdsWrapper::onPlayerGetPoints(native, 7);
    EXPECT_EQ(called, (std::vector<std::pair<int, std::string>>{{2, "shown"}}));
    EXPECT_EQ(listener.results, (std::vector<std::pair<int, std::string>>{{3, "closed"}}));
    EXPECT_EQ(listener.points, std::vector<int>{7});

    // A wrapper called for a native object of another kind finds nothing to report to.
    SocialWrapper::onSocialResult(native, 0, "x");
    EXPECT_EQ(logLines.back(), "Can't find the C++ object of the Social plugin");
}

TEST_F(ProtocolsTest, AnalyticsForwardsEveryOperationWithItsArguments) {
    auto* analytics = dynamic_cast<ProtocolAnalytics*>(
        load("TestAnalytics", {"InterfaceAnalytics"},
             {"startSession:", "setSessionContinueMillis:", "logError:withMsg:", "logEvent:withParam:",
              "logTimedEventBegin:", "setCaptureUncaughtException:"}));
    ASSERT_NE(analytics, nullptr);
    analytics->startSession("key");
    // Five thousand million does not fit in 32 bits, so a value narrowed anywhere on the way would
    // fail the check below.
    analytics->setSessionContinueMillis(5000000000LL);
    analytics->logError("e1", "boom");
    // Leaves out the map, yet the same two-argument selector is used and the second argument
    // arrives as nil.
    analytics->logEvent("plain");
    const Strings params{{"level", "3"}};
    analytics->logEvent("withParams", &params);
    analytics->logTimedEventBegin("t");
    analytics->setCaptureUncaughtException(true);
    analytics->stopSession();  // not answered: nothing happens
    // Eight calls leave seven records, since stopSession is not among the selectors the class
    // answers. The indices below follow the call order, so sent[3] is the event without a map and
    // sent[4] the one with it.
    ASSERT_EQ(sent.size(), 7u);
    EXPECT_EQ(sent[1].arguments[0].longLongValue(), 5000000000LL);
    EXPECT_EQ(sent[2].arguments[1].stringValue(), "boom");
    EXPECT_TRUE(sent[3].arguments[1].isNil()) << "a missing map is sent as none";
    EXPECT_EQ(sent[4].arguments[1]["level"].stringValue(), "3");
    EXPECT_TRUE(sent[6].arguments[0].boolValue());
}

// Keeps the product info of a payment next to its code, which lets the test see which request a
// result was matched with.
struct IAPListener : ProtocolIAPListener {
    std::vector<std::pair<int, Strings>> pays;
    std::vector<std::vector<Strings>> products;
    void onPayResult(int code, const char*, const Strings& info) override { pays.emplace_back(code, info); }
    void onRequestProductResult(int, const std::vector<Strings>& list) override { products.push_back(list); }
};

// The paying flag belongs to the purchase plug-ins as a group: a payment running in one makes
// another refuse its own request until the result has come in.
TEST_F(ProtocolsTest, OnePaymentAtATimeAcrossPurchasePlugins) {
    auto* iap = dynamic_cast<ProtocolIAP*>(load("TestIAP", {"InterfaceIAP"}, {"payForProduct:"}));
    auto* other = dynamic_cast<ProtocolIAP*>(load("TestIAP2", {"InterfaceIAP"}, {"payForProduct:"}));
    // The fixture's native pointer now leads to the second plug-in's object, so the first one is
    // taken from its record.
    NativePluginObject* iapNative = PluginBridgeUtils::findRecord(iap)->object.get();
    ASSERT_TRUE(iap && other);
    std::vector<std::pair<int, std::string>> called;
    auto callback = [&](int code, std::string& message) { called.emplace_back(code, message); };

    // Empty info: refused at once, to the given callback, and the flag stays clear.
    iap->payForProduct({}, callback);
    EXPECT_EQ(called, (std::vector<std::pair<int, std::string>>{{1, "Product info error"}}));
    EXPECT_EQ(logLines.back(), "The product info is empty for TestIAP!");
    EXPECT_FALSE(ProtocolIAP::isPaying());

    iap->payForProduct({{"productId", "gems"}}, callback);
    // Refused while the first payment runs: it is logged and never reaches the native side, which
    // is why sent still holds the "gems" request alone.
    other->payForProduct({{"productId", "coins"}});
    EXPECT_EQ(logLines.back(), "Now is paying");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].arguments[0]["productId"].stringValue(), "gems");

    // Without a listener the pay result reaches the callback that the request stored.
    IAPWrapper::onPayResult(iapNative, 0, "paid");
    EXPECT_EQ(called.back(), std::make_pair(0, std::string("paid")));
    // The result clears the flag; without that, the "gold" request below would be refused as well.
    EXPECT_FALSE(ProtocolIAP::isPaying());
    EXPECT_EQ(logLines.back(), "Pay result of TestIAP is : 0(paid)");

    IAPListener listener;
    iap->setResultListener(&listener);
    // Passes no callback, and the one stored by the "gems" request stays in place: the product
    // list at the end of this test still reaches it.
    iap->payForProduct({{"productId", "gold"}});
    EXPECT_EQ(sent.size(), 2u);
    IAPWrapper::onPayResult(iapNative, 1, "declined");
    ASSERT_EQ(listener.pays.size(), 1u);
    // The wrapper call names no product. The info comes from what the plug-in kept of its latest
    // request, so "gold" is expected and not "gems".
    EXPECT_EQ(listener.pays[0].second, (Strings{{"productId", "gold"}}));

    // The listener gets this list with its keys renamed and its values as text: productIdentifier
    // becomes productId, localizedTitle productName, price productPrice and localizedDescription
    // productDesc, so the number 0.99 arrives as "0.99".
    const NativeValue products = NativeValue::fromArray(
        {NativeValue::fromDictionary({{"productIdentifier", NativeValue::fromString("gems")},
                                      {"localizedTitle", NativeValue::fromString("Gems")},
                                      {"price", NativeValue::fromDouble(0.99)},
                                      {"localizedDescription", NativeValue::fromString("Shiny")}})});
    IAPWrapper::onRequestProduct(iapNative, 0, products);
    ASSERT_EQ(listener.products.size(), 1u);
    EXPECT_EQ(listener.products[0], (std::vector<Strings>{{{"productId", "gems"},
                                                           {"productName", "Gems"},
                                                           {"productPrice", "0.99"},
                                                           {"productDesc", "Shiny"}}}));
    // With the listener gone the same list goes to the callback as JSON text. There the native
    // keys are kept, in alphabetical order, and the price stays a number.
    iap->setResultListener(nullptr);
    IAPWrapper::onRequestProduct(iapNative, 0, products);
    EXPECT_EQ(called.back().second,
              "[{\"localizedDescription\":\"Shiny\",\"localizedTitle\":\"Gems\",\"price\":0.99,"
              "\"productIdentifier\":\"gems\"}]");
}

TEST_F(ProtocolsTest, SocialScoresAndAchievements) {
    auto* social = dynamic_cast<ProtocolSocial*>(
        load("TestSocial", {"InterfaceSocial"}, {"submitScore:withScore:", "unlockAchievement:", "showAchievements"}));
    ASSERT_NE(social, nullptr);
    std::vector<std::pair<int, std::string>> called;
    // The score needs more than 32 bits and has to arrive whole. The callback stored here also
    // serves the later results of this test.
    social->submitScore("board", 9000000000LL,
                        [&](int code, std::string& message) { called.emplace_back(code, message); });
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].arguments[0].stringValue(), "board");
    EXPECT_EQ(sent[0].arguments[1].longLongValue(), 9000000000LL);
    SocialWrapper::onSocialResult(native, 0, "submitted");
    EXPECT_EQ(called, (std::vector<std::pair<int, std::string>>{{0, "submitted"}}));

    // An empty achievement is refused before its callback is stored.
    social->unlockAchievement({}, [&](int, std::string&) { called.emplace_back(-1, "wrong"); });
    EXPECT_EQ(logLines.back(), "The achievement info is empty!");
    EXPECT_EQ(sent.size(), 1u);
    // Arrives at the callback of submitScore. Had the refused achievement replaced it, the last
    // entry would be (-1, "wrong").
    SocialWrapper::onSocialResult(native, 0, "again");
    EXPECT_EQ(called.back(), std::make_pair(0, std::string("again")));
    social->unlockAchievement({{"id", "a1"}});
    social->showAchievements();
    EXPECT_EQ(selectors().back(), "showAchievements");
}

TEST_F(ProtocolsTest, ResultsWithNowhereToGoAreLogged) {
    // The plug-in has neither a listener nor a callback, so the share result can only be logged,
    // under the plug-in's name. The return value isn't needed, as the factory has set native.
    load("TestShareOnly", {"InterfaceShare"});
    ShareWrapper::onShareResult(native, 0, "done");
    EXPECT_EQ(logLines.back(), "Can't find the listener of plugin TestShareOnly");
    UserWrapper::onGraphResult(native, 0, "{}", 3);
    EXPECT_EQ(logLines.back(), "an't find the C++ object of the requestCallback");
    FacebookAgent::destroyInstance();
}

// A listener (or a callback) that unloads the plug-in reporting to it, and what it then sees of
// the plug-in and of the manager.
struct Unloading : ProtocolIAPListener, ProtocolShareListener {
    // Not owned. Once the report has returned, the object is gone and the pointer serves only for
    // comparison and lookup.
    PluginProtocol* plugin = nullptr;
    std::string nameDuring;
    bool pairedDuring = false;
    PluginProtocol* loadedAgain = nullptr;
    int heard = 0;

    // Runs inside the report. The name is copied first, so the calls to the manager don't lean on
    // the plug-in's own string. Reading the name and the record after the unload then works only
    // because deletion waits until the report is over.
    void unload() {
        ++heard;
        const std::string name = plugin->getPluginName();
        PluginManager::getInstance()->unloadPlugin(name.c_str());
        nameDuring = plugin->getPluginName();
        pairedDuring = PluginBridgeUtils::findRecord(plugin) != nullptr;
        // Loading happens while the old plug-in is still alive, so the new one can't be given the
        // same address and comparing the two pointers is meaningful.
        loadedAgain = PluginManager::getInstance()->loadPlugin(name.c_str());
    }
    void onPayResult(int, const char*, const Strings&) override { unload(); }
    void onRequestProductResult(int, const std::vector<Strings>&) override { unload(); }
    void onShareResult(int, const char*) override { unload(); }
};

// A plug-in unloaded by the listener or callback it reports to lives until the report is over,
// then goes; the manager has forgotten it at once.
TEST_F(ProtocolsTest, APlugInUnloadedByWhatItReportsToGoesOnceTheReportIsOver) {
    struct Case {
        const char* what;
        std::vector<std::string> protocols;
        // Triggers exactly one report. It may cast down without a check, because the protocol
        // listed in the same row fixes the kind of plug-in.
        std::function<void(PluginProtocol*, Unloading&)> report;
    };
    const std::vector<Case> cases{
        {"a pay result to the listener", {"InterfaceIAP"}, [](PluginProtocol* p, Unloading& to) {
             static_cast<ProtocolIAP*>(p)->setResultListener(&to);
             IAPWrapper::onPayResult(PluginBridgeUtils::findRecord(p)->object.get(), 0, "paid");
         }},
        {"a refused payment to the listener", {"InterfaceIAP"}, [](PluginProtocol* p, Unloading& to) {
             static_cast<ProtocolIAP*>(p)->setResultListener(&to);
             // Empty info is reported from within payForProduct itself, so the plug-in is unloaded
             // while one of its own methods is still running and must last until that method
             // returns.
             static_cast<ProtocolIAP*>(p)->payForProduct({});
         }},
        {"a refused payment to the callback", {"InterfaceIAP"}, [](PluginProtocol* p, Unloading& to) {
             // Covers the route without a listener: the callback handed to the refused call does
             // the unloading.
             static_cast<ProtocolIAP*>(p)->payForProduct({}, [&to](int, std::string&) { to.unload(); });
         }},
        {"a share result to the listener", {"InterfaceShare"}, [](PluginProtocol* p, Unloading& to) {
             static_cast<ProtocolShare*>(p)->setResultListener(&to);
             ShareWrapper::onShareResult(PluginBridgeUtils::findRecord(p)->object.get(), 0, "shared");
         }},
        {"a refused share to the listener", {"InterfaceShare"}, [](PluginProtocol* p, Unloading& to) {
             static_cast<ProtocolShare*>(p)->setResultListener(&to);
             static_cast<ProtocolShare*>(p)->share({});
         }},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "Unloaded" + std::to_string(i++);
        // Made anew for each case and set as listener on the first plug-in only. That one is
        // deleted before this object goes, and the reloaded one never learns of it.
        Unloading to;
        to.plugin = load(name, c.protocols);
        ASSERT_NE(to.plugin, nullptr);
        c.report(to.plugin, to);
        // One report per case; a second call would unload the plug-in that was just loaded again
        // and overwrite the notes.
        EXPECT_EQ(to.heard, 1);
        EXPECT_EQ(to.nameDuring, name) << "alive while it reports";
        EXPECT_TRUE(to.pairedDuring) << "with its native object";
        EXPECT_NE(to.loadedAgain, nullptr);
        EXPECT_NE(to.loadedAgain, to.plugin) << "the manager forgot it at once";
        EXPECT_EQ(PluginBridgeUtils::findRecord(to.plugin), nullptr) << "deleted once the report is over";
        // The flag is shared, so one left set would also block payments in later cases and tests.
        EXPECT_FALSE(ProtocolIAP::isPaying());
    }
}

// Upright, the view is 768 by 1024 and the ad 320 by 50: centred x is (768 - 320) / 2 = 224, right
// x is 768 - 320 = 448, middle y is (1024 - 50) / 2 = 487 and bottom y is 1024 - 50 = 974.
TEST(AdViewPlacementTest, FramesByPositionAndRotation) {
    struct Case {
        int position;
        bool rotate;
        int orientation;
        float x, y;
    };
    // An unknown position such as 99 is centred. Rotation swaps width and height for a landscape
    // orientation only: the bottom right corner moves to 1024 - 320 = 704 and 768 - 50 = 718 for
    // orientation 3, but stays at 448 and 974 for orientation 1.
    for (const Case& c : std::vector<Case>{{ProtocolAds::kPosBottom, false, 1, 224, 974},
                                           {ProtocolAds::kPosCenter, false, 1, 224, 487},
                                           {ProtocolAds::kPosTopRight, false, 1, 448, 0},
                                           {ProtocolAds::kPosBottomLeft, false, 1, 0, 974},
                                           {99, false, 1, 224, 487},
                                           // Landscape on a system that does not rotate for us.
                                           {ProtocolAds::kPosBottomRight, true, 3, 704, 718},
                                           {ProtocolAds::kPosBottomRight, true, 1, 448, 974}}) {
        auto frame = AdsWrapper::adViewFrame(768, 1024, 320, 50, c.position, c.rotate, c.orientation);
        EXPECT_EQ(frame.x, c.x) << c.position;
        EXPECT_EQ(frame.y, c.y) << c.position;
        EXPECT_EQ(frame.width, 320);
    }
}

TEST(AdViewPlacementTest, BuildVersionsCompareByNumber) {
    auto info = [](const char* key, const char* value) {
        return NativeValue::fromDictionary({{key, NativeValue::fromString(value)}});
    };
    // "10.0" sorts before "8.0" as text; built for 10 is built for 8 or later.
    EXPECT_TRUE(AdsWrapper::wasBuiltForiOS8orLater(info("DTPlatformVersion", "10.0")));
    // Turning by hand is needed when either version is below 8, that of the build or that of the
    // running system. So 10.0 on 11.2 needs none, while 7.1 on 11.2 and 9.0 on 7.1 do.
    EXPECT_FALSE(AdsWrapper::requireRotation(info("DTPlatformVersion", "10.0"), "11.2"));
    EXPECT_FALSE(AdsWrapper::wasBuiltForiOS8orLater(info("DTPlatformVersion", "7.1")));
    EXPECT_TRUE(AdsWrapper::requireRotation(info("DTPlatformVersion", "7.1"), "11.2"));
    EXPECT_TRUE(AdsWrapper::requireRotation(info("DTPlatformVersion", "9.0"), "7.1"));
    // When the platform version is absent, the number is taken from the end of the SDK name, so
    // "iphoneos12.1" gives "12.1". With neither key there is no version at all.
    EXPECT_EQ(AdsWrapper::buildVersion(info("DTSDKName", "iphoneos12.1")).value_or(""), "12.1");
    EXPECT_TRUE(AdsWrapper::wasBuiltForiOS8orLater(info("DTSDKName", "iphoneos12.1")));
    EXPECT_FALSE(AdsWrapper::buildVersion(NativeValue::fromDictionary({})).has_value());
}

// A window of the application holding a controller whose view is 768 x 1024 points, and an ad view
// of 320 x 50 to lay over it.
class AdViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        PluginBridgeUtils::setLogSink([this](const std::string& line) { logLines.push_back(line); });
        arrange();
    }
    // Kept apart from SetUp so that a test can break one link between window, controller and view
    // and then restore them all.
    void arrange() {
        controller.setView(&controllerView);
        window.setRootViewController(&controller);
        window.makeKeyWindow();
        // No placement gives an x of 5, so a frame still at 5 later shows that the ad view was not
        // touched.
        ad.setFrame({5, 5, 320, 50});
    }
    void TearDown() override {
        PluginBridgeUtils::setLogSink(nullptr);
        // The simulated application and device are shared by all tests; left as they are, the key
        // window would point to a destroyed fixture.
        sim::UIApplication::shared().reset();
        sim::Device::reset();
    }
    static void builtFor(const char* version) {
        sim::UIApplication::shared().setInfoDictionary(
            NativeValue::fromDictionary({{"DTPlatformVersion", NativeValue::fromString(version)}}));
    }

    std::vector<std::string> logLines;
    // Members are destroyed in reverse order of declaration: the ad view first, then the window
    // and the controller, and last the view that the others refer to.
    sim::SurfaceView controllerView{sim::ViewRect{0, 0, 768, 1024}};
    sim::ViewController controller;
    sim::Window window;
    sim::OverlayView ad{"AdView"};
};

TEST_F(AdViewTest, PlacedByPositionOverTheControllersViewTurnedByHandOnlyWhereNeeded) {
    struct Place {
        int position;
        double x, y;                // in the upright view
        double turnedX, turnedY;    // with width and height swapped for a landscape interface
    };
    // The turned values take the view as 1024 by 768: centre is (1024 - 320) / 2 = 352 and (768 -
    // 50) / 2 = 359, right is 704 and bottom is 718. Position 42 is unknown and lands in the
    // centre, like 0.
    const Place places[] = {{0, 224, 487, 352, 359},  {1, 224, 0, 352, 0},     {2, 0, 0, 0, 0},
                            {3, 448, 0, 704, 0},      {4, 224, 974, 352, 718}, {5, 0, 974, 0, 718},
                            {6, 448, 974, 704, 718},  {42, 224, 487, 352, 359}};
    struct Setup {
        const char* builtFor;
        const char* system;
        sim::InterfaceOrientation orientation;
        bool turned;
    };
    // Both conditions must hold for a turn: a version below 8, in the build or the system, and a
    // landscape interface. The last row has the old versions but is upright, so its frames stay as
    // they are.
    const Setup setups[] = {
        {"10.0", "11.0", sim::InterfaceOrientation::LandscapeRight, false},  // the system turns the view
        {"7.1", "11.0", sim::InterfaceOrientation::LandscapeRight, true},    // built before 8
        {"9.0", "7.1", sim::InterfaceOrientation::LandscapeLeft, true},      // running before 8
        {"7.1", "7.1", sim::InterfaceOrientation::Portrait, false},
    };
    for (const Setup& setup : setups) {
        // Build version, system version and orientation all bear on the frame, so they are in
        // place before the ad view is added.
        builtFor(setup.builtFor);
        sim::DeviceConfig device;
        device.systemVersion = setup.system;
        sim::Device::configure(device);
        sim::UIApplication::shared().setStatusBarOrientation(setup.orientation);
        for (const Place& place : places) {
            // Takes the ad view off its last place, so that the single subview counted below is
            // the result of this one call.
            ad.removeFromSuperview();
            AdsWrapper::addAdView(&ad, place.position);
            SCOPED_TRACE(std::string(setup.builtFor) + " on " + setup.system + ", position " +
                         std::to_string(place.position));
            EXPECT_EQ(ad.frame().x, setup.turned ? place.turnedX : place.x);
            EXPECT_EQ(ad.frame().y, setup.turned ? place.turnedY : place.y);
            EXPECT_EQ(ad.frame().width, 320);
            EXPECT_EQ(ad.frame().height, 50);
            EXPECT_EQ(ad.superview(), &controllerView);
            ASSERT_EQ(controllerView.subviews().size(), 1u);
        }
    }
    // Placement that succeeds is silent, for unknown positions too.
    EXPECT_TRUE(logLines.empty());
}

TEST_F(AdViewTest, TheControllerIsFoundThroughTheWindowAtTheNormalLevel) {
    EXPECT_EQ(AdsWrapper::getCurrentRootViewController(), &controller);

    // The first subview's controller comes before the window's root view controller.
    sim::Window second;
    sim::SurfaceView otherView{sim::ViewRect{0, 0, 100, 100}};
    sim::ViewController other, root;
    other.setView(&otherView);
    second.addSubview(&otherView);
    second.setRootViewController(&root);  // no view of its own: the subviews stay
    // From here on the second window is the one asked. Its first subview belongs to the controller
    // other, and the view's next responder leads there.
    second.makeKeyWindow();
    EXPECT_EQ(AdsWrapper::getCurrentRootViewController(), &other);
    // A first subview that is no controller's view answers the window: the root controller it is.
    other.setView(nullptr);
    EXPECT_EQ(otherView.nextResponder(), &second);
    EXPECT_EQ(AdsWrapper::getCurrentRootViewController(), &root);

    // An alert's window is key: the first window at the normal level is taken instead.
    second.setWindowLevel(sim::kWindowLevelAlert);
    EXPECT_EQ(AdsWrapper::getCurrentRootViewController(), &controller);
    // Now no window is left at the normal level: one is at the status bar's, the other at the
    // alert's. The search gives null and logs it.
    window.setWindowLevel(sim::kWindowLevelStatusBar);
    EXPECT_EQ(AdsWrapper::getCurrentRootViewController(), nullptr);
    // Compares the whole log, so the successful lookups before must not have written anything.
    EXPECT_EQ(logLines, std::vector<std::string>{"Could not find a root view controller."});
}

TEST_F(AdViewTest, WithoutAControllerNothingIsAdded) {
    struct NoController {
        const char* what;
        // Gets the fixture's window and controller and breaks one link of the chain that leads to
        // the controller's view.
        std::function<void(sim::Window&, sim::ViewController&)> make;
    };
    const NoController cases[] = {
        {"no key window",
         [](sim::Window&, sim::ViewController&) { sim::UIApplication::shared().setKeyWindow(nullptr); }},
        {"a window without controller", [](sim::Window& w, sim::ViewController&) { w.setRootViewController(nullptr); }},
        {"a controller without view", [](sim::Window&, sim::ViewController& c) { c.setView(nullptr); }},
    };
    for (const NoController& c : cases) {
        // Mends what the previous case broke, so each case lacks one thing only.
        arrange();
        logLines.clear();
        c.make(window, controller);
        AdsWrapper::addAdView(&ad, ProtocolAds::kPosBottom);
        // Looks at the last line alone, since the search for the controller may already have
        // logged a line of its own.
        EXPECT_EQ(logLines.back(), "Can't get the UIViewController object") << c.what;
        EXPECT_TRUE(controllerView.subviews().empty()) << c.what;
        EXPECT_EQ(ad.superview(), nullptr) << c.what;
        // The ad view keeps its starting frame: the refusal comes before any placing, not just
        // before the adding.
        EXPECT_EQ(ad.frame().x, 5) << c.what;
    }
}

TEST(ParseUtilsTest, ReadsAnyJSONValueFromUTF8Text) {
    struct Case {
        std::string text;
        // An empty optional stands for text that must be refused. That differs from a nil value,
        // which is what the valid text "null" gives.
        std::optional<NativeValue> value;
    };
    // A text holds exactly one value of any type, and blanks around it are allowed, as in " 2.5 ".
    // A trailing comma, a second value, blank text and bytes that aren't UTF-8 each refuse the
    // whole text; no partial value comes back.
    const Case cases[] = {
        {R"({"id": 7, "name": "é"})", NativeValue::fromDictionary({{"id", NativeValue::fromInt(7)},
                                                                    {"name", NativeValue::fromString("é")}})},
        {R"([1, "two", [true]])", NativeValue::fromArray({NativeValue::fromInt(1), NativeValue::fromString("two"),
                                                          NativeValue::fromArray({NativeValue::fromBool(true)})})},
        {"\"just text\"", NativeValue::fromString("just text")},
        {" 2.5 ", NativeValue::fromDouble(2.5)},
        {"null", NativeValue()},
        {R"({"id": 7,})", std::nullopt},
        {"[1] [2]", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"\"\xff\xfe\"", std::nullopt},   // not UTF-8
        {"[\"\xc3\"]", std::nullopt},      // a cut multi-byte character
    };
    for (const Case& c : cases) {
        const std::optional<NativeValue> value = ParseUtils::fromJSON(c.text);
        // Has to stop the test on a mismatch: the comparison below reads the expected value, which
        // exists only when both sides agree.
        ASSERT_EQ(value.has_value(), c.value.has_value()) << c.text;
        if (value) EXPECT_EQ(*value, *c.value) << c.text;
    }
}

}  // namespace
}  // namespace bolt::plugin
