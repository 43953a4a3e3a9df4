#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "sim/OverlayView.h"
#include "sim/URL.h"

namespace sim {

// The platform's numbers for the movie player's states and settings.
enum class MoviePlaybackState : int {
    Stopped = 0,
    Playing = 1,
    Paused = 2,
    Interrupted = 3,
    SeekingForward = 4,
    SeekingBackward = 5
};
enum class MovieSourceType : int { Unknown = 0, File = 1, Streaming = 2 };
enum class MovieControlStyle : int { None = 0, Embedded = 1, Fullscreen = 2, Default = 3 };
enum class MovieScalingMode : int { None = 0, AspectFit = 1, AspectFill = 2, Fill = 3 };
enum class MovieFinishReason : int { PlaybackEnded = 0, PlaybackError = 1, UserExited = 2 };

enum class MovieNotificationKind { PlaybackStateDidChange, PlaybackDidFinish };

struct MovieNotification {
    MovieNotificationKind kind = MovieNotificationKind::PlaybackStateDidChange;
    MovieFinishReason finishReason = MovieFinishReason::PlaybackEnded;  // for PlaybackDidFinish
};

// Our stand-in for the platform's movie player: a playback-state machine with the platform's two
// notifications, a view (with a background view and a controls subview) to lay over the game, and
// no decoding. A change of state posts PlaybackStateDidChange; stop also posts PlaybackDidFinish
// (reason UserExited) after the state change. Tests play the movie's part: it runs to its end,
// or the platform interrupts it. Held by shared pointers, so that an observer may drop the player
// while it posts. Main thread only.
class MoviePlayer : public std::enable_shared_from_this<MoviePlayer> {
public:
    using Observer = std::function<void(const MovieNotification&)>;

    // The content URL may be missing (the text was no URL): the player then never plays.
    static std::shared_ptr<MoviePlayer> create(const std::optional<URL>& contentURL);
    ~MoviePlayer();
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    const std::optional<URL>& contentURL() const { return _contentURL; }
    MovieSourceType sourceType() const { return _sourceType; }
    void setSourceType(MovieSourceType type) { _sourceType = type; }
    bool allowsAirPlay() const { return _allowsAirPlay; }
    void setAllowsAirPlay(bool allows) { _allowsAirPlay = allows; }
    MovieControlStyle controlStyle() const { return _controlStyle; }
    void setControlStyle(MovieControlStyle style) { _controlStyle = style; }
    MovieScalingMode scalingMode() const { return _scalingMode; }
    void setScalingMode(MovieScalingMode mode) { _scalingMode = mode; }

    // The movie's view: its background view and its controls are its own subviews.
    OverlayView& view() { return *_view; }
    OverlayView& backgroundView() { return *_backgroundView; }

    MoviePlaybackState playbackState() const { return _state; }
    void play();
    void pause();
    void stop();
    double currentPlaybackTime() const { return _currentTime; }
    void setCurrentPlaybackTime(double seconds) { _currentTime = seconds; }

    bool isFullscreen() const { return _fullscreen; }
    void setFullscreen(bool fullscreen, bool animated);

    // Observers are called in the order they were added; one removed while a notification is
    // delivered is not called any more.
    int addObserver(MovieNotificationKind kind, Observer observer);
    void removeObserver(int id);
    size_t observerCount() const { return _observers.size(); }

    // ---- the movie's and the platform's part, for tests ----
    // The movie ran out (or failed): PlaybackDidFinish with the reason; the state stays as it is.
    void playToEnd(MovieFinishReason reason = MovieFinishReason::PlaybackEnded);
    // The platform moves the player to a state (an interruption, seeking), with its notification.
    void changeStateFromPlatform(MoviePlaybackState state);

    // Players alive in the process, for tests of who dismantles what.
    static int liveCount();

private:
    explicit MoviePlayer(const std::optional<URL>& contentURL);
    void setState(MoviePlaybackState state);
    void post(const MovieNotification& notification);

    struct Entry {
        int id;
        MovieNotificationKind kind;
        Observer observer;
    };

    std::optional<URL> _contentURL;
    MovieSourceType _sourceType = MovieSourceType::Unknown;
    bool _allowsAirPlay = true;
    MovieControlStyle _controlStyle = MovieControlStyle::Default;
    MovieScalingMode _scalingMode = MovieScalingMode::AspectFit;
    std::unique_ptr<OverlayView> _view;
    OverlayView* _backgroundView = nullptr;
    MoviePlaybackState _state = MoviePlaybackState::Stopped;
    double _currentTime = 0.0;
    bool _fullscreen = false;
    std::vector<Entry> _observers;
    int _nextObserverId = 1;
};

}  // namespace sim
