#include "bolt/foundation/math/Geometry.h"

namespace bolt {

// Constant-initialised, so they are usable from other static initialisers.
const Size Size::ZERO(0.0f, 0.0f);
const Rect Rect::ZERO(0.0f, 0.0f, 0.0f, 0.0f);

}  // namespace bolt
