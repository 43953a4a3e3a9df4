#pragma once

#include <cstdint>
#include <string>

#include "bolt/foundation/math/Color.h"
#include "bolt/foundation/math/Geometry.h"

namespace bolt {

// How a piece of text should look when the device renders it into a bitmap: shared by text
// textures, the device text renderer and the labels.
struct FontDefinition {
    std::string fontName;
    int fontSize = 0;  // points
    // 0 left, 1 centre, 2 right.
    int horizontalAlignment = 1;
    // 0 top, 1 centre, 2 bottom.
    int verticalAlignment = 0;
    // 0 in either direction means unbounded.
    Size dimensions = Size(0.0f, 0.0f);
    Color3B fillColor = Color3B(255, 255, 255);
    uint8_t fontAlpha = 255;

    bool shadowEnabled = false;
    Size shadowOffset = Size(0.0f, 0.0f);
    float shadowBlur = 0.0f;
    float shadowOpacity = 0.0f;

    bool strokeEnabled = false;
    Color3B strokeColor = Color3B(0, 0, 0);
    uint8_t strokeAlpha = 255;
    float strokeSize = 0.0f;
};

}  // namespace bolt
