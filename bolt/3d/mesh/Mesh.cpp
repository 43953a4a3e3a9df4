#include "bolt/3d/mesh/Mesh.h"

namespace bolt {

Mesh::Mesh() = default;
Mesh::~Mesh() = default;
Mesh* Mesh::create(const std::string&, MeshIndexData*, MeshSkin*) { return nullptr; }
void Mesh::setIndexData(MeshIndexData*) {}
void Mesh::setSkin(MeshSkin*) {}
void Mesh::setTexture(Texture2D*) {}
void Mesh::setTexture(const std::string&) {}
void Mesh::setGLProgramState(GLProgramState*) {}
void Mesh::setBlendFunc(const BlendFunc&) {}
void Mesh::setVisible(bool) {}
const AABB& Mesh::getAABB() const {
    static AABB* none = nullptr;
    return *none;
}
MeshVertexData* Mesh::getMeshVertexData() const { return nullptr; }
ssize_t Mesh::getMeshVertexAttribCount() const { return 0; }
const MeshVertexAttrib& Mesh::getMeshVertexAttribute(int) const {
    static const MeshVertexAttrib none;
    return none;
}
int Mesh::getVertexSizeInBytes() const { return 0; }
GLuint Mesh::getVertexBufferName() const { return 0; }
GLuint Mesh::getIndexBufferName() const { return 0; }
ssize_t Mesh::getIndexCount() const { return 0; }
GLenum Mesh::getPrimitiveType() const { return GL_TRIANGLES; }
void Mesh::prepareCommand() {}
void Mesh::updateBox() {}

}  // namespace bolt
