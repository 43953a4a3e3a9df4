/*
 * Lets scripts ask for an avatar picture: it opens the photo picker, shrinks the chosen picture to
 * a limit, stores it under "usericon/" in the Documents folder and hands the file's path to the
 * script's handler. The registered native methods lead to one shared opening function, which makes
 * an ImagePicker for each request. The picker waits in a shared set until it finishes, is
 * cancelled or is refused; all three end in returnToLuaCallback, which deletes the picker and then
 * calls the handler.
 */
#include "services/avatar/ChangeHeadUtil.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <new>
#include <set>

#include "ServiceFiles.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/image/Image.h"
#include "bolt/scripting/lua-bindings/bridge/LuaObjcBridge.h"
#include "sim/Device.h"
#include "sim/NativeClasses.h"
#include "sim/Paths.h"

namespace change_head_detail {

// The set holds plain pointers that it does not free: a picker is deleted by returnToLuaCallback
// or resetState, and has to leave the set at the same time.
struct State {
    std::unique_ptr<ChangeHeadUtil> shared;
    std::set<ImagePicker*> live;
};

State& state() {
    static State s;
    return s;
}

// Encodes the pixels through a scratch file of the folder (the image writer picks the format
// from the name), then moves it to `path`: a reader never sees half a file.
bool writeImage(const sim::PickedImage& pixels, const std::string& folder, const std::string& path,
                const char* suffix) {
    bolt::Image* image = new (std::nothrow) bolt::Image();
    if (!image) return false;
    // The scratch file sits in the target's own folder because rename replaces a file in one step
    // only within a file system. The process id keeps two running programs from sharing a scratch
    // file.
    const std::string scratch = folder + ".avatar-" + std::to_string(::getpid()) + suffix;
    bool ok = image->initWithRawData(pixels.rgba.data(), static_cast<ssize_t>(pixels.rgba.size()), pixels.width,
                                     pixels.height, 8) &&
              image->saveToFile(scratch, false);
    // The image is reference counted, so it is given up with release, whether or not the encoding
    // worked.
    image->release();
    ok = ok && std::rename(scratch.c_str(), path.c_str()) == 0;
    // Covers a failed save and a failed rename alike, so no scratch file is left behind.
    if (!ok) std::remove(scratch.c_str());
    return ok;
}

long millisecondsSince1970() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<long>(std::chrono::duration<double>(now).count() * 1000.0);
}

}  // namespace change_head_detail

using change_head_detail::state;

// The new picker belongs to the live set from here on; callers must not delete it themselves.
ImagePicker* ImagePicker::create() {
    ImagePicker* picker = new ImagePicker();
    state().live.insert(picker);
    return picker;
}

int ImagePicker::liveCount() {
    return static_cast<int>(state().live.size());
}

// Returns without a result: the answer comes later through pickerDidFinish or pickerDidCancel, so
// the picker has to stay alive until then.
void ImagePicker::LocalPhoto(int type) {
    m_pType = type;
    BOLT_LOG("localPhoto------type:%d-------", type);
    sim::PhotoPicker::present(this, true);
}

// Resamples to exactly width by height without keeping the proportions. Sizes below 1 or a buffer
// shorter than width * height * 4 bytes give an empty picture, which store reports as unreadable.
sim::PickedImage ImagePicker::scaleToSize(const sim::PickedImage& image, int width, int height) {
    sim::PickedImage out;
    if (width < 1 || height < 1 || image.width < 1 || image.height < 1 ||
        image.rgba.size() < static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4u) {
        return out;
    }
    out.width = width;
    out.height = height;
    out.rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4u);
    // Each target pixel averages the source pixels its area covers (at least one).
    for (int y = 0; y < height; ++y) {
        // The product is taken in long long, since row times height can exceed an int for large
        // pictures.
        const int y0 = static_cast<int>(static_cast<long long>(y) * image.height / height);
        // When enlarging, both bounds can round to the same row; the maximum keeps one row in the
        // span, so the count divided by below is never zero.
        const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<long long>(y + 1) * image.height / height));
        for (int x = 0; x < width; ++x) {
            // From 3 columns to 2, target 0 covers source column 0 and target 1 covers columns 1
            // and 2: the spans meet without gaps or overlap.
            const int x0 = static_cast<int>(static_cast<long long>(x) * image.width / width);
            const int x1 = std::max(x0 + 1, static_cast<int>(static_cast<long long>(x + 1) * image.width / width));
            unsigned long sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; ++sy) {
                const uint8_t* row = &image.rgba[static_cast<size_t>(sy) * static_cast<size_t>(image.width) * 4u];
                for (int sx = x0; sx < x1; ++sx) {
                    for (int c = 0; c < 4; ++c) sum[c] += row[static_cast<size_t>(sx) * 4u + static_cast<size_t>(c)];
                }
            }
            const unsigned long count = static_cast<unsigned long>(y1 - y0) * static_cast<unsigned long>(x1 - x0);
            uint8_t* p = &out.rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4u];
            // The division rounds down, so 10 and 13 average to 11; a mean of bytes always fits a
            // byte again.
            for (int c = 0; c < 4; ++c) p[c] = static_cast<uint8_t>(sum[c] / count);
        }
    }
    return out;
}

// Returns the path of the written file, or "" with error set.
std::string ImagePicker::store(const sim::PickedImage& image, std::string& error) const {
    const int limit = m_from == 1 ? kPlayerAvatarLimit : kClubAvatarLimit;
    const bool larger = image.width > limit || image.height > limit;
    // If either side is over the limit, the result is limit by limit whatever the shape. Otherwise
    // the size stays the same and each pixel is copied from its own source pixel, but the call
    // still checks the buffer.
    const sim::PickedImage scaled =
        scaleToSize(image, larger ? limit : image.width, larger ? limit : image.height);
    BOLT_LOG("afterScale-----------------2222--------");
    if (scaled.rgba.empty()) {
        error = "the picture cannot be read";
        return "";
    }
    const std::string docDir = sim::Paths::documents();
    BOLT_LOG("docDir-----------%s---------", docDir.c_str());
    const std::string folder = docDir.empty() ? std::string() : docDir + "usericon/";
    BOLT_LOG("userIconPath---------------%s--------", folder.c_str());
    if (folder.empty() || !sim::Paths::makeDirectories(folder)) {
        BOLT_LOG("isCreatePathSuccess-----------------false--------");
        error = "the avatar folder cannot be created";
        return "";
    }
    BOLT_LOG("isCreatePathSuccess-----------------true--------");
    // The time in the name gives a later picture a new path, and the earlier files stay in the
    // folder.
    const std::string stem = folder + m_playerId + "_" + std::to_string(change_head_detail::millisecondsSince1970());
    std::string path = stem + ".png";
    // PNG is tried first; JPEG is only the fallback when the PNG could not be encoded or moved
    // into place.
    bool written = change_head_detail::writeImage(scaled, folder, path, ".png");
    if (!written) {
        path = stem + ".jpg";
        written = change_head_detail::writeImage(scaled, folder, path, ".jpg");
    }
    BOLT_LOG("surfix-----------------%s--------", path.substr(path.size() - 4).c_str());
    BOLT_LOG(written ? "isWriteSuc--------------true-------------" : "isWriteSuc--------------false-------------");
    if (!written) {
        error = "the avatar file cannot be written";
        return "";
    }
    BOLT_LOG("createNewFile-------------%s---", path.c_str());
    return path;
}

// A missing picture and a failed store both answer with an empty path and an error text. The
// picker no longer exists once returnToLuaCallback comes back, so nothing may follow it here.
void ImagePicker::pickerDidFinish(const sim::PickedImage* image) {
    BOLT_LOG("disFinishPickImage-----------------11111--------");
    sim::PhotoPicker::dismiss(this);
    if (!image) {
        returnToLuaCallback("", "no picture was chosen");
        return;
    }
    std::string error;
    const std::string path = store(*image, error);
    returnToLuaCallback(path, error);
}

void ImagePicker::pickerDidCancel() {
    BOLT_LOG("controllerDidCancel--------------------");
    sim::PhotoPicker::dismiss(this);
    // Cancelling is not an error: the script gets this word, spelled exactly so, where a path
    // would otherwise be.
    returnToLuaCallback("cancle");
}

void ImagePicker::returnToLuaCallback(const std::string& responseStr, const std::string& error) {
    BOLT_LOG("returnToLuaCallback---responseStr--------------------");
    BOLT_LOG("%s", responseStr.c_str());
    // The request ends before the script runs, so a handler that opens another picker (or a
    // second ending of this one) finds nothing of it left.
    const int handler = funCallback;
    state().live.erase(this);
    // Repeated here because a refused player id comes straight from the opening function, without
    // passing through either picker event.
    sim::PhotoPicker::dismiss(this);
    // From here on only locals and the arguments may be used; responseStr and error must therefore
    // not refer to members of this picker.
    delete this;
    if (handler == 0) return;
    bolt::LuaScriptValueMap results;
    results["responseStr"] = bolt::LuaScriptValue::fromString(responseStr);
    if (!error.empty()) results["error"] = bolt::LuaScriptValue::fromString(error);
    // The last argument releases the handler after the call, so one function id answers one
    // request.
    LuaObjcBridge::callFunctionWithResults(handler, results, true);
}

ChangeHeadUtil* ChangeHeadUtil::headUtil() {
    auto& shared = state().shared;
    if (!shared) shared.reset(new ChangeHeadUtil());
    return shared.get();
}

// Pickers still open are not touched: they live in the set, apart from the shared object, and
// still answer.
void ChangeHeadUtil::purgeSharedManager() {
    state().shared.reset();
}

// Drops the open requests without calling their handlers. The set is left alone during the loop
// and replaced as a whole afterwards, which also discards the shared object.
void ChangeHeadUtil::resetState() {
    for (ImagePicker* picker : state().live) {
        sim::PhotoPicker::dismiss(picker);
        delete picker;
    }
    state() = change_head_detail::State();
}

namespace change_head_detail {
void open(const sim::NativeValue& args, int from) {
    const std::string playerId = args["playerId"].stringValue();
    const int handler = args["funCallback"].intValue();
    BOLT_LOG("deviceModel = %s", sim::Device::config().model.c_str());
    ImagePicker* picker = ImagePicker::create();
    picker->set_headPath(args["headPath"].stringValue());
    picker->playerIdStr(playerId);
    // Set before the id is checked, because the refusal below answers through this handler.
    picker->setFunCallback(handler);
    // The id becomes part of a file name: one that would leave the avatar folder (or make no
    // file name) is answered at once.
    if (!mirbolt::isPlainFileName(playerId + "_0000000000000.png")) {
        picker->returnToLuaCallback("", "the player id is not a file name");
        return;
    }
    // Has to be set before the picker opens, since store chooses the size limit by it: 1 for a
    // player, anything else for a club.
    picker->fromType(from);
    picker->LocalPhoto(1);
}
}  // namespace change_head_detail

void ChangeHeadUtil::openLocalPic(const sim::NativeValue& args) {
    change_head_detail::open(args, 1);
}

void ChangeHeadUtil::openLocalPicByClub(const sim::NativeValue& args) {
    change_head_detail::open(args, 0);
}

void ChangeHeadUtil::registerNativeClass() {
    using sim::NativeValue;
    auto cls = sim::NativeClasses::registerClass(kClassName);
    // The script receives a text handle, not the C++ object; the other methods are static and do
    // not need it.
    cls->addMethod("headUtil", [] {
        headUtil();
        return NativeValue::fromObject(kClassName, std::string("<") + kClassName + ">");
    });
    cls->addMethod("purgeSharedManager", [] { purgeSharedManager(); });
    cls->addMethod("openLocalPic:", [](const NativeValue& v) { openLocalPic(v); });
    cls->addMethod("openLocalPicByClub:", [](const NativeValue& v) { openLocalPicByClub(v); });
}
