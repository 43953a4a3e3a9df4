/*
 * Holds what one mesh part needs to be drawn and refreshes the two things derived from it, the
 * command's material id and the box. A setter returns early when nothing changes, swaps the
 * retained object, then refreshes: part, texture, program state and blend function lead to
 * prepareCommand, part and skin to updateBox. The buffer queries go through the held part and
 * vertex data and fall back to a default when these are null. The box shows the bones as they
 * stood when it was last computed.
 */
#include "bolt/3d/mesh/Mesh.h"

#include <new>

#include "bolt/3d/animation/Bone3D.h"
#include "bolt/3d/mesh/MeshSkin.h"
#include "bolt/3d/mesh/MeshVertexData.h"
#include "bolt/director/Director.h"
#include "bolt/renderer/VertexBuffer.h"
#include "bolt/renderer/programs/GLProgramState.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/renderer/textures/TextureCache.h"

namespace bolt {
namespace mesh_detail {

// Retains the new object before releasing the old one, so that setting the held one is safe.
template <typename T>
void exchangeRetained(T*& slot, T* value) {
    if (value) value->retain();
    if (slot) slot->release();
    slot = value;
}

}  // namespace mesh_detail

Mesh::Mesh() = default;

// Passing null releases what a slot holds and empties it. The part is let go before the vertex
// data that owns it.
Mesh::~Mesh() {
    mesh_detail::exchangeRetained(_texture, static_cast<Texture2D*>(nullptr));
    mesh_detail::exchangeRetained(_skin, static_cast<MeshSkin*>(nullptr));
    mesh_detail::exchangeRetained(_indexData, static_cast<MeshIndexData*>(nullptr));
    mesh_detail::exchangeRetained(_vertexData, static_cast<MeshVertexData*>(nullptr));
    mesh_detail::exchangeRetained(_programState, static_cast<GLProgramState*>(nullptr));
}

Mesh* Mesh::create(const std::string& name, MeshIndexData* indexData, MeshSkin* skin) {
    auto* mesh = new (std::nothrow) Mesh();
    if (!mesh) return nullptr;
    mesh->autorelease();
    mesh->_name = name;
    mesh->setIndexData(indexData);
    mesh->setSkin(skin);
    return mesh;
}

void Mesh::setIndexData(MeshIndexData* indexData) {
    if (_indexData == indexData) return;
    mesh_detail::exchangeRetained(_indexData, indexData);
    mesh_detail::exchangeRetained(_vertexData, indexData ? indexData->getMeshVertexData() : nullptr);
    // Both steps read the members just swapped in: the box comes from the new part, the material
    // id from its buffer names.
    updateBox();
    prepareCommand();
}

void Mesh::setSkin(MeshSkin* skin) {
    if (_skin == skin) return;
    mesh_detail::exchangeRetained(_skin, skin);
    updateBox();
}

void Mesh::setTexture(Texture2D* texture) {
    if (_texture == texture) return;
    mesh_detail::exchangeRetained(_texture, texture);
    prepareCommand();
}

void Mesh::setTexture(const std::string& texturePath) {
    Director* director = Director::getInstance();
    TextureCache* cache = director ? director->getTextureCache() : nullptr;
    setTexture(cache ? cache->addImage(texturePath) : nullptr);
}

void Mesh::setGLProgramState(GLProgramState* programState) {
    if (_programState == programState) return;
    mesh_detail::exchangeRetained(_programState, programState);
    prepareCommand();
}

void Mesh::setBlendFunc(const BlendFunc& blendFunc) {
    if (_blend == blendFunc) return;
    _blend = blendFunc;
    prepareCommand();
}

void Mesh::setVisible(bool visible) {
    if (_visible == visible) return;
    _visible = visible;
    if (_visibilityCallback) _visibilityCallback();
}

ssize_t Mesh::getMeshVertexAttribCount() const {
    return _vertexData ? _vertexData->getMeshVertexAttribCount() : 0;
}

const MeshVertexAttrib& Mesh::getMeshVertexAttribute(int index) const {
    // The caller gets a reference that must outlive the call, so the fallback is one static empty
    // attribute.
    static const MeshVertexAttrib none;
    if (!_vertexData || index < 0 || index >= _vertexData->getMeshVertexAttribCount()) return none;
    return _vertexData->getMeshVertexAttrib(index);
}

VertexBuffer* Mesh::vertexBuffer() const {
    return _vertexData ? _vertexData->getVertexBuffer() : nullptr;
}

IndexBuffer* Mesh::indexBuffer() const {
    return _indexData ? _indexData->getIndexBuffer() : nullptr;
}

int Mesh::getVertexSizeInBytes() const {
    return vertexBuffer() ? vertexBuffer()->getBytesPerVertex() : 0;
}

GLuint Mesh::getVertexBufferName() const {
    return vertexBuffer() ? vertexBuffer()->getBufferName() : 0;
}

GLuint Mesh::getIndexBufferName() const {
    return indexBuffer() ? indexBuffer()->getBufferName() : 0;
}

ssize_t Mesh::getIndexCount() const {
    return indexBuffer() ? indexBuffer()->getIndexCount() : 0;
}

GLenum Mesh::getPrimitiveType() const {
    return _indexData ? _indexData->getPrimitiveType() : static_cast<GLenum>(GL_TRIANGLES);
}

// The id is computed from the texture name, program state, both buffer names and blend function,
// so a change to any of them has to come through here again. Nothing happens until both program
// state and part are set; as either setter ends here, their order does not matter.
void Mesh::prepareCommand() {
    if (!_programState || !_indexData) return;
    const GLuint textureName = _texture ? _texture->getName() : 0;
    _command.computeMaterialId(textureName, _programState, getVertexBufferName(), getIndexBufferName(), _blend);
    _command.enableFaceCulling(true);
    _command.enableDepthTest(true);
}

void Mesh::updateBox() {
    if (!_indexData) return;
    // Starting again from the part's own box keeps repeated calls from transforming an already
    // transformed one.
    _box = _indexData->getAABB();
    if (!_skin || _skin->getBoneCount() == 0) return;

    // The skin's root: its first bone's farthest ancestor that is still one of the skin's bones.
    auto inSkin = [this](const Bone3D* bone) {
        for (ssize_t i = 0; i < _skin->getBoneCount(); ++i) {
            if (_skin->getBoneByIndex(i) == bone) return true;
        }
        return false;
    };
    Bone3D* root = _skin->getBoneByIndex(0);
    // Climbs one parent at a time and ends at the first one outside the skin. If the skin lists
    // spine before hip and hip is spine's parent, the walk starts at spine and moves to hip.
    for (Bone3D* parent = root->getParentBone(); parent && inSkin(parent); parent = parent->getParentBone()) {
        root = parent;
    }
    // Applied right to left: the inverse bind pose takes the box into the root bone's space, the
    // world matrix puts it where that bone is now.
    _box.transform(root->getWorldMatrix() * _skin->getInverseBindPose(root));
}

}  // namespace bolt
