/*
 * Tests the game manager that scripts use for push alerts, location, device facts, sign-in,
 * sharing, URL schemes and the photo album. Scripts enter through call() and result(), while the
 * tests play the platform by calling the manager's static functions or by injecting events into
 * the simulators. Handlers registered from Lua write globals that text() and number() read back.
 * The manager keeps its handlers, token, payload, location, screenshot and room number between
 * calls, so the order of steps inside a test matters. An unset value mostly reads as "<nil>", but
 * location, mute state and room number have zero-like defaults.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "ServiceTestSupport.h"

namespace mirbolt {
namespace service_test {

using sim::NativeValue;

// What the application controller does with the platform's location and mute answers.
struct ForwardingDelegates : sim::LocationDelegate, sim::MuteSwitchDelegate {
    // A batch may hold several locations, and the last one wins. back() needs at least one
    // element, so the batch must not be empty.
    void didUpdateLocations(const std::vector<sim::Location>& locations) override {
        SDKGameManager::setCurrentLocation(locations.back());
    }
    // Only counts, so the location kept by the manager is left as it was.
    void didFailWithError(const std::string&) override { failures++; }
    void isMuted(bool muted) override { SDKGameManager::setIsMute(muted ? 1 : 0); }
    int failures = 0;
};

class SDKGameManagerTest : public ServiceTest {};

TEST_F(SDKGameManagerTest, PushAlertsReachTheInGameHandler) {
    bolt::LogCapture log;
    // Without a handler only the entry is logged.
    SDKGameManager::noticeRemoteInfoInGame(NativeValue::fromString("early"));
    // The entry line is written before the handler is looked up, the infoStr line only when a text
    // is handed on. Together they show how far the call got.
    EXPECT_TRUE(log.contains("noticeRemoteInfoInGame--enter--"));
    EXPECT_FALSE(log.contains("noticeRemoteInfoInGame--infoStr"));

    call("SDKGameManager", "setNotificationInGameCallback",
         "{funCallback = function(t) pushCalls = (pushCalls or 0) + 1; pushText = t.notificationStr end}");
    // The text mixes Chinese characters and a slash, which must come through unchanged, unlike in
    // the JSON form of a launch payload.
    SDKGameManager::noticeRemoteInfoInGame(NativeValue::fromString("你的回合 / your turn"));
    EXPECT_EQ(text("pushText"), "你的回合 / your turn");
    EXPECT_TRUE(log.contains("noticeRemoteInfoInGame--infoStr你的回合 / your turn--"));

    // A rich alert passes its body; nil passes nothing.
    SDKGameManager::noticeRemoteInfoInGame(NativeValue::fromDictionary(
        {{"title", NativeValue::fromString("Club")}, {"body", NativeValue::fromString("table ready")}}));
    EXPECT_EQ(text("pushText"), "table ready");
    // The count stays at 2, for the plain and the rich alert. Neither the nil one nor "early",
    // sent before the handler was set, is delivered; early alerts are not kept for later.
    SDKGameManager::noticeRemoteInfoInGame(NativeValue());
    EXPECT_EQ(number("pushCalls"), 2);
}

TEST_F(SDKGameManagerTest, NotificationInfoTokenAndLaunchPayload) {
    EXPECT_EQ(result("getNotificationToken"), "<nil>");
    EXPECT_EQ(result("getNotificationInfo"), "<nil>");
    SDKGameManager::setNotificationToken(NativeValue::fromString("a1b2c3"));
    EXPECT_EQ(result("getNotificationToken"), "a1b2c3");

    // Nesting, a number and a slash are included because each shows in the JSON text: two-space
    // indents per level, 2 without quotes, and "go/now" written as go\/now.
    NativeValue payload = NativeValue::fromDictionary(
        {{"aps", NativeValue::fromDictionary(
                     {{"alert", NativeValue::fromString("go/now")}, {"badge", NativeValue::fromInt(2)}})},
         {"room", NativeValue::fromString("881")}});
    SDKGameManager::setNotificationLauchInfo(payload);
    EXPECT_EQ(
        result("getNotificationInfo"),
        "{\n  \"aps\" : {\n    \"alert\" : \"go\\/now\",\n    \"badge\" : 2\n  },\n  \"room\" : \"881\"\n}");

    // A payload that is no JSON is logged and leaves the kept info alone; nil does nothing.
    bolt::LogCapture log;
    // Binary data has no JSON form, so the conversion fails and its reason goes into the log.
    SDKGameManager::setNotificationLauchInfo(
        NativeValue::fromDictionary({{"blob", NativeValue::fromData({1, 2, 3})}}));
    EXPECT_TRUE(log.contains("setNotificationLauchInfo--jsonData--Invalid type in JSON write")) << log.text();
    SDKGameManager::setNotificationLauchInfo(NativeValue());
    // Nine characters are enough: the brace, the line break, two spaces and the quoted key "aps"
    // belong to the first payload, so neither the bad payload nor nil replaced it.
    EXPECT_EQ(result("getNotificationInfo").substr(0, 9), "{\n  \"aps\"");

    // From a script the info is its table; reset forgets it.
    call("SDKGameManager", "setNotificationInfo", "{kind = 'club', id = 7}");
    // The value is fetched inside Lua because its fields are needed, not a text. select(2, ...)
    // skips the first value returned by callStaticMethod and keeps the info itself. It comes back
    // as a table here, whereas a payload set by the platform came back as JSON text.
    run("info = select(2, LuaObjcBridge.callStaticMethod('SDKGameManager', 'getNotificationInfo', nil))");
    run("infoKind = info.kind; infoId = info.id");
    EXPECT_EQ(text("infoKind"), "club");
    EXPECT_EQ(number("infoId"), 7);
    call("SDKGameManager", "resetNotificationInfo");
    EXPECT_EQ(result("getNotificationInfo"), "<nil>");
}

TEST_F(SDKGameManagerTest, LocationThroughTheManagerTheControllerKept) {
    // Before any fix the answer is the bare "0 0", not zeros with six decimals.
    EXPECT_EQ(result("getCurrentLocation"), "0 0");
    // Without a manager nothing starts and nothing is asked.
    call("SDKGameManager", "startLocation");
    call("SDKGameManager", "requestLocationPremisstion");
    EXPECT_TRUE(sim::Device::openedURLs().empty());
    // This is the status that answers "1" further down, so the "0" here comes from the missing
    // manager and not from the status.
    sim::LocationManager::setAuthorizationStatus(sim::LocationAuthorization::AuthorizedWhenInUse);
    EXPECT_EQ(result("checkLocationPremisstion"), "0");
    sim::LocationManager::setAuthorizationStatus(sim::LocationAuthorization::NotDetermined);

    ForwardingDelegates delegates;
    auto manager = sim::LocationManager::create();
    manager->setDelegate(&delegates);
    SDKGameManager::setLocationManager(manager);
    // The injection returns how many updating managers it reached. The manager is known to the
    // game manager by now but has not been started.
    EXPECT_EQ(sim::LocationManager::injectLocations({{1, 2}}), 0);  // not updating yet

    // One call must do it all: ask for authorisation, set accuracy and distance filter, and start
    // the updates.
    call("SDKGameManager", "startLocation");
    EXPECT_EQ(manager->authorizationRequests(), 1);
    EXPECT_DOUBLE_EQ(manager->desiredAccuracy(), sim::LocationManager::kAccuracyNearestTenMeters);
    EXPECT_DOUBLE_EQ(manager->distanceFilter(), 10.0);
    EXPECT_TRUE(manager->isUpdating());

    // Two locations arrive in one batch and the delegate keeps the last. 31.2304 and 121.4737 are
    // then printed with six decimals, latitude first.
    EXPECT_EQ(sim::LocationManager::injectLocations({{10, 20}, {31.2304, 121.4737}}), 1);
    EXPECT_EQ(result("getCurrentLocation"), "31.230400 121.473700");
    // A failure keeps the last good location.
    EXPECT_EQ(sim::LocationManager::injectFailure("denied"), 1);
    EXPECT_EQ(delegates.failures, 1);
    EXPECT_EQ(result("getCurrentLocation"), "31.230400 121.473700");

    call("SDKGameManager", "stopLocation");
    EXPECT_FALSE(manager->isUpdating());

    struct Case {
        sim::LocationAuthorization status;
        const char* answer;
    };
    // Only AuthorizedWhenInUse counts as granted; even AuthorizedAlways answers "0". Scripts see
    // this result, so widening the check would change what they are told.
    const Case cases[] = {{sim::LocationAuthorization::NotDetermined, "0"},
                          {sim::LocationAuthorization::Denied, "0"},
                          {sim::LocationAuthorization::AuthorizedAlways, "0"},
                          {sim::LocationAuthorization::AuthorizedWhenInUse, "1"}};
    for (const Case& c : cases) {
        sim::LocationManager::setAuthorizationStatus(c.status);
        // A capture for each round, so that a status line logged for an earlier row cannot satisfy
        // this one.
        bolt::LogCapture log;
        EXPECT_EQ(result("checkLocationPremisstion"), c.answer) << static_cast<int>(c.status);
        EXPECT_TRUE(log.contains("授权状态：" + std::to_string(static_cast<int>(c.status))));
    }

    sim::LocationManager::setLocationServicesEnabled(false);
    EXPECT_EQ(result("checkLocationServer"), "0");
    sim::LocationManager::setLocationServicesEnabled(true);
    EXPECT_EQ(result("checkLocationServer"), "1");

    bolt::LogCapture log;
    // With a manager present the request leads to the app's settings page. The same call at the
    // start of the test opened nothing, so the list holds exactly one entry.
    call("SDKGameManager", "requestLocationPremisstion");
    EXPECT_TRUE(log.contains("授权请求---------"));
    EXPECT_EQ(sim::Device::openedURLs(), std::vector<std::string>{"app-settings:"});
}

TEST_F(SDKGameManagerTest, NetworkTypeFromTheStatusBarIndicator) {
    struct Case {
        const char* model;
        bool hasItem;
        int type;
        std::vector<sim::NetworkIndicator::SignalView> views;
        const char* answer;
    };
    // The model decides which source is read. On "iPhone9,1" the type number is mapped, with 3 and
    // 4 both giving "4G" and 9 giving "unknown". On "iPhone10,3" and "iPhone10,6" the number has
    // no effect and the signal views count: type 1 with views still gives "wifi", type 5 without
    // views gives "unknown". In both rows with two views the answer fits the last one. "Wifi" and
    // "wifi" differ in case by source, and the comparison is exact.
    const Case cases[] = {
        {"iPhone9,1", true, 1, {}, "2G"},
        {"iPhone9,1", true, 2, {}, "3G"},
        {"iPhone9,1", true, 3, {}, "4G"},
        {"iPhone9,1", true, 4, {}, "4G"},
        {"iPhone9,1", true, 5, {}, "Wifi"},
        {"iPhone9,1", true, 9, {}, "unknown"},
        {"iPhone9,1", false, 5, {}, "unknown"},  // no data-network view at all
        {"iPhone10,3", true, 1, {{false, "4G"}, {true, ""}}, "wifi"},
        {"iPhone10,6", true, 5, {{true, ""}, {false, "LTE"}}, "LTE"},
        {"iPhone10,3", true, 5, {}, "unknown"},
    };
    for (const Case& c : cases) {
        // The configuration and the indicator are built anew in each round, so nothing set for one
        // row is left for the next.
        sim::DeviceConfig config;
        config.model = c.model;
        sim::Device::configure(config);
        sim::NetworkIndicator indicator;
        indicator.hasDataNetworkItem = c.hasItem;
        indicator.dataNetworkType = c.type;
        indicator.signalViews = c.views;
        sim::DeviceServices::setNetworkIndicator(indicator);
        EXPECT_EQ(result("getNetOperationName"), c.answer) << c.model << " type " << c.type;
    }
}

TEST_F(SDKGameManagerTest, DeviceFactsAndTheMuteAnswer) {
    sim::DeviceConfig config;
    config.model = "iPhone10,3";
    config.systemVersion = "12.4";
    // The expected "CN" is the last part of the first language; the second entry would give "US",
    // so the order of the list matters.
    config.preferredLanguages = {"zh-Hans-CN", "en-US"};
    sim::Device::configure(config);
    sim::DeviceServices::setTimeZone("Asia/Shanghai", "CST");
    EXPECT_EQ(result("getDeviceModel"), "iPhone10,3");
    EXPECT_EQ(result("getSystemVersion"), "12.4");
    EXPECT_EQ(result("getCountryCode"), "CN");
    EXPECT_EQ(result("getNetCarrierName"), "<nil>");
    sim::DeviceServices::setCarrierName(std::string("中国移动"));
    EXPECT_EQ(result("getNetCarrierName"), "中国移动");
    EXPECT_EQ(result("isWxAppInstall"), "0");
    // The identifier is random-looking text, so the test checks its length and that a second
    // request gives the same one.
    const std::string adId = result("getIosAdId");
    EXPECT_EQ(adId.size(), 36u);
    EXPECT_EQ(result("getIosAdId"), adId);
    bolt::LogCapture log;
    EXPECT_EQ(result("getLocalTimeZone"), "Asia/Shanghai");
    // The log line holds the abbreviation and the zone name, while the script receives the name
    // only.
    EXPECT_TRUE(log.contains("zoneAbbreviation1========CST=========zoneAbbreviation2=======Asia/Shanghai"));

    // The detector answers later, through the controller, as setIsMute:.
    ForwardingDelegates delegates;
    sim::MuteSwitch::setDelegate(&delegates);
    EXPECT_EQ(result("getIsMute"), "0");
    // Moving the switch changes nothing by itself. checkVoiceMute starts a detection, whose answer
    // waits in the main run loop, so getIsMute keeps the old "0" until runOnce delivers it through
    // the delegate. A script that reads the state right after asking gets the previous answer.
    sim::MuteSwitch::setSwitchMuted(true);
    call("SDKGameManager", "checkVoiceMute");
    EXPECT_EQ(sim::MuteSwitch::detections(), 1);
    EXPECT_EQ(result("getIsMute"), "0");
    sim::RunLoop::main().runOnce();
    EXPECT_EQ(result("getIsMute"), "1");
    // An injected answer reaches the delegate directly, with no turn of the run loop.
    EXPECT_TRUE(sim::MuteSwitch::injectAnswer(false));
    EXPECT_EQ(result("getIsMute"), "0");
}

TEST_F(SDKGameManagerTest, SignInResultsReachTheScript) {
    // With a user already signed in, gpLogin must sign out before it starts the new flow, which is
    // why one sign-out is counted below.
    sim::SignInService::completeSignIn("old");  // a user from an earlier run
    call("SDKGameManager", "gpLogin",
         "{callback = function(t) signCalls = (signCalls or 0) + 1; idToken = t.idToken; retCode = t.retCode "
         "end}");
    EXPECT_EQ(sim::SignInService::record().signOuts, 1);
    EXPECT_EQ(sim::SignInService::record().flowsStarted, 1);

    // The controller reports through the selector, as the platform's run-time would.
    auto manager = sim::NativeClasses::classNamed("SDKGameManager");
    // Looking the method up by its selector checks the registered name and argument order as well:
    // the code comes first, the token second. A misspelt selector would give a null method here.
    auto report = manager->methodForSelector("gpLoginCallback:withIdToken:");
    ASSERT_NE(report, nullptr);
    NativeValue ignored;
    std::string raised;
    // An empty token is still a result and reaches the handler together with code 1. Only a nil
    // token is dropped, as the third report below shows, so a failure has to be passed as an empty
    // string.
    ASSERT_TRUE(report->invoke({NativeValue::fromInt(1), NativeValue::fromString("")}, &ignored, &raised));
    EXPECT_EQ(text("idToken"), "");
    EXPECT_EQ(number("retCode"), 1);
    SDKGameManager::gpLoginCallback(0, NativeValue::fromString("eyJ.token"));
    EXPECT_EQ(text("idToken"), "eyJ.token");
    EXPECT_EQ(number("retCode"), 0);
    SDKGameManager::gpLoginCallback(0, NativeValue());  // a nil token does nothing
    EXPECT_EQ(number("signCalls"), 2);

    call("SDKGameManager", "gpLogout");
    // The first sign-out came from gpLogin, the second from this logout.
    EXPECT_EQ(sim::SignInService::record().signOuts, 2);
    call("SDKGameManager", "adjustTrackEvent", "{eventName = 'k3v9xe'}");
    // Without an event name nothing is tracked, so the list keeps its single entry.
    call("SDKGameManager", "adjustTrackEvent", "{}");
    EXPECT_EQ(sim::AttributionReporter::trackedEvents(), std::vector<std::string>{"k3v9xe"});
}

TEST_F(SDKGameManagerTest, ShareParametersFollowPlatformAndContentType) {
    const std::string picture = writePng("share.png");
    // args is the script's request; the other fields are what the sharing service must receive, so
    // contentType here may differ from the one inside args.
    struct Case {
        const char* args;
        int code;
        int contentType;
        bool hasText;
        sim::ShareImage::Kind image;
    };
    // The content type is rewritten on the way: Facebook and Line turn 4 into 3, Wechat turns 1
    // into 3 and WechatMoments 2 into 3, Email turns 0 into 1, ShortMessage 3 into 1, and a
    // missing type becomes 1. FacebookMessenger keeps its 2. 'Myspace' has no code of its own and
    // gets 10, the same as Facebook. The Facebook row with type 4 also loses its text and image,
    // leaving the link and title.
    const Case cases[] = {
        {"{platform = 'Facebook', contentType = 4, title = 'T', text = 'x', url = 'https://m.example/r/1', "
         "imageUrl = 'https://m.example/i.png'}",
         10, 3, false, sim::ShareImage::Kind::None},
        {"{platform = 'FacebookMessenger', contentType = 2, text = 'x', imageUrl = "
         "'https://m.example/i.png'}",
         46, 2, true, sim::ShareImage::Kind::Url},
        {"{platform = 'Myspace', contentType = 1, text = 'x'}", 10, 1, true, sim::ShareImage::Kind::None},
        {"{platform = 'Wechat', contentType = 1, text = 'x', imagePath = PICTURE}", 22, 3, true,
         sim::ShareImage::Kind::Path},
        {"{platform = 'WechatMoments', contentType = 2}", 23, 3, false, sim::ShareImage::Kind::None},
        {"{platform = 'Line', contentType = 4, text = 'x'}", 42, 3, true, sim::ShareImage::Kind::None},
        {"{platform = 'Email', contentType = 0, text = 'x'}", 18, 1, true, sim::ShareImage::Kind::None},
        {"{platform = 'ShortMessage', contentType = 3, text = 'x'}", 19, 1, true,
         sim::ShareImage::Kind::None},
        // A script's file name never reaches the sharing service from outside the Documents folder.
        {"{platform = 'WhatsApp', text = 'x', imagePath = '/etc/hosts', imageUrl = "
         "'https://m.example/i.png'}",
         43, 1, true, sim::ShareImage::Kind::None},
        {"{platform = 'Instagram', text = 'x', imagePath = OUTSIDE}", 15, 1, true,
         sim::ShareImage::Kind::None},
    };
    // The copy outside the folder is a real image, so only its place can make the manager refuse
    // it. The WhatsApp row shows a further rule: when imagePath is refused, the imageUrl beside it
    // is not used as a substitute.
    std::ofstream(root + "/outside.png", std::ios::binary) << readFile(picture);
    // The paths are known only at run time while the args are literals, so the rows refer to them
    // through two Lua globals.
    run("PICTURE = '" + picture + "'; OUTSIDE = '" + documents + "../outside.png'");
    for (const Case& c : cases) {
        // Clearing the recorded shares lets every row expect exactly one and find it at index 0.
        sim::SharingService::reset();
        call("SDKGameManager", "share", c.args);
        const auto shares = sim::SharingService::shares();
        ASSERT_EQ(shares.size(), 1u) << c.args;
        const sim::ShareParams& params = shares[0].params;
        EXPECT_EQ(shares[0].platformCode, c.code) << c.args;
        EXPECT_EQ(params.contentType, c.contentType) << c.args;
        // Only the presence of a text is compared; a request without one must leave the parameter
        // unset, not empty.
        EXPECT_EQ(params.text.has_value(), c.hasText) << c.args;
        EXPECT_EQ(params.image.kind, c.image) << c.args;
        EXPECT_TRUE(params.throughClient);
    }
    // The first case kept its link and title.
    sim::SharingService::reset();
    // The loop ended with another row's share, so the first request is sent again to look at its
    // link and title.
    call("SDKGameManager", "share", cases[0].args);
    EXPECT_EQ(sim::SharingService::shares()[0].params.url, "https://m.example/r/1");
    EXPECT_EQ(sim::SharingService::shares()[0].params.title, "T");
}

TEST_F(SDKGameManagerTest, ScreenshotGoesWithOneShareAndSuccessReachesTheScript) {
    const std::string png = readFile(writePng("shot.png", 8, 8));
    const NativeValue data = NativeValue::fromData(std::vector<uint8_t>(png.begin(), png.end()));
    // No handler: nothing is kept.
    SDKGameManager::screenShotInGame(data);
    // Keeping a screenshot depends on a handler being set, even though the image data itself is
    // good.
    EXPECT_FALSE(SDKGameManager::hasKeptScreenshot());

    // The handler takes a variable argument list so that select('#', ...) can prove it is called
    // with no arguments; the picture itself is not passed to the script.
    call("SDKGameManager", "setScreenShotInGameCallback",
         "{funCallback = function(...) shots = (shots or 0) + 1; shotArgs = select('#', ...) end}");
    call("SDKGameManager", "setShareSucceedCallbcak",
         "{funCallback = function(t) shareScene = t.shareScene; shareType = t.shareType end}");
    SDKGameManager::screenShotInGame(data);
    EXPECT_EQ(number("shots"), 1);
    EXPECT_EQ(number("shotArgs"), 0);
    EXPECT_TRUE(SDKGameManager::hasKeptScreenshot());

    // Facebook with content type 4 sends only the link and title, and the screenshot is gone all the same.
    call("SDKGameManager", "share",
         "{platform = 'Facebook', contentType = 4, shareScene = 2, url = 'u', title = 't'}");
    EXPECT_FALSE(SDKGameManager::hasKeptScreenshot());
    EXPECT_EQ(sim::SharingService::shares().back().params.image.kind, sim::ShareImage::Kind::None);

    SDKGameManager::screenShotInGame(data);
    // No image is named in the request, so the kept screenshot is attached as bytes, and this
    // share uses it up.
    call("SDKGameManager", "share", "{platform = 'Line', contentType = 1, shareScene = 3}");
    const sim::ShareImage image = sim::SharingService::shares().back().params.image;
    ASSERT_EQ(image.kind, sim::ShareImage::Kind::Image);
    EXPECT_EQ(image.bytes->size(), png.size());
    EXPECT_FALSE(SDKGameManager::hasKeptScreenshot());

    bolt::LogCapture log;
    // Results go to the oldest open share first. The cancellation ends the Facebook share, so the
    // success that follows belongs to the Line share, and its scene 3 and platform name are what
    // the handler receives.
    ASSERT_TRUE(sim::SharingService::finishShare(3));  // the first share: cancelled
    EXPECT_TRUE(log.contains("分享取消"));
    ASSERT_TRUE(sim::SharingService::finishShare(1));
    // The scene was given as a number but arrives as text.
    EXPECT_EQ(text("shareScene"), "3");
    EXPECT_EQ(text("shareType"), "Line");
    EXPECT_TRUE(log.contains("分享成功"));
    call("SDKGameManager", "share", "{platform = 'Line'}");
    ASSERT_TRUE(sim::SharingService::finishShare(2, "network down"));
    EXPECT_TRUE(log.contains("分享失败     network down"));

    // Data that makes no image is not kept, but the handler is still told.
    SDKGameManager::screenShotInGame(NativeValue::fromData({1, 2, 3}));
    // Three calls were counted: the two good screenshots and this one. The first of the test came
    // before the handler was set.
    EXPECT_EQ(number("shots"), 3);
    EXPECT_FALSE(SDKGameManager::hasKeptScreenshot());
}

TEST_F(SDKGameManagerTest, InstalledClientsByPlatformName) {
    // 42 is the code behind 'Line' and 10 the one behind 'Facebook', the same codes that share()
    // uses.
    sim::SharingService::setClientInstalled(42, true);
    sim::SharingService::setClientInstalled(10, true);
    struct Case {
        const char* name;
        const char* answer;
    };
    // ShortMessage and Email are not known here: they ask about code 10, which is installed.
    const Case cases[] = {{"Line", "1"},         {"WhatsApp", "0"}, {"Facebook", "1"},
                          {"ShortMessage", "1"}, {"Email", "1"},    {"Instagram", "0"}};
    for (const Case& c : cases) {
        EXPECT_EQ(result("isAppInstalled", std::string("{platformName = '") + c.name + "'}"), c.answer)
            << c.name;
    }
    // Removing code 10 turns the answer for 'Email' from "1" to "0", which shows that it really
    // asks about that code and is not a fixed answer.
    sim::SharingService::setClientInstalled(10, false);
    EXPECT_EQ(result("isAppInstalled", "{platformName = 'Email'}"), "0");
}

TEST_F(SDKGameManagerTest, UrlSchemeReportWaitsForTheHandlerAndIsDeliveredOnce) {
    // No handler is set yet, so the manager holds the report back, and it has room for one: "2"
    // with "Line" replaces "1" with "Wechat". The third report has a nil type and is dropped
    // without disturbing the one that waits.
    SDKGameManager::callSchemeUrlInGameCallbcak(NativeValue::fromString("1"),
                                                NativeValue::fromString("Wechat"));
    SDKGameManager::callSchemeUrlInGameCallbcak(NativeValue::fromString("2"),
                                                NativeValue::fromString("Line"));
    SDKGameManager::callSchemeUrlInGameCallbcak(NativeValue::fromString("5"), NativeValue());  // ignored
    SDKGameManager::setSchemeUrlParams(NativeValue::fromString("2 881"));
    // A nil value leaves the stored parameters as they are instead of clearing them.
    SDKGameManager::setSchemeUrlParams(NativeValue());
    EXPECT_EQ(result("getSchemeUrlParams"), "2 881");

    // The handler registers another handler while it runs. The waiting report therefore has to be
    // cleared before the first handler is called; otherwise the inner registration would find it
    // still waiting and deliver it again, and urlCalls would be 2 at once.
    call("SDKGameManager", "setSchemeUrlInGameCallbcak",
         "{funCallback = function(t) urlCalls = (urlCalls or 0) + 1; urlScene = t.shareScene; urlType = "
         "t.shareType; "
         "LuaObjcBridge.callStaticMethod('SDKGameManager', 'setSchemeUrlInGameCallbcak', {funCallback = "
         "function(u) urlCalls = urlCalls + 1; urlScene = u.shareScene end}) end}");
    EXPECT_EQ(number("urlCalls"), 1);
    EXPECT_EQ(text("urlScene"), "2");
    EXPECT_EQ(text("urlType"), "Line");
    // With a handler in place a report is delivered immediately, here to the inner one, which
    // replaced the outer.
    SDKGameManager::callSchemeUrlInGameCallbcak(NativeValue::fromString("3"),
                                                NativeValue::fromString("Line"));
    EXPECT_EQ(number("urlCalls"), 2);
    EXPECT_EQ(text("urlScene"), "3");
}

TEST_F(SDKGameManagerTest, SaveToAlbumTakesOnlyImagesOfTheWritableFolder) {
    const std::string png = readFile(writePng("pics/win.png"));
    // The path is relative to the Documents folder, and the saved copy gets a numbered name of its
    // own in PhotoAlbum.
    call("SDKGameManager", "saveToAlbum", "{imagePath = 'pics/win.png'}");
    auto saved = sim::PhotoAlbum::savedFiles();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0], documents + "PhotoAlbum/IMG_0001.png");
    EXPECT_EQ(readFile(saved[0]), png);

    // Outside the folder, through "..", a link or not an image: nothing is saved.
    std::ofstream(root + "/outside.png", std::ios::binary) << png;
    // The link lies inside the folder and only its target is outside, so a check of the path's
    // text alone would let it through. The path has to be resolved before it is compared.
    ASSERT_EQ(::symlink((root + "/outside.png").c_str(), (documents + "link.png").c_str()), 0);
    std::ofstream(documents + "notes.png") << "not an image";
    bolt::LogCapture log;
    // The last two names point at no file at all: an empty path, and the existing directory that
    // holds the picture.
    for (const char* name : {"../outside.png", "link.png", "notes.png", "missing.png", "", "pics"}) {
        call("SDKGameManager", "saveToAlbum", std::string("{imagePath = '") + name + "'}");
    }
    call("SDKGameManager", "saveToAlbum", "{}");
    EXPECT_EQ(sim::PhotoAlbum::savedFiles().size(), 1u);
    // The message quotes the name as the script gave it, not the resolved path.
    EXPECT_TRUE(log.contains("saveToAlbum: \"../outside.png\" is not an image file of the Documents folder"));

    // A second save never overwrites the first.
    call("SDKGameManager", "saveToAlbum", "{imagePath = 'pics/win.png'}");
    saved = sim::PhotoAlbum::savedFiles();
    ASSERT_EQ(saved.size(), 2u);
    // The same source is saved under the next number, so the count of earlier files decides the
    // name and not the source.
    EXPECT_EQ(saved[1], documents + "PhotoAlbum/IMG_0002.png");
}

TEST_F(SDKGameManagerTest, RoomNumberIsZeroOnlyWhileUnset) {
    EXPECT_EQ(result("getRoomNumberStr"), "0");
    call("SDKGameManager", "setRoomNumberStr", "{room = 881}");
    // The test only demands something other than "0" and leaves the exact text open.
    EXPECT_NE(result("getRoomNumberStr"), "0");
    call("SDKGameManager", "resetRoomNumber");
    EXPECT_EQ(result("getRoomNumberStr"), "0");
    // A room number of 0 that was set must differ from no number, so the getter has to look at
    // whether a value exists and not at its amount.
    SDKGameManager::setRoomNumberStr(NativeValue::fromInt(0));
    EXPECT_NE(result("getRoomNumberStr"), "0");
}

}  // namespace service_test
}  // namespace mirbolt
