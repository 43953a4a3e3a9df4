#pragma once

// The reader classes the layout builders find by name through bolt::ObjectFactory.

namespace studio {

// Registers every reader under "<Class>Reader" with its creation function; a name that is already
// registered keeps its first registration.
void registerLayoutReaders();

}  // namespace studio
