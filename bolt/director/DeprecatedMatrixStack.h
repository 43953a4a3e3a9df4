#pragma once

#include "bolt/foundation/math/Mat4.h"

// The old matrix-stack entry points that scripts still call. Each works on the director's stack of
// the current kind, which is the model-view stack for good: nothing changes it. Main thread only,
// like the director.

namespace bolt {

// Pushes a copy of the top.
void kmGLPushMatrix();
// Pops the top; the bottom entry stays (the director logs the attempt).
void kmGLPopMatrix();
// The top becomes the given matrix.
void kmGLLoadMatrix(const Mat4& matrix);
// The top is multiplied by the translation (x, y, z).
void kmGLTranslatef(float x, float y, float z);

}  // namespace bolt
