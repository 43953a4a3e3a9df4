/*
 * Runs one native movie player at a time for the widget. setURL tears down the old player, builds
 * and configures a new one, puts its view on the device view and then subscribes to its
 * notifications, which come back as onPlayEvent calls on the widget. The rectangle and the
 * keep-ratio choice live in the wrapper, not in the movie player, so they survive a change of
 * movie and may be set before the first one. Commands that need a movie do nothing while there is
 * none.
 */
#include "bolt/ui/platform/VideoPlayerWrapper.h"

#include "bolt/foundation/FileUtils.h"
#include "bolt/platform/ios/BTEAGLView.h"
#include "bolt/ui/platform/NativeViewFrame.h"
#include "bolt/ui/platform/VideoPlayer.h"

namespace bolt {
namespace experimental {
namespace ui {

// Named rather than anonymous: unity builds put several files into one unit.
namespace video_view_wrapper_detail {

// Clears the player's own backdrop, so that the strips AspectFit leaves around the picture are not
// painted by it.
void clearBackgrounds(sim::MoviePlayer& player) {
    player.backgroundView().setBackgroundColor(sim::OverlayView::kClearColor);
    player.view().setBackgroundColor(sim::OverlayView::kClearColor);
    for (const auto& subview : player.view().ownSubviews())
        subview->setBackgroundColor(sim::OverlayView::kClearColor);
}

sim::MovieScalingMode scalingMode(bool keepRatio) {
    // For a 16:9 movie in a 160 by 160 view, AspectFit shows a 160 by 90 picture, while Fill
    // stretches it to the whole square.
    return keepRatio ? sim::MovieScalingMode::AspectFit : sim::MovieScalingMode::Fill;
}

}  // namespace video_view_wrapper_detail

UIVideoViewWrapperIos::UIVideoViewWrapperIos(VideoPlayer* player) : _videoPlayer(player) {}

UIVideoViewWrapperIos::~UIVideoViewWrapperIos() {
    // Must happen before the wrapper goes: the observers capture this, and the movie player is
    // held by a shared_ptr that could have other holders.
    dismantleMoviePlayer();
    _videoPlayer = nullptr;
}

// May be called with nothing in place, or twice in a row, because both parts check their pointer
// and null it. The observer numbers are left stale, which is harmless as they are used only while
// a movie player exists.
void UIVideoViewWrapperIos::dismantleMoviePlayer() {
    if (_moviePlayer) {
        // Observers go first, so the old movie reports nothing while it stops.
        _moviePlayer->removeObserver(_finishObserver);
        _moviePlayer->removeObserver(_stateObserver);
        _moviePlayer->stop();
        _moviePlayer->view().removeFromSuperview();
        _moviePlayer.reset();
    }
    if (_hostView) {
        // Balances the retain in setURL. It follows removeFromSuperview so that the device view is
        // still held while the movie's view comes off it.
        _hostView->release();
        _hostView = nullptr;
    }
}

std::string UIVideoViewWrapperIos::fullPathFromRelativePath(const std::string& relativePath) {
    return FileUtils::getInstance()->fullPathForFilename(relativePath);
}

void UIVideoViewWrapperIos::setURL(int source, const std::string& url) {
    // Done even when the same source is set again, so the playback position does not carry over.
    dismantleMoviePlayer();
    // The number is VideoPlayer's Source::URL, passed as an int because that enum is private to
    // the widget.
    if (source == 1) {
        _moviePlayer = sim::MoviePlayer::create(sim::URL::fromString(url));
        _moviePlayer->setSourceType(sim::MovieSourceType::Streaming);
    } else {
        _moviePlayer = sim::MoviePlayer::create(sim::URL::fileURLWithPath(fullPathFromRelativePath(url)));
        _moviePlayer->setSourceType(sim::MovieSourceType::File);
    }
    _moviePlayer->setAllowsAirPlay(false);
    _moviePlayer->setControlStyle(sim::MovieControlStyle::Embedded);
    _moviePlayer->view().setUserInteractionEnabled(true);
    video_view_wrapper_detail::clearBackgrounds(*_moviePlayer);
    _moviePlayer->setScalingMode(video_view_wrapper_detail::scalingMode(_keepRatioEnabled));
    // Without a device view the movie player is still created and accepts commands, but its view
    // is attached to nothing and _hostView stays null.
    if (BTEAGLView* device = bolt::ui::detail::deviceView()) {
        device->retain();
        _hostView = device;
        _moviePlayer->view().addToSurfaceView(device->surfaceView());
    }
    // Subscribing comes last, so the configuration above cannot reach the widget as an event. The
    // returned numbers are needed to unsubscribe in dismantleMoviePlayer.
    _finishObserver = _moviePlayer->addObserver(
        sim::MovieNotificationKind::PlaybackDidFinish,
        [this](const sim::MovieNotification& notification) { videoFinished(notification); });
    _stateObserver = _moviePlayer->addObserver(sim::MovieNotificationKind::PlaybackStateDidChange,
                                               [this](const sim::MovieNotification&) { playStateChange(); });
}

// Stores the rectangle even without a movie, so one that arrives before the first setURL is not
// lost.
void UIVideoViewWrapperIos::setFrame(int left, int top, int width, int height) {
    _left = left;
    _top = top;
    _width = width;
    _height = height;
    if (_moviePlayer)
        _moviePlayer->view().setFrame(
            sim::ViewRect{double(left), double(top), double(width), double(height)});
}

void UIVideoViewWrapperIos::play() {
    if (!_moviePlayer) return;
    // A movie made by setURL has not been given the rectangle yet, and a widget that stands still
    // sends no new one from draw, so the stored values are applied here.
    _moviePlayer->view().setFrame(
        sim::ViewRect{double(_left), double(_top), double(_width), double(_height)});
    _moviePlayer->play();
}

void UIVideoViewWrapperIos::pause() {
    if (_moviePlayer) _moviePlayer->pause();
}

void UIVideoViewWrapperIos::resume() {
    // Only a paused movie goes on. Entering a scene therefore does not start one that was stopped.
    if (_moviePlayer && _moviePlayer->playbackState() == sim::MoviePlaybackState::Paused)
        _moviePlayer->play();
}

void UIVideoViewWrapperIos::stop() {
    if (_moviePlayer) _moviePlayer->stop();
}

void UIVideoViewWrapperIos::seekTo(float seconds) {
    if (_moviePlayer) _moviePlayer->setCurrentPlaybackTime(seconds);
}

void UIVideoViewWrapperIos::setVisible(bool visible) {
    if (_moviePlayer) _moviePlayer->view().setHidden(!visible);
}

void UIVideoViewWrapperIos::setKeepRatioEnabled(bool enabled) {
    // Kept for setURL, which applies it to the next movie player.
    _keepRatioEnabled = enabled;
    if (_moviePlayer) _moviePlayer->setScalingMode(video_view_wrapper_detail::scalingMode(enabled));
}

void UIVideoViewWrapperIos::setFullScreenEnabled(bool enabled) {
    // Not stored: without a movie the request is dropped, and setURL does not pass the mode on to
    // the next one.
    if (_moviePlayer) _moviePlayer->setFullscreen(enabled, true);
}

bool UIVideoViewWrapperIos::isFullScreenEnabled() const {
    return _moviePlayer && _moviePlayer->isFullscreen();
}

void UIVideoViewWrapperIos::videoFinished(const sim::MovieNotification& notification) {
    // A finish that arrives in the Stopped state is not reported as COMPLETED. The STOPPED event
    // comes from playStateChange instead.
    if (_videoPlayer && _moviePlayer && _moviePlayer->playbackState() != sim::MoviePlaybackState::Stopped) {
        _videoPlayer->onPlayEvent(static_cast<int>(VideoPlayer::EventType::COMPLETED));
    }
}

void UIVideoViewWrapperIos::playStateChange() {
    if (!_videoPlayer || !_moviePlayer) return;
    switch (_moviePlayer->playbackState()) {
        case sim::MoviePlaybackState::Stopped:
            _videoPlayer->onPlayEvent(static_cast<int>(VideoPlayer::EventType::STOPPED));
            break;
        case sim::MoviePlaybackState::Playing:
            _videoPlayer->onPlayEvent(static_cast<int>(VideoPlayer::EventType::PLAYING));
            break;
        case sim::MoviePlaybackState::Paused:
            _videoPlayer->onPlayEvent(static_cast<int>(VideoPlayer::EventType::PAUSED));
            break;
        // Other states raise no event, so the widget's isPlaying() keeps its last answer.
        default:
            break;
    }
}

}  // namespace ui
}  // namespace experimental
}  // namespace bolt
