/*
 * Checks the video player widget against the simulated movie player beneath it. Setting a URL or
 * file name makes a native movie; commands go down to it, and its state changes come back as
 * widget events, which the fixture writes as digits into one string. Comparing that string checks
 * the order of events and their absence at once. Other tests cover the movie's frame over the
 * widget, the change to another address, cloning, and removal in the middle of a report.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "bolt/ui/platform/NativeViewFrame.h"
#include "bolt/ui/platform/VideoPlayer.h"
#include "bolt/ui/platform/VideoPlayerWrapper.h"
#include "sim/MoviePlayer.h"
#include "tests/ui/platform/WebViewTestSupport.h"

namespace bolt {
namespace native_view_test {

using experimental::ui::VideoPlayer;

// A 200 x 100 player at (100, 50) of the running scene whose events write one journal.
class VideoPlayerTest : public NativeViewTest {
protected:
    void SetUp() override {
        NativeViewTest::SetUp();
        // A fatal failure in the base only returns from its own SetUp, so without this check the
        // lines below would run on a half-built fixture.
        if (HasFatalFailure()) return;
        player = placed<VideoPlayer>(100, 50, Size(200, 100));
        scene->addChild(player);
        // Each event adds one digit: 0 for playing, 1 for paused, 2 for stopped and 3 for
        // completed. The prefix marks an event from any other sender, such as a clone that shares
        // this listener.
        player->addEventListener([this](Ref* sender, VideoPlayer::EventType type) {
            events += std::string(sender == player ? "" : "copy:") + std::to_string(static_cast<int>(type));
        });
    }

    // This asks the wrapper anew at each call, because a new address replaces the movie. The
    // result is null until an address is set.
    sim::MoviePlayer* movie() const { return player->nativeWrapper()->moviePlayer(); }

    VideoPlayer* player = nullptr;
    std::string events;
};

// The commands must tolerate that no movie exists yet, and they must neither make one nor report
// an event.
TEST_F(VideoPlayerTest, CommandsWithoutAFileOrURLDoNothing) {
    player->play();
    player->pause();
    player->resume();
    player->seekTo(3.0f);
    player->stop();
    player->setVisible(false);
    EXPECT_EQ(movie(), nullptr);
    EXPECT_EQ(events, "");
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(player->isFullScreenEnabled());
}

TEST_F(VideoPlayerTest, AStreamGetsAnEmbeddedMovieOverTheGameThatPlaysInTheWidgetsFrame) {
    player->setURL("https://example.com/intro.mp4");
    EXPECT_EQ(player->getURL(), "https://example.com/intro.mp4");
    // A URL is also returned as the file name, so the file name alone does not tell a stream from
    // a file.
    EXPECT_EQ(player->getFileName(), "https://example.com/intro.mp4");
    ASSERT_NE(movie(), nullptr);
    EXPECT_EQ(movie()->contentURL()->absoluteString(), "https://example.com/intro.mp4");
    EXPECT_EQ(movie()->sourceType(), sim::MovieSourceType::Streaming);
    EXPECT_FALSE(movie()->allowsAirPlay());
    EXPECT_EQ(movie()->controlStyle(), sim::MovieControlStyle::Embedded);
    EXPECT_EQ(movie()->scalingMode(), sim::MovieScalingMode::Fill);
    EXPECT_TRUE(movie()->view().isUserInteractionEnabled());
    EXPECT_EQ(movie()->view().backgroundColor(), sim::OverlayView::kClearColor);
    for (const auto& subview : movie()->view().ownSubviews())
        EXPECT_EQ(subview->backgroundColor(), sim::OverlayView::kClearColor) << subview->className();
    EXPECT_TRUE(isOnDevice(&movie()->view()));
    EXPECT_EQ(movie()->playbackState(), sim::MoviePlaybackState::Stopped) << "playback waits for play";

    visitScene();
    EXPECT_EQ(movie()->view().frame().x, 100.0);
    // The widget's top edge is at 50 + 100 = 150 above the bottom, and native y runs down from the
    // top: 320 - 150 = 170.
    EXPECT_EQ(movie()->view().frame().y, 170.0);
    EXPECT_EQ(movie()->view().frame().width, 200.0);
    EXPECT_EQ(movie()->view().frame().height, 100.0);
    // Only a changed transform places the view again; play applies the frame last placed.
    movie()->view().setFrame(sim::ViewRect{1, 2, 3, 4});
    // The frame set by hand survives this visit because the widget's transform did not change. It
    // shows whether the view was placed again.
    visitScene();
    EXPECT_EQ(movie()->view().frame().x, 1.0);
    player->play();
    EXPECT_EQ(movie()->view().frame().x, 100.0);
    EXPECT_EQ(movie()->view().frame().height, 100.0);

    player->seekTo(12.5f);
    EXPECT_DOUBLE_EQ(movie()->currentPlaybackTime(), 12.5);
    player->setVisible(false);
    EXPECT_TRUE(movie()->view().isHidden());
    player->setFullScreenEnabled(true);
    EXPECT_TRUE(player->isFullScreenEnabled());
}

TEST_F(VideoPlayerTest, AFileIsFoundThroughTheSearchPaths) {
    // Only the lookup and the resulting address matter, so the content need not be a real movie.
    const std::string path = writeBundleFile("movies/intro.mp4", "not really a movie");
    player->setFileName("movies/intro.mp4");
    ASSERT_NE(movie(), nullptr);
    EXPECT_EQ(movie()->sourceType(), sim::MovieSourceType::File);
    // The address is optional and is read through below, so a missing one must end the test here.
    ASSERT_TRUE(movie()->contentURL().has_value());
    EXPECT_TRUE(movie()->contentURL()->isFileURL());
    EXPECT_EQ(movie()->contentURL()->path(), path);
}

TEST_F(VideoPlayerTest, PlaybackStatesBecomeEventsInOrder) {
    player->setURL("https://example.com/a.mp4");
    player->play();
    EXPECT_TRUE(player->isPlaying());
    player->pause();
    EXPECT_FALSE(player->isPlaying());
    player->resume();
    player->resume();  // only a paused movie resumes
    EXPECT_TRUE(player->isPlaying());
    // Interruptions and seeking report nothing.
    movie()->changeStateFromPlatform(sim::MoviePlaybackState::Interrupted);
    movie()->changeStateFromPlatform(sim::MoviePlaybackState::Playing);
    player->stop();
    // Play gives 0, pause 1, the first resume 0 and stop 2. The second resume, the interruption
    // and the return from it add nothing.
    EXPECT_EQ(events, "01002") << "stop reports stopped and no completed";
    EXPECT_FALSE(player->isPlaying());

    events.clear();
    player->play();
    movie()->playToEnd();
    // Running to the end adds 3 and no 2, so a listener can tell a finished movie from a stopped
    // one.
    EXPECT_EQ(events, "03") << "a movie that ends while not stopped completes";
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(VideoPlayerTest, LeavingTheScenePausesAndComingBackResumes) {
    player->setURL("https://example.com/a.mp4");
    player->play();
    // The extra reference carries the player from one addChild to the next, since removal gives up
    // the scene's reference.
    player->retain();
    player->removeFromParent();
    EXPECT_EQ(movie()->playbackState(), sim::MoviePlaybackState::Paused);
    scene->addChild(player);
    player->release();
    // Play, the pause on leaving and the restart on coming back are all reported, although the
    // program only called play.
    EXPECT_EQ(events, "010");
    EXPECT_EQ(movie()->playbackState(), sim::MoviePlaybackState::Playing);
}

TEST_F(VideoPlayerTest, ANewAddressReplacesTheMovieWithoutAnEventFromTheOldOne) {
    player->setURL("https://example.com/a.mp4");
    player->play();
    // This pointer is kept only to compare addresses; the movie behind it is gone after the next
    // setURL.
    sim::MoviePlayer* old = movie();
    const int alive = sim::MoviePlayer::liveCount();
    player->setURL("https://example.com/b.mp4");
    EXPECT_NE(movie(), old);
    EXPECT_EQ(sim::MoviePlayer::liveCount(), alive) << "the old movie is gone";
    // The old movie was playing when it was replaced, yet no stopped event follows the 0.
    EXPECT_EQ(events, "0");
    EXPECT_EQ(device->surfaceView().subviews().size(), 1u);
    EXPECT_TRUE(isOnDevice(&movie()->view()));
    EXPECT_EQ(movie()->playbackState(), sim::MoviePlaybackState::Stopped);

    // Destroying the player stops its movie silently and takes the view off.
    player->removeFromParent();
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(sim::MoviePlayer::liveCount(), alive - 1);
    EXPECT_TRUE(device->surfaceView().subviews().empty());
}

TEST_F(VideoPlayerTest, KeepingTheAspectRatioReachesTheMovieOnlyOnAChange) {
    player->setURL("https://example.com/a.mp4");
    player->setKeepAspectRatioEnabled(true);
    EXPECT_TRUE(player->isKeepAspectRatioEnabled());
    EXPECT_EQ(movie()->scalingMode(), sim::MovieScalingMode::AspectFit);
    // Neither value of the flag leads to AspectFill, so it serves as a marker: it would disappear
    // if the unchanged flag were passed on.
    movie()->setScalingMode(sim::MovieScalingMode::AspectFill);
    player->setKeepAspectRatioEnabled(true);
    EXPECT_EQ(movie()->scalingMode(), sim::MovieScalingMode::AspectFill)
        << "an unchanged flag is not passed on";
    player->setKeepAspectRatioEnabled(false);
    EXPECT_EQ(movie()->scalingMode(), sim::MovieScalingMode::Fill);
    // A movie made later takes the flag.
    player->setKeepAspectRatioEnabled(true);
    player->setURL("https://example.com/b.mp4");
    EXPECT_EQ(movie()->scalingMode(), sim::MovieScalingMode::AspectFit);
}

TEST_F(VideoPlayerTest, AListenerMayDropThePlayerAndAnotherAddressWhileTheMovieReports) {
    player->setURL("https://example.com/a.mp4");
    VideoPlayer* dropped = player;
    // Leaving the scene later pauses the movie again. This flag keeps that second pause from
    // setting the address once more.
    bool switched = false;
    player->addEventListener([this, &switched](Ref* sender, VideoPlayer::EventType type) {
        events += std::to_string(static_cast<int>(type));
        auto* self = static_cast<VideoPlayer*>(sender);
        if (type == VideoPlayer::EventType::PAUSED && !switched) {
            switched = true;
            // The movie is replaced while it is still reporting its pause, so the report must
            // survive the loss of its own source.
            self->setURL("https://example.com/next.mp4");
        }
        if (type == VideoPlayer::EventType::COMPLETED) self->removeFromParent();
    });
    player->play();
    player->pause();
    // Single digits show that this listener took the place of the fixture's, which would otherwise
    // have written each event too.
    EXPECT_EQ(events, "01");
    EXPECT_EQ(movie()->contentURL()->absoluteString(), "https://example.com/next.mp4");
    player->play();
    movie()->playToEnd();
    // Completed; leaving the scene then pauses the movie; the player goes with the listener's call.
    EXPECT_EQ(events, "01031");
    // The parent is read before the pool is cleared, because clearing it may free the player.
    EXPECT_EQ(dropped->getParent(), nullptr);
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_TRUE(device->surfaceView().subviews().empty());
}

TEST_F(VideoPlayerTest, ACloneHasItsOwnMovieOfTheSameAddressAndTheListener) {
    player->setURL("https://example.com/a.mp4");
    player->setKeepAspectRatioEnabled(true);
    auto* copy = dynamic_cast<VideoPlayer*>(player->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getURL(), "https://example.com/a.mp4");
    EXPECT_TRUE(copy->isKeepAspectRatioEnabled());
    sim::MoviePlayer* copyMovie = copy->nativeWrapper()->moviePlayer();
    ASSERT_NE(copyMovie, nullptr);
    EXPECT_NE(copyMovie, movie());
    EXPECT_EQ(copyMovie->sourceType(), sim::MovieSourceType::Streaming);
    EXPECT_EQ(copyMovie->scalingMode(), sim::MovieScalingMode::AspectFit);
    copy->play();
    // The clone brought the listener along, so its event lands in the same journal, while the
    // original movie stays stopped.
    EXPECT_EQ(events, "copy:0");
    EXPECT_EQ(movie()->playbackState(), sim::MoviePlaybackState::Stopped);
}

TEST(NativeViewFrame, FrameValuesAreTruncatedTowardZeroWithinTheIntRange) {
    using ui::detail::truncatedFrameValue;
    // Converting a float outside the int range is undefined in C++, so such values are clamped and
    // NaN becomes 0. The last row is the largest float below 2^31: floats there lie 128 apart, and
    // 2147483648 - 128 = 2147483520 must pass unclamped.
    const struct {
        float value;
        int expected;
    } cases[] = {{12.9f, 12},          {-12.9f, -12},     {0.0f, 0},
                 {1e20f, INT_MAX},     {-1e20f, INT_MIN}, {INFINITY, INT_MAX},
                 {-INFINITY, INT_MIN}, {NAN, 0},          {2147483520.0f, 2147483520}};
    for (const auto& c : cases) EXPECT_EQ(truncatedFrameValue(c.value), c.expected) << c.value;
}

TEST_F(VideoPlayerTest, AWidgetScaledBeyondMeasureStillGetsAFrame) {
    player->setURL("https://example.com/a.mp4");
    // The width becomes 200 x 1e30 = 2e32, still finite as a float but far beyond an int, so the
    // frame gets the largest int.
    player->setScale(1e30f);
    visitScene();
    EXPECT_EQ(movie()->view().frame().width, static_cast<double>(INT_MAX));
}

}  // namespace native_view_test
}  // namespace bolt
