#pragma once

#include <memory>
#include <string>

#include "sim/MoviePlayer.h"

namespace bolt {

class BTEAGLView;

namespace experimental {
namespace ui {

class VideoPlayer;

// The native side of the video player widget: it owns the platform's movie player for the file or
// URL last set, lays its view over the game's device view, forwards the playback commands and
// turns the movie player's notifications into the widget's events. Owned by the widget.
// Main thread only.
class UIVideoViewWrapperIos {
public:
    explicit UIVideoViewWrapperIos(VideoPlayer* player);
    // Stops the movie, takes its view off and stops observing.
    ~UIVideoViewWrapperIos();
    UIVideoViewWrapperIos(const UIVideoViewWrapperIos&) = delete;
    UIVideoViewWrapperIos& operator=(const UIVideoViewWrapperIos&) = delete;

    // The movie player, or null before the first file or URL.
    sim::MoviePlayer* moviePlayer() const { return _moviePlayer.get(); }

    // Source 1: a streamed URL; any other: a file found through the search paths. The movie player
    // in place is dismantled first (without an event).
    void setURL(int source, const std::string& url);
    static std::string fullPathFromRelativePath(const std::string& relativePath);
    // Points of the device view; kept for play.
    void setFrame(int left, int top, int width, int height);
    void play();
    void pause();
    void resume();
    void stop();
    void seekTo(float seconds);
    void setVisible(bool visible);
    void setKeepRatioEnabled(bool enabled);
    void setFullScreenEnabled(bool enabled);
    bool isFullScreenEnabled() const;

    // The movie player's notifications.
    void videoFinished(const sim::MovieNotification& notification);
    void playStateChange();

private:
    void dismantleMoviePlayer();

    int _left = 0;
    int _top = 0;
    int _width = 0;
    int _height = 0;
    bool _keepRatioEnabled = false;
    VideoPlayer* _videoPlayer = nullptr;  // the owner, not retained
    std::shared_ptr<sim::MoviePlayer> _moviePlayer;
    int _finishObserver = 0;
    int _stateObserver = 0;
    BTEAGLView* _hostView = nullptr;  // retained while the movie's view is on it
};

}  // namespace ui
}  // namespace experimental
}  // namespace bolt
