#include "bolt/renderer/GLStateCache.h"

#include "bolt/director/Configuration.h"
#include "bolt/director/Director.h"
#include "bolt/foundation/Log.h"
#include "sim/GLSurface.h"

namespace bolt {
namespace glstate {
namespace state_cache_detail {

// All bits set is never a valid program, texture, blend factor or unit, so the first request of
// each kind always reaches GL.
constexpr GLuint kUnset = 0xFFFFFFFFu;

GLuint currentProgram = kUnset;
GLuint boundTextures[MAX_TEXTURE_UNITS] = {kUnset, kUnset, kUnset, kUnset, kUnset, kUnset, kUnset, kUnset,
                                           kUnset, kUnset, kUnset, kUnset, kUnset, kUnset, kUnset, kUnset};
GLenum blendSource = kUnset;
GLenum blendDestination = kUnset;
GLenum activeTextureUnit = kUnset;
GLuint boundVertexArray = 0;
uint32_t enabledAttributes = 0;

// The vertex-array entry points come from the current surface; null when it has none.
void (*vertexArrayBinder())(unsigned) {
    const sim::GLSurface* surface = sim::GLSurface::current();
    return surface ? surface->extensions().bindVertexArray : nullptr;
}

}  // namespace state_cache_detail

void resetCache() {
    namespace d = state_cache_detail;
    if (Director* director = Director::getInstance()) director->resetMatrixStack();
    d::enabledAttributes = 0;
    d::currentProgram = d::kUnset;
    for (GLuint& texture : d::boundTextures) texture = d::kUnset;
    d::blendSource = d::kUnset;
    d::blendDestination = d::kUnset;
    // Forgotten too: code that switched units behind the cache resets it, and a stale unit here
    // would send the next bind to the wrong unit.
    d::activeTextureUnit = d::kUnset;
    d::boundVertexArray = 0;
}

void useProgramCached(GLuint program) {
    if (program == state_cache_detail::currentProgram) return;
    state_cache_detail::currentProgram = program;
    glUseProgram(program);
}

void deleteProgramCached(GLuint program) {
    if (program == state_cache_detail::currentProgram)
        state_cache_detail::currentProgram = state_cache_detail::kUnset;
    glDeleteProgram(program);
}

void applyBlendFunc(GLenum source, GLenum destination) {
    namespace d = state_cache_detail;
    if (source == d::blendSource && destination == d::blendDestination) return;
    d::blendSource = source;
    d::blendDestination = destination;
    if (source == GL_ONE && destination == GL_ZERO) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(source, destination);
    }
}

void bindTexture(GLuint texture) {
    bindTextureOnUnit(0, texture);
}

void bindTextureOnUnit(int unit, GLuint texture) {
    namespace d = state_cache_detail;
    if (unit < 0 || unit >= MAX_TEXTURE_UNITS) {
        // The table has one entry per unit; anything else would write past it.
        printLog("glstate: texture unit %d out of range (0 to %d)", unit, MAX_TEXTURE_UNITS - 1);
        return;
    }
    if (d::boundTextures[unit] == texture) return;
    d::boundTextures[unit] = texture;
    const GLenum wantedUnit = GL_TEXTURE0 + static_cast<GLenum>(unit);
    if (d::activeTextureUnit != wantedUnit) {
        d::activeTextureUnit = wantedUnit;
        glActiveTexture(wantedUnit);
    }
    glBindTexture(GL_TEXTURE_2D, texture);
}

void deleteTextureCached(GLuint texture) {
    for (GLuint& bound : state_cache_detail::boundTextures) {
        if (bound == texture) bound = state_cache_detail::kUnset;
    }
    glDeleteTextures(1, &texture);
}

void bindVertexArray(GLuint vertexArray) {
    namespace d = state_cache_detail;
    const Configuration* configuration = Configuration::getInstance();
    if (!configuration || !configuration->hasVertexArrayObjects()) return;
    if (vertexArray == d::boundVertexArray) return;
    auto bind = d::vertexArrayBinder();
    if (!bind) return;  // a context without the entry points: nothing is bound, nothing to cache
    d::boundVertexArray = vertexArray;
    bind(vertexArray);
}

void setVertexAttribMask(uint32_t mask) {
    namespace d = state_cache_detail;
    bindVertexArray(0);
    for (GLuint location = 0; location < 16; ++location) {
        const uint32_t bit = 1u << location;
        if ((mask & bit) == (d::enabledAttributes & bit)) continue;
        if (mask & bit) {
            glEnableVertexAttribArray(location);
        } else {
            glDisableVertexAttribArray(location);
        }
    }
    d::enabledAttributes = mask;
}

}  // namespace glstate
}  // namespace bolt
