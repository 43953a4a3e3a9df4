#pragma once

// The reader classes the layout builders (the loader and the project converter) find by name
// through bolt::ObjectFactory.

namespace studio {

// Registers every reader under "<Class>Reader" with its creation function; a name that is already
// registered keeps its first registration. Each builder calls it when it is created: a reader's own
// static registration is dropped by the linker when nothing references its object file.
void registerLayoutReaders();

}  // namespace studio
