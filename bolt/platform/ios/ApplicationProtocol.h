#pragma once

#include <string>

namespace bolt {

// The user's language, as the application object answers it.
enum class LanguageType : int {
    ENGLISH = 0,
    CHINESE = 1,
    FRENCH = 2,
    ITALIAN = 3,
    GERMAN = 4,
    SPANISH = 5,
    DUTCH = 6,
    RUSSIAN = 7,
    KOREAN = 8,
    JAPANESE = 9,
    HUNGARIAN = 10,
    PORTUGUESE = 11,
    ARABIC = 12,
    NORWEGIAN = 13,
    POLISH = 14,
    TURKISH = 15,
    UKRAINIAN = 16,
    ROMANIAN = 17,
    BULGARIAN = 18,
};

// How the engine talks to the application object. The application's own subclass supplies the
// three life-cycle hooks; the platform implementation supplies the rest.
class ApplicationProtocol {
public:
    enum class Platform : int {
        OS_IPHONE = 4,  // also the iPod
        OS_IPAD = 5,
    };

    // Tears down the script engine, then the autorelease pools: the application object outlives
    // everything else, so it is the one that cleans up last.
    virtual ~ApplicationProtocol();

    // The launch hook; only a true answer starts the frame clock.
    virtual bool onLaunchFinished() = 0;
    virtual void onEnterBackground() = 0;
    virtual void onEnterForeground() = 0;
    // Restarts the frame clock at this many seconds per frame.
    virtual void setAnimationInterval(double interval) = 0;
    // Chooses the GL context attributes before the view is made; keeps the defaults here.
    virtual void initGLContextAttrs() {}
    virtual LanguageType getCurrentLanguage() = 0;
    // Two letters, in a buffer that the next call overwrites.
    virtual const char* getCurrentLanguageCode() = 0;
    virtual Platform getTargetPlatform() = 0;
    virtual bool openURL(const std::string& url) = 0;
};

}  // namespace bolt
