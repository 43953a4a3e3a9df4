/*
 * Turns a surface's last frame into a PNG or JPEG file, or into PNG bytes in memory. Both routes
 * check the pixels first and then encode them into a file made by mkstemps, which saving renames
 * over the target and capturing reads back and deletes. A step that fails sets the error text and
 * ends the work, so later steps can rely on the earlier ones.
 */
#include "Screenshot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "OutputFile.h"
#include "bolt/foundation/image/Image.h"
#include "sim/GLSurface.h"

namespace mirbolt {

namespace screenshot_detail {
// Touches A to Z alone, so the result does not depend on the locale and the bytes of UTF-8 names
// pass through unchanged.
std::string lowerCase(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

bool endsWith(const std::string& text, const std::string& tail) {
    // The size test must come first: for a text shorter than the tail the subtraction would wrap
    // and compare would throw.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // A slash at index 0 needs its own case, as substr would give an empty text: "/a.png" gives
    // "/", "shots/a.png" gives "shots".
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The name's own extension, as the image writer decides by it.
const char* extensionOf(ScreenshotFormat format) {
    return format == ScreenshotFormat::Png ? ".png" : ".jpg";
}
}  // namespace screenshot_detail

const char* formatName(ScreenshotFormat format) {
    return format == ScreenshotFormat::Png ? "PNG" : "JPEG";
}

bool screenshotFormatOf(const std::string& path, ScreenshotFormat& format, std::string& error) {
    const std::string lower = screenshot_detail::lowerCase(path);
    if (screenshot_detail::endsWith(lower, ".png")) {
        format = ScreenshotFormat::Png;
        return true;
    }
    if (screenshot_detail::endsWith(lower, ".jpg") || screenshot_detail::endsWith(lower, ".jpeg")) {
        format = ScreenshotFormat::Jpeg;
        return true;
    }
    error = "the screenshot " + path + " must end in .png (PNG) or .jpg/.jpeg (JPEG)";
    return false;
}

bool checkScreenshotPath(const std::string& path, ScreenshotFormat& format, std::string& error) {
    // The name is judged first, so a wrong extension is reported before the file check runs;
    // format is already set when that second check fails.
    return screenshotFormatOf(path, format, error) && checkOutputFile(path, "the screenshot", error);
}

namespace {

// The surface's last frame, as RGBA rows.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

bool readFrame(sim::GLSurface& surface, Frame& frame, std::string& error) {
    frame.width = surface.width();
    frame.height = surface.height();
    frame.rgba = surface.readPixels();
    // Four bytes a pixel: a 640 by 480 frame must hold 1228800. The cast comes before the
    // products, so they are computed in size_t and not in int.
    if (frame.width <= 0 || frame.height <= 0 ||
        frame.rgba.size() != static_cast<std::size_t>(frame.width) * frame.height * 4) {
        error = "the frame could not be read";
        return false;
    }
    return true;
}

// Writes the frame to file, in the format its extension names.
bool writeFrame(const Frame& frame, const std::string& file) {
    bolt::Image* image = new bolt::Image();
    const bool written = image->initWithRawData(frame.rgba.data(), static_cast<ssize_t>(frame.rgba.size()),
                                                frame.width, frame.height, 8, false) &&
                         image->saveToFile(file, false);
    // Reached whether or not the writing worked, so the image is released on both outcomes.
    image->release();
    return written;
}

}  // namespace

bool saveFrame(sim::GLSurface& surface, const std::string& path, std::string& error) {
    ScreenshotFormat format = ScreenshotFormat::Png;
    if (!checkScreenshotPath(path, format, error)) return false;
    Frame frame;
    if (!readFrame(surface, frame, error)) return false;

    // A hidden scratch name of our own beside the target: the rename stays in one file system, and
    // the writer picks its format from this name's extension alone.
    const std::string extension = screenshot_detail::extensionOf(format);
    // The extension comes from the format, not from the path: "shots/a.jpeg" gives
    // "shots/.mirbolt-frame-XXXXXX.jpg".
    std::string scratch = screenshot_detail::folderOf(path) + "/.mirbolt-frame-XXXXXX" + extension;
    std::vector<char> name(scratch.begin(), scratch.end());
    name.push_back('\0');
    // mkstemps replaces the X letters in place, hence the writable copy with its closing zero; the
    // suffix length keeps it off the extension.
    const int fd = ::mkstemps(name.data(), static_cast<int>(extension.size()));
    if (fd < 0) {
        error = "cannot write in the folder of " + path + ": " + std::strerror(errno);
        return false;
    }
    scratch = name.data();
    // mkstemps makes the file private; a screenshot gets the usual permissions of a new file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    ::close(fd);

    const bool written = writeFrame(frame, scratch);
    if (!written) {
        ::unlink(scratch.c_str());
        error = "cannot write " + path;
        return false;
    }
    if (::rename(scratch.c_str(), path.c_str()) != 0) {
        // The message is built before unlink, which could overwrite errno.
        error = "cannot write " + path + ": " + std::strerror(errno);
        ::unlink(scratch.c_str());
        return false;
    }
    return true;
}

bool framePng(sim::GLSurface& surface, std::vector<uint8_t>& png, std::string& error) {
    // Cleared at once, so an early failure leaves no older picture behind and an empty vector can
    // stand for failure below.
    png.clear();
    Frame frame;
    if (!readFrame(surface, frame, error)) return false;
    // The image writer writes files only: a private scratch file, read back and removed.
    const char* tmp = std::getenv("TMPDIR");
    std::string scratch = std::string(tmp && *tmp ? tmp : "/tmp") + "/mirbolt-capture-XXXXXX.png";
    std::vector<char> name(scratch.begin(), scratch.end());
    name.push_back('\0');
    // The 4 is the length of ".png", the part after the X letters.
    const int fd = ::mkstemps(name.data(), 4);
    if (fd < 0) {
        error = std::string("cannot make a scratch file for the capture: ") + std::strerror(errno);
        return false;
    }
    ::close(fd);
    scratch = name.data();
    const bool written = writeFrame(frame, scratch);
    if (written) {
        std::ifstream in(scratch, std::ios::binary);
        png.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ::unlink(scratch.c_str());
    // Covers both a failed write, where nothing was read, and a file that could not be read back.
    if (png.empty()) {
        error = "the frame could not be encoded";
        return false;
    }
    return true;
}

}  // namespace mirbolt
