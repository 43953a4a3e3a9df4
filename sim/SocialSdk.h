#pragma once

// Our stand-in for the social network's SDK: its application hooks, its login manager and its
// share dialog. It records what it was given; a test or the client's console finishes an open
// login as the SDK would (signed in with an access token, cancelled, or failed) and decides which
// dialog modes can show. The access token is kept only, never logged.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sim/NativeValue.h"

namespace sim {

class SocialSdk {
public:
    struct LoginResult {
        bool cancelled = false;
        std::string token;  // the access token's text after a successful login
    };
    // `error` is empty unless the login failed.
    using LoginCompletion = std::function<void(const LoginResult& result, const std::string& error)>;

    struct LoginRequest {
        std::vector<std::string> permissions;
        const void* fromController = nullptr;  // by identity
    };

    // Photo content of a share dialog.
    struct SharePhotoContent {
        std::shared_ptr<const std::vector<uint8_t>> image;  // the encoded image file
        int width = 0;
        int height = 0;
        bool userGenerated = false;
    };

    struct ShownDialog {
        SharePhotoContent content;
        const void* fromController = nullptr;
        int mode = 0;
    };

    class LoginManager {
    public:
        void logOut();
        void logIn(const std::vector<std::string>& permissions, const void* fromController,
                   LoginCompletion completion);
    };

    class ShareDialog {
    public:
        ShareDialog(const void* fromController, SharePhotoContent content)
            : _fromController(fromController), _content(std::move(content)) {}
        void setMode(int mode) { _mode = mode; }
        int mode() const { return _mode; }
        // Whether the dialog can show in its mode (see setUnavailableDialogModes).
        bool canShow() const;
        bool show();

    private:
        const void* _fromController;
        SharePhotoContent _content;
        int _mode = 0;
    };

    // The application hooks.
    static void applicationDidFinishLaunching(const NativeValue& launchOptions);
    static void activateApp();
    static void applicationDidBecomeActive();
    // Answers whether the URL was for the SDK: it starts with the scheme set by setURLScheme.
    static bool openURL(const std::string& url, const NativeValue& options);
    static void setURLScheme(const std::string& scheme);

    static std::optional<std::string> currentAccessToken();

    // Injection: the end of the oldest open login (false when none is open), the token the SDK
    // holds from an earlier run, and the dialog modes that cannot show.
    static bool completeLogin(const std::string& token);
    static bool cancelLogin();
    static bool failLogin(const std::string& error);
    static void setCurrentAccessToken(const std::optional<std::string>& token);
    static void setUnavailableDialogModes(const std::set<int>& modes);

    // What it was given.
    static int launches();
    static int activations();
    static int logOuts();
    static std::vector<LoginRequest> loginRequests();
    static size_t openLogins();
    static std::vector<ShownDialog> shownDialogs();
    static void reset();
};

}  // namespace sim
