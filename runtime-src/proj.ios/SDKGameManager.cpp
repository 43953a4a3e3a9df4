/*
 * Keeps one process-wide record of handler ids, platform facts and values waiting for a script,
 * and moves data between it, the sim services and the script handlers. A script first registers a
 * handler id; a later event looks that id up, builds a table of results and calls it. An event
 * without a handler is dropped, except that a launch-URL pair is held until one registers. A
 * screenshot is kept from its event until the next share uses it up. registerNativeClass ties the
 * methods to the selectors they are found by.
 */
#include "SDKGameManager.h"

#include <unistd.h>

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "ServiceFiles.h"
#include "ServiceHandlers.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/image/Image.h"
#include "sim/AttributionReporter.h"
#include "sim/Device.h"
#include "sim/DeviceServices.h"
#include "sim/JSONSerialization.h"
#include "sim/LocationManager.h"
#include "sim/MuteSwitch.h"
#include "sim/NativeClasses.h"
#include "sim/Paths.h"
#include "sim/PhotoAlbum.h"
#include "sim/SharingService.h"
#include "sim/SignInService.h"

namespace sdk_game_manager_detail {

// Images the album or a share take from a script are at most this large.
constexpr size_t kMaxImageFileBytes = 64 * 1024 * 1024;

// The defaults are the empty state: a handler id of 0 means none is registered, and a nil value
// means nothing was received. resetState relies on this by assigning a fresh State, so a new field
// needs a default that means "empty" too.
struct State {
    // 0 stands for "no room number"; setRoomNumberStr therefore stores 1 when its result would be
    // 0.
    uint64_t roomNumberWord = 0;
    sim::NativeValue notificationInfo;
    sim::NativeValue notificationToken;
    int inGamePushHandler = 0;
    std::shared_ptr<sim::LocationManager> locationManager;
    // Tells a real position at latitude 0, longitude 0 from no position at all.
    bool hasLocation = false;
    double latitude = 0;
    double longitude = 0;
    int muteFlag = 0;
    int signInHandler = 0;
    int screenshotHandler = 0;
    // Shared, immutable bytes: share hands the same buffer to its ShareImage, so dropping this
    // pointer afterwards does not free data the image still holds.
    std::shared_ptr<const std::vector<uint8_t>> screenshot;
    sim::NativeValue schemeUrlParams;
    int shareSucceedHandler = 0;
    int schemeUrlHandler = 0;
    // The type and platform of an opened URL, joined by one blank, waiting for a handler. There is
    // room for one pair, so a newer one replaces it.
    sim::NativeValue pendingSchemePair;
    sim::NativeValue lastCountryCode;
};

State& state() {
    // Built on the first call and shared by all the class methods. Nothing here locks it, which is
    // why the class has to stay on the main thread.
    static State s;
    return s;
}

std::unique_ptr<SDKGameManager>& sharedInstance() {
    // Held apart from State, so purgeSharedManager destroys the instance without losing handlers
    // or kept values.
    static std::unique_ptr<SDKGameManager> instance;
    return instance;
}

// A present text: a string value (an empty one included); nil and other kinds are missing.
bool isText(const sim::NativeValue& value) {
    return value.isString();
}

int handlerId(const sim::NativeValue& args, const char* key) {
    return args[key].intValue();
}

// A screenshot kept only when the data makes an image; otherwise there is none to share.
std::shared_ptr<const std::vector<uint8_t>> imageFromData(const std::vector<uint8_t>& data) {
    // The nothrow form gives null when memory runs out, which ends in "no screenshot" instead of
    // an exception. The decoded image serves only as a test; what is returned is a copy of the
    // encoded bytes.
    bolt::Image* image = new (std::nothrow) bolt::Image();
    if (!image) return nullptr;
    const bool decoded = image->initWithImageData(data.data(), static_cast<ssize_t>(data.size()));
    image->release();
    return decoded ? std::make_shared<const std::vector<uint8_t>>(data) : nullptr;
}

// The file decoded as an image: its encoded bytes (PNG and JPEG as they are, other kinds written
// as PNG) and the extension they carry. False when the file is not an image.
bool loadImageFile(const std::string& path, std::vector<uint8_t>& encoded, std::string& extension) {
    std::string bytes;
    // The size limit applies before decoding, so a file over 64 MiB is not turned into pixels.
    if (!mirbolt::readWholeFile(path, bytes, kMaxImageFileBytes)) return false;
    bolt::Image* image = new (std::nothrow) bolt::Image();
    if (!image) return false;
    bool ok = image->initWithImageData(reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<ssize_t>(bytes.size()));
    if (ok) {
        // The type comes from the bytes, since the decoder is not given the path. A PNG stored as
        // "photo.jpg" is therefore returned with the extension "png".
        const bolt::Image::Format type = image->getFileType();
        if (type == bolt::Image::Format::PNG || type == bolt::Image::Format::JPG) {
            encoded.assign(bytes.begin(), bytes.end());
            extension = type == bolt::Image::Format::PNG ? "png" : "jpg";
        } else {
            // Re-encoded as PNG through a scratch file in the caches folder, removed at once.
            const std::string caches = sim::Paths::caches();
            // The process id keeps two running processes from writing to the same scratch file.
            const std::string scratch = caches + "album-scratch-" + std::to_string(::getpid()) + ".png";
            std::string png;
            // The order matters: without a caches folder nothing is written, and the file is read
            // back only after a successful save. The re-encoded PNG must fit the same size limit,
            // so a small file that grows past it as PNG makes the load fail.
            ok = !caches.empty() && image->saveToFile(scratch, false) &&
                 mirbolt::readWholeFile(scratch, png, kMaxImageFileBytes);
            std::remove(scratch.c_str());
            if (ok) {
                encoded.assign(png.begin(), png.end());
                extension = "png";
            }
        }
    }
    // Reached whether decoding or re-encoding worked or not, so the reference taken by new is
    // given back on each path. An early return added above would have to release the image itself.
    image->release();
    return ok;
}

}  // namespace sdk_game_manager_detail

using sdk_game_manager_detail::isText;
using sdk_game_manager_detail::state;

// Clears both stores, the State record and the separately held instance. The location manager is
// only let go, not told to stop; updates end through stopLocation, which needs the manager still
// set.
void SDKGameManager::resetState() {
    state() = sdk_game_manager_detail::State();
    sdk_game_manager_detail::sharedInstance().reset();
}

// Creates the instance on first use and again after a purge. The pointer is owned here, so a
// caller must not keep it across purgeSharedManager or resetState.
SDKGameManager* SDKGameManager::sharedManager() {
    auto& instance = sdk_game_manager_detail::sharedInstance();
    if (!instance) instance.reset(new SDKGameManager());
    return instance.get();
}

void SDKGameManager::purgeSharedManager() {
    sdk_game_manager_detail::sharedInstance().reset();
}

// Notifications and push.

sim::NativeValue SDKGameManager::getNotificationToken() {
    return state().notificationToken;
}

void SDKGameManager::setNotificationToken(const sim::NativeValue& token) {
    state().notificationToken = token;
}

sim::NativeValue SDKGameManager::getNotificationInfo() {
    return state().notificationInfo;
}

void SDKGameManager::setNotificationInfo(const sim::NativeValue& info) {
    state().notificationInfo = info;
}

void SDKGameManager::resetNotificationInfo() {
    state().notificationInfo = sim::NativeValue();
}

// Writes to the same slot as setNotificationInfo, so the later call wins. A nil payload or one
// that cannot become JSON leaves the earlier value in place.
void SDKGameManager::setNotificationLauchInfo(const sim::NativeValue& payload) {
    if (payload.isNil()) return;
    std::string error;
    const std::optional<std::string> json = sim::JSONSerialization::dataWithJSONObject(payload, true, &error);
    if (!json) {
        BOLT_LOG("setNotificationLauchInfo--jsonData--%s", error.c_str());
        return;
    }
    state().notificationInfo = sim::NativeValue::fromString(*json);
}

void SDKGameManager::setNotificationInGameCallback(const sim::NativeValue& args) {
    state().inGamePushHandler = sdk_game_manager_detail::handlerId(args, "funCallback");
}

void SDKGameManager::noticeRemoteInfoInGame(const sim::NativeValue& alert) {
    BOLT_LOG("noticeRemoteInfoInGame--enter--");
    const int handler = state().inGamePushHandler;
    if (handler == 0) return;
    // A rich alert is a dictionary of title, subtitle and body: the body is the message.
    sim::NativeValue text = alert;
    // For {title = "Hi", body = "Room open"} the text is "Room open"; without a textual body it is
    // "Hi". If neither is a text, the check below ends the call and the handler is not run.
    if (alert.isDictionary()) text = isText(alert["body"]) ? alert["body"] : alert["title"];
    BOLT_LOG("noticeRemoteInfoInGame--infoStr%s--", text.description().c_str());
    if (!isText(text)) return;
    bolt::LuaScriptValueMap results;
    results["notificationStr"] = bolt::LuaScriptValue::fromString(text.stringValue());
    mirbolt::callScriptHandler(handler, results);
}

// Location.

void SDKGameManager::setLocationManager(std::shared_ptr<sim::LocationManager> manager) {
    state().locationManager = std::move(manager);
}

// Does nothing until setLocationManager has supplied a manager. Permission, accuracy and distance
// filter are set before updates start, so the first updates already follow them. Positions come
// back separately, through setCurrentLocation.
void SDKGameManager::startLocation() {
    const auto& manager = state().locationManager;
    if (!manager) return;
    manager->requestWhenInUseAuthorization();
    manager->setDesiredAccuracy(sim::LocationManager::kAccuracyNearestTenMeters);
    manager->setDistanceFilter(10.0);
    manager->startUpdatingLocation();
}

void SDKGameManager::stopLocation() {
    if (state().locationManager) state().locationManager->stopUpdatingLocation();
}

int SDKGameManager::checkLocationServer() {
    return sim::LocationManager::locationServicesEnabled() ? 1 : 0;
}

int SDKGameManager::checkLocationPremisstion() {
    const int status = static_cast<int>(sim::LocationManager::authorizationStatus());
    BOLT_LOG("授权状态：%d", status);
    // Answers 1 only when a manager is set and the status is exactly AuthorizedWhenInUse; every
    // other status counts as 0.
    return state().locationManager &&
                   status == static_cast<int>(sim::LocationAuthorization::AuthorizedWhenInUse)
               ? 1
               : 0;
}

void SDKGameManager::requestLocationPremisstion() {
    if (!state().locationManager) return;
    BOLT_LOG("授权请求---------");
    // The application's own page of the system settings.
    sim::Device::openURL("app-settings:");
}

void SDKGameManager::setCurrentLocation(const sim::Location& location) {
    state().hasLocation = true;
    state().latitude = location.latitude;
    state().longitude = location.longitude;
}

std::string SDKGameManager::getCurrentLocation() {
    // The two "none" and "origin" cases differ in form: no position reads "0 0", while a position
    // at the origin reads "0.000000 0.000000". A position of 31.5 and 121.25 reads "31.500000
    // 121.250000".
    if (!state().hasLocation) return "0 0";
    char text[128];
    std::snprintf(text, sizeof text, "%f %f", state().latitude, state().longitude);
    return text;
}

// Device, network and mute.

std::string SDKGameManager::getDeviceModel() {
    return sim::Device::config().model;
}

std::string SDKGameManager::getSystemVersion() {
    return sim::Device::config().systemVersion;
}

std::string SDKGameManager::getIosAdId() {
    return sim::DeviceServices::advertisingIdentifier();
}

sim::NativeValue SDKGameManager::getCountryCode() {
    // Asked anew at each call. A missing code becomes a nil value rather than an empty string, so
    // a script can tell the two apart.
    const std::optional<std::string> code = sim::DeviceServices::countryCode();
    state().lastCountryCode = code ? sim::NativeValue::fromString(*code) : sim::NativeValue();
    return state().lastCountryCode;
}

std::string SDKGameManager::getLocalTimeZone() {
    const std::string name = sim::DeviceServices::timeZoneName();
    BOLT_LOG("zoneAbbreviation1========%s=========zoneAbbreviation2=======%s",
             sim::DeviceServices::timeZoneAbbreviation().c_str(), name.c_str());
    return name;
}

// Reads the network type off the status-bar indicator, whose form depends on the device model: the
// two notched models list signal views, the others carry a numeric type. The Wi-Fi answer is
// "wifi" from the first form and "Wifi" from the second, so a script that compares it has to
// expect both spellings.
std::string SDKGameManager::getNetOperationName() {
    const sim::NetworkIndicator indicator = sim::DeviceServices::networkIndicator();
    const std::string model = getDeviceModel();
    if (model == "iPhone10,3" || model == "iPhone10,6") {
        // The notched layout: the last Wi-Fi or text signal view decides.
        std::string answer = "unknown";
        // Each view overwrites the answer before it: a text view "4G" followed by a Wi-Fi view
        // gives "wifi", and the reverse order gives "4G". With no views "unknown" stays.
        for (const auto& view : indicator.signalViews) answer = view.wifi ? "wifi" : view.text;
        return answer;
    }
    // Without a data-network item the type is 0, which no case matches, so the answer is
    // "unknown".
    const int type = indicator.hasDataNetworkItem ? indicator.dataNetworkType : 0;
    BOLT_LOG("获取网络类型 %d", type);
    switch (type) {
        case 1:
            return "2G";
        case 2:
            return "3G";
        case 3:
        case 4:
            return "4G";
        case 5:
            return "Wifi";
        default:
            return "unknown";
    }
}

sim::NativeValue SDKGameManager::getNetCarrierName() {
    const std::optional<std::string> name = sim::DeviceServices::carrierName();
    return name ? sim::NativeValue::fromString(*name) : sim::NativeValue();
}

void SDKGameManager::checkVoiceMute() {
    // Only starts the check and returns no answer. The result is recorded through setIsMute, and
    // until then getIsMute gives the last recorded flag, 0 at the start.
    sim::MuteSwitch::detect();
}

void SDKGameManager::setIsMute(int muted) {
    state().muteFlag = muted;
}

int SDKGameManager::getIsMute() {
    return state().muteFlag;
}

int SDKGameManager::isWxAppInstall() {
    return 0;
}

// Sign-in and attribution.

void SDKGameManager::gpLogin(const sim::NativeValue& args) {
    // An existing session is ended first, so signIn does not start on top of an earlier user.
    if (sim::SignInService::hasAuthenticatedUser()) sim::SignInService::signOut();
    // Stored before signIn, so an answer that comes back at once already finds its handler. A
    // second login replaces the id of the first.
    state().signInHandler = sdk_game_manager_detail::handlerId(args, "callback");
    sim::SignInService::signIn();
}

void SDKGameManager::gpLoginCallback(int errorFlag, const sim::NativeValue& idToken) {
    // Nil means there is no result to report. An empty string passes this check, which is how a
    // failed sign-in still reaches the script with its retCode.
    if (idToken.isNil()) return;
    const int handler = state().signInHandler;
    if (handler == 0) return;
    bolt::LuaScriptValueMap results;
    results["idToken"] = bolt::LuaScriptValue::fromString(idToken.stringValue());
    results["retCode"] = bolt::LuaScriptValue::fromInt(errorFlag);
    mirbolt::callScriptHandler(handler, results);
}

void SDKGameManager::gpLogout() {
    sim::SignInService::signOut();
}

void SDKGameManager::adjustTrackEvent(const sim::NativeValue& args) {
    const sim::NativeValue& event = args["eventName"];
    // The reporter refuses an event without a token; there is nothing to report then.
    if (!isText(event) || event.stringValue().empty()) return;
    sim::AttributionReporter::trackEvent(event.stringValue());
}

// Screenshots, sharing and the album.

void SDKGameManager::setScreenShotInGameCallback(const sim::NativeValue& args) {
    state().screenshotHandler = sdk_game_manager_detail::handlerId(args, "funCallback");
    BOLT_LOG("设置截屏回调 %d", state().screenshotHandler);
}

void SDKGameManager::screenShotInGame(const sim::NativeValue& pngData) {
    // Without a handler the data is not even kept, so a later share has no screenshot from this
    // event.
    if (pngData.kind() != sim::NativeValue::Kind::Data || state().screenshotHandler == 0) return;
    state().screenshot.reset();
    BOLT_LOG("screenShotInGame ");
    state().screenshot = sdk_game_manager_detail::imageFromData(pngData.data());
    // Called after the screenshot is stored, so the script may call share from inside the handler.
    // It is also called when the data did not decode; nothing is kept then, and share falls back
    // to imagePath or imageUrl.
    mirbolt::callScriptHandlerWithoutArguments(state().screenshotHandler);
}

bool SDKGameManager::hasKeptScreenshot() {
    return state().screenshot != nullptr;
}

int SDKGameManager::platformCode(const std::string& name, bool withMessaging) {
    static const struct {
        const char* name;
        int code;
        bool messaging;
    } kPlatforms[] = {
        {"Facebook", 10, false},    {"FacebookMessenger", 46, false},
        {"Wechat", 22, false},      {"WechatMoments", 23, false},
        {"Line", 42, false},        {"WhatsApp", 43, false},
        {"Instagram", 15, false},   {"copylink", 21, false},
        {"ShortMessage", 19, true}, {"Email", 18, true},
    };
    for (const auto& platform : kPlatforms) {
        // Names match exactly, including case. "Email" gives 18 with messaging allowed; without it
        // the row is skipped and the result is 10, the same code as "Facebook".
        if (name == platform.name && (withMessaging || !platform.messaging)) return platform.code;
    }
    return 10;
}

// Turns the script's table into one request for the sharing service. The picture has a fixed
// precedence: the kept screenshot, then imagePath, then imageUrl. Success is reported later
// through callShareSucceedCallbcak.
void SDKGameManager::share(const sim::NativeValue& args) {
    const int contentType = args["contentType"].intValue();
    const int shareScene = args["shareScene"].intValue();
    const std::string platform = args["platform"].stringValue();
    const std::string url = args["url"].stringValue();
    BOLT_LOG("分享类型     shareContentType =  %d， %s", contentType, args["url"].description().c_str());

    const int code = platformCode(platform, true);
    // Script types map 4 to 3, 2 to 2 and anything else to 1. The two Wechat names then get 3
    // whatever the script asked for.
    int serviceContentType = contentType == 4 ? 3 : contentType == 2 ? 2 : 1;
    if (platform == "Wechat" || platform == "WechatMoments") serviceContentType = 3;

    sim::ShareImage image;
    const std::string imagePath = args["imagePath"].stringValue();
    const std::string imageUrl = args["imageUrl"].stringValue();
    if (state().screenshot) {
        image.kind = sim::ShareImage::Kind::Image;
        image.bytes = state().screenshot;
    } else if (!imagePath.empty()) {
        // Only an image of the app's own Documents folder leaves the device.
        const std::string file = mirbolt::regularFileInside(mirbolt::writableFolder(), imagePath);
        // A rejected path leaves the share without a picture; imageUrl is not tried in its place,
        // because the choice between them was already made above.
        if (file.empty()) {
            BOLT_LOG_WARN("share: the image \"%s\" is not a file of the Documents folder; shared without it",
                          imagePath.c_str());
        } else {
            image.kind = sim::ShareImage::Kind::Path;
            image.location = file;
        }
    } else if (!imageUrl.empty()) {
        image.kind = sim::ShareImage::Kind::Url;
        image.location = imageUrl;
    }

    // Link shares to the social network's two apps carry only the link and its title.
    const bool linkOnly = (code == 10 || code == 46) && serviceContentType == 3;
    sim::ShareParams params;
    params.throughClient = true;
    if (!linkOnly) {
        if (!args["text"].isNil()) params.text = args["text"].stringValue();
        params.image = image;
    }
    params.url = url;
    params.title = args["title"].stringValue();
    params.contentType = serviceContentType;

    // The scene and platform are captured by value because the answer may come after this method
    // has returned and its locals are gone. Only result 1 reaches the script; failure and
    // cancellation are logged.
    sim::SharingService::share(code, params, [shareScene, platform](int result, const std::string& error) {
        switch (result) {
            case 1: {
                // Large enough for any 32-bit int: "-2147483648" takes 11 characters and the
                // terminator.
                char scene[16];
                std::snprintf(scene, sizeof scene, "%d", shareScene);
                callShareSucceedCallbcak(sim::NativeValue::fromString(scene),
                                         sim::NativeValue::fromString(platform));
                BOLT_LOG("分享成功");
                break;
            }
            case 2:
                BOLT_LOG("分享失败     %s", error.c_str());
                break;
            case 3:
                BOLT_LOG("分享取消");
                break;
            default:
                break;
        }
    });
    // A screenshot goes with one share at most.
    state().screenshot.reset();
}

int SDKGameManager::isAppInstalled(const sim::NativeValue& args) {
    // Messaging names are not recognised here, so "Email", like any unknown name, asks about the
    // client of code 10.
    const int code = platformCode(args["platformName"].stringValue(), false);
    return sim::SharingService::isClientInstalled(code) ? 1 : 0;
}

void SDKGameManager::setShareSucceedCallbcak(const sim::NativeValue& args) {
    state().shareSucceedHandler = sdk_game_manager_detail::handlerId(args, "funCallback");
    BOLT_LOG("设置截屏回调 %d", state().shareSucceedHandler);
}

void SDKGameManager::callShareSucceedCallbcak(const sim::NativeValue& scene,
                                              const sim::NativeValue& platform) {
    const int handler = state().shareSucceedHandler;
    if (handler == 0) return;
    bolt::LuaScriptValueMap results;
    results["shareScene"] = bolt::LuaScriptValue::fromString(scene.stringValue());
    results["shareType"] = bolt::LuaScriptValue::fromString(platform.stringValue());
    mirbolt::callScriptHandler(handler, results);
}

void SDKGameManager::saveToAlbum(const sim::NativeValue& args) {
    const std::string writable = mirbolt::writableFolder();
    // The name is joined to the writable path as it is, and must stay inside that folder.
    const std::string file = mirbolt::regularFileInside(writable, writable + args["imagePath"].stringValue());
    if (file.empty()) {
        BOLT_LOG_WARN("saveToAlbum: \"%s\" is not an image file of the Documents folder",
                      args["imagePath"].stringValue().c_str());
        return;
    }
    std::vector<uint8_t> encoded;
    std::string extension;
    // A file that does not load as an image ends the call here, before the album is asked for
    // anything.
    if (!sdk_game_manager_detail::loadImageFile(file, encoded, extension)) return;
    // The player sees the album's own answer; the game is told nothing.
    sim::PhotoAlbum::saveImage(encoded, extension, [](const std::string& error) {
        if (!error.empty()) BOLT_LOG_WARN("saveToAlbum: %s", error.c_str());
    });
}

// Launch URLs and the room number.

void SDKGameManager::setSchemeUrlParams(const sim::NativeValue& params) {
    if (params.isNil()) return;
    BOLT_LOG("setSchemeUrlParams schemeUrlStr: %s", params.description().c_str());
    state().schemeUrlParams = params;
}

std::string SDKGameManager::getSchemeUrlParams() {
    return state().schemeUrlParams.stringValue();
}

// Registers the handler and then delivers a URL pair that arrived before it. The id is stored
// first because the delivery below looks it up; registering 0 while a pair waits puts the pair
// back on hold.
void SDKGameManager::setSchemeUrlInGameCallbcak(const sim::NativeValue& args) {
    state().schemeUrlHandler = sdk_game_manager_detail::handlerId(args, "funCallback");
    BOLT_LOG("设置截屏回调 %d", state().schemeUrlHandler);
    if (state().pendingSchemePair.isNil()) return;
    // Delivered once: forgotten before the handler runs, so a handler that registers again does
    // not see it twice.
    const std::string pair = state().pendingSchemePair.stringValue();
    state().pendingSchemePair = sim::NativeValue();
    const size_t blank = pair.find(' ');
    // Without a blank the position is npos, so the whole text becomes the first part and the
    // second stays empty.
    const std::string first = pair.substr(0, blank);
    std::string second;
    if (blank != std::string::npos) {
        const size_t end = pair.find(' ', blank + 1);
        // Takes the text between the first and second blank and ignores the rest. For "12 Line x"
        // the blanks are at 2 and 7, so 7 - 2 - 1 = 4 characters, "Line", are taken.
        second = pair.substr(blank + 1, end == std::string::npos ? std::string::npos : end - blank - 1);
    }
    callSchemeUrlInGameCallbcak(sim::NativeValue::fromString(first), sim::NativeValue::fromString(second));
}

void SDKGameManager::callSchemeUrlInGameCallbcak(const sim::NativeValue& type,
                                                 const sim::NativeValue& platform) {
    if (type.isNil() || platform.isNil()) return;
    const int handler = state().schemeUrlHandler;
    if (handler == 0) {
        // No handler yet: the pair is kept in the form setSchemeUrlInGameCallbcak splits, with one
        // blank as the separator.
        state().pendingSchemePair =
            sim::NativeValue::fromString(type.description() + " " + platform.description());
        return;
    }
    bolt::LuaScriptValueMap results;
    results["shareScene"] = bolt::LuaScriptValue::fromString(type.stringValue());
    results["shareType"] = bolt::LuaScriptValue::fromString(platform.stringValue());
    mirbolt::callScriptHandler(handler, results);
}

void SDKGameManager::setRoomNumberStr(const sim::NativeValue& word) {
    // Scripts reach this only with their argument table, so the word is not a number they chose:
    // a number is kept as it is, anything else as a fingerprint of its contents. Never 0, which
    // means "no room number".
    uint64_t value = 0;
    if (word.isNumber()) {
        value = word.unsignedLongLongValue();
    } else {
        value = 1469598103934665603ULL;  // FNV-1a
        // Each byte is mixed in before the multiplication, which wraps modulo 2^64 as unsigned
        // arithmetic does. The cast keeps bytes above 127 from being sign-extended into the upper
        // bits. Equal contents give equal words.
        for (const char c : word.description()) {
            value = (value ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
        }
    }
    state().roomNumberWord = value == 0 ? 1 : value;
}

int SDKGameManager::getRoomNumberStr() {
    const uint64_t word = state().roomNumberWord;
    if (word == 0) return 0;
    // Keeps the low 31 bits, so the result is never negative as an int. 0x80000005 gives 5;
    // 0x80000000 gives 0 and is returned as 1, since 0 is reserved for "none". Different words can
    // share a result.
    const int derived = static_cast<int>(word & 0x7fffffff);
    return derived == 0 ? 1 : derived;
}

void SDKGameManager::resetRoomNumber() {
    state().roomNumberWord = 0;
}

// Selectors are looked up as text, so their spelling, odd ones included, is a contract with the
// callers, and a colon marks each argument. Renaming a C++ method is free; changing a selector
// means changing its callers too.
void SDKGameManager::registerNativeClass() {
    using sim::NativeValue;
    auto cls = sim::NativeClasses::registerClass(kClassName);
    // Gives the caller an object described as "<SDKGameManager>"; the C++ instance is neither
    // created nor exposed.
    cls->addMethod("sharedManager",
                   [] { return NativeValue::fromObject(kClassName, std::string("<") + kClassName + ">"); });
    cls->addMethod("purgeSharedManager", [] { purgeSharedManager(); });

    cls->addMethod("getNotificationToken", [] { return getNotificationToken(); });
    cls->addMethod("setNotificationToken:", [](const NativeValue& v) { setNotificationToken(v); });
    cls->addMethod("getNotificationInfo", [] { return getNotificationInfo(); });
    cls->addMethod("setNotificationInfo:", [](const NativeValue& v) { setNotificationInfo(v); });
    cls->addMethod("resetNotificationInfo", [] { resetNotificationInfo(); });
    cls->addMethod("setNotificationLauchInfo:", [](const NativeValue& v) { setNotificationLauchInfo(v); });
    cls->addMethod("setNotificationInGameCallback:",
                   [](const NativeValue& v) { setNotificationInGameCallback(v); });
    cls->addMethod("noticeRemoteInfoInGame:", [](const NativeValue& v) { noticeRemoteInfoInGame(v); });

    cls->addMethod("startLocation", [] { startLocation(); });
    cls->addMethod("stopLocation", [] { stopLocation(); });
    cls->addMethod("checkLocationServer", [] { return checkLocationServer(); });
    cls->addMethod("checkLocationPremisstion", [] { return checkLocationPremisstion(); });
    cls->addMethod("requestLocationPremisstion", [] { requestLocationPremisstion(); });
    // The platform's location object travels as {latitude = number, longitude = number}.
    cls->addMethod("setCurrentLocation:", [](const NativeValue& v) {
        // Both coordinates must be numbers; otherwise the call is ignored and the last known
        // position stays.
        if (v["latitude"].isNumber() && v["longitude"].isNumber()) {
            setCurrentLocation(sim::Location{v["latitude"].doubleValue(), v["longitude"].doubleValue()});
        }
    });
    cls->addMethod("getCurrentLocation", [] { return getCurrentLocation(); });

    cls->addMethod("getDeviceModel", [] { return getDeviceModel(); });
    cls->addMethod("getSystemVersion", [] { return getSystemVersion(); });
    cls->addMethod("getIosAdId", [] { return getIosAdId(); });
    cls->addMethod("getCountryCode", [] { return getCountryCode(); });
    cls->addMethod("getLocalTimeZone", [] { return getLocalTimeZone(); });
    cls->addMethod("getNetOperationName", [] { return getNetOperationName(); });
    cls->addMethod("getNetCarrierName", [] { return getNetCarrierName(); });
    cls->addMethod("checkVoiceMute", [] { checkVoiceMute(); });
    cls->addMethod("setIsMute:", [](int muted) { setIsMute(muted); });
    cls->addMethod("getIsMute", [] { return getIsMute(); });
    cls->addMethod("isWxAppInstall", [] { return isWxAppInstall(); });

    cls->addMethod("gpLogin:", [](const NativeValue& v) { gpLogin(v); });
    cls->addMethod("gpLoginCallback:withIdToken:",
                   [](int errorFlag, const NativeValue& idToken) { gpLoginCallback(errorFlag, idToken); });
    cls->addMethod("gpLogout", [] { gpLogout(); });
    cls->addMethod("adjustTrackEvent:", [](const NativeValue& v) { adjustTrackEvent(v); });

    cls->addMethod("setScreenShotInGameCallback:",
                   [](const NativeValue& v) { setScreenShotInGameCallback(v); });
    cls->addMethod("screenShotInGame:", [](const NativeValue& v) { screenShotInGame(v); });
    cls->addMethod("share:", [](const NativeValue& v) { share(v); });
    cls->addMethod("isAppInstalled:", [](const NativeValue& v) { return isAppInstalled(v); });
    cls->addMethod("setShareSucceedCallbcak:", [](const NativeValue& v) { setShareSucceedCallbcak(v); });
    cls->addMethod("callShareSucceedCallbcak:extStr:",
                   [](const NativeValue& a, const NativeValue& b) { callShareSucceedCallbcak(a, b); });
    cls->addMethod("saveToAlbum:", [](const NativeValue& v) { saveToAlbum(v); });

    cls->addMethod("setSchemeUrlParams:", [](const NativeValue& v) { setSchemeUrlParams(v); });
    cls->addMethod("getSchemeUrlParams", [] { return getSchemeUrlParams(); });
    cls->addMethod("setSchemeUrlInGameCallbcak:",
                   [](const NativeValue& v) { setSchemeUrlInGameCallbcak(v); });
    cls->addMethod("callSchemeUrlInGameCallbcak:extStr:",
                   [](const NativeValue& a, const NativeValue& b) { callSchemeUrlInGameCallbcak(a, b); });
    cls->addMethod("setRoomNumberStr:", [](const NativeValue& v) { setRoomNumberStr(v); });
    cls->addMethod("getRoomNumberStr", [] { return getRoomNumberStr(); });
    cls->addMethod("resetRoomNumber", [] { resetRoomNumber(); });
}
