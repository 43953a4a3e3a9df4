#pragma once

// The native class whose class methods the game's scripts call through LuaObjcBridge
// ("callStaticMethod") for push data, location, device and network facts, the mute state, OAuth
// sign-in and attribution events, screenshots and sharing, launch-URL parameters and the photo
// album. The application controller hands it the platform's events through the native-only methods
// (push token and payloads, locations, the mute answer, screenshots, sign-in results, opened URLs).
//
// Every method is a class method and all state is process-wide; main thread only. Script handlers
// are bridge function ids, kept for the rest of the run; a handler is called with one table of
// results (or none) on the engine's script stack.
//
// Object arguments and results are sim::NativeValue, as the bridge passes them: a script's table
// arrives as one dictionary, a text as a string value, and nil as a nil value.

#include <cstdint>
#include <memory>
#include <string>

#include "sim/NativeValue.h"

namespace sim {
class LocationManager;
struct Location;
}  // namespace sim

class SDKGameManager {
public:
    static constexpr const char* kClassName = "SDKGameManager";

    // Makes the class and its methods known to the bridge (sim::NativeClasses), where the scripts
    // and the application controller find them by selector. setLocationManager: takes a native
    // object no table can stand for: the controller calls it directly. A location travels as
    // {latitude = number, longitude = number}.
    static void registerNativeClass();
    // Back to the empty state of a new run: every kept value and handler forgotten (tests).
    static void resetState();

    // A shared instance; it carries no state.
    static SDKGameManager* sharedManager();
    static void purgeSharedManager();

    // Notifications and push.
    static sim::NativeValue getNotificationToken();
    static void setNotificationToken(const sim::NativeValue& token);
    static sim::NativeValue getNotificationInfo();
    static void setNotificationInfo(const sim::NativeValue& info);
    static void resetNotificationInfo();
    // The push payload the application was launched with, kept as pretty-printed JSON text.
    static void setNotificationLauchInfo(const sim::NativeValue& payload);
    static void setNotificationInGameCallback(const sim::NativeValue& args);  // "funCallback"
    // The alert of a push that arrived in the game: a text, or the platform's alert dictionary, of
    // which the "body" (else the "title") text is passed on.
    static void noticeRemoteInfoInGame(const sim::NativeValue& alert);

    // Location.
    static void setLocationManager(std::shared_ptr<sim::LocationManager> manager);
    static void startLocation();
    static void stopLocation();
    static int checkLocationServer();
    static int checkLocationPremisstion();
    static void requestLocationPremisstion();
    static void setCurrentLocation(const sim::Location& location);
    static std::string getCurrentLocation();

    // Device, network and mute.
    static std::string getDeviceModel();
    static std::string getSystemVersion();
    static std::string getIosAdId();
    static sim::NativeValue getCountryCode();
    static std::string getLocalTimeZone();
    static std::string getNetOperationName();
    static sim::NativeValue getNetCarrierName();
    static void checkVoiceMute();
    static void setIsMute(int muted);
    static int getIsMute();
    static int isWxAppInstall();

    // Sign-in and attribution.
    static void gpLogin(const sim::NativeValue& args);  // "callback"
    // errorFlag 0 for success, 1 for an error (with the token ""); a nil token does nothing.
    static void gpLoginCallback(int errorFlag, const sim::NativeValue& idToken);
    static void gpLogout();
    static void adjustTrackEvent(const sim::NativeValue& args);  // "eventName"

    // Screenshots, sharing and the album.
    static void setScreenShotInGameCallback(const sim::NativeValue& args);  // "funCallback"
    // The PNG data of a screenshot the player just took.
    static void screenShotInGame(const sim::NativeValue& pngData);
    static void share(const sim::NativeValue& args);
    static int isAppInstalled(const sim::NativeValue& args);            // "platformName"
    static void setShareSucceedCallbcak(const sim::NativeValue& args);  // "funCallback"
    static void callShareSucceedCallbcak(const sim::NativeValue& scene, const sim::NativeValue& platform);
    static void saveToAlbum(const sim::NativeValue& args);  // "imagePath", below the writable folder

    // Launch URLs and the room number.
    static void setSchemeUrlParams(const sim::NativeValue& params);
    static std::string getSchemeUrlParams();
    static void setSchemeUrlInGameCallbcak(const sim::NativeValue& args);  // "funCallback"
    static void callSchemeUrlInGameCallbcak(const sim::NativeValue& type, const sim::NativeValue& platform);
    static void setRoomNumberStr(const sim::NativeValue& word);
    static int getRoomNumberStr();
    static void resetRoomNumber();

    // The sharing service's platform code for a name; `withMessaging` also knows "ShortMessage"
    // and "Email" (share does, isAppInstalled does not). Unknown names share through 10.
    static int platformCode(const std::string& name, bool withMessaging);
    // Whether a screenshot is kept for the next share.
    static bool hasKeptScreenshot();
};
