/*
 * Reads a GL surface's pixels back and writes them to an image file through the engine's image
 * class.
 */
#include "Screenshot.h"

#include <cstdint>
#include <vector>

#include "bolt/foundation/image/Image.h"
#include "sim/GLSurface.h"

namespace mirbolt {

bool saveFrame(sim::GLSurface& surface, const std::string& path, std::string& error) {
    const int width = surface.width();
    const int height = surface.height();
    const std::vector<uint8_t> rgba = surface.readPixels();
    // Also catches a read that returned too few bytes, before the image takes width times height
    // times 4 of them.
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4) {
        error = "the frame could not be read";
        return false;
    }
    bolt::Image* image = new bolt::Image();
    bool saved =
        image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), width, height, 8, false) &&
        image->saveToFile(path, false);
    image->release();
    if (!saved) error = "cannot write " + path;
    return saved;
}

}  // namespace mirbolt
