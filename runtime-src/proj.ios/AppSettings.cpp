/*
 * Fills a settings record by looking up one user default per field through a single local helper,
 * so the rule for a missing value stands in one place.
 */
#include "AppSettings.h"

#include "bolt/foundation/UserDefault.h"

namespace mirbolt {

// Nothing is cached here: each call looks the values up again, and a record returned earlier does
// not follow later changes.
AppSettings AppSettings::read() {
    bolt::UserDefault* defaults = bolt::UserDefault::getInstance();
    // When there is no store at all, the fallback itself is the answer, so the null check is
    // needed before any lookup.
    auto text = [defaults](const char* key, const char* fallback) {
        return defaults ? defaults->getStringForKey(key, fallback) : std::string(fallback);
    };
    AppSettings settings;
    settings.scriptKey = text(kScriptKeySetting, "trumovasal");
    settings.scriptSignature = text(kScriptSignatureSetting, "mirbolt");
    // The sign-in provider's own domain follows the client identifier.
    settings.oauthClientId = text(
        kOAuthClientIdSetting, "4419262837051-wz7hmu3kxpbrq6sdf0yge1ltnavc48ij.apps.googleusercontent.com");
    settings.attributionAppToken = text(kAttributionTokenSetting, "q3hx8kwe5rtn");
    settings.pushAppKey = text(kPushAppKeySetting, "7c8da059c20ec7ff5045d43d");
    settings.socialAppId = text(kSocialAppIdSetting, "204917365508821");
    settings.socialAppSecret = text(kSocialAppSecretSetting, "9beafc76814213b8755221f4847889bf");
    return settings;
}

}  // namespace mirbolt
