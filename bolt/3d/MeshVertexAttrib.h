#pragma once

#include <cstdint>

namespace bolt {

// One attribute of a mesh's vertex layout.
struct MeshVertexAttrib {
    int32_t size = 0;             // number of components
    uint32_t type = 0;            // GL component type
    int32_t vertexAttrib = 0;     // the engine's attribute slot
    int32_t attribSizeBytes = 0;  // bytes the attribute takes in one vertex
};

}  // namespace bolt
