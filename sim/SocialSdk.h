#pragma once

// Our stand-in for the social network's SDK: its application hooks, its login manager, the older
// generation's active session, and its dialogs. It records what it was given; a test or the
// client's console finishes an open login as the SDK would (signed in with an access token,
// cancelled, or failed, with the SDK's error categories), ends or extends an open session, answers
// permission requests, and decides which dialog modes can show. The access token is kept only,
// never logged.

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
        std::string token;   // the access token's text after a successful login
        std::string userId;  // the "id" of the player's profile after a successful login
    };
    // `error` is empty unless the login failed.
    using LoginCompletion = std::function<void(const LoginResult& result, const std::string& error)>;

    struct LoginRequest {
        std::vector<std::string> permissions;
        const void* fromController = nullptr;  // by identity
        bool allowLoginUI = true;              // a session's login; the stand-in always shows it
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

    // The older generation's session, which the plug-in layer's user plug-in signs in with: one
    // active session at a time, opened with read permissions and a state handler that hears every
    // change of its state while it is the active one.
    enum class SessionState { Created, Open, OpenTokenExtended, Closed, ClosedLoginFailed };
    // How the SDK classes an error.
    enum class ErrorCategory { Other, UserCancelled, ReopenSession };
    struct SessionError {
        SessionError() = default;
        SessionError(int errorCode, std::string text, ErrorCategory kind = ErrorCategory::Other)
            : code(errorCode), description(std::move(text)), category(kind) {}

        int code = 0;
        std::string description;
        ErrorCategory category = ErrorCategory::Other;
        bool shouldNotifyUser = false;  // the SDK has a message of its own for the player
        std::string userMessage;
        // The server's parsed JSON answer when one came ({"body": {"error": {"message": ...}}}).
        NativeValue parsedResponse;
    };
    using SessionStateHandler =
        std::function<void(SessionState state, const std::optional<SessionError>& error)>;
    // Makes a new active session (the one before is dropped, unheard) and opens it: it ends with
    // completeLogin, cancelLogin or failLogin like the login manager's logins.
    static void openActiveSession(const std::vector<std::string>& readPermissions, bool allowLoginUI,
                                  SessionStateHandler handler);
    static SessionState activeSessionState();
    static bool isActiveSessionOpen();  // open, or open with an extended token
    // The open session's permission names; none while no session is open.
    static std::optional<std::vector<std::string>> activeSessionPermissions();
    static std::string activeSessionToken();
    // Closes the active session (its handler hears the closed state unless it was closed already)
    // and forgets the cached token; counted with the log-outs.
    static void closeActiveSessionAndClearToken();
    // More read permissions for the open session; ends with grantPermissions or refusePermissions.
    using PermissionsCompletion = std::function<void(const std::optional<SessionError>& error)>;
    static void requestNewReadPermissions(const std::vector<std::string>& permissions,
                                          PermissionsCompletion completion);
    // The signed-in player's profile ({"id": ...}): answered at once from the open session, or with
    // the error set by setProfileError, or with an error when no session is open.
    static void startProfileRequest(std::function<void(const NativeValue& result,
                                                       const std::optional<SessionError>& error)> completion);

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

    // The social network's own dialogs. Native dialogs (share or message, of a link, an open-graph
    // action or a photo) answer (results dictionary, error); the web dialogs (feed, request) answer
    // (completed or not, result URL, error). Contents are dictionaries of what the dialog shows.
    enum class DialogKind {
        LinkShare,
        LinkMessage,
        OpenGraphShare,
        OpenGraphMessage,
        PhotoShare,
        PhotoMessage,
        Feed,
        Request,
    };
    struct DialogError {
        int code = 0;
        std::string description;
    };
    // How an open dialog ends: `error` set, or for native dialogs the results, for web dialogs
    // whether it completed and the result URL.
    struct DialogOutcome {
        NativeValue results;
        bool completed = false;
        std::string url;
        std::optional<DialogError> error;
    };
    using DialogCompletion = std::function<void(const DialogOutcome& outcome)>;
    struct OpenDialog {
        DialogKind kind;
        NativeValue contents;
    };

    static bool canPresentDialog(DialogKind kind);
    // Opens the dialog; its completion runs when a test or the console ends it.
    static void presentDialog(DialogKind kind, NativeValue contents, DialogCompletion completion);

    // Graph requests (path, parameters, "GET", "POST" or "DELETE"): each answers a result object or
    // an error when a test or the console ends it.
    struct GraphRequest {
        std::string path;
        NativeValue parameters;
        std::string method;
    };
    using GraphCompletion = std::function<void(const NativeValue& result, const std::optional<DialogError>& error)>;
    static void startGraphRequest(GraphRequest request, GraphCompletion completion);
    // Ends the oldest open graph request (false when none is open).
    static bool finishGraphRequest(const NativeValue& result);
    static bool failGraphRequest(int code, const std::string& description);

    // App events and purchases the SDK logs for the game.
    struct AppEvent {
        std::string name;  // "purchase" for a purchase
        std::optional<double> valueToSum;
        std::string currency;
        NativeValue parameters;
    };
    static void logAppEvent(const std::string& name, std::optional<double> valueToSum, const NativeValue& parameters);
    static void logPurchase(double amount, const std::string& currency, const NativeValue& parameters);

    // The application hooks.
    static void applicationDidFinishLaunching(const NativeValue& launchOptions);
    static void activateApp();
    static void applicationDidBecomeActive();
    // Answers whether the URL was for the SDK: it starts with the scheme set by setURLScheme.
    static bool openURL(const std::string& url, const NativeValue& options);
    static void setURLScheme(const std::string& scheme);

    static std::optional<std::string> currentAccessToken();

    // The SDK's version text ("4.0"); the plug-ins add their own after it.
    static std::string sdkVersion();
    static void setSdkVersion(const std::string& version);

    // Injection: the end of the oldest open login (false when none is open), the token the SDK
    // holds from an earlier run, and the dialog modes that cannot show. A session's login that
    // completes opens it with the permissions it asked for and `userId` as its player's profile;
    // a cancelled or failed one closes it (login failed) with an error of the matching category.
    static bool completeLogin(const std::string& token, const std::string& userId = "");
    static bool cancelLogin();
    // A failed login; for a session, `error` is the server's message in its parsed answer (none
    // when empty) and the description.
    static bool failLogin(const std::string& error);
    static bool failLogin(const SessionError& error);
    // The open session ends with an error (a token that is no longer valid: ReopenSession); false
    // when no session is open.
    static bool failSession(const SessionError& error);
    // The open session's token is extended; false when no session is open.
    static bool extendSessionToken(const std::string& token);
    // The end of the oldest open permission request (false when none is open).
    static bool grantPermissions();
    static bool refusePermissions(const SessionError& error);
    static size_t openPermissionRequests();
    static void setProfileError(const std::optional<SessionError>& error);
    // The errors the SDK makes for a login the player cancelled, and for a session that must be
    // opened again.
    static SessionError cancelledLoginError();
    static SessionError invalidSessionError();
    static void setCurrentAccessToken(const std::optional<std::string>& token);
    static void setUnavailableDialogModes(const std::set<int>& modes);
    // The social network's dialogs that cannot be presented (the Facebook app or Messenger missing).
    static void setUnpresentableDialogs(const std::set<DialogKind>& kinds);
    // Ends the oldest open social-network dialog (false when none is open).
    static bool finishDialog(const DialogOutcome& outcome);
    // How a player ends a dialog: posting (a native dialog's results hold the post id, a web
    // dialog's URL carries it), closing it, the dialog's own result URL, or an error.
    static DialogOutcome posted(const std::string& postId);
    static DialogOutcome closed();
    static DialogOutcome completedWithURL(const std::string& url);
    static DialogOutcome failed(int code, const std::string& description);

    // What it was given.
    static int launches();
    static int activations();
    static int logOuts();
    static std::vector<LoginRequest> loginRequests();
    static size_t openLogins();
    static std::vector<ShownDialog> shownDialogs();
    // The social-network dialogs presented and not ended yet, oldest first.
    static std::vector<OpenDialog> openDialogs();
    static std::vector<GraphRequest> graphRequests();  // every one started
    static std::vector<AppEvent> appEvents();
    static void reset();
};

}  // namespace sim
