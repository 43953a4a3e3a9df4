#pragma once

namespace bolt {

// Lets scenes own a physics world and nodes carry bodies: installs the physics library behind the
// scene graph's physics seam. The launch sequence calls it once; calling it again is harmless.
void installPhysicsSceneHooks();

}  // namespace bolt
