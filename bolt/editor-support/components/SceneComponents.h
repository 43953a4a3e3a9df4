#pragma once

namespace studio {

// Registers the scene components with the object factory under the names scene files create them
// by: "ComRender", "ComAttribute", "ComAudio" and "ComController". Each class also registers itself
// at static initialisation, but the linker may drop those objects from a static library when
// nothing refers to them; calling this makes the names reliable. A name already registered keeps
// its first creator.
void registerSceneComponents();

}  // namespace studio
