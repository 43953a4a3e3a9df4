#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {
class GLSurface;
}

namespace mirbolt {

enum class ScreenshotFormat { Png, Jpeg };

// The format a screenshot name asks for, by its last extension in any case: ".png" is PNG,
// ".jpg" and ".jpeg" are JPEG. False, with `error` set, for any other name.
bool screenshotFormatOf(const std::string& path, ScreenshotFormat& format, std::string& error);

// Checked before the run so that a bad name fails at once, not after the last frame: the format
// is known, the folder exists and is writable, and the name is new or a regular file (never a
// link, a FIFO or a device). False, with `error` set, otherwise.
bool checkScreenshotPath(const std::string& path, ScreenshotFormat& format, std::string& error);

// Reads the surface's current frame and writes it in the name's format. The frame goes to a
// scratch file beside the target first and is renamed over it, so a failed write leaves an
// earlier screenshot whole; the target is checked again just before (it may have changed since
// the start). False, with `error` set, when there is nothing to read or the file cannot be written.
bool saveFrame(sim::GLSurface& surface, const std::string& path, std::string& error);

// The surface's current frame encoded as PNG, as the screen capture hands it on. False, with
// `error` set, when there is nothing to read or it cannot be encoded.
bool framePng(sim::GLSurface& surface, std::vector<uint8_t>& png, std::string& error);

const char* formatName(ScreenshotFormat format);

}  // namespace mirbolt
