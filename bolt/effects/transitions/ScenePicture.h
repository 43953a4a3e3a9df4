#pragma once

#include "bolt/foundation/math/Geometry.h"

namespace bolt {

class RenderTexture;
class Scene;

namespace transition_picture {

// A window-sized render texture (RGBA8888 with a depth-stencil buffer) centred in the window, into
// which the scene is drawn once when the frame is rendered; cleared first to opaque black when
// asked. Null when the texture cannot be made.
RenderTexture* takePicture(Scene* scene, const Size& window, bool clearFirst);

}  // namespace transition_picture
}  // namespace bolt
