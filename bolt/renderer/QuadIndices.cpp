#include "bolt/renderer/QuadIndices.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "bolt/renderer/GLStateCache.h"
#include "sim/GLSurface.h"

namespace bolt {

const GLushort* quadIndexPattern() {
    static const std::unique_ptr<GLushort[]> pattern = [] {
        std::unique_ptr<GLushort[]> indices(new GLushort[static_cast<size_t>(kMaxIndexedQuads) * 6]);
        for (int quad = 0; quad < kMaxIndexedQuads; ++quad) {
            const GLushort first = static_cast<GLushort>(quad * 4);
            GLushort* six = &indices[static_cast<size_t>(quad) * 6];
            six[0] = first;
            six[1] = static_cast<GLushort>(first + 1);
            six[2] = static_cast<GLushort>(first + 2);
            six[3] = static_cast<GLushort>(first + 3);
            six[4] = static_cast<GLushort>(first + 2);
            six[5] = static_cast<GLushort>(first + 1);
        }
        return indices;
    }();
    return pattern.get();
}

GLuint sharedQuadIndexBuffer() {
    sim::GLSurface* surface = sim::GLSurface::current();
    if (!surface) return 0;
    // A context's objects go with it; serials are never reused, so a later context with the same
    // surface address never finds a dead context's buffer.
    static std::vector<std::pair<uint64_t, GLuint>> buffers;
    for (const auto& entry : buffers) {
        if (entry.first == surface->serial()) return entry.second;
    }
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    if (!buffer) return 0;
    // With a vertex array bound, the binding below would become that array's.
    glstate::bindVertexArray(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(sizeof(GLushort) * 6 * kMaxIndexedQuads),
                 quadIndexPattern(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    buffers.emplace_back(surface->serial(), buffer);
    return buffer;
}

}  // namespace bolt
