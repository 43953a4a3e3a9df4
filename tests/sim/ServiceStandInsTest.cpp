/*
 * Checks the simulated platform services for location, the mute switch, photos, sharing, social
 * login, opened URLs, sign-in and the country code. A test usually plays both sides: it makes a
 * request as the app would, then supplies the outcome through calls such as injectLocations(),
 * finishShare() or completeLogin(). Recording delegates and handlers collect what comes back, so
 * that content and order can be compared. The services hold state for the whole process, so tests
 * reset them, along with the device settings and paths they change.
 */
#include <ftw.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/Device.h"
#include "sim/DeviceServices.h"
#include "sim/LocationManager.h"
#include "sim/MuteSwitch.h"
#include "sim/Paths.h"
#include "sim/PhotoAlbum.h"
#include "sim/RunLoop.h"
#include "sim/SharingService.h"
#include "sim/SignInService.h"
#include "sim/SocialSdk.h"
#include "sim/UIApplication.h"

namespace sim_test {

namespace {
// Callback for nftw, which goes on only while it gets 0, so a failed removal ends the walk. The
// walk must use FTW_DEPTH: remove() deletes a folder only when it is empty, so the contents have
// to come first.
int removeAlbumTestEntry(const char* path, const struct stat*, int, struct FTW*) {
    return ::remove(path);
}

struct StandInRecordingDelegate : sim::LocationDelegate, sim::MuteSwitchDelegate {
    void didUpdateLocations(const std::vector<sim::Location>& list) override {
        // Adds up locations and not calls, so a batch of two counts as 2.
        locations += int(list.size());
    }
    void didFailWithError(const std::string& description) override { failures.push_back(description); }
    void isMuted(bool muted) override { answers.push_back(muted); }
    int locations = 0;
    std::vector<std::string> failures;
    std::vector<bool> answers;
};
}  // namespace

TEST(LocationManagerStandIn, AsksOnceAndDeliversOnlyToUpdatingManagers) {
    // The authorization status is shared and settled by the first request, so an answer left by an
    // earlier test would otherwise stick.
    sim::LocationManager::reset();
    StandInRecordingDelegate first, second;
    auto updating = sim::LocationManager::create();
    auto idle = sim::LocationManager::create();
    updating->setDelegate(&first);
    idle->setDelegate(&second);

    // The answer has to be in place before the request, which settles the status at once.
    sim::LocationManager::setAuthorizationAnswer(sim::LocationAuthorization::Denied);
    updating->requestWhenInUseAuthorization();
    EXPECT_EQ(sim::LocationManager::authorizationStatus(), sim::LocationAuthorization::Denied);
    // The system asks only once: a later answer does not change the status.
    sim::LocationManager::setAuthorizationAnswer(sim::LocationAuthorization::AuthorizedWhenInUse);
    updating->requestWhenInUseAuthorization();
    EXPECT_EQ(sim::LocationManager::authorizationStatus(), sim::LocationAuthorization::Denied);

    updating->startUpdatingLocation();
    // The result counts the managers reached, not the locations: two locations go to the one
    // updating manager, which gives 1 here and 2 in first.locations.
    EXPECT_EQ(sim::LocationManager::injectLocations({{1, 2}, {3, 4}}), 1);
    EXPECT_EQ(sim::LocationManager::injectFailure("no signal"), 1);
    EXPECT_EQ(first.locations, 2);
    EXPECT_EQ(first.failures, std::vector<std::string>{"no signal"});
    EXPECT_EQ(second.locations, 0);
    // An empty list reaches nobody, even though one manager is still updating.
    EXPECT_EQ(sim::LocationManager::injectLocations({}), 0);

    updating.reset();  // a manager that is gone receives nothing
    EXPECT_EQ(sim::LocationManager::injectLocations({{1, 2}}), 0);
    sim::LocationManager::reset();
}

TEST(MuteSwitchStandIn, DetectionIsAnsweredLaterWithTheSwitchPosition) {
    sim::MuteSwitch::reset();
    // Runs passes until one finds nothing to do, so that tasks left on the main loop by earlier
    // tests are out of the way.
    while (sim::RunLoop::main().runOnce() > 0) {
    }
    StandInRecordingDelegate delegate;
    sim::MuteSwitch::setDelegate(&delegate);
    sim::MuteSwitch::setSwitchMuted(true);
    sim::MuteSwitch::detect();
    // detect() must not answer from inside the call; the answer comes with the next pass of the
    // main loop.
    EXPECT_TRUE(delegate.answers.empty());
    sim::RunLoop::main().runOnce();
    EXPECT_EQ(delegate.answers, std::vector<bool>{true});

    // A detection pending across a reset is dropped, so a delegate that is gone is never called.
    sim::MuteSwitch::detect();
    sim::MuteSwitch::reset();
    // Set again so that a detection which survived the reset would be noticed: there would be two
    // answers, not one.
    sim::MuteSwitch::setDelegate(&delegate);
    sim::RunLoop::main().runOnce();
    EXPECT_EQ(delegate.answers.size(), 1u);
    sim::MuteSwitch::reset();
}

TEST(PhotoAlbumStandIn, SavesNewFilesAndNeverOverwrites) {
    // A writable array, because mkdtemp replaces the six X in place.
    char pattern[] = "/tmp/sim-album-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string root = pattern;
    // Set before the album is asked for its folder, which lies under Documents; this keeps the
    // test's files inside the temporary root.
    sim::Paths::setDocuments(root + "/Documents/");
    sim::PhotoAlbum::reset();
    const std::string folder = sim::PhotoAlbum::folder();
    ASSERT_EQ(folder, root + "/Documents/PhotoAlbum/");
    // Takes number 1 ahead of the album, so the saves below must start at IMG_0002. The folder has
    // to exist by now, since ofstream creates none.
    std::ofstream(folder + "IMG_0001.png") << "older";

    std::vector<std::string> errors;
    const auto record = [&](const std::string& error) { errors.push_back(error); };
    sim::PhotoAlbum::saveImage({1, 2, 3}, "png", record);
    sim::PhotoAlbum::saveImage({4}, "../../evil", record);  // an odd extension is written as png
    // Holds for the saves after it: the third callback gets this text, and savedFiles() stays at
    // two entries.
    sim::PhotoAlbum::setFailure("access denied");
    sim::PhotoAlbum::saveImage({5}, "jpg", record);
    // Empty text means the image was saved. The callbacks have run by now without a pass of the
    // run loop.
    EXPECT_EQ(errors, (std::vector<std::string>{"", "", "access denied"}));
    EXPECT_EQ(sim::PhotoAlbum::savedFiles(),
              (std::vector<std::string>{folder + "IMG_0002.png", folder + "IMG_0003.png"}));
    std::ifstream older(folder + "IMG_0001.png");
    std::string text;
    older >> text;
    EXPECT_EQ(text, "older");

    sim::PhotoAlbum::reset();
    sim::Paths::reset();
    ::nftw(root.c_str(), removeAlbumTestEntry, 16, FTW_DEPTH | FTW_PHYS);
}

TEST(SharingServiceStandIn, RecordsSetUpsAndFinishesSharesInOrder) {
    sim::SharingService::reset();
    // The callback is given each code with a set-up to fill in. It leaves 21 alone, which is then
    // still listed as registered but has no set-up to return.
    sim::SharingService::registerPlatforms({21, 10, 46}, [](int code, sim::SharePlatformSetup& setup) {
        if (code == 10 || code == 46) setup.appId = "app" + std::to_string(code);
    });
    EXPECT_EQ(sim::SharingService::registeredPlatforms(), (std::vector<int>{21, 10, 46}));
    EXPECT_FALSE(sim::SharingService::platformSetup(21).has_value());
    EXPECT_EQ(sim::SharingService::platformSetup(46)->appId, "app46");

    std::vector<std::string> results;
    // Both shares are open at the same time, so the results show which one a finish belongs to.
    for (const char* name : {"first", "second"}) {
        // The name is captured by value because the loop is over when the handler runs; results is
        // captured by reference and outlives both shares.
        sim::SharingService::share(
            10, sim::ShareParams{}, [&results, name](int state, const std::string& error) {
                results.push_back(std::string(name) + ":" + std::to_string(state) + error);
            });
    }
    // Ends the oldest open share, so state 2 and text "x" become "first:2x". The next call ends
    // the second share, and a third finds none and returns false.
    EXPECT_TRUE(sim::SharingService::finishShare(2, "x"));
    EXPECT_TRUE(sim::SharingService::finishShare(1));
    EXPECT_FALSE(sim::SharingService::finishShare(1));
    EXPECT_EQ(results, (std::vector<std::string>{"first:2x", "second:1"}));
    sim::SharingService::reset();
}

TEST(SocialSdkStandIn, LoginsEndInOrderAndLogOutForgetsTheToken) {
    sim::SocialSdk::reset();
    sim::SocialSdk::LoginManager manager;
    std::vector<std::string> outcomes;
    const auto completion = [&](const sim::SocialSdk::LoginResult& result, const std::string& error) {
        // The error is looked at first, then the cancelled flag; only a result with neither is
        // read for its token.
        outcomes.push_back(!error.empty()     ? "error"
                           : result.cancelled ? "cancelled"
                                              : "token " + result.token);
    };
    manager.logIn({"public_profile"}, nullptr, completion);
    manager.logIn({"public_profile"}, nullptr, completion);
    EXPECT_TRUE(sim::SocialSdk::completeLogin("T1"));
    // Even with no text given, the completion must receive a non-empty error, or this login would
    // not be recorded as "error".
    EXPECT_TRUE(sim::SocialSdk::failLogin(""));
    EXPECT_FALSE(sim::SocialSdk::cancelLogin());
    EXPECT_EQ(outcomes, (std::vector<std::string>{"token T1", "error"}));
    // The failure of the second login leaves the token of the first in place.
    EXPECT_EQ(sim::SocialSdk::currentAccessToken(), std::optional<std::string>("T1"));
    manager.logOut();
    EXPECT_FALSE(sim::SocialSdk::currentAccessToken().has_value());
    sim::SocialSdk::reset();
}

// The older generation's session: a new active session drops the one before, unheard; closing
// tells the handler once and always forgets the token.
TEST(SocialSdkStandIn, TheActiveSessionHearsItsOwnStatesOnly) {
    using sim::SocialSdk;
    using State = SocialSdk::SessionState;
    SocialSdk::reset();
    std::vector<std::string> heard;
    // Builds a handler that labels its entries, so "second 1" is state 1 heard by the second
    // session. An error would add " error" to the entry.
    auto handler = [&heard](const char* name) {
        return [&heard, name](State state, const std::optional<SocialSdk::SessionError>& error) {
            heard.push_back(std::string(name) + " " + std::to_string(static_cast<int>(state)) + (error ? " error" : ""));
        };
    };
    SocialSdk::openActiveSession({"a"}, true, handler("first"));
    SocialSdk::openActiveSession({"b"}, true, handler("second"));
    EXPECT_EQ(SocialSdk::openLogins(), 1u) << "the first session's login went with it";
    EXPECT_TRUE(SocialSdk::completeLogin("T", "u1"));
    EXPECT_EQ(SocialSdk::activeSessionPermissions(), std::optional<std::vector<std::string>>({"b"}));
    EXPECT_EQ(SocialSdk::activeSessionToken(), "T");
    SocialSdk::closeActiveSessionAndClearToken();
    // Closing again is silent for the handler, which hears state 3 once, but it still counts as a
    // log-out, so logOuts() is 2.
    SocialSdk::closeActiveSessionAndClearToken();
    EXPECT_EQ(heard, (std::vector<std::string>{"second 1", "second 3"}));
    EXPECT_EQ(SocialSdk::logOuts(), 2);
    EXPECT_FALSE(SocialSdk::activeSessionPermissions().has_value());
    EXPECT_FALSE(SocialSdk::currentAccessToken().has_value());
    EXPECT_FALSE(SocialSdk::failSession(SocialSdk::invalidSessionError())) << "no open session";
    SocialSdk::reset();
}

namespace {
// Implements all three ways of receiving a URL, each with its own tag, so the journal shows which
// one the platform version selected.
struct URLRecordingDelegate : sim::ApplicationDelegate {
    bool didFinishLaunching(const sim::NativeValue&) override {
        // Ends the application as soon as it has launched, so that runMain() returns 0 and the
        // test can go on. The delegate still receives the URLs opened afterwards.
        sim::UIApplication::shared().terminate(0);
        return true;
    }
    bool openURL(const std::string& url, const sim::NativeValue& options) override {
        // Here the source application is an entry in the options; the next callback gets it as an
        // argument, and handleOpenURL() does not get it at all.
        calls->push_back("options " + url + " " + options[sim::kOpenURLSourceApplication].stringValue());
        return true;
    }
    bool openURLFromSourceApplication(const std::string& url, const std::string& source,
                                      const sim::NativeValue&) override {
        calls->push_back("source " + url + " " + source);
        return true;
    }
    bool handleOpenURL(const std::string& url) override {
        calls->push_back("handle " + url);
        return true;
    }
    // Belongs to the test. The application owns the delegate, so the factory sets this pointer
    // before handing the delegate over.
    std::vector<std::string>* calls = nullptr;
};
}  // namespace

// The platform hands an opened URL to the delegate's callback of its version.
TEST(UIApplicationStandIn, OpenedURLsReachTheCallbackOfThePlatformsVersion) {
    std::vector<std::string> calls;
    sim::UIApplication::registerDelegateClass("URLRecordingDelegate", [&calls] {
        auto delegate = std::make_unique<URLRecordingDelegate>();
        delegate->calls = &calls;
        return delegate;
    });
    ASSERT_EQ(sim::UIApplication::shared().runMain("URLRecordingDelegate"), 0);
    // Values on both sides of each switch: 9.0 and up use the options form, 4.2 to 8.4.1 the
    // source form, and 4.1 and below the plain one. Versions must be compared as numbers, since
    // "16.4" sorts before "9.0" as text. A version without a minor part, "3", also works.
    for (const char* version : {"16.4", "9.0", "8.4.1", "4.2", "4.1", "3"}) {
        sim::DeviceConfig config;
        config.systemVersion = version;
        // Changed after launch, so the version has to be read each time a URL is opened.
        sim::Device::configure(config);
        EXPECT_TRUE(sim::UIApplication::shared().openURL("game://x", "com.example.mail"));
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"options game://x com.example.mail", "options game://x com.example.mail",
                                               "source game://x com.example.mail", "source game://x com.example.mail",
                                               "handle game://x", "handle game://x"}));
    sim::Device::reset();
    sim::UIApplication::shared().reset();
}

namespace {
struct SignInRecordingDelegate : sim::SignInDelegate {
    void signInFinished(const std::string& idToken, const std::string& error) override {
        ends.push_back(error.empty() ? "token " + idToken : "error " + error);
    }
    std::vector<std::string> ends;
};
}  // namespace

// The sign-in service's redirect: its scheme is the client identifier reversed unless one is set,
// and a redirect that comes while a flow is open ends that flow.
TEST(SignInServiceStandIn, ARedirectEndsTheOpenFlow) {
    sim::SignInService::reset();
    SignInRecordingDelegate delegate;
    sim::SignInService::setDelegate(&delegate);
    sim::SignInService::setClientId("1234-abc.apps.example.com");
    // The parts between dots are reversed, and the hyphen does not split: 1234-abc, apps, example,
    // com becomes com, example, apps, 1234-abc.
    EXPECT_EQ(sim::SignInService::redirectScheme(), "com.example.apps.1234-abc");
    // True says that the scheme matched, not that a flow ended; the early token is dropped and
    // does not reach the flow opened next.
    EXPECT_TRUE(sim::SignInService::handleURL("com.example.apps.1234-abc:/redirect?id_token=early"));
    EXPECT_TRUE(delegate.ends.empty()) << "no flow was open";
    sim::SignInService::signIn();
    // A foreign scheme is turned down and leaves the flow open for the redirect below, even though
    // it carries an id_token.
    EXPECT_FALSE(sim::SignInService::handleURL("mirboltgame://open?id_token=T"));
    // The scheme matches regardless of letter case, the token is found behind another parameter,
    // %2B is decoded to a plus sign, and the fragment "#x" is left out. That gives "token T+1".
    EXPECT_TRUE(sim::SignInService::handleURL("COM.example.apps.1234-abc:/redirect?state=1&id_token=T%2B1#x"));
    sim::SignInService::signIn();
    EXPECT_TRUE(sim::SignInService::handleURL("com.example.apps.1234-abc:/redirect?error=access_denied"));
    EXPECT_EQ(delegate.ends, (std::vector<std::string>{"token T+1", "error access_denied"}));
    // Counts the early redirect, the token and the error, but not the URL with the foreign scheme.
    EXPECT_EQ(sim::SignInService::record().urlsHandled, 3);
    sim::SignInService::setRedirectScheme("custom");
    EXPECT_TRUE(sim::SignInService::handleURL("custom:/r"));
    sim::SignInService::reset();
}

TEST(DeviceServicesStandIn, CountryCodeFromThePreferredLanguage) {
    struct Case {
        const char* language;
        std::optional<std::string> country;
    };
    // Hyphen and underscore both separate the parts. A region may be letters or digits, as in 419,
    // but a script such as Hans is no country: zh-Hans-CN gives CN, and zh-Hans gives nothing.
    const Case cases[] = {{"en-US", "US"},   {"zh-Hans-CN", "CN"},      {"pt_br", "BR"},
                          {"es-419", "419"}, {"zh-Hans", std::nullopt}, {"fr", std::nullopt}};
    for (const Case& c : cases) {
        sim::DeviceConfig config;
        config.preferredLanguages = {c.language};
        sim::Device::configure(config);
        EXPECT_EQ(sim::DeviceServices::countryCode(), c.country) << c.language;
    }
    sim::DeviceServices::setCountryCode(std::nullopt);
    EXPECT_FALSE(sim::DeviceServices::countryCode().has_value());
    sim::DeviceServices::reset();
    sim::Device::reset();
}

}  // namespace sim_test
