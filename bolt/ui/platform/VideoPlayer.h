#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "bolt/ui/widgets/Widget.h"

namespace bolt {
namespace experimental {
namespace ui {

class UIVideoViewWrapperIos;

// A video file or stream played in a rectangle of the screen: a widget that draws nothing itself
// and keeps the platform's movie view over its rectangle, forwards the playback commands and
// reports the movie's playing, paused, stopped and completed states to its listener. Entering a
// running scene resumes a paused movie and leaving it pauses the movie; the player's own actions
// and timers are not paused by that. Main thread only.
class VideoPlayer : public bolt::ui::Widget {
public:
    enum class EventType : int32_t { PLAYING = 0, PAUSED = 1, STOPPED = 2, COMPLETED = 3 };
    using ccVideoPlayerCallback = std::function<void(Ref* sender, EventType type)>;

    static VideoPlayer* create();
    ~VideoPlayer() override;

    // A file found through the search paths / a streamed URL; each replaces the movie in place.
    virtual void setFileName(const std::string& videoPath);
    virtual const std::string& getFileName() const { return _videoURL; }
    virtual void setURL(const std::string& videoURL);
    virtual const std::string& getURL() const { return _videoURL; }

    // Every command is ignored while no file or URL is set.
    virtual void play();
    virtual void stop();
    virtual void seekTo(float sec);
    // True exactly when the last event was PLAYING.
    virtual bool isPlaying() const { return _isPlaying; }

    virtual void setKeepAspectRatioEnabled(bool enable);
    virtual bool isKeepAspectRatioEnabled() const { return _keepAspectRatioEnabled; }
    virtual void setFullScreenEnabled(bool fullscreen);
    virtual bool isFullScreenEnabled() const;

    virtual void addEventListener(const ccVideoPlayerCallback& callback);
    // The movie reached a state (an EventType number).
    virtual void onPlayEvent(int event);

    void pause() override;
    void resume() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using bolt::ui::Widget::draw;
    void setVisible(bool visible) override;

    // The native side, for the platform layer and tests.
    UIVideoViewWrapperIos* nativeWrapper() const { return _videoView.get(); }

protected:
    VideoPlayer();
    bolt::ui::Widget* createCloneInstance() override;
    void copyOwnProperties(bolt::ui::Widget* model) override;

private:
    enum class Source : int32_t { FILENAME = 0, URL = 1 };

    bool _isPlaying = false;
    bool _keepAspectRatioEnabled = false;
    std::string _videoURL;
    Source _videoSource = Source::FILENAME;
    ccVideoPlayerCallback _eventCallback;
    std::unique_ptr<UIVideoViewWrapperIos> _videoView;
};

}  // namespace ui
}  // namespace experimental
}  // namespace bolt
