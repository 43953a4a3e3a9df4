/*
 * Draws one indexed mesh, by itself or in a batch, and feeds the running scene's lights to its
 * program. A batch runs beginBatch for texture, blending and geometry, drawInBatch for uniforms
 * and the draw call, then endBatch; drawAlone does all of it in one call with plain buffer
 * bindings. Cull and depth settings are read from GL before a draw and put back afterwards. Light
 * uniforms go last, since for unlit programs they replace the colour set earlier. The program
 * state may be shared between meshes, so the colour and palette are written to it again before
 * each draw.
 */
#include "bolt/renderer/commands/MeshCommand.h"

#include <xxhash.h>

#include <cstring>
#include <vector>

#include "bolt/director/Configuration.h"
#include "bolt/director/Director.h"
#include "bolt/foundation/math/Vec3.h"
#include "bolt/renderer/GLStateCache.h"
#include "bolt/renderer/RendererSceneHooks.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/programs/GLProgramState.h"
#include "sim/GLSurface.h"

namespace bolt {
namespace mesh_command_detail {

constexpr uint32_t kNormalAttribBit = 1u << 6;  // the "a_normal" location

// Staging for the light uniforms, shared by every mesh command and reused across draws; only the
// contents at upload time matter.
struct LightStaging {
    // Lists of one kind run in parallel: index i in each describes the same light.
    std::vector<Vec3> dirColors, dirDirections;
    std::vector<Vec3> pointColors, pointPositions;
    std::vector<float> pointRangeInverses;
    std::vector<Vec3> spotColors, spotPositions, spotDirections;
    std::vector<float> spotInnerCos, spotOuterCos, spotRangeInverses;
};

LightStaging& staging() {
    static LightStaging s;
    return s;
}

template <typename T>
void resetTo(std::vector<T>& v, int size) {
    // Rewrites every slot, so values from the previous draw cannot linger, and keeps the vector's
    // capacity for reuse. A negative size counts as 0 instead of wrapping into a huge unsigned
    // one.
    v.assign(size > 0 ? static_cast<std::size_t>(size) : 0u, T());
}

void uploadVec3Array(GLProgram* program, const char* name, const std::vector<Vec3>& values) {
    program->setUniformLocationWithVec3Array(program->queryUniformLocation(name),
                                             reinterpret_cast<const GLfloat*>(values.data()),
                                             static_cast<unsigned int>(values.size()));
}

void uploadFloatArray(GLProgram* program, const char* name, const std::vector<float>& values) {
    program->setUniformLocationWithFloatArray(program->queryUniformLocation(name), values.data(),
                                              static_cast<unsigned int>(values.size()));
}

Vec3 lightColor(const RendererLight& light) {
    // Channels are scaled from 0-255 to 0-1 and then by intensity, with no upper clamp: 255 at
    // intensity 2 gives 2.0.
    return Vec3(light.color.r / 255.0f * light.intensity, light.color.g / 255.0f * light.intensity,
                light.color.b / 255.0f * light.intensity);
}

}  // namespace mesh_command_detail

static_assert(sizeof(Vec3) == 3 * sizeof(float), "light arrays are uploaded as packed floats");

MeshCommand::MeshCommand() {
    _type = Type::MESH_COMMAND;
}

MeshCommand::~MeshCommand() {
    releaseVAO();
}

void MeshCommand::init(float globalZOrder, GLuint textureName, GLProgramState* programState,
                       const BlendFunc& blend, GLuint vertexBuffer, GLuint indexBuffer, GLenum primitive,
                       GLenum indexFormat, ssize_t indexCount, const Mat4& modelView, uint32_t flags) {
    RenderCommand::init(globalZOrder, modelView, flags);
    _textureName = textureName;
    _programState = programState;
    _blendFunc = blend;
    _vertexBuffer = vertexBuffer;
    _indexBuffer = indexBuffer;
    _primitive = primitive;
    _indexFormat = indexFormat;
    _indexCount = indexCount;
    _modelView = modelView;
    _is3D = true;
}

void MeshCommand::setTransparency(bool transparent) {
    _isTransparent = transparent;
    _skipBatching = transparent;
    // An opaque mesh writes depth; a transparent one does so only when _forceDepthWrite is set.
    // The flag is read at this moment, so it has to be set beforehand to count here.
    _depthWriteEnabled = !transparent || _forceDepthWrite;
}

uint32_t MeshCommand::computeMaterialId(GLuint textureName, GLProgramState* programState, GLuint vertexBuffer,
                                        GLuint indexBuffer, const BlendFunc& blend) {
    // 28 packed bytes: texture, state address, vertex buffer, index buffer, blend source, destination.
    unsigned char key[28];
    // The state enters the key by address, not content, so two states with equal values count as
    // different. The address is widened to 8 bytes to keep the layout the same for 32-bit
    // pointers, and copying each field to a fixed offset leaves no uninitialised padding in the
    // hash.
    const uint32_t texture = textureName;
    const uint64_t address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(programState));
    const uint32_t vb = vertexBuffer, ib = indexBuffer, src = blend.src, dst = blend.dst;
    std::memcpy(key + 0, &texture, 4);
    std::memcpy(key + 4, &address, 8);
    std::memcpy(key + 12, &vb, 4);
    std::memcpy(key + 16, &ib, 4);
    std::memcpy(key + 20, &src, 4);
    std::memcpy(key + 24, &dst, 4);
    _materialId = XXH32(key, sizeof(key), 0);
    return _materialId;
}

void MeshCommand::applyRenderState() {
    // These queries record what GL has now, and only settings that differ from this command's are
    // changed below. restoreRenderState repeats the same comparisons, so the command's own
    // settings must stay unchanged between the two calls.
    _renderStateCullFaceEnabled = glIsEnabled(GL_CULL_FACE) == GL_TRUE;
    _renderStateDepthTest = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &_renderStateDepthWrite);
    GLint cullFace = GL_BACK;
    glGetIntegerv(GL_CULL_FACE_MODE, &cullFace);
    _renderStateCullFace = static_cast<GLenum>(cullFace);

    if (_cullFaceEnabled != _renderStateCullFaceEnabled) {
        _cullFaceEnabled ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
    }
    if (_cullFace != _renderStateCullFace) glCullFace(_cullFace);
    if (_depthTestEnabled != _renderStateDepthTest) {
        _depthTestEnabled ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
    }
    if (_depthWriteEnabled != (_renderStateDepthWrite == GL_TRUE))
        glDepthMask(_depthWriteEnabled ? GL_TRUE : GL_FALSE);
}

void MeshCommand::restoreRenderState() {
    if (_cullFaceEnabled != _renderStateCullFaceEnabled) {
        _renderStateCullFaceEnabled ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
    }
    if (_cullFace != _renderStateCullFace) glCullFace(_renderStateCullFace);
    if (_depthTestEnabled != _renderStateDepthTest) {
        _renderStateDepthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
    }
    if (_depthWriteEnabled != (_renderStateDepthWrite == GL_TRUE)) glDepthMask(_renderStateDepthWrite);
}

void MeshCommand::buildVAO() {
    // An earlier array object is deleted first, or its name would be lost when genVertexArrays
    // overwrites _vao. The extension functions are called below without a null test; beginBatch
    // comes here only when gl::useVertexArrayObjects() is true.
    releaseVAO();
    const sim::GLExtensionFunctions* ext = gl::extensions();
    ext->genVertexArrays(1, &_vao);
    glstate::bindVertexArray(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    // Only the arrays the state could point into the mesh's buffer: an enabled array left without
    // a pointer would be read from client memory.
    const uint32_t pointed = _programState->applyAttributes(false);
    // Bit i stands for location i: a mask of 65 enables 0 and 6.
    for (GLuint i = 0; i < 16; ++i) {
        if (pointed & (1u << i)) glEnableVertexAttribArray(i);
    }
    // The index buffer binding is stored in the bound array object, so it is made before the
    // object is unbound and cleared only after; clearing it first would leave the object without
    // indices.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    glstate::bindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void MeshCommand::releaseVAO() {
    if (!_vao) return;
    const sim::GLExtensionFunctions* ext = gl::extensions();
    // Unbinding first keeps the state cache from holding a name that is about to be deleted.
    glstate::bindVertexArray(0);
    if (ext && ext->deleteVertexArrays) ext->deleteVertexArrays(1, &_vao);
    _vao = 0;
}

void MeshCommand::beginBatch() {
    if (!_programState) return;
    glstate::bindTexture(_textureName);
    glstate::applyBlendFunc(_blendFunc.src, _blendFunc.dst);
    // The array object is built on first use and kept for later batches. Without one, the
    // attributes and both buffers are set directly on each batch.
    const bool useVAO = gl::useVertexArrayObjects();
    if (useVAO && !_vao) buildVAO();
    if (useVAO && _vao) {
        glstate::bindVertexArray(_vao);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
        _programState->applyAttributes(true);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    }
}

void MeshCommand::setUniformsBeforeDraw() {
    _programState->setUniformVec4("u_color", _displayColor);
    if (_matrixPaletteSize != 0 && _matrixPalette) {
        // The palette is captured by value: the shared state keeps the callback after this draw.
        const Vec4* palette = _matrixPalette;
        const int32_t size = _matrixPaletteSize;
        // Just the pointer and count are copied, so the palette array itself must stay alive until
        // the uniforms have been applied. The count is in Vec4 entries, not floats or matrices.
        _programState->setUniformCallback("u_matrixPalette", [palette, size](GLProgram*, Uniform* uniform) {
            glUniform4fv(uniform->location, size, reinterpret_cast<const GLfloat*>(palette));
        });
    } else if (UniformValue* value = _programState->findUniformValue("u_matrixPalette")) {
        // A palette left behind by another mesh on this shared state may be gone by now.
        if (value->isCallback()) value->setCallback(UniformValue::Callback());
    }
}

void MeshCommand::drawInBatch() {
    if (!_programState) return;
    // This records the GL settings that endBatch restores, so endBatch must be called on a command
    // that has drawn.
    applyRenderState();
    setUniformsBeforeDraw();
    _programState->applyGLProgram(_modelView);
    _programState->applyUniforms();
    // Must follow applyUniforms: for an unlit program it overwrites the u_color that
    // setUniformsBeforeDraw put in the state.
    setLightUniforms();
    // With an index buffer bound the last argument is a byte offset, so null starts at the first
    // index.
    glDrawElements(_primitive, static_cast<GLsizei>(_indexCount), _indexFormat, nullptr);
}

void MeshCommand::endBatch() {
    restoreRenderState();
    // Mirrors beginBatch: with an array object, unbinding it drops attributes and indices
    // together; otherwise the two buffer targets are cleared by hand.
    if (_vao) {
        glstate::bindVertexArray(0);
    } else {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
}

void MeshCommand::drawAlone() {
    if (!_programState) return;
    applyRenderState();
    glstate::bindTexture(_textureName);
    glstate::applyBlendFunc(_blendFunc.src, _blendFunc.dst);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    setUniformsBeforeDraw();
    _programState->apply(_modelView);
    setLightUniforms();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    glDrawElements(_primitive, static_cast<GLsizei>(_indexCount), _indexFormat, nullptr);
    restoreRenderState();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void MeshCommand::setLightUniforms() {
    const RendererSceneHooks& hooks = rendererSceneHooks();
    // With no hooks, running scene or lights the uniforms stay as they are, so an unlit mesh keeps
    // its plain display colour.
    if (!hooks.getLightCount || !hooks.getLight) return;
    Director* director = Director::getInstance();
    Scene* scene = director ? director->getRunningScene() : nullptr;
    if (!scene) return;
    const std::size_t lightCount = hooks.getLightCount(scene);
    if (lightCount == 0) return;

    GLProgram* program = _programState->getGLProgram();
    if (!program) return;
    Configuration* conf = Configuration::getInstance();
    const int maxDir = conf->getMaxDirectionalLights();
    const int maxPoint = conf->getMaxPointLights();
    const int maxSpot = conf->getMaxSpotLights();

    RendererLight light;
    if (_programState->getVertexAttribsFlags() & mesh_command_detail::kNormalAttribBit) {
        mesh_command_detail::LightStaging& s = mesh_command_detail::staging();
        using mesh_command_detail::resetTo;
        resetTo(s.dirColors, maxDir);
        resetTo(s.dirDirections, maxDir);
        resetTo(s.pointColors, maxPoint);
        resetTo(s.pointPositions, maxPoint);
        resetTo(s.pointRangeInverses, maxPoint);
        resetTo(s.spotColors, maxSpot);
        resetTo(s.spotPositions, maxSpot);
        resetTo(s.spotDirections, maxSpot);
        resetTo(s.spotInnerCos, maxSpot);
        resetTo(s.spotOuterCos, maxSpot);
        resetTo(s.spotRangeInverses, maxSpot);
        Vec3 ambient;
        int dirs = 0, points = 0, spots = 0;
        for (std::size_t i = 0; i < lightCount; ++i) {
            if (!hooks.getLight(scene, i, &light)) continue;
            // A light counts when it shares at least one bit with the mesh's mask: flag 2 with
            // mask 3 passes, flag 2 with mask 1 does not.
            if (!light.enabled || (light.lightFlag & _lightMask) == 0) continue;
            const Vec3 color = mesh_command_detail::lightColor(light);
            switch (light.type) {
                case RendererLight::DIRECTIONAL:
                    // Slots fill in list order, and lights past the limit are dropped: with a
                    // limit of 1, only the first matching directional light is used.
                    if (dirs < maxDir) {
                        s.dirColors[dirs] = color;
                        s.dirDirections[dirs] = light.worldDirection.getNormalized();
                        ++dirs;
                    }
                    break;
                case RendererLight::POINT:
                    if (points < maxPoint) {
                        s.pointColors[points] = color;
                        s.pointPositions[points] = light.worldPosition;
                        s.pointRangeInverses[points] = 1.0f / light.range;
                        ++points;
                    }
                    break;
                case RendererLight::SPOT:
                    if (spots < maxSpot) {
                        s.spotColors[spots] = color;
                        s.spotPositions[spots] = light.worldPosition;
                        s.spotDirections[spots] = light.worldDirection.getNormalized();
                        s.spotInnerCos[spots] = light.cosInnerAngle;
                        s.spotOuterCos[spots] = light.cosOuterAngle;
                        s.spotRangeInverses[spots] = 1.0f / light.range;
                        ++spots;
                    }
                    break;
                case RendererLight::AMBIENT:
                    // Ambient lights have no slots; they add up into one colour without a limit.
                    ambient += color;
                    break;
                default:
                    break;
            }
        }
        using mesh_command_detail::uploadFloatArray;
        using mesh_command_detail::uploadVec3Array;
        // The full arrays are uploaded, not just the filled part, so unused slots reach the
        // program with their reset values. A limit of 0 leaves the arrays empty and skips the
        // upload.
        if (maxDir > 0) {
            uploadVec3Array(program, "u_DirLightSourceColor", s.dirColors);
            uploadVec3Array(program, "u_DirLightSourceDirection", s.dirDirections);
        }
        if (maxPoint > 0) {
            uploadVec3Array(program, "u_PointLightSourceColor", s.pointColors);
            uploadVec3Array(program, "u_PointLightSourcePosition", s.pointPositions);
            uploadFloatArray(program, "u_PointLightSourceRangeInverse", s.pointRangeInverses);
        }
        if (maxSpot > 0) {
            uploadVec3Array(program, "u_SpotLightSourceColor", s.spotColors);
            uploadVec3Array(program, "u_SpotLightSourcePosition", s.spotPositions);
            uploadVec3Array(program, "u_SpotLightSourceDirection", s.spotDirections);
            uploadFloatArray(program, "u_SpotLightSourceInnerAngleCos", s.spotInnerCos);
            uploadFloatArray(program, "u_SpotLightSourceOuterAngleCos", s.spotOuterCos);
            uploadFloatArray(program, "u_SpotLightSourceRangeInverse", s.spotRangeInverses);
        }
        program->setUniformLocationF32(program->queryUniformLocation("u_AmbientLightSourceColor"), ambient.x,
                                       ambient.y, ambient.z);
    } else {
        // Unlit programs: only ambient light tints the colour.
        Vec3 sum;
        bool found = false;
        for (std::size_t i = 0; i < lightCount; ++i) {
            if (!hooks.getLight(scene, i, &light)) continue;
            if (!light.enabled || (light.lightFlag & _lightMask) == 0) continue;
            if (light.type != RendererLight::AMBIENT) continue;
            // The sum is in 0-255 units and is divided once at the end. One ambient light with red
            // 51 at intensity 1 gives 51 / 255 = 0.2, so a display red of 0.5 becomes 0.1; alpha
            // is not scaled.
            sum += Vec3(light.color.r * light.intensity, light.color.g * light.intensity,
                        light.color.b * light.intensity);
            found = true;
        }
        if (found) sum = Vec3(sum.x / 255.0f, sum.y / 255.0f, sum.z / 255.0f);
        program->setUniformLocationF32(program->queryUniformLocation("u_color"), _displayColor.x * sum.x,
                                       _displayColor.y * sum.y, _displayColor.z * sum.z, _displayColor.w);
    }
}

}  // namespace bolt
