/*
 * Turns a built sprite into render commands. visit works out the flags and starts the traversal;
 * draw tests the cached world box against the camera, updates the bones and fills a command for
 * each mesh that can be drawn. The program states depend on the vertex attributes and on whether a
 * scene light matches the sprite's mask. draw rebuilds them only when that answer changes, and
 * _shaderUsesLight remembers the last one.
 */
#include <cstring>
#include <unordered_map>

#include "bolt/3d/animation/Skeleton3D.h"
#include "bolt/3d/mesh/Mesh.h"
#include "bolt/3d/mesh/MeshSkin.h"
#include "bolt/3d/mesh/MeshVertexData.h"
#include "bolt/3d/sprite/Sprite3D.h"
#include "bolt/director/Director.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/renderer/VertexBuffer.h"
#include "bolt/renderer/programs/GLProgramCache.h"
#include "bolt/renderer/programs/GLProgramState.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/scene/nodes/Camera.h"
#include "bolt/scene/nodes/Light.h"
#include "bolt/scene/nodes/Scene.h"

namespace bolt {
namespace sprite3d_draw_detail {

// The shader attribute of each engine attribute slot.
const char* const kAttributeNames[MeshVertexData::ATTRIBUTE_SLOT_COUNT] = {
    GLProgram::ATTRIBUTE_NAME_POSITION,     GLProgram::ATTRIBUTE_NAME_COLOR,
    GLProgram::ATTRIBUTE_NAME_TEX_COORD,    GLProgram::ATTRIBUTE_NAME_TEX_COORD1,
    GLProgram::ATTRIBUTE_NAME_TEX_COORD2,   GLProgram::ATTRIBUTE_NAME_TEX_COORD3,
    GLProgram::ATTRIBUTE_NAME_NORMAL,       GLProgram::ATTRIBUTE_NAME_BLEND_WEIGHT,
    GLProgram::ATTRIBUTE_NAME_BLEND_INDEX,
};

// Without texture coordinates the plain position program is taken, even for a mesh with bones or
// normals. Slots 7 and 8 are blend weight and blend index, as in kAttributeNames, and a skinned
// program needs both. Light counts only where there are normals: a skinned, textured mesh without
// them gets SHADER_3D_SKINPOSITION_TEXTURE even with useLight true.
const char* programKey(const MeshVertexData& vertexData, bool useLight) {
    if (!vertexData.hasAttribute(GLProgram::VERTEX_ATTRIB_TEX_COORD)) return GLProgram::SHADER_3D_POSITION;
    const bool skinned = vertexData.hasAttribute(7) && vertexData.hasAttribute(8);
    const bool lit = useLight && vertexData.hasAttribute(GLProgram::VERTEX_ATTRIB_NORMAL);
    if (skinned) return lit ? GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE : GLProgram::SHADER_3D_SKINPOSITION_TEXTURE;
    return lit ? GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE : GLProgram::SHADER_3D_POSITION_TEXTURE;
}

// Null when the program or its state cannot be had; draw then skips the meshes that use it.
GLProgramState* makeProgramState(const MeshVertexData& vertexData, bool useLight) {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(programKey(vertexData, useLight));
    GLProgramState* state = program ? GLProgramState::create(program) : nullptr;
    if (!state) return nullptr;
    const GLsizei stride = vertexData.getVertexBuffer()->getBytesPerVertex();
    std::size_t offset = 0;
    for (ssize_t i = 0; i < vertexData.getMeshVertexAttribCount(); ++i) {
        const MeshVertexAttrib& a = vertexData.getMeshVertexAttrib(i);
        state->setVertexAttribOffset(kAttributeNames[a.vertexAttrib], a.size, a.type, GL_FALSE, stride,
                                     static_cast<GLintptr>(offset));
        // Attributes lie back to back in declaration order, so an offset is the sum of the sizes
        // before it: sizes of 12, 12 and 8 bytes give offsets 0, 12 and 24.
        offset += static_cast<std::size_t>(a.attribSizeBytes);
    }
    return state;
}

// Whether a light of the running scene shares a bit with the mask.
bool sceneLightsReach(uint32_t lightMask) {
    Director* director = Director::getInstance();
    Scene* scene = director ? director->getRunningScene() : nullptr;
    if (!scene) return false;
    for (const BaseLight* light : scene->getLights()) {
        // One common bit is enough: flag 2 reaches mask 6, flag 1 does not.
        if (light && (light->getLightFlag() & lightMask) != 0) return true;
    }
    return false;
}

}  // namespace sprite3d_draw_detail

void Sprite3D::assignProgramStates(bool useLight) {
    _shaderUsesLight = useLight;
    // Keyed by vertex data, so meshes that share vertex data also share one program state.
    std::unordered_map<const MeshVertexData*, GLProgramState*> states;
    for (MeshVertexData* vertexData : _vertexDatas) {
        states[vertexData] = sprite3d_draw_detail::makeProgramState(*vertexData, useLight);
    }
    for (Mesh* mesh : _meshes) {
        auto found = states.find(mesh->getMeshVertexData());
        mesh->setGLProgramState(found == states.end() ? nullptr : found->second);
    }
}

const AABB& Sprite3D::getAABB() const {
    const Mat4 world = getNodeToWorldTransform();
    // The dirty flag covers changes of visibility, the matrix comparison covers movement of the
    // sprite or its parents. Comparing bytes is strict: at worst it rebuilds a box that would have
    // come out the same.
    if (!_boxDirty && std::memcmp(world.m, _worldTransformCache.m, sizeof(world.m)) == 0) return _box;
    _box.reset();
    for (Mesh* mesh : _meshes) {
        // Boxes are joined before the world transform is applied, so the transform runs once, not
        // once per mesh.
        if (mesh->isVisible()) _box.expandToInclude(mesh->getAABB());
    }
    _box.transform(world);
    _worldTransformCache = world;
    _boxDirty = false;
    return _box;
}

Rect Sprite3D::getBoundingBox() const {
    const AABB& box = getAABB();
    // An empty box has no usable corners to subtract, so a default Rect is returned.
    if (box.isEmpty()) return Rect();
    return Rect(box._min.x, box._min.y, box._max.x - box._min.x, box._max.y - box._min.y);
}

void Sprite3D::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // Returning here also keeps the children of a hidden sprite from being visited. A camera mask
    // that does not match is passed on below instead of ending the visit.
    if (!_visible) return;
    const uint32_t flags = computeVisitFlags(parentTransform, parentFlags) | FLAGS_RENDER_AS_3D;
    visitChildrenAndDraw(renderer, flags, passesCameraMask());
}

void Sprite3D::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!renderer || _meshes.empty()) return;
    Camera* camera = Camera::getVisitingCamera();
    // Culling comes before the bone update, so a sprite out of view costs no skeleton work.
    // Without a visiting camera nothing is culled.
    if (camera && !camera->isVisibleInFrustum(getAABB())) return;
    if (_skeleton) _skeleton->updateBoneMatrix();

    const Color3B& color = getDisplayedColor();
    const float alpha = getDisplayedOpacity() / 255.0f;
    const Vec4 tint(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, alpha);

    // Without a running scene sceneLightsReach would answer false and switch a lit sprite to unlit
    // programs; the check leaves the current states alone.
    if (Director::getInstance() && Director::getInstance()->getRunningScene()) {
        const bool useLight = sprite3d_draw_detail::sceneLightsReach(_lightMask);
        if (useLight != _shaderUsesLight) assignProgramStates(useLight);
    }

    const Mat4& modelView = keepModelView(transform);
    for (Mesh* mesh : _meshes) {
        if (!mesh->isVisible() || !mesh->getGLProgramState() || !mesh->getIndexData()) continue;
        // A displayed opacity of 254 gives an alpha of about 0.996, which already makes every mesh
        // of the sprite transparent. Such a mesh is queued with 0 in place of _globalZOrder.
        const bool transparent = mesh->isTransparent() || alpha < 1.0f;
        const uint32_t meshFlags = transparent ? flags | FLAGS_RENDER_AS_3D : flags;
        MeshCommand& command = mesh->getMeshCommand();
        Texture2D* texture = mesh->getTexture();
        command.init(transparent ? 0.0f : _globalZOrder, texture ? texture->getName() : 0, mesh->getGLProgramState(),
                     _blend, mesh->getVertexBufferName(), mesh->getIndexBufferName(), mesh->getPrimitiveType(),
                     mesh->getIndexFormat(), mesh->getIndexCount(), modelView, meshFlags);
        command.setLightMask(_lightMask);
        // The palette is built after updateBoneMatrix above, so it uses the bones as updated for
        // this draw.
        if (MeshSkin* skin = mesh->getSkin()) {
            command.setMatrixPalette(skin->buildMatrixPalette());
            command.setMatrixPaletteSize(skin->getPaletteRowCount());
        }
        command.setTintColor(tint);
        if (_forceDepthWrite) command.forceDepthWrite(true);
        command.setTransparency(transparent);
        renderer->queueCommand(&command);
    }
}

}  // namespace bolt
