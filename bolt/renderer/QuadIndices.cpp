#include "bolt/renderer/QuadIndices.h"

#include <memory>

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

}  // namespace bolt
