/*
 * Loads a 3D model into meshes, child sprites and bone attachments, either from a file or from
 * records cached by an earlier load. Both routes fill the vertex data first and then run the same
 * node-building pass, which looks mesh parts up in that data, creates the skeleton, builds the
 * node tree and finally hangs models on bones. A fresh load hands its node and material records to
 * the cache, so the next sprite of the same path skips the file. Attach nodes are made on demand,
 * and removing them may run handlers that call back into the sprite, so the lists are emptied
 * before any removal.
 */
#include "bolt/3d/sprite/Sprite3D.h"

#include <algorithm>
#include <cctype>
#include <new>
#include <vector>

#include "bolt/3d/animation/Skeleton3D.h"
#include "bolt/3d/mesh/Mesh.h"
#include "bolt/3d/mesh/MeshSkin.h"
#include "bolt/3d/mesh/MeshVertexData.h"
#include "bolt/3d/model/Bundle3D.h"
#include "bolt/3d/sprite/AttachNode.h"
#include "bolt/3d/sprite/Sprite3DCache.h"
#include "bolt/director/Director.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/RefPtr.h"
#include "bolt/foundation/math/Quaternion.h"
#include "bolt/renderer/programs/GLProgramState.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/renderer/textures/TextureCache.h"

namespace bolt {
namespace sprite3d_detail {

// Null when there is no director, so callers have to check it before asking for an image.
TextureCache* textureCache() {
    Director* director = Director::getInstance();
    return director ? director->getTextureCache() : nullptr;
}

// The material of a model part, as the texture of its mesh. A part without material id takes the
// diffuse texture of the model's first material, if any (a child sprite only when it names a file).
void applyMaterial(Mesh* mesh, const ModelData& part, const MaterialDatas& materials, bool childSprite) {
    // This branch returns early: a part without a material id gets at most a texture, and its
    // mesh's transparency is left as it was created.
    if (part.materialId.empty() && !materials.materials.empty()) {
        const MaterialTextureData* diffuse = materials.materials[0].getTextureData(TextureUsage::DIFFUSE);
        if (diffuse && (!childSprite || !diffuse->filename.empty())) mesh->setTexture(diffuse->filename);
        return;
    }
    const MaterialData* material = materials.findMaterial(part.materialId);
    // An id that matches no material leaves the mesh as it was created, and the load goes on.
    if (!material) return;
    const MaterialTextureData* diffuse = material->getTextureData(TextureUsage::DIFFUSE);
    if (diffuse && !diffuse->filename.empty()) {
        TextureCache* cache = textureCache();
        Texture2D* texture = cache ? cache->addImage(diffuse->filename) : nullptr;
        if (texture) {
            texture->setSamplingParams({GL_LINEAR, GL_LINEAR, diffuse->wrapS, diffuse->wrapT});
            mesh->setTexture(texture);
        }
    }
    // The mere presence of a transparency entry decides this; its file is not loaded here.
    mesh->setTransparent(material->getTextureData(TextureUsage::TRANSPARENCY) != nullptr);
}

// A record's local transform as the node's position, rotation and scale.
void applyTransform(Node* node, const Mat4& transform) {
    Vec3 scale, translation;
    Quaternion rotation;
    transform.decompose(&scale, &rotation, &translation);
    node->setPosition3D(translation);
    node->setRotationQuat(rotation);
    node->setScaleX(scale.x);
    node->setScaleY(scale.y);
    node->setScaleZ(scale.z);
}

// The file kind is chosen by the last four characters of the path as given, in any letter case.
std::string modelExtension(const std::string& path) {
    // Too short a path gives an empty extension, which matches no kind. "Hero.OBJ" gives ".obj",
    // while "a.jpeg" gives "jpeg" without a dot.
    if (path.size() < 4) return std::string();
    std::string extension = path.substr(path.size() - 4);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

}  // namespace sprite3d_detail

Sprite3D::Sprite3D() = default;

Sprite3D::~Sprite3D() {
    // The attach nodes are children, which the node lets go of as any: removing them would run
    // their handlers on a sprite already being destroyed. One kept past it points at no bone, and
    // one that only its actions would keep goes all the same.
    for (auto& entry : _attachments) {
        AttachNode* node = entry.second.get();
        if (!node) continue;
        node->detachBone();
        if (node->getParent() == this) node->stopAllActions();
    }
    // Has to come before clearModel(): with entries left, removeAllAttachNode() would take a
    // reference to a sprite already in its destructor and remove children from it.
    _attachments.clear();
    clearModel();
}

Sprite3D* Sprite3D::create() {
    auto* sprite = new (std::nothrow) Sprite3D();
    if (!sprite) return nullptr;
    if (!sprite->init()) {
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

Sprite3D* Sprite3D::create(const std::string& modelPath) {
    auto* sprite = new (std::nothrow) Sprite3D();
    if (!sprite) return nullptr;
    if (!sprite->initWithFile(modelPath)) {
        delete sprite;
        return nullptr;
    }
    // Measured once, when the meshes are in place; calling initWithFile() directly does not set
    // it.
    sprite->_contentSize = sprite->getBoundingBox().size;
    sprite->autorelease();
    return sprite;
}

Sprite3D* Sprite3D::create(const std::string& modelPath, const std::string& texturePath) {
    Sprite3D* sprite = create(modelPath);
    if (sprite) sprite->setTexture(texturePath);
    return sprite;
}

bool Sprite3D::init() {
    return Node::init();
}

bool Sprite3D::initWithFile(const std::string& modelPath) {
    // The old model goes before the new one is looked for, so a failed read leaves the sprite
    // without meshes or a skeleton.
    clearModel();
    if (restoreFromCache(modelPath)) return true;

    // The records are held by pointer because the node and material ones are handed to the cache
    // at the end. The mesh records are dropped on return, as the cache keeps the vertex data built
    // from them.
    auto nodeDatas = std::make_unique<NodeDatas>();
    auto meshDatas = std::make_unique<MeshDatas>();
    auto materialDatas = std::make_unique<MaterialDatas>();
    if (!readModelFile(modelPath, *nodeDatas, *meshDatas, *materialDatas)) return false;
    if (!buildFromModelData(*nodeDatas, *meshDatas, *materialDatas)) {
        // A failed build may have left vertex data, meshes or a skeleton behind.
        clearModel();
        return false;
    }
    addToCache(modelPath, std::move(nodeDatas), std::move(materialDatas));
    return true;
}

bool Sprite3D::readModelFile(const std::string& modelPath, NodeDatas& nodeDatas, MeshDatas& meshDatas,
                             MaterialDatas& materialDatas) {
    const std::string fullPath = FileUtils::getInstance()->fullPathOrWarn("Sprite3D", modelPath);
    if (fullPath.empty()) return false;
    return readResolvedModelFile(modelPath, fullPath, nodeDatas, meshDatas, materialDatas);
}

bool Sprite3D::readResolvedModelFile(const std::string& modelPath, const std::string& fullPath,
                                     NodeDatas& nodeDatas, MeshDatas& meshDatas, MaterialDatas& materialDatas) {
    // The two paths do different jobs: modelPath gives the file kind and fullPath is the file
    // opened.
    if (fullPath.empty()) return false;
    const std::string extension = sprite3d_detail::modelExtension(modelPath);
    if (extension == ".obj") return Bundle3D::loadObj(meshDatas, materialDatas, nodeDatas, fullPath);
    if (extension != ".c3b" && extension != ".c3t") return false;
    Bundle3D* bundle = Bundle3D::createBundle();
    if (!bundle) return false;
    // The chain stops at the first step that fails, so the outputs may be partly filled when the
    // result is false. The bundle is destroyed either way.
    const bool result = bundle->load(fullPath) && bundle->loadMeshDatas(meshDatas) &&
                        bundle->loadMaterials(materialDatas) && bundle->loadNodes(nodeDatas);
    Bundle3D::destroyBundle(bundle);
    return result;
}

// Also cleans up after a build that stopped halfway, so it must cope with a skeleton that was
// never made.
void Sprite3D::clearModel() {
    // A mesh that somebody else still holds must not call back into this sprite.
    for (Mesh* mesh : _meshes) mesh->setVisibilityCallback(nullptr);
    _meshes.clear();
    _vertexDatas.clear();
    if (_skeleton) {
        _skeleton->release();
        _skeleton = nullptr;
    }
    // Runs after the skeleton is gone: a handler that asks for an attach node during the removals
    // then gets null from getAttachNode() instead of a node tied to a bone of the old model.
    removeAllAttachNode();
    _boxDirty = true;
}

bool Sprite3D::restoreFromCache(const std::string& modelPath) {
    Sprite3DCache::ModelEntry* entry = Sprite3DCache::getInstance()->findEntry(modelPath);
    if (!entry) return false;
    // Needed before the nodes are built, because findMeshPart() searches this list. On failure the
    // caller goes on to read the file.
    for (MeshVertexData* vertexData : entry->vertexDatas) _vertexDatas.pushBack(vertexData);
    if (!buildFromNodes(*entry->nodeRecords, *entry->materialRecords)) {
        clearModel();
        return false;
    }
    // The entry's program states are shared until this sprite's first draw under other lights.
    for (ssize_t i = 0; i < _meshes.size() && i < entry->programStates.size(); ++i) {
        // Meshes and states are paired by index, and the shorter list ends the loop.
        _meshes.at(i)->setGLProgramState(entry->programStates.at(i));
    }
    return true;
}

// A false return leaves whatever was built so far in the members; initWithFile() then clears it.
bool Sprite3D::buildFromModelData(const NodeDatas& nodeDatas, const MeshDatas& meshDatas,
                                  const MaterialDatas& materialDatas) {
    for (const std::unique_ptr<MeshData>& meshData : meshDatas.meshDatas) {
        if (!meshData) continue;
        MeshVertexData* vertexData = MeshVertexData::create(*meshData);
        if (!vertexData) return false;
        _vertexDatas.pushBack(vertexData);
    }
    if (!buildFromNodes(nodeDatas, materialDatas)) return false;
    assignProgramStates(false);
    return true;
}

bool Sprite3D::buildFromNodes(const NodeDatas& nodeDatas, const MaterialDatas& materialDatas) {
    // The skeleton comes first, as skins are created against it and attach nodes look their bones
    // up in it.
    _skeleton = Skeleton3D::create(nodeDatas.skeleton);
    if (!_skeleton) return false;
    // Paired with the release in clearModel().
    _skeleton->retain();
    // With exactly one root record, parts without bones become meshes of this sprite. One root
    // with two such parts gives two meshes here and no child sprite; two roots with one each give
    // two child sprites. The flag is passed unchanged to all descendants.
    const bool single = nodeDatas.nodes.size() == 1;
    for (const std::unique_ptr<NodeData>& node : nodeDatas.nodes) {
        if (node && !buildNodeTree(*node, this, materialDatas, single)) return false;
    }
    // Models found on skeleton records go under attach nodes, whatever the value of single.
    for (const std::unique_ptr<NodeData>& bone : nodeDatas.skeleton) {
        if (bone) attachModelsToBones(*bone, materialDatas);
    }
    return true;
}

void Sprite3D::addToCache(const std::string& modelPath, std::unique_ptr<NodeDatas> nodeDatas,
                          std::unique_ptr<MaterialDatas> materialDatas) {
    Sprite3DCache* cache = Sprite3DCache::getInstance();
    // The first entry for a path stays; a later load of the same path drops its own records.
    if (cache->findEntry(modelPath)) return;
    auto entry = std::make_unique<Sprite3DCache::ModelEntry>();
    entry->vertexDatas = _vertexDatas;
    // Only this sprite's own meshes are recorded. Child sprites are rebuilt from the node records
    // and are given their states in makeChildSprite().
    for (Mesh* mesh : _meshes) {
        if (mesh->getGLProgramState()) entry->programStates.pushBack(mesh->getGLProgramState());
    }
    entry->nodeRecords = std::move(nodeDatas);
    entry->materialRecords = std::move(materialDatas);
    cache->addEntry(modelPath, std::move(entry));
}

// Searches in load order, so the first vertex data that holds the id wins. Null tells the callers
// to skip the part.
MeshIndexData* Sprite3D::findMeshPart(const std::string& partId) const {
    for (MeshVertexData* vertexData : _vertexDatas) {
        if (MeshIndexData* part = vertexData->findIndexData(partId)) return part;
    }
    return nullptr;
}

// Turns one record and its descendants into scene objects. A part with bones, or any part when
// single is set, becomes a mesh of this sprite; other parts become child sprites under parent.
// False stops the whole build, while a part whose mesh cannot be found is only skipped.
bool Sprite3D::buildNodeTree(const NodeData& nodeData, Node* parent, const MaterialDatas& materialDatas,
                             bool single) {
    Node* node = nullptr;
    for (const std::unique_ptr<ModelData>& part : nodeData.parts) {
        if (!part) continue;
        if (!part->bones.empty() || single) {
            // A part that names no mesh part has nothing to draw.
            MeshIndexData* meshPart = findMeshPart(part->meshPartId);
            Mesh* mesh = meshPart ? Mesh::create(nodeData.id, meshPart) : nullptr;
            if (!mesh) continue;
            // Listed before the skin is made, so if the skin fails the mesh is dropped by the
            // caller's clearModel().
            _meshes.pushBack(mesh);
            if (_skeleton && !part->bones.empty()) {
                MeshSkin* skin = MeshSkin::create(_skeleton, part->bones, part->inverseBindPoses);
                if (!skin) return false;
                mesh->setSkin(skin);
            }
            // The callback holds a plain pointer to this sprite, which is why clearModel() resets
            // it before letting the meshes go.
            mesh->setVisibilityCallback([this] { markBoxDirty(); });
            sprite3d_detail::applyMaterial(mesh, *part, materialDatas, false);
        } else {
            Sprite3D* child = makeChildSprite(nodeData, *part, materialDatas);
            if (parent && child) parent->addChild(child);
            // Child records are added under the sprite made last: three boneless parts give three
            // siblings, and the third carries the children.
            node = child;
        }
    }
    // A record without parts still becomes a node, so that its transform applies to everything
    // below it.
    if (nodeData.parts.empty()) {
        node = Node::create();
        if (node) {
            node->setName(nodeData.id);
            sprite3d_detail::applyTransform(node, nodeData.transform);
            if (parent) parent->addChild(node);
        }
    }
    for (const std::unique_ptr<NodeData>& child : nodeData.children) {
        if (child && !buildNodeTree(*child, node, materialDatas, single)) return false;
    }
    return true;
}

// Returns an autoreleased sprite holding a single mesh, or null when the part cannot be found; the
// caller has to add it to a parent to keep it.
Sprite3D* Sprite3D::makeChildSprite(const NodeData& nodeData, const ModelData& modelData,
                                    const MaterialDatas& materialDatas) {
    MeshIndexData* meshPart = findMeshPart(modelData.meshPartId);
    Mesh* mesh = meshPart ? Mesh::create(nodeData.id, meshPart) : nullptr;
    // The mesh is checked first, so that no empty sprite is made for a part with nothing to draw.
    Sprite3D* child = mesh ? create() : nullptr;
    if (!child) return nullptr;
    child->setName(nodeData.id);
    sprite3d_detail::applyMaterial(mesh, modelData, materialDatas, true);
    sprite3d_detail::applyTransform(child, nodeData.transform);
    // The child lists the vertex data itself and does not lean on this sprite's list.
    if (MeshVertexData* vertexData = mesh->getMeshVertexData()) child->_vertexDatas.pushBack(vertexData);
    child->_meshes.pushBack(mesh);
    child->assignProgramStates(false);
    return child;
}

void Sprite3D::attachModelsToBones(const NodeData& nodeData, const MaterialDatas& materialDatas) {
    for (const std::unique_ptr<ModelData>& part : nodeData.parts) {
        if (!part) continue;
        // Asked for inside the loop, so a bone without parts gets no attach node. For a bone with
        // two parts the first pass creates the node and the second finds it again, so both models
        // hang under one node.
        AttachNode* attachNode = getAttachNode(nodeData.id);
        if (!attachNode) continue;
        if (Sprite3D* child = makeChildSprite(nodeData, *part, materialDatas)) attachNode->addChild(child);
    }
    for (const std::unique_ptr<NodeData>& child : nodeData.children) {
        if (child) attachModelsToBones(*child, materialDatas);
    }
}

void Sprite3D::setTexture(const std::string& texturePath) {
    TextureCache* cache = sprite3d_detail::textureCache();
    // Without a cache, or when the image gives no texture, the meshes are handed null.
    setTexture(cache ? cache->addImage(texturePath) : nullptr);
}

void Sprite3D::setTexture(Texture2D* texture) {
    // Reaches only the meshes held by this sprite; child sprites made from the model hold their
    // own and keep their textures.
    for (Mesh* mesh : _meshes) mesh->setTexture(texture);
}

Mesh* Sprite3D::getMeshByIndex(int index) const {
    // With two meshes, indices 0 and 1 are valid, while -1 and 2 give null.
    return index >= 0 && index < _meshes.size() ? _meshes.at(index) : nullptr;
}

Mesh* Sprite3D::getMesh() const {
    return getMeshByIndex(0);
}

ssize_t Sprite3D::getMeshCount() const {
    return _meshes.size();
}

Mesh* Sprite3D::getMeshByName(const std::string& name) const {
    // All parts of one node record are created with that record's id, so several meshes may match;
    // the first one wins.
    for (Mesh* mesh : _meshes) {
        if (mesh->getName() == name) return mesh;
    }
    return nullptr;
}

void Sprite3D::setBlendFunc(const BlendFunc& blendFunc) {
    // Setting the same value again does nothing, so a mesh whose blending was changed on its own
    // is not brought back in line.
    if (_blend == blendFunc) return;
    _blend = blendFunc;
    for (Mesh* mesh : _meshes) mesh->setBlendFunc(blendFunc);
}

void Sprite3D::setCullFace(GLenum cullFace) {
    // The setting is not remembered by the sprite: meshes from a later load start with their own.
    for (Mesh* mesh : _meshes) mesh->getMeshCommand().setCulledFace(cullFace);
}

void Sprite3D::setCullFaceEnabled(bool enable) {
    for (Mesh* mesh : _meshes) mesh->getMeshCommand().enableFaceCulling(enable);
}

AttachNode* Sprite3D::getAttachNode(const std::string& boneName) {
    auto found = _attachments.find(boneName);
    if (found != _attachments.end()) {
        AttachNode* node = found->second.get();
        if (node && node->getParent() == this) return node;
        // A script took the node out of this sprite (and may have let it die): the bone gets a new
        // one, and the old one, kept elsewhere, follows the bone no more.
        if (node) node->detachBone();
        _attachments.erase(found);
    }
    Bone3D* bone = _skeleton ? _skeleton->getBoneByName(boneName) : nullptr;
    // An unknown bone name, or a sprite without a skeleton, gives null and leaves no entry in the
    // list.
    if (!bone) return nullptr;
    AttachNode* node = AttachNode::create(bone);
    if (!node) return nullptr;
    addChild(node);
    _attachments[boneName] = node;
    return node;
}

void Sprite3D::removeAttachNode(const std::string& boneName) {
    auto found = _attachments.find(boneName);
    if (found == _attachments.end()) return;
    // Out of the list before the removal runs the node's handlers, which may ask for the bone's
    // node again or remove others.
    const RefPtr<AttachNode> node(found->second.get());
    _attachments.erase(found);
    if (!node) return;
    // The bone is let go before the removal, so handlers already see a node that no longer follows
    // it.
    node->detachBone();
    // A node that was moved under another parent stays there and only loses its bone.
    if (node->getParent() == this) removeChild(node.get(), true);
}

void Sprite3D::removeAllAttachNode() {
    // Empty when the destructor calls it (through clearModel): nothing below may hold this sprite.
    if (_attachments.empty()) return;
    // The removals run the nodes' handlers, which may ask for attach nodes, remove them or let go
    // of this sprite: the walk is over the nodes held at its start, the list emptied first.
    std::vector<RefPtr<AttachNode>> nodes;
    nodes.reserve(_attachments.size());
    for (auto& entry : _attachments) {
        if (AttachNode* node = entry.second.get()) {
            node->detachBone();
            nodes.emplace_back(node);
        }
    }
    _attachments.clear();
    const RefPtr<Sprite3D> self(this);
    // The parent is checked again at each step, since a handler run by one removal may have moved
    // or removed a node further on.
    for (const RefPtr<AttachNode>& node : nodes)
        if (node->getParent() == this) removeChild(node.get(), true);
}

void Sprite3D::setGLProgram(GLProgram* program) {
    Node::setGLProgram(program);
    // The base class is set first, and the state it then reports goes to the meshes, so node and
    // meshes share one state.
    setGLProgramState(getGLProgramState());
}

void Sprite3D::setGLProgramState(GLProgramState* programState) {
    Node::setGLProgramState(programState);
    // Replaces the state of every mesh with the same object, including any that came from the
    // cache entry.
    for (Mesh* mesh : _meshes) mesh->setGLProgramState(programState);
}

Action* Sprite3D::runAction(Action* action) {
    // Set before the action starts, and not taken back by this method when the action ends.
    _forceDepthWrite = true;
    return Node::runAction(action);
}

}  // namespace bolt
