/*
 * Launches the game on the platform and then routes the platform's callbacks to the game manager,
 * the director or the service that owns them. didFinishLaunching works in a fixed order: GL
 * attributes, view, controller and window, native classes, outside services, then the director and
 * the engine run, and a failed step ends the process with a nonzero code. The services are given
 * raw pointers to this object and to the root view controller, so both must exist before
 * configureOutsideServices. Later events, such as pushes, links, locations and screenshots, are
 * reduced to simple values and passed to SDKGameManager. The pause and background callbacks drive
 * the director and AppDelegate in pairs.
 */
#include "AppController.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "AppDelegate.h"
#include "AppSettings.h"
#include "ClientSession.h"
#include "FacebookApi.h"
#include "plugin/protocols/platform/ios/social/UserFacebook.h"
#include "plugin/protocols/platform/ios/social/ShareFacebook.h"
#include "SDKGameManager.h"
#include "Screenshot.h"
#include "UrlQuery.h"
#include "bolt/director/Director.h"
#include "services/avatar/ChangeHeadUtil.h"
#include "services/voice/AudioRecordManager.h"
#include "bolt/foundation/Log.h"
#include "bolt/platform/ios/BTEAGLView.h"
#include "bolt/platform/ios/GLViewImpl.h"
#include "sim/AttributionReporter.h"
#include "sim/Device.h"
#include "sim/SharingService.h"
#include "sim/SignInService.h"
#include "sim/SocialSdk.h"

AppController::AppController() = default;
AppController::~AppController() {
    // Zero is the field's initial value and means no observer was registered. The observer's
    // lambda captures this object, so it must not outlive it.
    if (_screenshotObserver) sim::UIApplication::shared().removeScreenshotObserver(_screenshotObserver);
}

void AppController::registerClass() {
    sim::UIApplication::registerDelegateClass("AppController",
                                              [] { return std::make_unique<AppController>(); });
}

bool AppController::didFinishLaunching(const sim::NativeValue& launchOptions) {
    mirbolt::ClientSession* session = mirbolt::ClientSession::current();
    auto* app = static_cast<AppDelegate*>(bolt::Application::getInstance());
    // Without either object nothing below can run. The return value is true on failure paths as
    // well: a failed launch shows in the exit code and in launched(), not in what this method
    // returns.
    if (!app || !session) {
        BOLT_LOG_ERROR("mirbolt: no application object to launch");
        sim::UIApplication::shared().terminate(1);
        return true;
    }
    // The attributes have to be set before convertAttrs, and both come before the pixel and depth
    // formats are read for the view below.
    app->provideGLContextAttributes();
    bolt::GLViewImpl::convertAttrs();

    // The window is the main screen, in landscape as the game is played.
    const sim::DeviceConfig& device = sim::Device::config();
    // Takes the longer side as the width whichever way the device reports itself: 1170 by 2532 and
    // 2532 by 1170 both give bounds of 2532 by 1170.
    const bolt::Rect bounds(0, 0, std::max(device.screenWidth, device.screenHeight),
                            std::min(device.screenWidth, device.screenHeight));
    _view = session->makeDeviceView(bounds, bolt::GLViewImpl::getPixelFormat(),
                                    bolt::GLViewImpl::getDepthFormat());
    if (!_view) {
        BOLT_LOG_ERROR("mirbolt: no GL surface could be made");
        sim::UIApplication::shared().terminate(1);
        return true;
    }
    _view->setMultipleTouchEnabled(true);
    // The controller has to exist before configureOutsideServices, which gives its address to the
    // sign-in service and to FacebookApi.
    _viewController = std::make_unique<RootViewController>();
    _viewController->setView(_view);
    _window = std::make_unique<sim::Window>();
    _window->setRootViewController(_viewController.get());
    _window->makeKeyWindow();

    // Native classes are registered before app->run(), so they are in place when the engine
    // starts.
    SDKGameManager::registerNativeClass();
    FacebookApi::registerNativeClass();
    ChangeHeadUtil::registerNativeClass();
    AudioRecordManager::registerNativeClass();
    bolt::plugin::registerUserFacebook();
    bolt::plugin::registerShareFacebook();
    // The status bar shows only on the two models whose notch holds it.
    sim::UIApplication::shared().setStatusBarHidden(
        RootViewController::statusBarHiddenOnModel(SDKGameManager::getDeviceModel()));

    // Runs before the GL view reaches the director, so the services are set up and the launch
    // options delivered before the engine runs.
    configureOutsideServices(launchOptions);

    bolt::GLViewImpl* glView = bolt::GLViewImpl::createWithEAGLView(_view);
    if (!glView) {
        BOLT_LOG_ERROR("mirbolt: no GL view could be made");
        sim::UIApplication::shared().terminate(1);
        return true;
    }
    bolt::Director* director = bolt::Director::getInstance();
    director->setOpenGLView(glView);
    // This step has its own exit code, 2, where the other failures in this method use 1.
    if (!session->attach(glView)) {
        sim::UIApplication::shared().terminate(2);
        return true;
    }
    app->run();
    session->delayLaunch();
    // AppDelegate sets started only when the first script ran to its end and returned 0. A script
    // that returns 1 therefore leaves _launched false and the process ends on the next line.
    _launched = app->launchOutcome().started;
    if (!_launched) sim::UIApplication::shared().terminate(1);
    return true;
}

// Called once from didFinishLaunching, after the root view controller is made. Settings are read
// into a local, so whatever a later callback needs must be copied out of it.
void AppController::configureOutsideServices(const sim::NativeValue& launchOptions) {
    const mirbolt::AppSettings settings = mirbolt::AppSettings::read();
    sim::SignInService::setClientId(settings.oauthClientId);
    sim::SignInService::setShouldFetchBasicProfile(true);
    sim::SignInService::setDelegate(_viewController.get());
    sim::AttributionConfig attribution;
    attribution.appToken = settings.attributionAppToken;
    attribution.environment = "production";
    attribution.logLevel = 7;
    attribution.sendInBackground = true;
    sim::AttributionReporter::start(attribution);
    sim::AnalyticsService::configure();

    FacebookApi::setControllerView(_viewController.get());
    SDKGameManager::getLocalTimeZone();
    sim::MuteSwitch::setDelegate(this);
    sim::PushService::setLogEnabled(false);
    // Held in a member as well as handed to SDKGameManager, so the manager lives at least as long
    // as this object keeps it.
    _locationManager = sim::LocationManager::create();
    _locationManager->setDelegate(this);
    SDKGameManager::setLocationManager(_locationManager);
    sim::PushService::setLogEnabled(true);
    sim::PushService::setDelegate(this);
    sim::PushService::start(settings.pushAppKey, launchOptions);
    sim::PushService::registerForRemoteNotifications();
    // The callback ignores the player's answer: a refusal changes nothing in this class.
    sim::PushService::requestAuthorization(
        sim::kAuthorizationBadge | sim::kAuthorizationSound | sim::kAuthorizationAlert, [](bool) {});
    // Local copies, captured by value below, because the setup callback may run after this method
    // has returned and settings is gone.
    const std::string appId = settings.socialAppId;
    const std::string appSecret = settings.socialAppSecret;
    sim::SharingService::registerPlatforms({21, 997, 10, 46, 43, 42, 15, 19, 18},
                                           [appId, appSecret](int code, sim::SharePlatformSetup& setup) {
                                               // Of the nine platforms listed, only 10 and 46 get
                                               // credentials here; for the other seven the setup
                                               // object is left as it came.
                                               if (code != 10 && code != 46) return;
                                               setup.appId = appId;
                                               setup.appSecret = appSecret;
                                               setup.displayName = "Mirbolt";
                                               setup.authType = "sso";
                                           });
    // A screenshot the player takes reaches the game manager with the screen.
    _screenshotObserver =
        sim::UIApplication::shared().addScreenshotObserver([this] { userDidScreenShort(); });
    // The launching push payload goes to the game manager, which keeps it for the scripts.
    if (launchOptions.isDictionary()) {
        const sim::NativeValue& payload = launchOptions[sim::kLaunchOptionsRemoteNotification];
        if (!payload.isNil()) SDKGameManager::setNotificationLauchInfo(payload);
    }
    sim::SocialSdk::applicationDidFinishLaunching(launchOptions);
}

// The push service gets the raw bytes, while the game manager gets the same token as lowercase hex
// text, two characters a byte: 32 bytes make 64 characters.
void AppController::didRegisterForRemoteNotifications(const std::vector<uint8_t>& deviceToken) {
    sim::PushService::registerDeviceToken(deviceToken);
    static const char kHex[] = "0123456789abcdef";
    std::string token;
    for (uint8_t byte : deviceToken) {
        // High half first, so that the text reads in byte order: 0xA5 gives 10 and 5, hence "a5".
        token += kHex[byte >> 4];
        token += kHex[byte & 15];
    }
    SDKGameManager::setNotificationToken(sim::NativeValue::fromString(token));
    // The token identifies the device to the push service: only its length goes to the log.
    bolt::printLog("getToken=test==============(%zu characters)", token.size());
}

void AppController::didFailToRegisterForRemoteNotifications(const std::string& error) {
    bolt::printLog("Failed to get token, error:%s", error.c_str());
}

namespace app_controller_detail {
// Digs the alert out of a push payload: {"aps": {"alert": "Hi"}} yields "Hi". A payload or an
// "aps" entry that is not a dictionary yields nil, and the alert itself is passed on unchecked,
// whatever its type.
sim::NativeValue alertOf(const sim::NativeValue& payload) {
    if (!payload.isDictionary()) return sim::NativeValue();
    const sim::NativeValue& aps = payload["aps"];
    return aps.isDictionary() ? aps["alert"] : sim::NativeValue();
}
}  // namespace app_controller_detail

void AppController::didReceiveRemoteNotification(const sim::NativeValue& payload,
                                                 sim::ApplicationState state) {
    bolt::printLog("didReceiveRemoteNotification================ios10以下");
    // Only a push that arrives while the game is in front is told to the scripts. The push service
    // receives the payload in every state, and its own alert is switched off first so that it does
    // not show one as well.
    if (state == sim::ApplicationState::Active) {
        sim::PushService::setAutoAlert(false);
        SDKGameManager::noticeRemoteInfoInGame(app_controller_detail::alertOf(payload));
    }
    sim::PushService::handleRemoteNotification(payload);
}

// The foreground counterpart of didReceiveRemoteNotification. Automatic alerts go off before the
// service handles the payload, and the scripts are told last. A notification without a push
// trigger is neither forwarded nor presented, since 0 is returned for it too.
int AppController::willPresentNotification(const sim::NativeValue& payload, bool pushTrigger) {
    if (pushTrigger) {
        bolt::printLog("didReceiveRemoteNotification================ios10============前台");
        sim::PushService::setAutoAlert(false);
        bolt::printLog("didReceiveRemoteNotification================ios10============1");
        sim::PushService::handleRemoteNotification(payload);
        bolt::printLog("didReceiveRemoteNotification================ios10============2");
        SDKGameManager::noticeRemoteInfoInGame(app_controller_detail::alertOf(payload));
    }
    // No presentation: the player sees the push only through the scripts.
    return 0;
}

// The player's answer goes to the push service alone; unlike the foreground path, the scripts are
// not notified from here.
void AppController::didReceiveNotificationResponse(const sim::NativeValue& payload, bool pushTrigger) {
    if (!pushTrigger) return;
    bolt::printLog("didReceiveRemoteNotification================ios10============后台");
    sim::PushService::handleRemoteNotification(payload);
}

void AppController::didUpdateLocations(const std::vector<sim::Location>& locations) {
    // The platform delivers locations oldest first, so the last is the newest. The check is needed
    // because back() on an empty vector is undefined.
    if (!locations.empty()) SDKGameManager::setCurrentLocation(locations.back());
}

void AppController::didFailWithError(const std::string& description) {
    bolt::printLog("定位失败原因: %s", description.c_str());
}

void AppController::isMuted(bool muted) {
    SDKGameManager::setIsMute(muted ? 1 : 0);
    bolt::printLog(muted ? "已经静音了。。。。。。" : "没有静音了。。。。。。");
}

void AppController::userDidScreenShort() {
    bolt::printLog("用户截屏了哟");
    // The call is made even when the capture failed, in which case the data is built from zero
    // bytes.
    SDKGameManager::screenShotInGame(sim::NativeValue::fromData(dataWithScreenshotInPNGFormat()));
}

std::vector<uint8_t> AppController::dataWithScreenshotInPNGFormat() {
    // The one window shows the GL view alone: the screen is its last frame.
    std::vector<uint8_t> png;
    std::string error;
    // _view stays null until launch has made it, and the context is checked too because it is
    // dereferenced below.
    if (!_view || !_view->context()) {
        error = "there is no view";
    } else {
        mirbolt::framePng(*_view->context(), png, error);
    }
    // Success is judged by the bytes, not by a result from framePng: an empty buffer means
    // failure, and error then carries the reason to the log.
    if (png.empty()) BOLT_LOG_WARN("mirbolt: the screen could not be captured: %s", error.c_str());
    return png;
}

void AppController::willResignActive() {
    // Paired with resume() in didBecomeActive. A brief interruption passes through these two only;
    // a real switch away also goes through didEnterBackground and willEnterForeground, which run a
    // script and stop or start animation and music.
    bolt::Director::getInstance()->pause();
}

void AppController::didBecomeActive() {
    sim::SocialSdk::activateApp();
    sim::SocialSdk::applicationDidBecomeActive();
    bolt::Director::getInstance()->resume();
}

void AppController::didEnterBackground() {
    // The application pointer may be null, for example when launch found none, and then there is
    // nothing to tell.
    if (auto* app = static_cast<AppDelegate*>(bolt::Application::getInstance())) app->onEnterBackground();
}

void AppController::willEnterForeground() {
    if (auto* app = static_cast<AppDelegate*>(bolt::Application::getInstance())) app->onEnterForeground();
}

void AppController::didReceiveMemoryWarning() {
    bolt::Director::getInstance()->purgeCachedData();
}

bool AppController::openURL(const std::string& url, const sim::NativeValue& options) {
    // The game acts on the link first, whatever the SDK says. The answer is the SDK's alone, so it
    // can be false for a link handleUrl has already used.
    handleUrl(url);
    return sim::SocialSdk::openURL(url, options);
}

bool AppController::openURLFromSourceApplication(const std::string& url, const std::string& sourceApplication,
                                                 const sim::NativeValue& annotation) {
    handleUrl(url);
    // Rebuilds the options dictionary of the newer callback from this one's separate arguments, so
    // both reach the SDK in the same form. An empty source or a nil annotation leaves its key out.
    sim::NativeDictionary options;
    if (!sourceApplication.empty())
        options[sim::kOpenURLSourceApplication] = sim::NativeValue::fromString(sourceApplication);
    if (!annotation.isNil()) options["UIApplicationOpenURLOptionsAnnotationKey"] = annotation;
    if (sim::SocialSdk::openURL(url, sim::NativeValue::fromDictionary(std::move(options)))) return true;
    // The sign-in service's redirect comes back this way on the older systems.
    return sim::SignInService::handleURL(url);
}

bool AppController::handleOpenURL(const std::string& url) {
    handleUrl(url);
    return true;
}

// Shared by the three URL callbacks. A game link without a query is logged and goes no further, so
// the game manager is called only when there are parameters to read.
void AppController::handleUrl(const std::string& url) {
    bolt::printLog("URL scheme:%s", mirbolt::urlScheme(url).c_str());
    if (!mirbolt::isGameUrl(url)) {
        BOLT_LOG_WARN("mirbolt: a link of another scheme than %s is not acted on", mirbolt::kGameUrlScheme);
        return;
    }
    bolt::printLog("外部调用成功");
    const std::string query = mirbolt::urlQuery(url);
    if (query.empty()) return;
    bolt::printLog("URL query: %s",
                   query.size() <= mirbolt::kMaxUrlQueryBytes ? query.c_str() : "(too long)");
    const std::map<std::string, std::string> values = mirbolt::parseUrlQuery(query);
    // Returns a pointer into values, valid while that map lives. Null means the key is absent,
    // which keeps it apart from a key present with an empty value.
    auto valueOf = [&values](const char* key) -> const std::string* {
        auto found = values.find(key);
        return found == values.end() ? nullptr : &found->second;
    };
    const std::string* type = valueOf("type");
    const std::string* id = valueOf("id");
    const std::string* platform = valueOf("platform");
    // A type counts only together with an id. With type=2&id=7 the type passed is "2" and the
    // parameters below read "2 7"; with type=2 alone they are "0" and "0 (null)"; with id=7 alone,
    // "0" and "0 7".
    const std::string passedType = type && id ? *type : std::string("0");
    SDKGameManager::callSchemeUrlInGameCallbcak(
        sim::NativeValue::fromString(passedType),
        platform ? sim::NativeValue::fromString(*platform) : sim::NativeValue());
    // A missing id shows as the platform's placeholder for nothing.
    SDKGameManager::setSchemeUrlParams(
        sim::NativeValue::fromString(passedType + " " + (id ? *id : std::string("(null)"))));
}
