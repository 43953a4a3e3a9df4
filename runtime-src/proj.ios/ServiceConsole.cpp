/*
 * Splits one line of text into words, picks a handler by the first word and lets it feed a
 * simulated platform service. A handler tries its forms in turn, mostly by word count and verb,
 * and falls through to a usage text when none fits. The handlers keep no state between commands;
 * what they change is held by the sim services. The console callback passes the work to the main
 * thread and sends the one-line answer back to the client that asked.
 */
#include "ServiceConsole.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <sstream>
#include <vector>

#include "bolt/director/console/Console.h"
#include "sim/AlertView.h"
#include "sim/LocationManager.h"
#include "sim/Microphone.h"
#include "sim/MuteSwitch.h"
#include "sim/PhotoPicker.h"
#include "sim/PaymentQueue.h"
#include "sim/PushService.h"
#include "sim/SharingService.h"
#include "sim/SignInService.h"
#include "sim/SocialSdk.h"
#include "sim/UIApplication.h"

namespace mirbolt {

namespace service_console_detail {

// Splits at white space, so empty words do not occur and quotes have no meaning: a quoted text
// stays several words, which rest() joins again.
std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

// The words from `first` on, joined by single blanks.
std::string rest(const std::vector<std::string>& w, size_t first) {
    // A `first` at or past the end gives an empty text, which is how a handler sees that an
    // optional TEXT was left out.
    std::string out;
    for (size_t i = first; i < w.size(); ++i) out += (out.empty() ? "" : " ") + w[i];
    return out;
}

// Two digits make one byte, so "0aff" gives 10 and 255, and 512 digits are the 256 bytes the error
// messages name. Bytes are appended while reading: on false the vector may already hold some, and
// the callers here then drop it.
bool parseHex(const std::string& text, std::vector<uint8_t>& bytes) {
    if (text.empty() || text.size() % 2 != 0 || text.size() > 512) return false;
    for (size_t i = 0; i < text.size(); i += 2) {
        if (!std::isxdigit(static_cast<unsigned char>(text[i])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 1]))) {
            return false;
        }
        // Both characters are known to be hex digits by now, so strtoul needs no error check and
        // the value fits a byte.
        bytes.push_back(static_cast<uint8_t>(std::strtoul(text.substr(i, 2).c_str(), nullptr, 16)));
    }
    return true;
}

// Parses a number from -limit to limit; the store's price uses it too. The whole word must be
// consumed, so "12x" fails although strtod reads 12 from it. errno is cleared first because strtod
// sets it on a range error but does not reset it on success.
bool parseDegrees(const std::string& text, double limit, double& out) {
    char* end = nullptr;
    errno = 0;
    out = std::strtod(text.c_str(), &end);
    // The isfinite test is needed because strtod also accepts words such as "nan" and "inf".
    return errno == 0 && end && *end == '\0' && end != text.c_str() && std::isfinite(out) &&
           std::fabs(out) <= limit;
}

// Turns a service's yes or no into the answer line, so a well-formed command that reaches no
// listener still reports an error.
std::string delivered(bool taken, const std::string& what) {
    return taken ? "ok: " + what : "error: nothing takes " + what + " (no delegate or nothing open)";
}

std::string push(const std::vector<std::string>& w) {
    if (w.size() >= 3 && w[1] == "token") {
        std::vector<uint8_t> token;
        if (!parseHex(w[2], token)) return "error: the token must be hex digits (at most 256 bytes)";
        return delivered(sim::PushService::injectDeviceToken(token), "the device token");
    }
    // Two words are enough here: without TEXT the failure is injected with an empty message.
    if (w.size() >= 2 && w[1] == "fail") {
        return delivered(sim::PushService::injectRegistrationFailure(rest(w, 2)), "the registration failure");
    }
    if (w.size() >= 3 && (w[1] == "foreground" || w[1] == "opened" || w[1] == "legacy")) {
        // Legacy can be the last branch without a test because the condition above lets just three
        // words through.
        const auto delivery = w[1] == "foreground" ? sim::PushService::Delivery::Foreground
                              : w[1] == "opened"   ? sim::PushService::Delivery::Opened
                                                   : sim::PushService::Delivery::Legacy;
        // The delivery kind comes from the command, but the application state is the real one at
        // this moment, so the same command can be injected with different states.
        const sim::ApplicationState state = sim::UIApplication::shared().state();
        return delivered(
            sim::PushService::injectNotification(sim::PushService::alertPayload(rest(w, 2)), delivery, state),
            "the push");
    }
    return "error: usage: platform push token HEX | fail TEXT | foreground|opened|legacy TEXT";
}

std::string location(const std::vector<std::string>& w) {
    if (w.size() >= 2 && w[1] == "fail") {
        // The count of managers reached decides the answer; zero means the failure was heard by
        // nobody and is reported as an error.
        const int n = sim::LocationManager::injectFailure(rest(w, 2));
        return n > 0 ? "ok: the failure reached " + std::to_string(n) + " manager(s)"
                     : "error: no location manager is updating";
    }
    if (w.size() == 3 && w[1] == "services" && (w[2] == "on" || w[2] == "off")) {
        sim::LocationManager::setLocationServicesEnabled(w[2] == "on");
        return "ok: location services " + w[2];
    }
    // One character from '0' to '4' is required before the cast, so no other number can enter the
    // enum: "3" becomes 3, while "03" and "5" get the usage text.
    if (w.size() == 3 && w[1] == "status" && w[2].size() == 1 && w[2][0] >= '0' && w[2][0] <= '4') {
        sim::LocationManager::setAuthorizationStatus(static_cast<sim::LocationAuthorization>(w[2][0] - '0'));
        return "ok: authorisation status " + w[2];
    }
    double latitude = 0;
    double longitude = 0;
    // Tried last because this form has no verb; the first word after the topic is itself the
    // latitude. "91 0" fails the limit of 90 and ends in the usage text.
    if (w.size() == 3 && parseDegrees(w[1], 90, latitude) && parseDegrees(w[2], 180, longitude)) {
        const int n = sim::LocationManager::injectLocations({sim::Location{latitude, longitude}});
        return n > 0 ? "ok: the location reached " + std::to_string(n) + " manager(s)"
                     : "error: no location manager is updating";
    }
    return "error: usage: platform location LAT LON | fail TEXT | services on|off | status 0-4";
}

std::string mute(const std::vector<std::string>& w) {
    // The count is tested first, so w[1] is not read when the word is absent.
    if (w.size() != 2 || (w[1] != "on" && w[1] != "off")) return "error: usage: platform mute on|off";
    // The switch is set before the answer is injected, so this change has been made even when the
    // reply says that nothing took the answer.
    sim::MuteSwitch::setSwitchMuted(w[1] == "on");
    return delivered(sim::MuteSwitch::injectAnswer(w[1] == "on"), "the mute answer");
}

std::string signIn(const std::vector<std::string>& w) {
    if (w.size() == 3 && w[1] == "ok")
        return delivered(sim::SignInService::completeSignIn(w[2]), "the sign-in");
    if (w.size() >= 2 && w[1] == "fail")
        return delivered(sim::SignInService::failSignIn(rest(w, 2)), "the sign-in");
    return "error: usage: platform signin ok TOKEN | fail [TEXT]";
}

std::string share(const std::vector<std::string>& w) {
    const std::string verb = w.size() >= 2 ? w[1] : "";
    // Maps the verbs to 1, 2 and 3; 0 marks an absent or unknown verb and leads to the usage text.
    const int state = verb == "success" ? 1 : verb == "fail" ? 2 : verb == "cancel" ? 3 : 0;
    if (state == 0) return "error: usage: platform share success|fail|cancel [TEXT]";
    return delivered(sim::SharingService::finishShare(state, rest(w, 2)), "the share result");
}

// Nine characters at most keep the later atoi within int, as 999999999 is below 2147483647. Only
// the length and the characters are looked at.
bool isCode(const std::string& word) {
    return !word.empty() && word.size() <= 9 && word.find_first_not_of("-0123456789") == std::string::npos;
}

std::string socialLogin(const std::vector<std::string>& w) {
    using sim::SocialSdk;
    const std::string verb = w.size() >= 2 ? w[1] : "";
    // The user ID is optional and goes in as an empty text when the fourth word is absent.
    if ((w.size() == 3 || w.size() == 4) && verb == "ok")
        return delivered(SocialSdk::completeLogin(w[2], w.size() == 4 ? w[3] : ""), "the login");
    if (w.size() == 2 && verb == "cancel") return delivered(SocialSdk::cancelLogin(), "the login");
    if (w.size() >= 2 && verb == "fail") return delivered(SocialSdk::failLogin(rest(w, 2)), "the login");
    // The SDK's own message for the player, and a session that is no longer valid.
    if (w.size() >= 3 && verb == "notify") {
        SocialSdk::SessionError error(2, "The login failed.");
        error.shouldNotifyUser = true;
        error.userMessage = rest(w, 2);
        return delivered(SocialSdk::failLogin(error), "the login");
    }
    if (w.size() == 2 && verb == "expire")
        return delivered(SocialSdk::failSession(SocialSdk::invalidSessionError()), "the session's end");
    if (w.size() == 3 && verb == "extend") return delivered(SocialSdk::extendSessionToken(w[2]), "the new token");
    if (w.size() == 3 && verb == "permissions" && w[2] == "ok")
        return delivered(SocialSdk::grantPermissions(), "the permissions");
    // The code is the fourth word and the text starts at the fifth, so a refusal without TEXT
    // carries an empty message.
    if (w.size() >= 4 && verb == "permissions" && w[2] == "fail" && isCode(w[3])) {
        return delivered(SocialSdk::refusePermissions(SocialSdk::SessionError{std::atoi(w[3].c_str()), rest(w, 4)}),
                         "the refusal");
    }
    if (w.size() == 3 && verb == "profile" && w[2] == "ok") {
        // Clears the error that "profile fail" sets. Both are settings for profile requests and
        // not the end of an open one, so the answer is "ok" without asking whether anything took
        // it.
        SocialSdk::setProfileError(std::nullopt);
        return "ok: profiles are answered";
    }
    if (w.size() >= 4 && verb == "profile" && w[2] == "fail" && isCode(w[3])) {
        SocialSdk::setProfileError(SocialSdk::SessionError{std::atoi(w[3].c_str()), rest(w, 4)});
        return "ok: profiles fail";
    }
    // The oldest graph request answers an object of the given texts, or an error.
    if (w.size() >= 2 && w[1] == "graph" && w.size() <= 34) {
        // The limit of 34 words is the topic, "graph" and 32 pairs. With no pair at all the answer
        // is an empty dictionary.
        sim::NativeDictionary result;
        for (size_t i = 2; i < w.size(); ++i) {
            // Splits at the first equals sign, so "url=a=b" gives the key "url" and the value
            // "a=b". An empty key is refused, an empty value is allowed, and one bad word ends the
            // command before anything is delivered.
            const size_t eq = w[i].find('=');
            if (eq == std::string::npos || eq == 0 || w[i].size() > 1024)
                return "error: graph answers are KEY=VALUE words (at most 32, each at most 1024 bytes)";
            result[w[i].substr(0, eq)] = sim::NativeValue::fromString(w[i].substr(eq + 1));
        }
        return delivered(sim::SocialSdk::finishGraphRequest(sim::NativeValue::fromDictionary(result)),
                         "the graph answer");
    }
    if (w.size() >= 3 && w[1] == "graphfail" && isCode(w[2])) {
        return delivered(sim::SocialSdk::failGraphRequest(std::atoi(w[2].c_str()), rest(w, 3)), "the graph answer");
    }
    return "error: usage: platform fb ok TOKEN [USER_ID] | cancel | fail [TEXT] | notify TEXT | expire | "
           "extend TOKEN | permissions ok | permissions fail CODE [TEXT] | profile ok | profile fail CODE [TEXT] | "
           "graph KEY=VALUE... | graphfail CODE [TEXT]";
}

// How the player ends the oldest open social-network dialog (share, message, feed or request):
// posting, closing it, its result URL, or an error; or which of them can be presented at all.
std::string socialDialog(const std::vector<std::string>& w) {
    const std::string verb = w.size() >= 2 ? w[1] : "";
    // Also true when there is no third word, so w[2] is measured only if it exists; the forms that
    // need the word test the count themselves.
    const bool bounded = w.size() < 3 || w[2].size() <= 2048;
    if (bounded && verb == "post" && w.size() == 3)
        return delivered(sim::SocialSdk::finishDialog(sim::SocialSdk::posted(w[2])), "the dialog's end");
    if (verb == "cancel" && w.size() == 2)
        return delivered(sim::SocialSdk::finishDialog(sim::SocialSdk::closed()), "the dialog's end");
    if (bounded && verb == "url" && w.size() == 3)
        return delivered(sim::SocialSdk::finishDialog(sim::SocialSdk::completedWithURL(w[2])), "the dialog's end");
    // The same limits as isCode: one to nine characters, digits and minus signs, so atoi stays
    // within int.
    if (bounded && verb == "fail" && w.size() >= 3 && w[2].size() <= 9 &&
        w[2].find_first_not_of("-0123456789") == std::string::npos && !w[2].empty()) {
        const int code = std::atoi(w[2].c_str());
        return delivered(sim::SocialSdk::finishDialog(sim::SocialSdk::failed(code, rest(w, 3))), "the dialog's end");
    }
    if (verb == "dialogs" && w.size() == 3 && (w[2] == "on" || w[2] == "off")) {
        using Kind = sim::SocialSdk::DialogKind;
        // The service is told which dialogs cannot be shown, the reverse of the command's sense:
        // "on" passes an empty set and "off" passes the six kinds listed.
        sim::SocialSdk::setUnpresentableDialogs(
            w[2] == "on" ? std::set<Kind>{}
                         : std::set<Kind>{Kind::LinkShare, Kind::LinkMessage, Kind::OpenGraphShare,
                                          Kind::OpenGraphMessage, Kind::PhotoShare, Kind::PhotoMessage});
        return "ok: native social dialogs " + w[2];
    }
    return "error: usage: platform social post ID | cancel | url URL | fail CODE [TEXT] | dialogs on|off";
}

std::string screenshot(const std::vector<std::string>& w) {
    if (w.size() != 1) return "error: usage: platform screenshot";
    // The call returns a number, and zero or less becomes the "nothing takes" error.
    return delivered(sim::UIApplication::shared().userDidTakeScreenshot() > 0, "the screenshot");
}

std::string picker(const std::vector<std::string>& w) {
    int width = 0;
    int height = 0;
    if (w.size() == 4 && w[1] == "pick") {
        width = std::atoi(w[2].c_str());
        height = std::atoi(w[3].c_str());
        // atoi gives 0 for a word without a leading number, so the lower bound refuses such words
        // along with real zeros.
        if (width < 1 || height < 1 || width > 8192 || height > 8192)
            return "error: the picture is 1 to 8192 pixels wide and high";
        return delivered(sim::PhotoPicker::pickGenerated(width, height), "the picture");
    }
    if (w.size() == 2 && w[1] == "none") return delivered(sim::PhotoPicker::pickNothing(), "the empty pick");
    if (w.size() == 2 && w[1] == "cancel") return delivered(sim::PhotoPicker::cancel(), "the cancel");
    return "error: usage: platform picker pick W H | none | cancel";
}

std::string mic(const std::vector<std::string>& w) {
    if (w.size() == 2 && (w[1] == "on" || w[1] == "off")) {
        // Switches a setting and delivers no sound, so the answer does not depend on a recorder
        // being open.
        sim::AudioRecorder::setAvailable(w[1] == "on");
        return "ok: microphone " + w[1];
    }
    if ((w.size() == 3 || w.size() == 4) && (w[1] == "tone" || w[1] == "silence")) {
        const int milliseconds = std::atoi(w[2].c_str());
        // Silence is a tone of 0 Hz, and a fourth word after it is ignored; a tone without one
        // gets 440 Hz.
        const double frequency = w[1] == "silence" ? 0.0 : w.size() == 4 ? std::atof(w[3].c_str()) : 440.0;
        // The frequency range is written as a negation so that NaN, which fails both comparisons,
        // is refused too. The longest sound, 600000 ms, is ten minutes.
        if (milliseconds < 1 || milliseconds > 600000 || !(frequency >= 0 && frequency <= 4000))
            return "error: 1 to 600000 ms, at 0 to 4000 Hz";
        return delivered(sim::AudioRecorder::deliverTone(milliseconds, frequency), "the sound");
    }
    return "error: usage: platform mic tone MS [HZ] | silence MS | on | off";
}

// "store product ID PRICE [TITLE]": the catalogue the stand-in answers product requests from. The
// identifier and title are bounded and printable, the price a plain finite amount.
std::string storeProduct(const std::vector<std::string>& w) {
    constexpr size_t kMaxText = 256;
    constexpr double kMaxPrice = 1.0e7;
    // The caller must have checked for at least four words, as w[2] and w[3] are read here without
    // a test.
    const std::string& identifier = w[2];
    // Without a title the product is listed under its identifier. A title may be several words,
    // which is why it comes last in the command.
    const std::string title = w.size() > 4 ? rest(w, 4) : identifier;
    const auto printable = [](const std::string& text) {
        // The unsigned type matters: as signed char, the bytes of UTF-8 letters would be negative,
        // fall below 0x20 and be refused.
        for (unsigned char c : text) {
            if (c < 0x20 || c == 0x7f) return false;
        }
        return true;
    };
    if (identifier.size() > kMaxText || title.size() > kMaxText || !printable(identifier) || !printable(title))
        return "error: the product identifier and title are printable and at most 256 bytes";
    double price = 0;
    // parseDegrees bounds the absolute value, so -5 passes it and needs the separate test against
    // zero.
    if (!parseDegrees(w[3], kMaxPrice, price) || price < 0)
        return "error: the price is a number from 0 to 10000000";
    sim::StoreProductInfo product;
    product.identifier = identifier;
    product.title = title;
    product.priceLocale = "en_US";
    product.price = static_cast<float>(price);
    if (!sim::PaymentQueue::addProduct(product))
        return "error: the catalogue is full (" + std::to_string(sim::PaymentQueue::kMaxCatalogue) + " products)";
    // The price is repeated as it was typed, not as the float it was stored in, so the answer
    // shows no rounding.
    return "ok: " + identifier + " is in the catalogue at " + w[3];
}

std::string store(const std::vector<std::string>& w) {
    const std::string verb = w.size() >= 2 ? w[1] : "";
    if (verb == "product" && w.size() >= 4) return storeProduct(w);
    if (verb == "products" && w.size() == 2)
        return delivered(sim::PaymentQueue::answerProductsRequests() > 0, "the products answer");
    if (verb == "buy" && w.size() == 4) {
        // The receipt arrives as hex, so that any bytes (zeros too) can be injected.
        std::vector<uint8_t> receipt;
        // Decoded before any payment is touched, so a malformed receipt leaves the waiting
        // purchase as it was.
        if (!parseHex(w[3], receipt)) return "error: the receipt must be hex digits (at most 256 bytes)";
        // The string is built from a pair of iterators and not from a C string, so a zero byte
        // does not cut the receipt short.
        return delivered(sim::PaymentQueue::completePurchase(w[2], std::string(receipt.begin(), receipt.end())) > 0,
                         "the purchase");
    }
    // A cancel is a failed purchase told apart by its error code; "fail" below takes the same call
    // with code 0 and the text given.
    if (verb == "cancel" && w.size() == 2)
        return delivered(sim::PaymentQueue::failPurchase(sim::kPaymentCancelledError, "Cancelled") > 0,
                         "the cancel");
    if (verb == "fail" && w.size() >= 2)
        return delivered(sim::PaymentQueue::failPurchase(0, rest(w, 2)) > 0, "the failure");
    if (verb == "restore" && w.size() == 5)
        return delivered(sim::PaymentQueue::restorePurchase(w[2], w[3], w[4]) > 0, "the restored purchase");
    if (verb == "payments" && w.size() == 3 && (w[2] == "on" || w[2] == "off")) {
        sim::PaymentQueue::setCanMakePayments(w[2] == "on");
        return "ok: payments " + w[2];
    }
    return "error: usage: platform store product ID PRICE [TITLE] | products | buy TXID RECEIPT_HEX | cancel | "
           "fail [TEXT] | restore TXID PRODUCT ORIGINAL_TXID | payments on|off";
}

// The player answers the shown alert: "alert press N" presses button N (1 = the first button, the
// cancel button when there is one, as scripts count them).
std::string alert(const std::vector<std::string>& w) {
    if (w.size() == 3 && w[1] == "press" && w[2].size() <= 3 &&
        w[2].find_first_not_of("0123456789") == std::string::npos) {
        // Scripts count buttons from 1 and the alert from 0, so "press 2" passes 1. At most three
        // digits were let through, so atoi cannot overflow.
        return delivered(sim::AlertView::press(std::atoi(w[2].c_str()) - 1), "the button press");
    }
    return "error: usage: platform alert press N";
}

// What the reachability monitors report: "network wifi|internet|host NAME STATUS", STATUS being
// wifi, wwan or none.
std::string network(const std::vector<std::string>& w) {
    // The status is the last word in both forms. back() needs at least one word, which holds
    // because the topic itself is the first; for "network" alone that word matches no status.
    const std::string& word = w.back();
    const int status = word == "wifi" ? sim::Reachability::kViaWiFi
                       : word == "wwan" ? sim::Reachability::kViaWWAN
                       : word == "none" ? sim::Reachability::kNotReachable
                                        : -1;
    // A status of -1 fails this test and the next, so an unknown word reaches the usage text and
    // is not cast to the enum.
    if (status >= 0 && w.size() == 3 && (w[1] == "wifi" || w[1] == "internet")) {
        if (w[1] == "wifi") {
            sim::Reachability::setLocalWiFi(static_cast<sim::Reachability::Status>(status));
        } else {
            sim::Reachability::setInternetConnection(static_cast<sim::Reachability::Status>(status));
        }
        return "ok: " + w[1] + " " + word;
    }
    if (status >= 0 && w.size() == 4 && w[1] == "host" && w[2].size() <= 253) {
        sim::Reachability::setHost(w[2], static_cast<sim::Reachability::Status>(status));
        return "ok: " + w[2] + " " + word;
    }
    return "error: usage: platform network wifi|internet STATUS | host NAME STATUS (STATUS wifi|wwan|none)";
}

}  // namespace service_console_detail

// An empty line gives an empty topic, matches no handler and so returns the list of topics; an
// unknown topic does the same. Handlers get all the words, with the topic at index 0 and their own
// arguments from index 1.
std::string runPlatformCommand(const std::string& args) {
    namespace d = service_console_detail;
    const std::vector<std::string> w = d::words(args);
    const std::string topic = w.empty() ? "" : w[0];
    if (topic == "push") return d::push(w);
    if (topic == "location") return d::location(w);
    if (topic == "mute") return d::mute(w);
    if (topic == "signin") return d::signIn(w);
    if (topic == "share") return d::share(w);
    if (topic == "fb") return d::socialLogin(w);
    if (topic == "social") return d::socialDialog(w);
    if (topic == "screenshot") return d::screenshot(w);
    if (topic == "picker") return d::picker(w);
    if (topic == "mic") return d::mic(w);
    if (topic == "store") return d::store(w);
    if (topic == "alert") return d::alert(w);
    if (topic == "network") return d::network(w);
    return "error: usage: platform push|location|mute|signin|share|fb|social|screenshot|picker|mic|store|alert|network ...";
}

void addPlatformConsoleCommand(bolt::Console* console) {
    if (!console) return;
    bolt::Console::CommandEntry entry;
    entry.name = "platform";
    entry.help =
        "inject platform events: push, location, mute, signin, share, fb, social, screenshot, picker, mic, "
        "store, alert, network "
        "(\"platform\" alone shows how)";
    // The entry keeps the bare console pointer, so the console must outlive it. The inner lambda
    // copies args and so does not depend on the string this callback was given.
    entry.callback = [console](int fd, const std::string& args) {
        std::string answer;
        // When the main thread gives no result, the answer is replaced by an error, so the client
        // gets a line in either case.
        if (!console->runOnMainThread([args] { return runPlatformCommand(args); }, answer)) {
            answer = "error: the main thread did not answer";
        }
        bolt::Console::sendFormatted(fd, "%s\n", answer.c_str());
    };
    console->addCommand(entry);
}

}  // namespace mirbolt
