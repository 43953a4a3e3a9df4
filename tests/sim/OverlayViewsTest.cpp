/*
 * Checks the simulated URL type and two overlays that use it, the web view and the movie player.
 * URLs are tested from a table of texts and their expected parts. For the web view the test plays
 * the page as well, calling finishLoading() and failLoading() by hand while a delegate strings
 * together what it hears; the player's observers keep a similar journal. The remaining tests
 * concern lifetime: a view leaves its surface when destroyed, and a player may be dropped by its
 * own observer during a post.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sim/MoviePlayer.h"
#include "sim/SurfaceView.h"
#include "sim/URL.h"
#include "sim/WebView.h"

namespace sim {
namespace {

// An accepted text comes back unchanged from absoluteString(), while path() is percent-decoded:
// "/a%20b/c" reads as "/a b/c". The host keeps its letter case and its IPv6 brackets, but not the
// user or the port.
TEST(SimURL, TextsBecomeURLsAsThePlatformReadsThem) {
    const struct {
        const char* text;
        bool valid;
        const char* scheme;
        const char* host;
        const char* path;
    } cases[] = {
        {"https://user@Example.com:8443/a%20b/c?q=1#top", true, "https", "Example.com", "/a b/c"},
        {"file:///tmp/x.html", true, "file", "", "/tmp/x.html"},
        {"mirbolt://buy?item=3", true, "mirbolt", "buy", ""},
        {"/bundle/res/page/", true, "", "", "/bundle/res/page/"},
        {"javascript:alert(1)", true, "javascript", "", "alert(1)"},
        {"http://[::1]:80/", true, "http", "[::1]", "/"},
        {"", false, "", "", ""},
        {"has blank", false, "", "", ""},
        {"bad%zzescape", false, "", "", ""},
        {"cut%4", false, "", "", ""},
        {"quote\"d", false, "", "", ""},
        {"caf\xc3\xa9", false, "", "", ""},
        {"line\nbreak", false, "", "", ""},
        // A "scheme://" text is read by parseURL: what it refuses is no URL.
        {"http://h.example:0/", false, "", "", ""},
        {"http:///path", false, "", "", ""},
        {"http://[::1/", false, "", "", ""},
    };
    for (const auto& c : cases) {
        const std::optional<URL> url = URL::fromString(c.text);
        // An assertion and not an expectation, because the checks below dereference the URL.
        ASSERT_EQ(url.has_value(), c.valid) << c.text;
        if (!url) continue;
        EXPECT_EQ(url->absoluteString(), c.text);
        EXPECT_EQ(url->scheme(), c.scheme) << c.text;
        EXPECT_EQ(url->host(), c.host) << c.text;
        EXPECT_EQ(url->path(), c.path) << c.text;
    }
    // The percent sign and question mark in the name must be escaped, or "%x?" would read back as
    // a broken escape and the start of a query. Slashes stay as separators.
    const std::optional<URL> file = URL::fileURLWithPath("/tmp/a b/%x?.html");
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->absoluteString(), "file:///tmp/a%20b/%25x%3F.html");
    EXPECT_EQ(file->path(), "/tmp/a b/%x?.html");
    EXPECT_TRUE(file->isFileURL());
    // A file URL needs an absolute path, so relative and empty paths give none.
    EXPECT_FALSE(URL::fileURLWithPath("relative/x").has_value());
    EXPECT_FALSE(URL::fileURLWithPath("").has_value());
}

// A delegate that writes what it hears into one journal and refuses URLs containing "no".
struct JournalDelegate : WebViewDelegate {
    std::string journal;
    bool shouldStartLoad(WebView& view, const URL& request, WebNavigationType type) override {
        // The navigation type is written as its number. In the test below 5 comes from
        // loadRequest(), 0 from a followed link, 2 from goBack() and 3 from reload(). A URL ending
        // in a slash therefore shows as "//5".
        journal += "ask " + request.absoluteString() + "/" + std::to_string(static_cast<int>(type)) + " ";
        return request.absoluteString().find("no") == std::string::npos;
    }
    void didStartLoad(WebView&) override { journal += "start "; }
    void didFinishLoad(WebView& view) override {
        // Needs a page that has a URL; request() is empty after data was loaded without a base.
        journal += "finish " + view.request()->absoluteString() + " ";
    }
    void didFailLoad(WebView&, const WebError& error) override {
        journal += "fail " + error.failingURLString.value_or("?") + " ";
    }
};

TEST(SimWebView, TheDelegateDecidesEveryNavigationAndHearsThePageReport) {
    WebView view;
    JournalDelegate delegate;
    view.setDelegate(&delegate);
    EXPECT_EQ(view.className(), "UIWebView");
    EXPECT_FALSE(view.canBecomeFirstResponder());

    view.loadRequest(*URL::fromString("https://a.example/"));
    view.finishLoading();
    view.finishLoading();  // nothing loads any more
    // The refused link is asked about but starts nothing, and request() stays on the page before
    // it.
    EXPECT_FALSE(view.followLink("https://a.example/no"));
    EXPECT_EQ(view.request()->absoluteString(), "https://a.example/");
    EXPECT_TRUE(view.followLink("https://b.example/"));
    view.failLoading(WebError{-1001, std::string("https://b.example/")});
    EXPECT_EQ(delegate.journal,
              "ask https://a.example//5 start finish https://a.example/ ask https://a.example/no/0 "
              "ask https://b.example//0 start fail https://b.example/ ");

    delegate.journal.clear();
    // The failed load of b.example still took its place in the history, so there is a page to go
    // back to.
    EXPECT_TRUE(view.canGoBack());
    view.goBack();
    EXPECT_EQ(view.request()->absoluteString(), "https://a.example/");
    EXPECT_TRUE(view.canGoForward());
    view.reload();
    EXPECT_EQ(delegate.journal, "ask https://a.example//2 start ask https://a.example//3 start ");
    // A new page drops the forward history.
    view.followLink("https://c.example/");
    EXPECT_FALSE(view.canGoForward());

    view.loadHTMLString("<p>x</p>", URL::fromString("/base/"));
    view.loadData("bytes", "application/pdf", "", std::nullopt);
    // Only the three direct loads are recorded: the request, the HTML and the data. Followed
    // links, goBack() and reload() add nothing, so index 1 is the HTML.
    ASSERT_EQ(view.loads().size(), 3u);
    EXPECT_EQ(view.loads()[1].url, "/base/");
    EXPECT_EQ(view.loads()[2].mimeType, "application/pdf");
    EXPECT_FALSE(view.request().has_value()) << "data without a base shows a page without a URL";
    // The script is recorded and answered with empty text.
    EXPECT_EQ(view.stringByEvaluatingJavaScriptFromString("go()"), "");
    EXPECT_EQ(view.scripts().size(), 1u);
}

TEST(SimOverlayView, AViewOnTheSurfaceLeavesItWhenDestroyed) {
    SurfaceView surface(ViewRect{0, 0, 100, 100});
    {
        WebView view;
        view.addToSurfaceView(surface);
        // Adding the view a second time must not list it twice.
        view.addToSurfaceView(surface);
        EXPECT_EQ(surface.subviews().size(), 1u);
        EXPECT_EQ(view.superview(), &surface);
        view.setFrame(ViewRect{1, 2, 3, 4});
        // Counts the setFrame() call alone; creating the view and adding it to the surface do not
        // count.
        EXPECT_EQ(view.frameAssignments(), 1);
    }
    EXPECT_TRUE(surface.subviews().empty());
}

TEST(SimMoviePlayer, PlaybackChangesPostTheirNotificationsInOrder) {
    auto player = MoviePlayer::create(URL::fromString("https://example.com/m.mp4"));
    std::string journal;
    auto observe = [&](const MovieNotification& n) {
        if (n.kind == MovieNotificationKind::PlaybackStateDidChange) {
            // Reads the state from the player during the post, so the player must have changed its
            // state before it notifies.
            journal += "state" + std::to_string(static_cast<int>(player->playbackState())) + " ";
        } else {
            journal += "finish" + std::to_string(static_cast<int>(n.finishReason)) + " ";
        }
    };
    player->addObserver(MovieNotificationKind::PlaybackStateDidChange, observe);
    player->addObserver(MovieNotificationKind::PlaybackDidFinish, observe);
    player->pause();  // a stopped movie does not pause
    player->play();
    player->play();
    player->pause();
    player->play();
    player->playToEnd();
    player->changeStateFromPlatform(MoviePlaybackState::Interrupted);
    player->stop();
    player->stop();
    // The first pause, the second play and the second stop change nothing and post nothing.
    // Playing to the end gives finish0, the interruption state3, and the stop state0 followed by
    // finish2.
    EXPECT_EQ(journal, "state1 state2 state1 finish0 state3 state0 finish2 ");

    auto empty = MoviePlayer::create(std::nullopt);
    empty->play();
    EXPECT_EQ(empty->playbackState(), MoviePlaybackState::Stopped) << "nothing to play";
}

TEST(SimMoviePlayer, AnObserverMayRemoveOthersOrDropThePlayerWhileItPosts) {
    auto player = MoviePlayer::create(URL::fromString("https://example.com/m.mp4"));
    // Taken after create(), so this player is included and its end lowers the count by one.
    const int before = MoviePlayer::liveCount();
    int second = 0;
    int calls = 0;
    // Runs first and pulls the ground from under the post: it removes the observer whose turn is
    // next and releases the player. The post must neither call the removed observer nor touch a
    // destroyed player.
    player->addObserver(MovieNotificationKind::PlaybackStateDidChange, [&](const MovieNotification&) {
        ++calls;
        player->removeObserver(second);
        player.reset();  // the last owner lets go while the player posts
    });
    // The first observer captured this variable by reference, so it sees the id stored here once
    // play() posts.
    second = player->addObserver(MovieNotificationKind::PlaybackStateDidChange,
                                 [&](const MovieNotification&) { ++calls; });
    player->play();
    EXPECT_EQ(calls, 1);
    // The player may outlive its last owner only until the post is over; it is gone when play()
    // returns.
    EXPECT_EQ(MoviePlayer::liveCount(), before - 1);
}

}  // namespace
}  // namespace sim
