#pragma once

#include <string>

namespace sim {
class GLSurface;
}

namespace mirbolt {

// Reads the surface's current frame and writes it as a PNG (JPEG when the name does not say
// ".png"). False, with `error` set, when there is nothing to read or the file cannot be written.
bool saveFrame(sim::GLSurface& surface, const std::string& path, std::string& error);

}  // namespace mirbolt
