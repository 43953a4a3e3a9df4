/*
 * Carries script calls to the social network's SDK for signing in and for sharing a photo. A login
 * stores the script's callback number in one process-wide state and gives the SDK a completion,
 * which reports through fbEvent to whichever handler is stored at that moment. A share resolves
 * and decodes the image file before it opens a dialog. Both present from the controller that
 * setControllerView stored, which is null until then.
 */
#include "FacebookApi.h"

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "ServiceFiles.h"
#include "ServiceHandlers.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/image/Image.h"
#include "sim/NativeClasses.h"
#include "sim/SocialSdk.h"

namespace facebook_api_detail {

constexpr size_t kMaxImageFileBytes = 64 * 1024 * 1024;

struct State {
    const void* controller = nullptr;
    std::unique_ptr<sim::SocialSdk::LoginManager> loginManager;
    int loginHandler = 0;
};

// Built on first use, so no other static initializer can meet it unmade.
State& state() {
    static State s;
    return s;
}

sim::SocialSdk::LoginManager& loginManager() {
    // Made by setControllerView:, which launch always runs first; made here otherwise, so a login
    // before it still reaches the SDK (presented from no controller).
    if (!state().loginManager) state().loginManager = std::make_unique<sim::SocialSdk::LoginManager>();
    return *state().loginManager;
}

}  // namespace facebook_api_detail

using facebook_api_detail::state;

// Assigning a fresh State also destroys the login manager, so a reference taken from
// loginManager() must not be kept across this call.
void FacebookApi::resetState() {
    state() = facebook_api_detail::State();
}

void FacebookApi::setControllerView(const void* rootViewController) {
    state().controller = rootViewController;
    state().loginManager = std::make_unique<sim::SocialSdk::LoginManager>();
}

bool FacebookApi::isLoggedIn() {
    return sim::SocialSdk::currentAccessToken().has_value();
}

void FacebookApi::login(const sim::NativeValue& args) {
    sim::SocialSdk::LoginManager& manager = facebook_api_detail::loginManager();
    if (isLoggedIn()) manager.logOut();
    // Stored before logIn, so a result delivered during that call already finds its handler. There
    // is one slot: a second login replaces the number, and later events go to the new one.
    state().loginHandler = args["funCallback"].intValue();
    manager.logIn(
        {"public_profile"}, state().controller,
        [](const sim::SocialSdk::LoginResult& result, const std::string& error) {
            // The error is looked at before the cancelled flag; scripts get "1" for both, and only
            // the log tells them apart.
            if (!error.empty()) {
                BOLT_LOG("Process error");
                fbEvent(sim::NativeValue::fromString("1"));
            } else if (result.cancelled) {
                BOLT_LOG("Cancelled");
                fbEvent(sim::NativeValue::fromString("1"));
            } else {
                BOLT_LOG("Logged in");
                const std::optional<std::string> token = sim::SocialSdk::currentAccessToken();
                // With a token "abc" the script receives "0 abc"; without one it receives "0
                // (null)", still a success by its first character.
                fbEvent(sim::NativeValue::fromString("0 " + (token ? *token : std::string("(null)"))));
            }
        });
}

void FacebookApi::fbEvent(const sim::NativeValue& text) {
    if (text.isNil()) return;
    bolt::LuaScriptValueMap results;
    results["msg"] = bolt::LuaScriptValue::fromString(text.stringValue());
    mirbolt::callScriptHandler(state().loginHandler, results);
}

void FacebookApi::share(const sim::NativeValue& args) {
    const std::string uri = args["imageUri"].stringValue();
    // The path is taken as given (no search paths), but only inside the app's Documents folder.
    const std::string file = mirbolt::regularFileInside(mirbolt::writableFolder(), uri);
    if (file.empty()) {
        if (!uri.empty())
            BOLT_LOG_WARN("FacebookApi share: \"%s\" is not a file of the Documents folder", uri.c_str());
        return;
    }
    std::string bytes;
    if (!mirbolt::readWholeFile(file, bytes, facebook_api_detail::kMaxImageFileBytes)) return;
    bolt::Image* image = new (std::nothrow) bolt::Image();
    if (!image) return;
    // Decoding proves that the bytes are an image and gives its size; the pixels themselves are
    // not shared.
    const bool decoded = image->initWithImageData(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                  static_cast<ssize_t>(bytes.size()));
    sim::SocialSdk::SharePhotoContent content;
    if (decoded) {
        // The content gets its own copy of the file's encoded bytes, since `bytes` ends with this
        // function.
        content.image = std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end());
        content.width = image->getWidth();
        content.height = image->getHeight();
        content.userGenerated = true;
    }
    // Released on both paths, after the width and height were read and before the early return for
    // a failed decode.
    image->release();
    if (!decoded) return;

    sim::SocialSdk::ShareDialog dialog(state().controller, content);
    dialog.setMode(kDialogModeNative);
    // The native mode is tried first; when it cannot show, the fallback is set and shown without
    // asking again.
    if (!dialog.canShow()) dialog.setMode(kDialogModeFallback);
    dialog.show();
}

void FacebookApi::registerNativeClass() {
    using sim::NativeValue;
    auto cls = sim::NativeClasses::registerClass(kClassName);
    cls->addMethod("login:", [](const NativeValue& v) { login(v); });
    cls->addMethod("fbEvent:", [](const NativeValue& v) { fbEvent(v); });
    // An unsigned 8-bit truth value, as the platform declares it: the bridge does not pass that
    // kind of result on, so scripts get nil.
    cls->addMethod("isLoggedIn", sim::NativeSignature{"C", {}}, [](const std::vector<NativeValue>&) {
        return NativeValue::fromChar(isLoggedIn() ? 1 : 0);
    });
    cls->addMethod("share:", [](const NativeValue& v) { share(v); });
}
