#pragma once

// The native class through which the game's scripts sign the player in with the social network
// and share a photo there (LuaObjcBridge "callStaticMethod"). The social network's SDK does the
// work (sim/SocialSdk.h); this class fixes what it is given and what the scripts receive:
// {msg = "0 " followed by the access token} after a login, {msg = "1"} after an error or a
// cancellation. Main thread only; all state is process-wide.

#include "sim/NativeValue.h"

class FacebookApi {
public:
    static constexpr const char* kClassName = "FacebookApi";

    // Makes the class known to the bridge. setControllerView: takes a native controller and is for
    // the application controller only.
    static void registerNativeClass();
    // Forgets the controller, the login manager and the login handler (tests).
    static void resetState();

    // The root view controller the SDK presents from, by identity; also makes the login manager.
    static void setControllerView(const void* rootViewController);
    static void login(const sim::NativeValue& args);  // "funCallback"
    static void fbEvent(const sim::NativeValue& text);
    static bool isLoggedIn();
    // "imageUri": the full path of an image file inside the Documents folder.
    static void share(const sim::NativeValue& args);

    // The SDK's dialog modes this class uses: the native one, and the one it falls back to.
    static constexpr int kDialogModeNative = 1;
    static constexpr int kDialogModeFallback = 5;
};
