#pragma once

// The application's keys and identifiers for the script cipher and the outside services. They are
// settings (user defaults) whose defaults are the shipped game's values, so a build for another
// account or a test changes them without a rebuild. None of them is ever written to the log.

#include <string>

namespace mirbolt {

struct AppSettings {
    std::string scriptKey;
    std::string scriptSignature;
    std::string oauthClientId;
    std::string attributionAppToken;
    std::string pushAppKey;
    std::string socialAppId;
    std::string socialAppSecret;

    // From the settings store, each falling back to its default.
    static AppSettings read();
};

// The setting keys.
constexpr const char* kScriptKeySetting = "bolt.script.key";
constexpr const char* kScriptSignatureSetting = "bolt.script.signature";
constexpr const char* kOAuthClientIdSetting = "mirbolt.oauth.client_id";
constexpr const char* kAttributionTokenSetting = "mirbolt.attribution.app_token";
constexpr const char* kPushAppKeySetting = "mirbolt.push.app_key";
constexpr const char* kSocialAppIdSetting = "mirbolt.social.app_id";
constexpr const char* kSocialAppSecretSetting = "mirbolt.social.app_secret";

}  // namespace mirbolt
