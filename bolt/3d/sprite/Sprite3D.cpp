#include "bolt/3d/sprite/Sprite3D.h"

#include "bolt/3d/mesh/Mesh.h"
#include "bolt/3d/mesh/MeshVertexData.h"

namespace bolt {

Sprite3D::Sprite3D() = default;
Sprite3D::~Sprite3D() = default;
Sprite3D* Sprite3D::create() { return nullptr; }
Sprite3D* Sprite3D::create(const std::string&) { return nullptr; }
Sprite3D* Sprite3D::create(const std::string&, const std::string&) { return nullptr; }
void Sprite3D::createAsync(const std::string&, const AsyncCallback&, void*) {}
void Sprite3D::createAsync(const std::string&, const std::string&, const AsyncCallback&, void*) {}
bool Sprite3D::init() { return Node::init(); }
bool Sprite3D::initWithFile(const std::string&) { return false; }
void Sprite3D::setTexture(const std::string&) {}
void Sprite3D::setTexture(Texture2D*) {}
Mesh* Sprite3D::getMeshByIndex(int) const { return nullptr; }
Mesh* Sprite3D::getMesh() const { return nullptr; }
ssize_t Sprite3D::getMeshCount() const { return 0; }
Mesh* Sprite3D::getMeshByName(const std::string&) const { return nullptr; }
void Sprite3D::setBlendFunc(const BlendFunc&) {}
void Sprite3D::setCullFace(GLenum) {}
void Sprite3D::setCullFaceEnabled(bool) {}
const AABB& Sprite3D::getAABB() const {
    static AABB* none = nullptr;
    return *none;
}
Rect Sprite3D::getBoundingBox() const { return Rect(); }
AttachNode* Sprite3D::getAttachNode(const std::string&) { return nullptr; }
void Sprite3D::removeAttachNode(const std::string&) {}
void Sprite3D::removeAllAttachNode() {}
void Sprite3D::setGLProgram(GLProgram* program) { Node::setGLProgram(program); }
void Sprite3D::setGLProgramState(GLProgramState* state) { Node::setGLProgramState(state); }
Action* Sprite3D::runAction(Action* action) { return Node::runAction(action); }
void Sprite3D::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    Node::visit(renderer, parentTransform, parentFlags);
}
void Sprite3D::draw(Renderer*, const Mat4&, uint32_t) {}
bool Sprite3D::readModelFile(const std::string&, NodeDatas&, MeshDatas&, MaterialDatas&) { return false; }
bool Sprite3D::restoreFromCache(const std::string&) { return false; }
bool Sprite3D::buildFromModelData(const NodeDatas&, const MeshDatas&, const MaterialDatas&) { return true; }
MeshIndexData* Sprite3D::findMeshPart(const std::string&) const { return nullptr; }
void Sprite3D::buildNodeTree(const NodeData*, Node*, const MaterialDatas&, bool) {}
Sprite3D* Sprite3D::makeChildSprite(const NodeData*, const ModelData*, const MaterialDatas&) { return nullptr; }
void Sprite3D::attachModelsToBones(const NodeData*, const MaterialDatas&) {}
void Sprite3D::assignProgramStates(bool) {}
void Sprite3D::clearModel() {}
void Sprite3D::finishAsyncLoad(void*) {}

}  // namespace bolt
