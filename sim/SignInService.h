#pragma once

// Our stand-in for the OAuth sign-in service. It records its client identifier (kept only, never
// logged), whether it was asked for the basic profile, sign-in flows started and sign-outs; a test
// or the client's console finishes a started flow as the service would: with the signed-in user's
// identity token, or with an error.

#include <string>

namespace sim {

class SignInDelegate {
public:
    virtual ~SignInDelegate() = default;
    // Success: `error` is empty and `idToken` is the user's identity token. Failure: the error's text.
    virtual void signInFinished(const std::string& idToken, const std::string& error) = 0;
    virtual void signInDisconnected() {}
};

class SignInService {
public:
    struct Record {
        std::string clientId;
        bool fetchesBasicProfile = false;
        const void* presentingController = nullptr;  // the user-interface delegate, by identity
        int flowsStarted = 0;
        int signOuts = 0;
        int urlsHandled = 0;
    };

    static void setClientId(const std::string& clientId);
    static void setShouldFetchBasicProfile(bool fetch);
    // Not owned; null stops delivery.
    static void setDelegate(SignInDelegate* delegate);
    static void setPresentingController(const void* controller);

    // Whether a user is signed in with a valid identity.
    static bool hasAuthenticatedUser();
    static void signOut();
    // Starts the flow; it ends with completeSignIn or failSignIn.
    static void signIn();
    // The redirect of a finished flow comes back as a URL: answers whether it was for this
    // service, which is when its scheme (letter case aside) is the redirect scheme. A redirect that
    // arrives while a flow is open ends it: signed in with the query's "id_token" (standing for
    // what the service would get for the redirect's code), or failed with its "error".
    static bool handleURL(const std::string& url);
    // The redirect scheme: this one, or when none is set the client identifier's dot-separated
    // parts in reverse order (a native client's usual redirect scheme).
    static void setRedirectScheme(const std::string& scheme);
    static std::string redirectScheme();

    // Injection: the end of the flow. False when no delegate takes it.
    static bool completeSignIn(const std::string& idToken);
    static bool failSignIn(const std::string& error);

    static Record record();
    static void reset();
};

}  // namespace sim
