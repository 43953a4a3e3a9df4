/*
 * Drives a web view widget against a simulated native page and checks what the page was asked to
 * load, where it sits and what it reports back. A call on the widget passes through its native
 * wrapper, which makes the page when it is first needed. The tests then play the page's part by
 * finishing or failing a load or following a link, and callbacks append the outcome to one shared
 * string. The list of allowed hosts lives in the process-wide user defaults, so the fixture resets
 * it before and after each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bolt/foundation/UserDefault.h"
#include "bolt/ui/platform/WebView.h"
#include "bolt/ui/platform/WebViewWrapper.h"
#include "sim/WebView.h"
#include "tests/ui/platform/WebViewTestSupport.h"

namespace bolt {
namespace native_view_test {

using experimental::ui::UIWebViewWrapper;
using experimental::ui::WebView;

// A 200 x 100 web view at (100, 50) of the running scene whose callbacks write one journal.
class WebViewTest : public NativeViewTest {
protected:
    void SetUp() override {
        NativeViewTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the code below would go on with a scene or device that may not be there.
        if (HasFatalFailure()) return;
        web = placed<WebView>(100, 50, Size(200, 100));
        scene->addChild(web);
        // The sender is compared with the fixture's own widget, so a report that comes through a
        // clone carries the prefix "copy ". Each entry ends in a blank, which the expected strings
        // must include.
        web->setOnDidFinishLoading([this](WebView* sender, const std::string& url) {
            journal += std::string(sender == web ? "" : "copy ") + "finish " + url + " ";
        });
        web->setOnDidFailLoading(
            [this](WebView*, const std::string& url) { journal += "fail " + url + " "; });
        web->setOnJSCallback([this](WebView*, const std::string& url) { journal += "js " + url + " "; });
        writeBundleFile("pages/index.html", "<p>index</p>");
        setAllowedHosts("");
    }
    void TearDown() override {
        setAllowedHosts("");
        NativeViewTest::TearDown();
    }

    static void setAllowedHosts(const std::string& hosts) {
        UserDefault::getInstance()->setStringForKey(UIWebViewWrapper::kAllowedHostsSetting, hosts);
    }
    sim::WebView* page() const { return web->nativeWrapper()->uiWebView(); }
    // Gives "(none)" both before the native view exists and while it has no request, so a failed
    // comparison prints text instead of dereferencing null.
    std::string shownURL() const {
        return page() && page()->request() ? page()->request()->absoluteString() : std::string("(none)");
    }
    // Adds the slash itself, because the resource path comes without a final one.
    static std::string bundleFile(const std::string& relative) {
        return "file://" + UIWebViewWrapper::resourcePath() + "/" + relative;
    }

    WebView* web = nullptr;
    std::string journal;
};

TEST_F(WebViewTest, TheNativeViewFollowsTheWidgetOnlyWhenItsTransformChanges) {
    // Creating the widget and adding it to the scene makes no page; that takes a visit or a load.
    // Everything up to the first visit must therefore cope with a null page.
    EXPECT_EQ(page(), nullptr) << "no native view before the first placement";
    EXPECT_FALSE(web->canGoBack());
    web->reload();
    web->goBack();
    web->setScalesPageToFit(true);
    EXPECT_EQ(page(), nullptr) << "navigation before the native view exists makes none";

    visitScene();
    ASSERT_NE(page(), nullptr);
    EXPECT_TRUE(isOnDevice(page()));
    EXPECT_FALSE(page()->isOpaque());
    EXPECT_EQ(page()->backgroundColor(), sim::OverlayView::kClearColor);
    // Design points are device points here (both 480 x 320); the top is measured from the top.
    EXPECT_DOUBLE_EQ(page()->frame().x, 100.0);
    // The widget's bottom edge is at 50 and it is 100 high, so its top lies 320 - 50 - 100 = 170
    // below the top of the screen.
    EXPECT_DOUBLE_EQ(page()->frame().y, 170.0);
    EXPECT_DOUBLE_EQ(page()->frame().width, 200.0);
    EXPECT_DOUBLE_EQ(page()->frame().height, 100.0);
    EXPECT_EQ(page()->frameAssignments(), 1);

    visitScene();
    EXPECT_EQ(page()->frameAssignments(), 1) << "no transform change, no placement";
    // Goes round the widget and its transform check, which shows that the wrapper itself compares
    // the new frame with the one it has.
    web->nativeWrapper()->setFrame(100, 170, 200, 100);
    EXPECT_EQ(page()->frameAssignments(), 1) << "an unchanged frame is not reassigned";

    web->setPosition(Vec2(140, 20));
    web->setScale(0.5f);
    visitScene();
    EXPECT_EQ(page()->frameAssignments(), 2);
    EXPECT_DOUBLE_EQ(page()->frame().x, 140.0);
    // At half scale the view is 100 x 50, so the top is 320 - 20 - 50 = 250. Position and scale
    // changed together still cost one frame assignment, because both are picked up by the same
    // visit.
    EXPECT_DOUBLE_EQ(page()->frame().y, 250.0);
    EXPECT_DOUBLE_EQ(page()->frame().width, 100.0);
    EXPECT_DOUBLE_EQ(page()->frame().height, 50.0);

    // Visibility reaches the page at once; no visit is made between the call and the check.
    web->setVisible(false);
    EXPECT_TRUE(page()->isHidden());
    web->setVisible(true);
    EXPECT_FALSE(page()->isHidden());

    // Destruction takes the native view off the device view (the fixture checks it is gone).
    web->removeFromParent();
    // The pool may still hold a reference after the parent lets go, so it is drained before the
    // device view is checked. The member web must not be used after this.
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_TRUE(device->surfaceView().subviews().empty());
}

TEST_F(WebViewTest, BaseURLsAreFixedIntoTheBundleWithEscapedBlanksAndAFinalSlash) {
    const std::string resources = UIWebViewWrapper::resourcePath();
    ASSERT_FALSE(resources.empty());
    // The expected values below join with "/", which is right only while the resource path has no
    // slash of its own at the end.
    ASSERT_NE(resources.back(), '/');
    const struct {
        const char* given;
        std::string fixed;
    } cases[] = {
        {"res/page", resources + "/res/page/"},
        {"/tmp/a b", "/tmp/a%20b/"},
        {"", resources + "/"},
        {"/tmp/done/", "/tmp/done/"},
        {"my pages/x", resources + "/my%20pages/x/"},
    };
    for (const auto& c : cases) EXPECT_EQ(UIWebViewWrapper::fixBaseURL(c.given), c.fixed) << c.given;

    // HTML given before the first draw is shown: the native view is made for it.
    web->loadHTMLString("<p>hi</p>", "res/page");
    ASSERT_NE(page(), nullptr);
    ASSERT_EQ(page()->loads().size(), 1u);
    EXPECT_EQ(page()->loads()[0].kind, sim::WebView::Load::Kind::HTMLString);
    EXPECT_EQ(page()->loads()[0].content, "<p>hi</p>");
    EXPECT_EQ(page()->loads()[0].url, resources + "/res/page/");
    // A simulated load ends only when the test says so. The callback then gets the fixed base URL,
    // not the "res/page" that was passed in.
    page()->finishLoading();
    EXPECT_EQ(journal, "finish " + resources + "/res/page/ ");
}

TEST_F(WebViewTest, LoadURLTakesOnlyWebAddressesAndFilesInsideTheBundle) {
    // The scheme is matched without regard to case, and a file need not exist to be accepted. A
    // file URL that names a host is refused even though its path lies in the bundle, and a web
    // address without a host is refused too.
    const struct {
        std::string url;
        bool loaded;
    } cases[] = {
        {"https://example.com/news?id=3", true},
        {"HTTP://example.com/", true},
        {bundleFile("pages/index.html"), true},
        {bundleFile("res/not-there-yet.html"), true},
        {"file:///etc/passwd", false},
        {bundleFile("../README.md"), false},
        {bundleFile("src/../../README.md"), false},
        {"file://elsewhere.example" + UIWebViewWrapper::resourcePath() + "/x.html", false},
        {"javascript:alert(1)", false},
        {"data:text/html,<b>x</b>", false},
        {"ftp://example.com/a", false},
        {"mirbolt://buy", false},
        {"https:///no-host", false},
        {"not a url", false},
        {"", false},
    };
    for (const auto& c : cases) {
        // The page is null only on the first pass. The first case is an accepted one, so the page
        // exists by the time a refused address is tried.
        const size_t before = page() ? page()->loads().size() : 0;
        web->loadURL(c.url);
        ASSERT_NE(page(), nullptr);
        EXPECT_EQ(page()->loads().size(), before + (c.loaded ? 1 : 0)) << c.url;
        if (c.loaded) {
            EXPECT_EQ(shownURL(), c.url);
        }
    }
    // A file name goes through the search paths and is loaded wherever it is.
    web->loadFile("pages/index.html");
    EXPECT_EQ(shownURL(), bundleFile("pages/index.html"));
}

// File URLs are resolved ("." and "..", links, parts that do not exist yet) before the bundle check.
TEST_F(WebViewTest, FileURLsAreResolvedBeforeTheyAreCheckedToStayInTheBundle) {
    const std::string outside = ::testing::TempDir() + "web-view-outside";
    std::filesystem::create_directories(outside);
    std::ofstream(outside + "/secret.html") << "<p>secret</p>";
    // An earlier run that stopped at a fatal assertion may have left the link behind, and creating
    // it again over an existing entry would throw. Removing a link leaves its target alone.
    std::filesystem::remove(sim::Paths::bundle() + "pages/away");
    std::filesystem::create_directory_symlink(outside, sim::Paths::bundle() + "pages/away");
    // Parts are followed in order, links included: "pages/away/../index.html" goes through the
    // link to the outside directory and then to that directory's parent, although cutting the text
    // would give "pages/index.html". The last case shares the bundle path as a plain text prefix,
    // so the check must stop at a whole path component.
    const struct {
        std::string url;
        bool loaded;
    } cases[] = {
        {bundleFile("./pages/index.html"), true},
        {bundleFile("pages/./index.html"), true},
        {bundleFile("pages/../pages/index.html"), true},
        {bundleFile("pages/not-yet/../index.html"), true},
        {bundleFile("pages/not-yet/deeper/../../index.html"), true},
        {bundleFile("."), true},
        {bundleFile(".."), false},
        {bundleFile("pages/../.."), false},
        {bundleFile("pages/not-yet/../../../x.html"), false},
        {bundleFile("pages/away/secret.html"), false},
        {bundleFile("pages/away/../index.html"), false},
        {"file://" + UIWebViewWrapper::resourcePath() + "-other/x.html", false},
    };
    for (const auto& c : cases) {
        const size_t before = page() ? page()->loads().size() : 0;
        web->loadURL(c.url);
        ASSERT_NE(page(), nullptr);
        EXPECT_EQ(page()->loads().size(), before + (c.loaded ? 1 : 0)) << c.url;
    }
    std::filesystem::remove(sim::Paths::bundle() + "pages/away");
}

TEST_F(WebViewTest, TheInterfaceSchemeReachesTheGameOnlyFromTrustedPagesAndNeverNavigates) {
    int asked = 0;
    web->setOnShouldStartLoading([&](WebView*, const std::string& url) {
        ++asked;
        return url.find("blocked") == std::string::npos;
    });
    web->setJavascriptInterfaceScheme("mirbolt");
    EXPECT_EQ(web->nativeWrapper()->jsScheme(), "mirbolt");

    // A page from the bundle may call the game.
    web->loadURL(bundleFile("pages/index.html"));
    // A load started by the game is put to the should-start callback as well, not just links
    // followed in the page.
    EXPECT_EQ(asked, 1);
    page()->finishLoading();
    // Drops the "finish" entry so that the next check sees the interface call alone.
    journal.clear();
    EXPECT_FALSE(page()->followLink("mirbolt://buy?item=3"));
    EXPECT_EQ(journal, "js mirbolt://buy?item=3 ");
    EXPECT_EQ(asked, 1) << "the should-start callback is not asked for the interface scheme";
    EXPECT_EQ(shownURL(), bundleFile("pages/index.html"));
    // The scheme is compared exactly.
    EXPECT_TRUE(page()->followLink("Mirbolt://buy"));
    // The different capital makes this an ordinary link: the callback is asked, finds no "blocked"
    // in it and lets it proceed.
    EXPECT_EQ(asked, 2);

    // Other schemes go to the should-start callback, which may refuse.
    EXPECT_FALSE(page()->followLink("https://example.com/blocked"));
    EXPECT_EQ(shownURL(), "Mirbolt://buy");
    EXPECT_TRUE(page()->followLink("https://example.com/ok"));
    EXPECT_EQ(shownURL(), "https://example.com/ok");

    // A page from a host the game does not allow cannot call it; allowing the host lets it.
    journal.clear();
    // A refused call is still swallowed: there is no journal entry, and the page does not navigate
    // to the interface address either.
    EXPECT_FALSE(page()->followLink("mirbolt://steal"));
    EXPECT_EQ(journal, "");
    EXPECT_EQ(shownURL(), "https://example.com/ok");
    // Entries are separated by commas, blanks around them are ignored and case does not matter.
    // The page is not reloaded, so the setting must be read at the time of each call.
    setAllowedHosts("games.example.org, EXAMPLE.com");
    EXPECT_FALSE(page()->followLink("mirbolt://buy?item=4"));
    EXPECT_EQ(journal, "js mirbolt://buy?item=4 ");
    // Hosts are matched whole: an entry for a subdomain does not let in its parent domain.
    setAllowedHosts("sub.example.com");
    journal.clear();
    EXPECT_FALSE(page()->followLink("mirbolt://again"));
    EXPECT_EQ(journal, "");

    // HTML given with a base outside the bundle is not trusted either.
    web->loadHTMLString("<a href='mirbolt://x'>", "/tmp/pages");
    EXPECT_FALSE(page()->followLink("mirbolt://x"));
    EXPECT_EQ(journal, "");
}

TEST_F(WebViewTest, WithoutAShouldStartCallbackEveryNavigationProceedsAndHistoryFollows) {
    EXPECT_FALSE(web->canGoBack());
    web->loadURL("https://example.com/a");
    page()->finishLoading();
    web->loadURL("https://example.com/b");
    page()->finishLoading();
    EXPECT_TRUE(web->canGoBack());
    EXPECT_FALSE(web->canGoForward());
    web->goBack();
    EXPECT_EQ(shownURL(), "https://example.com/a");
    EXPECT_TRUE(web->canGoForward());
    web->goForward();
    EXPECT_EQ(shownURL(), "https://example.com/b");
    web->evaluateJS("document.title");
    EXPECT_EQ(page()->scripts(), std::vector<std::string>{"document.title"});
    web->setScalesPageToFit(true);
    EXPECT_TRUE(page()->scalesPageToFit());
    // Stopping is reported neither as a finish nor as a failure, and the moves through history are
    // never finished by the test, so the journal holds just the two finished loads.
    web->stopLoading();
    EXPECT_FALSE(page()->isLoading());
    EXPECT_EQ(journal, "finish https://example.com/a finish https://example.com/b ");
}

TEST_F(WebViewTest, AFailedLoadReachesTheCallbackOnlyWithAFailingURL) {
    web->loadURL("https://example.com/down");
    // Without a failing URL there is nothing to hand to the callback, so the failure stays silent.
    // The reload below gives the page a second load to fail, this time with a URL.
    page()->failLoading(sim::WebError{-1009, std::nullopt});
    EXPECT_EQ(journal, "");
    web->reload();
    page()->failLoading(sim::WebError{-1009, std::string("https://example.com/down")});
    EXPECT_EQ(journal, "fail https://example.com/down ");
}

TEST_F(WebViewTest, ACloneTakesTheCallbacksButKeepsItsOwnNativeView) {
    web->setOnShouldStartLoading(
        [](WebView*, const std::string& url) { return url != "https://example.com/no"; });
    auto* copy = dynamic_cast<WebView*>(web->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->nativeWrapper(), web->nativeWrapper());
    copy->loadURL("https://example.com/no");
    ASSERT_NE(copy->nativeWrapper()->uiWebView(), nullptr);
    // The simulated page records a load before the should-start callback decides, so a refused one
    // still counts here. The missing request is what shows the refusal.
    EXPECT_EQ(copy->nativeWrapper()->uiWebView()->loads().size(), 1u);
    EXPECT_FALSE(copy->nativeWrapper()->uiWebView()->request().has_value())
        << "the copied callback refused it";
    copy->loadURL("https://example.com/yes");
    copy->nativeWrapper()->uiWebView()->finishLoading();
    // The finish callback was copied along with its capture of the fixture, so the clone writes to
    // the same journal.
    EXPECT_EQ(journal, "copy finish https://example.com/yes ");
}

TEST_F(WebViewTest, ACallbackMayDropTheWidgetWhileThePageReports) {
    web->loadURL("https://example.com/a");
    // Taken beforehand because page() goes through the member web, which is cleared before the
    // load finishes.
    sim::WebView* native = page();
    web->setOnDidFinishLoading([](WebView* sender, const std::string&) { sender->removeFromParent(); });
    WebView* dropped = web;
    web = nullptr;
    native->finishLoading();  // the widget's last owner let go inside the callback
    // The widget can still be read here because its release is completed by draining the pool;
    // after the next line the pointer is dangling.
    EXPECT_EQ(dropped->getParent(), nullptr);
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_TRUE(device->surfaceView().subviews().empty());
}

}  // namespace native_view_test
}  // namespace bolt
