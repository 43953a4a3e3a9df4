/*
 * Connects the widget tree to the movie wrapper that each player owns. Commands go down to the
 * wrapper once a file or URL is set, and movie states come back through onPlayEvent, which updates
 * the playing flag and calls the listener. The rectangle follows the node through draw, so it
 * reaches the movie only when the node is drawn with a changed transform. The source kind is
 * remembered beside the path because a clone needs both to open its own movie.
 */
#include "bolt/ui/platform/VideoPlayer.h"

#include <new>

#include "bolt/scene/nodes/Node.h"
#include "bolt/ui/platform/NativeViewFrame.h"
#include "bolt/ui/platform/VideoPlayerWrapper.h"

namespace bolt {
namespace experimental {
namespace ui {

VideoPlayer* VideoPlayer::create() {
    auto* player = new (std::nothrow) VideoPlayer();
    if (player && player->init()) {
        player->autorelease();
        return player;
    }
    // Reached with null too, where delete does nothing. A player whose init failed is not yet in
    // the autorelease pool, so it is freed just once.
    delete player;
    return nullptr;
}

VideoPlayer::VideoPlayer() : _videoView(std::make_unique<UIVideoViewWrapperIos>(this)) {}

// Defined here because the header only forward-declares the wrapper, and unique_ptr needs the
// complete type to delete it.
VideoPlayer::~VideoPlayer() = default;

void VideoPlayer::setFileName(const std::string& videoPath) {
    _videoURL = videoPath;
    _videoSource = Source::FILENAME;
    _videoView->setURL(static_cast<int>(Source::FILENAME), videoPath);
}

void VideoPlayer::setURL(const std::string& videoURL) {
    _videoURL = videoURL;
    _videoSource = Source::URL;
    _videoView->setURL(static_cast<int>(Source::URL), videoURL);
}

void VideoPlayer::play() {
    if (!_videoURL.empty()) _videoView->play();
}

void VideoPlayer::stop() {
    if (!_videoURL.empty()) _videoView->stop();
}

void VideoPlayer::pause() {
    if (!_videoURL.empty()) _videoView->pause();
}

void VideoPlayer::resume() {
    if (!_videoURL.empty()) _videoView->resume();
}

void VideoPlayer::seekTo(float sec) {
    if (!_videoURL.empty()) _videoView->seekTo(sec);
}

void VideoPlayer::setKeepAspectRatioEnabled(bool enable) {
    if (_keepAspectRatioEnabled == enable) return;
    _keepAspectRatioEnabled = enable;
    _videoView->setKeepRatioEnabled(enable);
}

void VideoPlayer::setFullScreenEnabled(bool fullscreen) {
    _videoView->setFullScreenEnabled(fullscreen);
}

bool VideoPlayer::isFullScreenEnabled() const {
    return _videoView->isFullScreenEnabled();
}

void VideoPlayer::addEventListener(const ccVideoPlayerCallback& callback) {
    _eventCallback = callback;
}

void VideoPlayer::onPlayEvent(int event) {
    // Set before the listener runs, so isPlaying() called inside it already agrees with the event.
    _isPlaying = event == static_cast<int>(EventType::PLAYING);
    if (!_eventCallback) return;
    // The listener may take the player off the scene, or give it a new listener.
    const ccVideoPlayerCallback callback = _eventCallback;
    callOut([&] { callback(this, static_cast<EventType>(event)); });
}

void VideoPlayer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Widget::draw(renderer, transform, flags);
    // An unchanged transform keeps the rectangle sent last, which the wrapper stores.
    if (!(flags & Node::FLAGS_TRANSFORM_DIRTY)) return;
    bolt::ui::detail::NativeViewFrame frame;
    if (!bolt::ui::detail::nativeViewFrame(*this, &frame)) return;
    using bolt::ui::detail::truncatedFrameValue;
    // The wrapper takes whole points: x = 10.9 becomes 10 and x = -0.5 becomes 0.
    _videoView->setFrame(truncatedFrameValue(frame.x), truncatedFrameValue(frame.y),
                         truncatedFrameValue(frame.width), truncatedFrameValue(frame.height));
}

void VideoPlayer::setVisible(bool visible) {
    Widget::setVisible(visible);
    if (!_videoURL.empty()) _videoView->setVisible(visible);
}

bolt::ui::Widget* VideoPlayer::createCloneInstance() {
    return VideoPlayer::create();
}

void VideoPlayer::copyOwnProperties(bolt::ui::Widget* model) {
    auto* player = dynamic_cast<VideoPlayer*>(model);
    // A model of another type leaves this widget's own properties as they were.
    if (!player) return;
    _isPlaying = player->_isPlaying;
    _keepAspectRatioEnabled = player->_keepAspectRatioEnabled;
    _videoURL = player->_videoURL;
    _videoSource = player->_videoSource;
    _eventCallback = player->_eventCallback;
    // The clone gets a movie of its own for the same file or URL, so that its commands play.
    _videoView->setKeepRatioEnabled(_keepAspectRatioEnabled);
    // Comes after the source fields are copied, since it reads both. A model without a source
    // leaves the clone without a movie.
    if (!_videoURL.empty()) _videoView->setURL(static_cast<int>(_videoSource), _videoURL);
}

}  // namespace ui
}  // namespace experimental
}  // namespace bolt
