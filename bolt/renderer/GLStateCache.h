#pragma once

#include <cstdint>

#include "bolt/renderer/GL.h"

namespace bolt {

// The GL state switched most often in a frame: current program, blend factors, the 2D texture of
// each unit, the bound vertex-array object and the enabled attribute arrays. Each setter remembers
// what it last set and skips the GL call when asked for the same again, so every change of these
// states must go through here; code that changes them directly calls resetCache. Main thread only.
namespace glstate {

// Attribute-array bits: bit n is attribute location n (position 0, colour 1, texture coordinate 2).
enum : uint32_t {
    VERTEX_ATTRIB_FLAG_NONE = 0,
    VERTEX_ATTRIB_FLAG_POSITION = 1u << 0,
    VERTEX_ATTRIB_FLAG_COLOR = 1u << 1,
    VERTEX_ATTRIB_FLAG_TEX_COORD = 1u << 2,
    VERTEX_ATTRIB_FLAG_POS_COLOR_TEX =
        VERTEX_ATTRIB_FLAG_POSITION | VERTEX_ATTRIB_FLAG_COLOR | VERTEX_ATTRIB_FLAG_TEX_COORD,
};

// Texture units the cache keeps track of.
constexpr int MAX_TEXTURE_UNITS = 16;

// Forgets everything cached, so the next request of each kind reaches GL; also resets the
// director's matrix stacks.
void resetCache();

void useProgramCached(GLuint program);
// Deletes the program; when it was current, the next useProgramCached reaches GL.
void deleteProgramCached(GLuint program);

// (GL_ONE, GL_ZERO) turns blending off; any other pair turns it on with those factors.
void applyBlendFunc(GLenum source, GLenum destination);

// Binds a 2D texture on unit 0.
void bindTexture(GLuint texture);
// Binds a 2D texture on a unit (0 to 15), switching the active unit only when it must.
void bindTextureOnUnit(int unit, GLuint texture);
// Deletes the texture and forgets it on every unit that had it.
void deleteTextureCached(GLuint texture);

// Binds a vertex-array object; does nothing when the GPU has none.
void bindVertexArray(GLuint vertexArray);
// Enables exactly the attribute arrays of the mask (locations 0 to 15), on the default
// vertex-array state: a bound vertex-array object is unbound first.
void setVertexAttribMask(uint32_t mask);

}  // namespace glstate
}  // namespace bolt
