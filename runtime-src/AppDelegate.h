#pragma once

#include "DemoScenes.h"
#include "bolt/platform/ios/Application.h"

namespace mirbolt {

// The game's application object. Until the script host runs the game's scripts, the launch hook
// starts the native demo.
class AppDelegate : public bolt::Application {
public:
    // Installs the text library's statistics labels, so they are ready when the director takes
    // its view.
    explicit AppDelegate(DemoReport* report);

    // 60 frames a second with the statistics shown, then the first scene.
    bool onLaunchFinished() override;
    void onEnterBackground() override;
    void onEnterForeground() override;
    // 8 bits per colour channel, 24-bit depth, 8-bit stencil.
    void initGLContextAttrs() override;

private:
    DemoScenes _demo;
};

}  // namespace mirbolt
