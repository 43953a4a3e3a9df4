/*
 * Sends uniform values to the GL and skips the upload when a location already holds the same
 * bytes. The setters work out a byte size, ask cacheUniformValue, and call glUniform* only when it
 * answers true; setUniformsForBuiltins feeds the director's matrices and frame time through those
 * same setters. glUniform* writes to the program in use, so this program must be current before a
 * setter runs. The cache is updated before the upload, so a value that went to another program
 * would count as already set here.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "bolt/director/Director.h"
#include "bolt/renderer/programs/GLProgram.h"

namespace bolt {
namespace glprogram_uniforms_detail {

// Element counts come from callers as far out as scripts: past gl::kMaxUniformElements nothing is
// read, cached or uploaded.
GLsizei elements(unsigned int count) {
    // Compared while still unsigned: 4294967295 is caught here, where a cast to the signed GLsizei
    // first would typically turn it into -1 and let it pass the limit.
    return count > static_cast<unsigned int>(gl::kMaxUniformElements) ? gl::kMaxUniformElements
                                                                      : static_cast<GLsizei>(count);
}

}  // namespace glprogram_uniforms_detail

namespace gud = glprogram_uniforms_detail;

// Answers whether the caller has to upload, and records the new bytes when it does. The comparison
// is of raw bytes, so 0.0f and -0.0f count as different values.
bool GLProgram::cacheUniformValue(GLint location, const void* data, std::size_t bytes) {
    // The GL gives -1 for a uniform the linked program doesn't have; such a value is neither
    // cached nor sent.
    if (location < 0) return false;
    if (!data && bytes > 0) return false;

    // A location seen for the first time has nothing to compare with, so it is uploaded even if
    // the value equals the GL's initial zero.
    auto it = _hashForUniforms.find(location);
    if (it == _hashForUniforms.end()) {
        const auto* begin = static_cast<const unsigned char*>(data);
        _hashForUniforms.emplace(location, std::vector<unsigned char>(begin, begin + bytes));
        return true;
    }
    std::vector<unsigned char>& cached = it->second;
    // The entry keeps its longest length, as the GL keeps array elements beyond a shorter upload.
    // With floats {1, 2, 3, 4} cached, sending {1, 2} is skipped, while {5, 2} leaves {5, 2, 3, 4}
    // and is uploaded.
    if (cached.size() >= bytes) {
        // Only the first `bytes` are compared: a shorter upload of the same prefix changes nothing.
        if (bytes == 0 || std::memcmp(cached.data(), data, bytes) == 0) return false;
        std::memcpy(cached.data(), data, bytes);
        return true;
    }
    // More bytes than were ever recorded here: the added elements are unknown, so the whole array
    // is stored and sent without comparing.
    cached.resize(bytes);
    std::memcpy(cached.data(), data, bytes);
    return true;
}

// After this the next set of each location uploads again. That is needed whenever the GL's values
// stop matching the cache, as after a link, which resets uniforms to zero.
void GLProgram::clearUniformCache() {
    _hashForUniforms.clear();
}

void GLProgram::setUniformLocationWith1i(GLint location, GLint i1) {
    if (cacheUniformValue(location, &i1, sizeof(i1))) glUniform1i(location, i1);
}

void GLProgram::setUniformLocationWith2iv(GLint location, const GLint* ints, unsigned int numberOfArrays) {
    const GLsizei count = gud::elements(numberOfArrays);
    // The size covers the whole array: 3 elements of 2 ints are 24 bytes with a 4-byte GLint, and
    // the caller's buffer must hold at least that much.
    if (cacheUniformValue(location, ints, sizeof(GLint) * 2 * static_cast<std::size_t>(count)))
        glUniform2iv(location, count, ints);
}

void GLProgram::setUniformLocationWith3iv(GLint location, const GLint* ints, unsigned int numberOfArrays) {
    const GLsizei count = gud::elements(numberOfArrays);
    if (cacheUniformValue(location, ints, sizeof(GLint) * 3 * static_cast<std::size_t>(count)))
        glUniform3iv(location, count, ints);
}

void GLProgram::setUniformLocationWith4iv(GLint location, const GLint* ints, unsigned int numberOfArrays) {
    const GLsizei count = gud::elements(numberOfArrays);
    if (cacheUniformValue(location, ints, sizeof(GLint) * 4 * static_cast<std::size_t>(count)))
        glUniform4iv(location, count, ints);
}

void GLProgram::setUniformLocationF32(GLint location, GLfloat f1) {
    if (cacheUniformValue(location, &f1, sizeof(f1))) glUniform1f(location, f1);
}

void GLProgram::setUniformLocationF32(GLint location, GLfloat f1, GLfloat f2) {
    // Gathered into one array so the bytes lie as in a one-element vector array; both ways of
    // setting a location then share one cache entry.
    const GLfloat floats[2] = {f1, f2};
    if (cacheUniformValue(location, floats, sizeof(floats))) glUniform2f(location, f1, f2);
}

void GLProgram::setUniformLocationF32(GLint location, GLfloat f1, GLfloat f2, GLfloat f3) {
    const GLfloat floats[3] = {f1, f2, f3};
    if (cacheUniformValue(location, floats, sizeof(floats))) glUniform3f(location, f1, f2, f3);
}

void GLProgram::setUniformLocationF32(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4) {
    const GLfloat floats[4] = {f1, f2, f3, f4};
    if (cacheUniformValue(location, floats, sizeof(floats))) glUniform4f(location, f1, f2, f3, f4);
}

void GLProgram::setUniformLocationWithFloatArray(GLint location, const GLfloat* floats,
                                                 unsigned int numberOfArrays) {
    const GLsizei count = gud::elements(numberOfArrays);
    if (cacheUniformValue(location, floats, sizeof(GLfloat) * static_cast<std::size_t>(count)))
        glUniform1fv(location, count, floats);
}

void GLProgram::setUniformLocationWithVec3Array(GLint location, const GLfloat* floats,
                                                unsigned int numberOfArrays) {
    const GLsizei count = gud::elements(numberOfArrays);
    if (cacheUniformValue(location, floats, sizeof(GLfloat) * 3 * static_cast<std::size_t>(count)))
        glUniform3fv(location, count, floats);
}

void GLProgram::setUniformLocationWithVec4Array(GLint location, const GLfloat* floats,
                                                unsigned int numberOfArrays) {
    const GLsizei count = gud::elements(numberOfArrays);
    if (cacheUniformValue(location, floats, sizeof(GLfloat) * 4 * static_cast<std::size_t>(count)))
        glUniform4fv(location, count, floats);
}

void GLProgram::setUniformLocationWithMatrix2fv(GLint location, const GLfloat* matrices,
                                                unsigned int numberOfMatrices) {
    const GLsizei count = gud::elements(numberOfMatrices);
    // A 2x2 matrix is 4 floats. GL_FALSE here and in the larger matrices means the data is already
    // column by column.
    if (cacheUniformValue(location, matrices, sizeof(GLfloat) * 4 * static_cast<std::size_t>(count)))
        glUniformMatrix2fv(location, count, GL_FALSE, matrices);
}

void GLProgram::setUniformLocationWithMatrix3fv(GLint location, const GLfloat* matrices,
                                                unsigned int numberOfMatrices) {
    const GLsizei count = gud::elements(numberOfMatrices);
    if (cacheUniformValue(location, matrices, sizeof(GLfloat) * 9 * static_cast<std::size_t>(count)))
        glUniformMatrix3fv(location, count, GL_FALSE, matrices);
}

void GLProgram::setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrices,
                                                unsigned int numberOfMatrices) {
    const GLsizei count = gud::elements(numberOfMatrices);
    if (cacheUniformValue(location, matrices, sizeof(GLfloat) * 16 * static_cast<std::size_t>(count)))
        glUniformMatrix4fv(location, count, GL_FALSE, matrices);
}

void GLProgram::setUniformsForBuiltins() {
    setUniformsForBuiltins(Director::getInstance()->getMatrix(Director::MatrixStackType::MODELVIEW));
}

void GLProgram::setUniformsForBuiltins(const Mat4& modelView) {
    // Looked up per call rather than kept: a program can outlive the director that was current
    // when it was made.
    Director* director = Director::getInstance();
    // The projection always comes from the director, even when the caller passes its own
    // model-view.
    const Mat4 projection = director->getMatrix(Director::MatrixStackType::PROJECTION);

    if (_flags.usesP) setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_P_MATRIX], projection.m, 1);
    if (_flags.usesMV) setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MV_MATRIX], modelView.m, 1);
    // The product is worked out only for programs that use it, as is the inverse below.
    if (_flags.usesMVP) {
        Mat4 modelViewProjection;
        // Projection on the left: the shader multiplies a column vector from the right, so the
        // model-view acts on the position first.
        Mat4::multiplyStatic(projection, modelView, &modelViewProjection);
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MVP_MATRIX], modelViewProjection.m, 1);
    }
    if (_flags.usesNormal) {
        // Normals need the inverse transpose to stay perpendicular to a surface scaled unevenly: a
        // scale of (2, 1, 1) gives the diagonal (0.5, 1, 1). It is done on a copy, since modelView
        // belongs to the caller.
        Mat4 normalMatrix = modelView;
        normalMatrix.m[12] = normalMatrix.m[13] = normalMatrix.m[14] = 0.0f;
        normalMatrix.inverse();
        normalMatrix.transpose();
        // Packs the upper 3x3 column by column, leaving out the fourth entry of each column (m[3],
        // m[7], m[11]).
        const GLfloat normal[9] = {normalMatrix.m[0], normalMatrix.m[1], normalMatrix.m[2],
                                   normalMatrix.m[4], normalMatrix.m[5], normalMatrix.m[6],
                                   normalMatrix.m[8], normalMatrix.m[9], normalMatrix.m[10]};
        setUniformLocationWithMatrix3fv(_builtInUniforms[UNIFORM_NORMAL_MATRIX], normal, 1);
    }
    if (_flags.usesTime) {
        // Time comes from the frame count, not a clock: 600 frames at 1/60 s give 10, sent as (1,
        // 10, 20, 40). While the count stands still the values repeat and the cache skips them.
        const float time = static_cast<float>(director->getTotalFrames() * director->getAnimationInterval());
        setUniformLocationF32(_builtInUniforms[UNIFORM_TIME], time / 10.0f, time, time * 2, time * 4);
        setUniformLocationF32(_builtInUniforms[UNIFORM_SIN_TIME], time / 8.0f, time / 4.0f, time / 2.0f,
                              std::sin(time));
        setUniformLocationF32(_builtInUniforms[UNIFORM_COS_TIME], time / 8.0f, time / 4.0f, time / 2.0f,
                              std::cos(time));
    }
    if (_flags.usesRandom) {
        const float scale = 4.656613e-10f;  // 2^-31
        // Separate statements fix the order of the draws, which function arguments would not.
        // Every call takes four numbers from the C library's shared sequence, so the cache seldom
        // saves this upload.
        const float x = static_cast<float>(std::rand()) * scale;
        const float y = static_cast<float>(std::rand()) * scale;
        const float z = static_cast<float>(std::rand()) * scale;
        const float w = static_cast<float>(std::rand()) * scale;
        setUniformLocationF32(_builtInUniforms[UNIFORM_RANDOM01], x, y, z, w);
    }
}

}  // namespace bolt
