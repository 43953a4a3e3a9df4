#pragma once

// The client's run on the simulator, around the application: which window or headless surface the
// application controller gets, what the platform sends it during the run (going to the background
// and back, an opened URL, the tap the command line asked for), the end of the run at the frame
// limit, by the user or by the game ending its director, the last frame saved and the summary
// printed. The run's own control does not wait for frames: a game that stops drawing still ends at
// the limit or when the user asks. The application shell itself knows nothing of it beyond asking
// for the device view and handing over its GL view.

#include <string>
#include <vector>

#include "Options.h"

namespace bolt {
class BTEAGLView;
class GLViewImpl;
class Rect;
}  // namespace bolt

namespace mirbolt {

class ClientSession {
public:
    ClientSession(const Options& options, std::string screenshotPath);
    ~ClientSession();
    ClientSession(const ClientSession&) = delete;
    ClientSession& operator=(const ClientSession&) = delete;

    // The session of this run, or null.
    static ClientSession* current();

    // Before the director is made. The termination requests are taken from here on.
    void prepare();
    // Whether the device view goes into a window (false without a display).
    bool windowed() const { return _window; }
    // The device view the application controller asks for: a window's when possible, else headless.
    bolt::BTEAGLView* makeDeviceView(const bolt::Rect& frame, const std::string& pixelFormat,
                                     unsigned depthFormat);
    // Once the director has the GL view: the frame counter (on the director's host hooks, where no
    // script reaches it), the console and the platform events.
    // False when the run cannot go on (the console could not listen).
    bool attach(bolt::GLViewImpl* glView);
    // The launch was made to take longer, as on a slow device.
    void delayLaunch();

    // After the run loop returned: the summary, the last frame, the director's end. The exit status.
    int finish();
    // The launch failed or the first script stopped it: says so and ends. The exit status.
    int finishFailedLaunch();

private:
    static void frameDrawnHook();
    static void directorEndingHook();
    void onFrameDrawn();
    void onDirectorEnding();
    // Once per display refresh, drawn or not: a frame time with frames stopped counts toward the
    // frame limit (unless the platform has the application in the background for a while, as the
    // run asked), and the end by the user is noticed without a frame.
    void onRunControlTick();
    // Ends the run when its limit is reached, the user asked or the game ended its director.
    void endRunIfDue();
    // What the summary tells of the view, read while the director and its view still exist.
    void noteView();
    void scheduleEvents();
    void tapNamedNode(const std::string& name);
    // At the end of the run: why the tap asked for was not sent, once, as a warning.
    void warnOfTapNotSent();
    std::string gameSummary();

    Options _options;
    std::string _screenshotPath;
    bool _window = false;
    bool _consoleEnabled = false;
    int _frameLimit = 0;
    int _frames = 0;
    // Frame times that passed with the game's frames stopped.
    int _framesNotDrawn = 0;
    bool _inScheduledBackground = false;
    int _runControlTimer = 0;
    long _lastDrawCalls = 0;
    long _lastVertices = 0;
    int _lastActions = 0;
    int _lastNodes = 0;
    bool _endedByUser = false;
    bool _endedByGame = false;
    bool _ending = false;
    bool _finishing = false;
    bool _directorGone = false;
    int _frameWidth = 0;
    int _frameHeight = 0;
    std::string _rendererName = "unknown";
    std::string _screenshotError = "no frame was drawn";
    bool _screenshotSaved = false;
    std::vector<std::string> _scenesEntered;
    void* _lastScene = nullptr;
    int _sceneSwitches = 0;
    int _tapsSent = 0;
    bool _tapTimed = false;
    double _tapTargetSeconds = 0.0;
    int _tapTimer = 0;
    // The node to tap has shown at least once; it showed in the last frame looked at; its tap came due.
    bool _tapNodeSeen = false;
    bool _tapNodeShowing = false;
    bool _tapDue = false;
    std::vector<int> _eventTimers;
    double _start = 0.0;
    double _wallStart = 0.0;
    bolt::GLViewImpl* _glView = nullptr;
    bolt::BTEAGLView* _eaglView = nullptr;
};

}  // namespace mirbolt
