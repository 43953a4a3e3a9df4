#pragma once

#include <string>

#include "bolt/platform/ios/Application.h"

struct lua_State;

// The game's application object: one static instance, made before `main` runs. Its launch hook
// brings up the script host and runs the game's first script; the background and foreground hooks
// run the game's life-cycle scripts around stopping and starting the frame loop.
class AppDelegate : public bolt::Application {
public:
    // How the launch went, for the shell to report. A first script that is missing, cannot be
    // read or deciphered, or raises an error is a failure (`error` tells which and why); one that
    // ran and answered true or a number other than 0 leaves `returned` set and the hook false.
    struct LaunchOutcome {
        bool ran = false;      // the hook has run
        bool started = false;  // the hook answered true
        bool failed = false;   // the script did not run to its end
        int returned = 0;      // what the script answered when it ran
        std::string error;
    };

    static constexpr const char* kFirstScript = "src/ignore_update/main.lua";
    static constexpr const char* kBackgroundScript = "src/app_delegate/ApplicationDidEnterBackground.lua";
    static constexpr const char* kForegroundScript = "src/app_delegate/ApplicationWillEnterForeground.lua";

    AppDelegate();
    ~AppDelegate() override;

    bool onLaunchFinished() override;
    void onEnterBackground() override;
    void onEnterForeground() override;
    // 8 bits per colour channel, 24-bit depth, 8-bit stencil, to the GL view.
    void provideGLContextAttributes();
    void initGLContextAttrs() override { provideGLContextAttributes(); }

    const LaunchOutcome& launchOutcome() const { return _outcome; }

    // At the end of the run, once the director has ended and before endAudio: each native service
    // ends the work still open (a photo picker waiting for the player, a recording or a playback,
    // a store request) without answering the scripts.
    static void endNativeServices();
    // At the end of the run, after endNativeServices: both audio engines stop their sounds and
    // close their devices, so a sound file being written is completed. A later play opens anew.
    static void endAudio();

private:
    LaunchOutcome _outcome;
};

// Opens the engine's binding modules on the interpreter, in their launch order. Answers 1.
int registerLuaModules(lua_State* L);
