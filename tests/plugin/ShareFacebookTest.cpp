/*
 * Drives the Facebook share plug-in through the plug-in manager against a simulated social SDK,
 * and checks both what reaches the SDK and what comes back to the caller. A fixture test typically
 * calls an operation, looks at the dialog the simulator holds open, ends it with a chosen outcome
 * and compares the code and message that the callback recorded last. The simulator and the plug-in
 * manager are shared by the whole process, so the fixture resets them around a test. The URL query
 * parser is checked at the end by direct calls, without the fixture.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "plugin/protocols/PluginManager.h"
#include "plugin/protocols/ProtocolShare.h"
#include "plugin/protocols/platform/ios/PluginBridgeUtils.h"
#include "plugin/protocols/platform/ios/social/ShareFacebook.h"
#include "sim/SocialSdk.h"

namespace bolt::plugin {
namespace {

using sim::SocialSdk;
using Kind = SocialSdk::DialogKind;
using ShareResult = std::pair<int, std::string>;
using Strings = std::map<std::string, std::string>;

class ShareFacebookTest : public ::testing::Test {
protected:
    void SetUp() override {
        SocialSdk::reset();
        registerShareFacebook();
        share = dynamic_cast<ProtocolShare*>(PluginManager::getInstance()->loadPlugin("ShareFacebook"));
        // The cast gives null for a plug-in of another type. The fatal assertion then ends SetUp
        // before share is used, and gtest skips the test body but still runs TearDown.
        ASSERT_NE(share, nullptr);
        share->setCallback([this](int code, std::string& message) { results.emplace_back(code, message); });
        photo = "/tmp/share-facebook-test-" + std::to_string(::getpid()) + ".png";
        // The temporary stream closes at the end of the statement, so the bytes are written before
        // a test opens the file. They are the PNG signature and some filler, not a decodable
        // image, which is enough because the tests look at the kind of the photo value and not at
        // pixels.
        std::ofstream(photo, std::ios::binary) << "\x89PNG\r\n\x1a\n-pixels-";
    }
    void TearDown() override {
        PluginManager::end();
        SocialSdk::reset();
        std::remove(photo.c_str());
    }
    // param ends with this call while the dialog may still be open, so the outcome is handled
    // later without the caller's parameters.
    void dialog(Strings info) {
        PluginParam param(info);
        share->callFuncWithParam("dialog", &param, nullptr);
    }
    // The count check is non-fatal because the function has to return a value. With no dialog open
    // it answers Request, so a test that expects Request fails through the count alone.
    Kind openKind() const {
        auto open = SocialSdk::openDialogs();
        EXPECT_EQ(open.size(), 1u);
        return open.empty() ? Kind::Request : open[0].kind;
    }
    // Before the first report this gives code -1, which no test here expects, so a callback that
    // was never called shows up as a mismatch. It can also return the report of an earlier step,
    // which is why neighbouring steps expect different results.
    ShareResult last() const { return results.empty() ? ShareResult{-1, ""} : results.back(); }

    // Obtained from the plug-in manager and not deleted here; it must not be used once the plug-in
    // is unloaded.
    ProtocolShare* share = nullptr;
    std::vector<ShareResult> results;
    std::string photo;
};

TEST_F(ShareFacebookTest, ShareTakesALinkFirstThenAPhoto) {
    // Neither a link nor an image is given. The refusal opens no dialog, or openKind would count
    // two after the next share.
    share->share({{"text", "hello"}});
    EXPECT_EQ(last(), ShareResult(1, "{\"error_message\":\"Share failed, share target absent or not supported, please add "
                                "'siteUrl' or 'imageUrl' in parameters\"}"));

    // A link wins over an image, which becomes the link's picture.
    share->share({{"siteUrl", "http://example.invalid/p"}, {"imageUrl", "http://example.invalid/i.png"}, {"title", "T"}});
    ASSERT_EQ(openKind(), Kind::LinkShare);
    const NativeValue contents = SocialSdk::openDialogs()[0].contents;
    EXPECT_EQ(contents["url"].stringValue(), "http://example.invalid/p");
    EXPECT_EQ(contents["picture"].stringValue(), "http://example.invalid/i.png");
    EXPECT_EQ(contents["caption"].stringValue(), "T");
    ASSERT_TRUE(SocialSdk::finishDialog(SocialSdk::posted("p1")));
    EXPECT_EQ(last(), ShareResult(0, "{\"completionGesture\":\"post\",\"post_id\":\"p1\"}"));

    share->share({{"imagePath", photo}});
    ASSERT_EQ(openKind(), Kind::PhotoShare);
    // The photo arrives as loaded bytes rather than as a path, so the file has to exist when share
    // is called.
    EXPECT_EQ(SocialSdk::openDialogs()[0].contents["photo"].kind(), NativeValue::Kind::Data);
    SocialSdk::finishDialog(SocialSdk::posted("p2"));
    // The key depends on the dialog: the link share above reported its post as post_id, the photo
    // share reports postId.
    EXPECT_EQ(last(), ShareResult(0, "{\"completionGesture\":\"post\",\"postId\":\"p2\"}"));

    // Only local files are read.
    share->share({{"imageUrl", "http://example.invalid/i.png"}});
    // imageUrl alone does count as a share target, so the error is the missing photo and not the
    // missing target of the first step.
    EXPECT_EQ(last(), ShareResult(1, "{\"error_message\":\"Share failed, photo can't be found\"}"));

    // Without the native link dialog the feed dialog takes the link; closing it posts nothing.
    SocialSdk::setUnpresentableDialogs({Kind::LinkShare});
    share->share({{"siteUrl", "http://example.invalid/p"}});
    ASSERT_EQ(openKind(), Kind::Feed);
    // The feed dialog receives the address as siteUrl, where the native link dialog had it as url.
    EXPECT_EQ(SocialSdk::openDialogs()[0].contents["siteUrl"].stringValue(), "http://example.invalid/p");
    SocialSdk::finishDialog(SocialSdk::closed());
    // This cancellation is plain text with code 1, while a closed message dialog reports JSON with
    // code 2.
    EXPECT_EQ(last(), ShareResult(1, "User canceled sharing"));
}

TEST_F(ShareFacebookTest, DialogsByName) {
    const std::string unsupported = "{\"error_message\":\"Share failed, dialog not supported: ";
    const std::string noPhoto = "{\"error_message\":\"Share failed, photo can't be found\"}";
    struct Case {
        Strings info;
        ShareResult expected;
    };
    // These rows are refused with code 1 and open nothing. otherPhoto with a photo entry gets as
    // far as the file, so a missing path and the directory /etc both end in the photo error. With
    // only imagePath the same name is reported as unsupported, although that file exists. A
    // missing dialog name is printed as (null).
    for (const Case& c : std::vector<Case>{
             {{{"dialog", "xPhotoy"}}, {1, unsupported + "xPhotoy\"}"}},
             {{{"text", "no name"}}, {1, unsupported + "(null)\"}"}},
             {{{"dialog", "otherPhoto"}, {"photo", "/nonexistent/p.png"}}, {1, noPhoto}},
             {{{"dialog", "sharePhoto"}, {"photo", "/etc"}}, {1, noPhoto}},
             {{{"dialog", "otherPhoto"}, {"imagePath", photo}}, {1, unsupported + "otherPhoto\"}"}},
         }) {
        dialog(c.info);
        // The map is ordered by key, so the first value is the dialog's name wherever the row has
        // one.
        EXPECT_EQ(last(), c.expected) << c.info.begin()->second;
        EXPECT_TRUE(SocialSdk::openDialogs().empty());
    }

    SocialSdk::setUnpresentableDialogs({Kind::LinkShare});
    // Asked for by name, the link share does not fall back to the feed dialog as share does; it
    // reports an error.
    dialog({{"dialog", "shareLink"}, {"siteUrl", "http://example.invalid"}});
    EXPECT_EQ(last(), ShareResult(1, "{\"error_message\":\"Share failed, facebook sdk cannot present the link sharing "
                                "dialog, Facebook app is needed on target device\"}"));

    // LinkShare is still marked unpresentable, but the message dialog has a kind of its own and
    // opens. The text a,b is split at the comma into two friends.
    dialog({{"dialog", "messageLink"}, {"siteUrl", "http://example.invalid"}, {"to", "a,b"}});
    ASSERT_EQ(openKind(), Kind::LinkMessage);
    EXPECT_EQ(SocialSdk::openDialogs()[0].contents["friends"].array().size(), 2u);
    SocialSdk::finishDialog(SocialSdk::closed());
    EXPECT_EQ(last(), ShareResult(2, "{\"error_message\":\"User canceled request\"}"));

    dialog({{"dialog", "messagePhoto"}, {"photo", photo}});
    ASSERT_EQ(openKind(), Kind::PhotoMessage);
    SocialSdk::finishDialog(SocialSdk::failed(7, "boom"));
    // The SDK's code 7 is not passed on: the report has code 1 and keeps only the description.
    EXPECT_EQ(last(), ShareResult(1, "{\"error_message\":\"Failed to send message: boom\"}"));

    dialog({{"dialog", "shareOpenGraph"}, {"action_type", "game.beat"}, {"preview_property_name", "level"},
            {"title", "L1"}});
    ASSERT_EQ(openKind(), Kind::OpenGraphShare);
    // preview_property_name chooses the key that holds the object inside the action, so the title
    // L1 is found under level.
    EXPECT_EQ(SocialSdk::openDialogs()[0].contents["action"]["level"]["title"].stringValue(), "L1");
    SocialSdk::DialogOutcome done = SocialSdk::completedWithURL("");
    done.results = NativeValue::fromDictionary(
        {{"completionGesture", NativeValue::fromString("post")}, {"didComplete", NativeValue::fromBool(true)}});
    SocialSdk::finishDialog(done);
    // The Boolean is written as a JSON true, not as a number or a quoted string.
    EXPECT_EQ(last(), ShareResult(0, "{\"completionGesture\":\"post\",\"didComplete\":true}"));

    dialog({{"dialog", "feedDialog"}, {"link", "http://example.invalid"}});
    ASSERT_EQ(openKind(), Kind::Feed);
    // A completed dialog can still carry a failure in its URL: error_code becomes the report's
    // code, 4201, and the message is percent-decoded from Not%20now to Not now.
    SocialSdk::finishDialog(SocialSdk::completedWithURL("fbconnect://success?error_code=4201&error_message=Not%20now"));
    EXPECT_EQ(last(), ShareResult(4201, "{\"error_message\":\"Not now\"}"));
    dialog({{"dialog", "feedDialog"}});
    SocialSdk::finishDialog(SocialSdk::posted("f1"));
    // The feed reports post_id alone, where the native link share added completionGesture.
    EXPECT_EQ(last(), ShareResult(0, "{\"post_id\":\"f1\"}"));
}

TEST_F(ShareFacebookTest, AppRequestsReportTheRequestAndItsRecipients) {
    auto request = [this](Strings info) {
        PluginParam param(info);
        share->callFuncWithParam("appRequest", &param, nullptr);
    };
    request({{"message", "Join"}, {"title", "Invite"}, {"data", "x"}});
    ASSERT_EQ(openKind(), Kind::Request);
    const NativeValue contents = SocialSdk::openDialogs()[0].contents;
    EXPECT_EQ(contents["message"].stringValue(), "Join");
    EXPECT_EQ(contents["parameters"].dictionary().size(), 1u) << "message and title are not parameters";
    // %5B and %5D are the square brackets, so the query holds to[0]=a and to[1]=b, which become
    // one array in index order.
    SocialSdk::finishDialog(SocialSdk::completedWithURL("fbconnect://success?request=r1&to%5B0%5D=a&to%5B1%5D=b"));
    EXPECT_EQ(last(), ShareResult(0, "{\"request\":\"r1\",\"to\":[\"a\",\"b\"]}"));

    // The recipients are read from index 0 on; without it there are none.
    request({{"message", "m"}});
    SocialSdk::finishDialog(SocialSdk::completedWithURL("fbconnect://success?request=r2&to%5B1%5D=b"));
    EXPECT_EQ(last(), ShareResult(0, "{\"request\":\"r2\"}"));

    // The second outcome completes with a recipient but without a request id, and that counts as
    // cancelled too. The code is 1 here, not the 2 of the message dialogs.
    for (const auto& outcome : {SocialSdk::closed(), SocialSdk::completedWithURL("fbconnect://success?to%5B0%5D=a")}) {
        request({{"message", "m"}});
        SocialSdk::finishDialog(outcome);
        EXPECT_EQ(last(), ShareResult(1, "{\"error_message\":\"User canceled request\"}"));
    }
    request({{"message", "m"}});
    SocialSdk::finishDialog(SocialSdk::failed(3, "offline"));
    EXPECT_EQ(last(), ShareResult(1, "{\"error_message\":\"Sending request failed: offline\"}"));
}

TEST_F(ShareFacebookTest, CanPresentAnswersForNativeDialogsOnly) {
    auto can = [this](Strings info) {
        PluginParam param(info);
        return share->callBoolFuncWithParam("canPresentDialogWithParams", &param, nullptr);
    };
    EXPECT_TRUE(can({{"dialog", "shareLink"}}));
    // feedDialog is a name that the dialog operation accepts, yet the answer is no.
    EXPECT_FALSE(can({{"dialog", "feedDialog"}}));
    EXPECT_FALSE(can({{"dialog", "unknown"}}));
    EXPECT_TRUE(can({{"dialog", "messagePhoto"}, {"photo", photo}}));
    SocialSdk::setUnpresentableDialogs({Kind::PhotoMessage});
    EXPECT_FALSE(can({{"dialog", "messagePhoto"}, {"photo", photo}}));
    // The refusals so far were silent. The missing photo below is different: it answers no and
    // also reports through the callback.
    EXPECT_TRUE(results.empty());
    EXPECT_FALSE(can({{"dialog", "sharePhoto"}}));
    EXPECT_EQ(last(), ShareResult(1, "{\"error_message\":\"Share failed, photo can't be found\"}"));
    EXPECT_TRUE(SocialSdk::openDialogs().empty());
}

// Called by name like every other operation of the plug-in: a completed dialog answers yes, a
// cancelled one (or results without the gesture) a code-2 report and no.
TEST_F(ShareFacebookTest, CheckDialogResultIsCalledByName) {
    // The parameter results hides the fixture's vector inside the lambda; the checks outside it
    // read the vector.
    auto check = [this](Strings results) {
        PluginParam param(results);
        return share->callBoolFuncWithParam("checkDialogResult", &param, nullptr);
    };
    EXPECT_TRUE(check({{"completionGesture", "post"}}));
    EXPECT_TRUE(results.empty());
    const ShareResult cancelled(2, "{\"error_message\":\"User canceled request\"}");
    for (const Strings& refused : {Strings{{"completionGesture", "cancel"}}, Strings{{"postId", "7"}}}) {
        // Cleared for each round, so the comparison shows exactly one report per refusal.
        results.clear();
        EXPECT_FALSE(check(refused));
        EXPECT_EQ(results, std::vector<ShareResult>{cancelled});
    }
}

TEST_F(ShareFacebookTest, ADialogEndingAfterTheUnloadFindsNoProtocol) {
    std::vector<std::string> log;
    PluginBridgeUtils::setLogSink([&](const std::string& line) { log.push_back(line); });
    dialog({{"dialog", "feedDialog"}});
    // The dialog stays open in the SDK when its plug-in goes, so finishing it still succeeds and
    // the outcome arrives with nobody to take it.
    PluginManager::getInstance()->unloadPlugin("ShareFacebook");
    EXPECT_TRUE(SocialSdk::finishDialog(SocialSdk::posted("late")));
    // The sink refers to the local log, so it is removed before the fatal assertion below can
    // leave the test early.
    PluginBridgeUtils::setLogSink(nullptr);
    EXPECT_TRUE(results.empty());
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "Can't find the C++ object of the Share plugin");
}

TEST(ShareFacebookParamsTest, ParsesURLQueries) {
    using share_facebook::parseURLParams;
    // A repeated key keeps its last value, and %E2%82%AC decodes to the three UTF-8 bytes of the
    // euro sign.
    EXPECT_EQ(parseURLParams("a=1&b=%E2%82%AC&a=2"), (Strings{{"a", "2"}, {"b", "\xE2\x82\xAC"}}));
    // A value ends at a second equals sign, so k=v=w gives v. A piece without an equals sign is
    // dropped, while an empty key or an empty value is kept.
    EXPECT_EQ(parseURLParams("k=v=w&bare&=e&z="), (Strings{{"k", "v"}, {"", "e"}, {"z", ""}}));
    // Escapes that are not two hex digits stay as written: zz is not hex, and the last one has a
    // single digit.
    EXPECT_EQ(parseURLParams("bad=%zz%4"), (Strings{{"bad", "%zz%4"}}));
    EXPECT_TRUE(parseURLParams("").empty());
}

}  // namespace
}  // namespace bolt::plugin
