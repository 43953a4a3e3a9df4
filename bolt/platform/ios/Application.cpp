#include "bolt/platform/ios/Application.h"

#include <cctype>
#include <cstring>

#include "bolt/director/DirectorHooks.h"
#include "bolt/foundation/Log.h"
#include "bolt/platform/ios/BTDirectorCaller.h"
#include "bolt/platform/ios/Device.h"
#include "sim/Device.h"

namespace bolt {

namespace application_detail {
Application* instance = nullptr;

// One buffer for every caller, as the device's C-string answer is.
char languageCode[3] = {0, 0, 0};

// The language part of a locale identifier such as "zh-Hans", "pt_BR" or "sr-Latn@calendar=x".
std::string languageOfLocale(const std::string& locale) {
    return locale.substr(0, locale.find_first_of("-_@"));
}

// The user's first preferred language; English when the device lists none.
std::string preferredLanguageCode() {
    const auto& languages = sim::Device::config().preferredLanguages;
    if (languages.empty()) return "en";
    return languageOfLocale(languages.front());
}

// Compared in this order; the first match gives the value.
struct LanguageEntry {
    const char* code;
    LanguageType type;
};
const LanguageEntry languageTable[] = {
    {"zh", LanguageType::CHINESE},   {"en", LanguageType::ENGLISH},   {"fr", LanguageType::FRENCH},
    {"it", LanguageType::ITALIAN},   {"de", LanguageType::GERMAN},    {"es", LanguageType::SPANISH},
    {"nl", LanguageType::DUTCH},     {"ru", LanguageType::RUSSIAN},   {"ko", LanguageType::KOREAN},
    {"ja", LanguageType::JAPANESE},  {"hu", LanguageType::HUNGARIAN}, {"pt", LanguageType::PORTUGUESE},
    {"ar", LanguageType::ARABIC},    {"nb", LanguageType::NORWEGIAN}, {"pl", LanguageType::POLISH},
    {"tr", LanguageType::TURKISH},   {"uk", LanguageType::UKRAINIAN}, {"ro", LanguageType::ROMANIAN},
    {"bg", LanguageType::BULGARIAN},
};

// What the device's URL parser accepts: a non-empty run of the characters a URL may hold, with
// every '%' followed by two hex digits.
bool isWellFormedURL(const std::string& text) {
    if (text.empty()) return false;
    static const char* const allowed = "-._~:/?#[]@!$&'()*+,;=";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '%') {
            if (i + 2 >= text.size()) return false;
            if (!std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
                !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
                return false;
            i += 2;
            continue;
        }
        if (c >= 0x80 || !(std::isalnum(c) || std::strchr(allowed, c))) return false;
    }
    return true;
}
}  // namespace application_detail

Application::Application() {
    if (application_detail::instance) printLog("Application: a second application object replaces the first");
    application_detail::instance = this;
    ApplicationHooks hooks;
    hooks.setAnimationInterval = &Application::directorSetAnimationInterval;
    hooks.restarted = &Application::directorRestarted;
    installApplicationHooks(hooks);
}

Application::~Application() {
    // An older object going away must not unhook the current one.
    if (application_detail::instance == this) {
        application_detail::instance = nullptr;
        installApplicationHooks(ApplicationHooks{});
    }
}

Application* Application::getInstance() {
    return application_detail::instance;
}

int Application::run() {
    // Labels in system fonts draw their text through the device's text renderer.
    Device::installTextRenderer();
    launch();
    return 0;
}

void Application::launch() {
    if (onLaunchFinished()) {
        BTDirectorCaller::sharedDirectorCaller()->startMainLoop();
    } else {
        // The hook may already have started a clock by setting the frame rate; a failed launch
        // leaves none running.
        BTDirectorCaller::sharedDirectorCaller()->stopMainLoop();
    }
}

void Application::setAnimationInterval(double interval) {
    BTDirectorCaller::sharedDirectorCaller()->setAnimationInterval(interval);
}

LanguageType Application::getCurrentLanguage() {
    const std::string code = application_detail::preferredLanguageCode();
    for (const auto& entry : application_detail::languageTable) {
        if (code == entry.code) return entry.type;
    }
    return LanguageType::ENGLISH;
}

const char* Application::getCurrentLanguageCode() {
    const std::string code = application_detail::preferredLanguageCode();
    char* buffer = application_detail::languageCode;
    std::memset(buffer, 0, sizeof application_detail::languageCode);
    // Only plain ASCII goes in; a longer code keeps its first two letters.
    for (std::size_t i = 0; i < 2 && i < code.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(code[i]);
        if (c >= 0x80 || c < 0x20) break;
        buffer[i] = static_cast<char>(c);
    }
    buffer[2] = '\0';
    return buffer;
}

ApplicationProtocol::Platform Application::getTargetPlatform() {
    return sim::Device::config().idiom == sim::Idiom::Pad ? Platform::OS_IPAD : Platform::OS_IPHONE;
}

bool Application::openURL(const std::string& url) {
    if (!application_detail::isWellFormedURL(url)) {
        printLog("Application::openURL: not a URL: %s", url.c_str());
        return false;
    }
    return sim::Device::openURL(url);
}

void Application::directorSetAnimationInterval(double interval) {
    if (application_detail::instance) application_detail::instance->setAnimationInterval(interval);
}

void Application::directorRestarted() {
    if (application_detail::instance) application_detail::instance->launch();
}

}  // namespace bolt
