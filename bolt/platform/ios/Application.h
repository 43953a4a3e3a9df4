#pragma once

#include <string>

#include "bolt/platform/ios/ApplicationProtocol.h"

namespace bolt {

// The application object of the device: one per process (the application's subclass of it is
// built before anything else runs). It launches the game, drives the frame clock through the
// director caller, and answers the device's language and kind. While it lives it fills the
// director's application table, so the director can change the frame rate and relaunch the game
// after a restart. Main thread only.
class Application : public ApplicationProtocol {
public:
    // Becomes the process's application object.
    Application();
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The process's application object, or null.
    static Application* getInstance();

    // Runs the launch hook; when it answers true, starts the frame clock, otherwise makes sure no
    // frame clock runs. Answers 0 either way.
    int run();

    void setAnimationInterval(double interval) override;
    // From the first preferred language; 0 (English) for every language not in the list.
    LanguageType getCurrentLanguage() override;
    const char* getCurrentLanguageCode() override;
    Platform getTargetPlatform() override;
    // False for text that is not a URL and when the system refuses to open it.
    bool openURL(const std::string& url) override;
    virtual void reservedNoOp() {}

private:
    // The director's application table.
    static void directorSetAnimationInterval(double interval);
    // After the director's restart has reset everything, the game is launched again: without that
    // the restarted director would draw nothing for ever.
    static void directorRestarted();

    void launch();
};

}  // namespace bolt
