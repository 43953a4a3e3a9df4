/*
 * Keeps a movie player's playback state and tells observers about it, without playing anything.
 * play(), pause(), stop() and the platform's changes go through setState(), which posts only on a
 * real change; stop() and playToEnd() also post the finish. Observers run synchronously inside
 * post() and may call back into the player, so its fields must be up to date before a post.
 */
#include "sim/MoviePlayer.h"

#include <algorithm>

namespace sim {

// Named rather than anonymous: unity builds put several files into one unit.
namespace movie_player_detail {
int livePlayers = 0;
}  // namespace movie_player_detail

std::shared_ptr<MoviePlayer> MoviePlayer::create(const std::optional<URL>& contentURL) {
    // The player must be owned by a shared_ptr, because post() calls shared_from_this(). The
    // constructor is private, which rules out make_shared here.
    return std::shared_ptr<MoviePlayer>(new MoviePlayer(contentURL));
}

MoviePlayer::MoviePlayer(const std::optional<URL>& contentURL)
    : _contentURL(contentURL), _view(std::make_unique<OverlayView>("MPMovieView")) {
    ++movie_player_detail::livePlayers;
    _view->setBackgroundColor(OverlayView::Color{0.0f, 0.0f, 0.0f, 1.0f});
    _backgroundView = &_view->addOwnSubview("MPMovieBackgroundView");
    _backgroundView->setBackgroundColor(OverlayView::Color{0.0f, 0.0f, 0.0f, 1.0f});
    _view->addOwnSubview("MPMovieControls").setBackgroundColor(OverlayView::Color{0.0f, 0.0f, 0.0f, 0.5f});
}

MoviePlayer::~MoviePlayer() {
    --movie_player_detail::livePlayers;
}

int MoviePlayer::liveCount() {
    return movie_player_detail::livePlayers;
}

void MoviePlayer::setState(MoviePlaybackState state) {
    if (_state == state) return;
    _state = state;
    // An observer may drop the last outside reference, so the player can be gone once post()
    // returns; touch no member after this. The finish reason is only a filler for this kind.
    post(MovieNotification{MovieNotificationKind::PlaybackStateDidChange, MovieFinishReason::PlaybackEnded});
}

void MoviePlayer::play() {
    if (!_contentURL) return;
    setState(MoviePlaybackState::Playing);
}

void MoviePlayer::pause() {
    if (_state == MoviePlaybackState::Stopped) return;
    setState(MoviePlaybackState::Paused);
}

void MoviePlayer::stop() {
    if (_state == MoviePlaybackState::Stopped) return;
    // Kept alive until both notifications are out, whatever the observers do.
    std::shared_ptr<MoviePlayer> self = shared_from_this();
    // Rewound before the posts, so observers of the stop already read time 0.
    _currentTime = 0.0;
    setState(MoviePlaybackState::Stopped);
    post(MovieNotification{MovieNotificationKind::PlaybackDidFinish, MovieFinishReason::UserExited});
}

void MoviePlayer::setFullscreen(bool fullscreen, bool animated) {
    _fullscreen = fullscreen;
}

int MoviePlayer::addObserver(MovieNotificationKind kind, Observer observer) {
    const int id = _nextObserverId++;
    _observers.push_back(Entry{id, kind, std::move(observer)});
    return id;
}

void MoviePlayer::removeObserver(int id) {
    _observers.erase(
        std::remove_if(_observers.begin(), _observers.end(), [id](const Entry& e) { return e.id == id; }),
        _observers.end());
}

void MoviePlayer::playToEnd(MovieFinishReason reason) {
    post(MovieNotification{MovieNotificationKind::PlaybackDidFinish, reason});
}

void MoviePlayer::changeStateFromPlatform(MoviePlaybackState state) {
    // Skips the checks in play() and pause(): a player without a URL, or a stopped one, can be
    // moved to any state.
    setState(state);
}

void MoviePlayer::post(const MovieNotification& notification) {
    std::shared_ptr<MoviePlayer> self = shared_from_this();
    // Ids are collected first because an observer may add or remove entries, which would
    // invalidate iterators. With observers 1, 2 and 3, if 1 removes 2, then 3 is still called; one
    // added meanwhile waits for the next post.
    std::vector<int> ids;
    for (const Entry& entry : _observers) {
        if (entry.kind == notification.kind) ids.push_back(entry.id);
    }
    for (int id : ids) {
        auto found =
            std::find_if(_observers.begin(), _observers.end(), [id](const Entry& e) { return e.id == id; });
        if (found == _observers.end()) continue;
        Observer observer = found->observer;  // the observer may remove itself
        observer(notification);
    }
}

}  // namespace sim
