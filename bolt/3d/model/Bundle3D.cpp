/*
 * Loads 3D models into plain data records for meshes, materials, nodes, skins and animations. For
 * .c3t and .c3b files, load must succeed first; the load methods then choose a reader from the
 * binary flag and the version string that belong to the open file. Old versions describe no nodes
 * of their own, so these are built from the skin. An OBJ file takes a separate path: loadObj fills
 * all three records in one call and uses none of the bundle's state.
 */
#include "bolt/3d/model/Bundle3D.h"

#include <cstdio>
#include <new>

#include "bolt/3d/model/Bundle3DDetail.h"
#include "bolt/3d/model/ObjModelReader.h"

namespace bolt {

Bundle3D* Bundle3D::createBundle() {
    return new (std::nothrow) Bundle3D();
}

void Bundle3D::destroyBundle(Bundle3D* bundle) {
    delete bundle;
}

Bundle3D::Bundle3D() = default;

Bundle3D::~Bundle3D() {
    clear();
}

// Frees only the side that _isBinary names, so it must run before that flag is changed for a new
// file.
void Bundle3D::clear() {
    if (_isBinary) {
        _binaryReader.init(nullptr, 0);
        _binaryBuffer.reset();
        _references.clear();
    } else {
        _json.reset();
        _jsonBuffer.reset();
    }
}

bool Bundle3D::load(const std::string& path) {
    if (path.empty()) return false;
    // The same path again costs nothing. A failed load leaves _path empty, so a retry reads the
    // file anew.
    if (path == _path) return true;
    _modelDirectory = bundle3d_detail::directoryOf(path);
    bool ok = false;
    if (path.size() >= 4) {
        // Only a lower-cased copy of the last four characters is compared, so "Hero.C3B" is read
        // as binary while the path keeps its case.
        std::string ext = path.substr(path.size() - 4);
        for (char& c : ext)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (ext == ".c3t") {
            clear();
            _isBinary = false;
            ok = loadJson(path);
        } else if (ext == ".c3b") {
            clear();
            _isBinary = true;
            ok = loadBinary(path);
        }
    }
    _path = ok ? path : std::string();
    return ok;
}

// The id is ignored. The record is reset before reading, so a failed call does not leave an
// earlier skin in it.
bool Bundle3D::loadSkinData(const std::string& /*id*/, SkinData* skindata) {
    if (skindata == nullptr) return false;
    skindata->reset();
    return _isBinary ? loadSkinDataBinary(skindata) : loadSkinDataJson(skindata);
}

bool Bundle3D::loadAnimationData(const std::string& id, Animation3DData* animationdata) {
    if (animationdata == nullptr) return false;
    animationdata->reset();
    return _isBinary ? loadAnimationDataBinary(id, animationdata) : loadAnimationDataJson(id, animationdata);
}

bool Bundle3D::loadMeshDatas(MeshDatas& meshdatas) {
    meshdatas.reset();
    // Versions are matched as exact strings, and one not listed goes to the current reader. The
    // old versions are named differently in the two formats: "0.1" and "0.2" in binary, "1.2" and
    // "0.2" in JSON.
    if (_isBinary) {
        if (_version == "0.1" || _version == "0.2") return loadMeshDatasBinary_0_1(meshdatas);
        return loadMeshDatasBinary(meshdatas);
    }
    if (_version == "1.2" || _version == "0.2") return loadMeshDataJson_0_1(meshdatas);
    return loadMeshDatasJson(meshdatas);
}

bool Bundle3D::loadMaterials(MaterialDatas& materialdatas) {
    materialdatas.reset();
    // Unlike the meshes, the materials of the two old versions each have a reader of their own.
    if (_isBinary) {
        if (_version == "0.1") return loadMaterialsBinary_0_1(materialdatas);
        if (_version == "0.2") return loadMaterialsBinary_0_2(materialdatas);
        return loadMaterialsBinary(materialdatas);
    }
    if (_version == "1.2") return loadMaterialDataJson_0_1(materialdatas);
    if (_version == "0.2") return loadMaterialDataJson_0_2(materialdatas);
    return loadMaterialsJson(materialdatas);
}

bool Bundle3D::loadNodes(NodeDatas& nodedatas) {
    if (_version == "0.1" || _version == "1.2" || _version == "0.2") return loadNodesFromSkin(nodedatas);
    return _isBinary ? loadNodesBinary(nodedatas) : loadNodesJson(nodedatas);
}

// Builds the bone tree and a single drawing node from the flat lists of a skin. The results are
// appended to nodedatas, which is not reset here.
bool Bundle3D::loadNodesFromSkin(NodeDatas& nodedatas) {
    SkinData skin;
    if (!loadSkinData("", &skin)) {
        // A model without a skin is drawn by one node with one part of empty ids.
        auto node = std::make_unique<NodeData>();
        node->parts.push_back(std::make_unique<ModelData>());
        nodedatas.nodes.push_back(std::move(node));
        return true;
    }

    // Skin bones and node bones share one numbering, skin bones first: with 3 skin bones, index 4
    // is nodeBoneNames[1]. The child lists and the root index use these numbers.
    const size_t skinCount = skin.skinBoneNames.size();
    const size_t boneCount = skinCount + skin.nodeBoneNames.size();
    std::vector<std::unique_ptr<NodeData>> owned(boneCount);
    // Plain pointers to the same nodes. They stay valid after ownership moves from owned into a
    // parent's child list, so children can still be added to a bone that has itself been attached.
    std::vector<NodeData*> bones(boneCount);
    std::vector<int> parentOf(boneCount, -1);
    for (size_t i = 0; i < boneCount; ++i) {
        owned[i] = std::make_unique<NodeData>();
        bones[i] = owned[i].get();
        if (i < skinCount) {
            bones[i]->id = skin.skinBoneNames[i];
            if (i < skin.skinBoneOrigins.size()) bones[i]->transform = skin.skinBoneOrigins[i];
        } else {
            const size_t j = i - skinCount;
            bones[i]->id = skin.nodeBoneNames[j];
            // A bone met only as a parent has no origin of its own: it stays at the identity.
            if (j < skin.nodeBoneOrigins.size()) bones[i]->transform = skin.nodeBoneOrigins[j];
        }
    }

    // Each bone has one parent and the hierarchy has no loop; anything else is not a skeleton.
    for (const auto& entry : skin.boneChildren) {
        const int parent = entry.first;
        if (parent < 0 || static_cast<size_t>(parent) >= boneCount) return false;
        for (int child : entry.second) {
            // An empty owned slot means the bone already has a parent, so a second one is refused.
            if (child < 0 || static_cast<size_t>(child) >= boneCount || !owned[child]) return false;
            // Walks from the parent up to the top; meeting the child there would close a loop of
            // nodes owning each other. After 0 has taken 1 as its child, an entry making 0 a child
            // of 1 goes from 1 up to 0 and fails. A bone listed as its own child fails at the
            // first step.
            for (int up = parent; up >= 0; up = parentOf[up])
                if (up == child) return false;
            parentOf[child] = parent;
            bones[parent]->children.push_back(std::move(owned[child]));
        }
    }
    const int root = skin.rootBoneIndex;
    // The root must still be unowned, that is, without a parent. Only its tree is handed over;
    // bones outside it are freed on return.
    if (root < 0 || static_cast<size_t>(root) >= boneCount || !owned[root]) return false;
    nodedatas.skeleton.push_back(std::move(owned[root]));

    auto node = std::make_unique<NodeData>();
    auto part = std::make_unique<ModelData>();
    // Only skin bones go into the part, in step with the inverse bind poses. Node bones merely
    // take part in the hierarchy.
    part->bones = skin.skinBoneNames;
    part->inverseBindPoses = skin.inverseBindPoses;
    node->parts.push_back(std::move(part));
    nodedatas.nodes.push_back(std::move(node));
    return true;
}

// Covers component types and texture wrap modes in one table, using their GL enum values; CLAMP
// stands for clamp to edge. The match is case-sensitive, and 0 means an unknown name.
uint32_t Bundle3D::glTypeFromName(const std::string& name) {
    static const struct {
        const char* name;
        uint32_t value;
    } kTypes[] = {{"GL_BYTE", 5120},         {"GL_UNSIGNED_BYTE", 5121}, {"GL_SHORT", 5122},
                  {"GL_UNSIGNED_SHORT", 5123}, {"GL_INT", 5124},         {"GL_UNSIGNED_INT", 5125},
                  {"GL_FLOAT", 5126},        {"REPEAT", 10497},          {"CLAMP", 33071}};
    for (const auto& entry : kTypes)
        if (name == entry.name) return entry.value;
    return 0;
}

// The position in the table is the slot number, so the order must not change: normals are 6 and
// blend indices 8. For an unknown name it gives -1, which the layout check of MeshVertexData
// refuses.
int Bundle3D::vertexAttribFromName(const std::string& name) {
    static const char* const kSlots[] = {"VERTEX_ATTRIB_POSITION",   "VERTEX_ATTRIB_COLOR",
                                         "VERTEX_ATTRIB_TEX_COORD",  "VERTEX_ATTRIB_TEX_COORD1",
                                         "VERTEX_ATTRIB_TEX_COORD2", "VERTEX_ATTRIB_TEX_COORD3",
                                         "VERTEX_ATTRIB_NORMAL",     "VERTEX_ATTRIB_BLEND_WEIGHT",
                                         "VERTEX_ATTRIB_BLEND_INDEX"};
    for (int slot = 0; slot < static_cast<int>(sizeof(kSlots) / sizeof(kSlots[0])); ++slot)
        if (name == kSlots[slot]) return slot;
    return -1;
}

TextureUsage Bundle3D::textureUsageFromName(const std::string& name) {
    static const struct {
        const char* name;
        TextureUsage usage;
    } kUsages[] = {{"AMBIENT", TextureUsage::AMBIENT},       {"BUMP", TextureUsage::BUMP},
                   {"DIFFUSE", TextureUsage::DIFFUSE},       {"EMISSIVE", TextureUsage::EMISSIVE},
                   {"NONE", TextureUsage::NONE},             {"NORMAL", TextureUsage::NORMAL},
                   {"REFLECTION", TextureUsage::REFLECTION}, {"SHININESS", TextureUsage::SHININESS},
                   {"SPECULAR", TextureUsage::SPECULAR},     {"TRANSPARENCY", TextureUsage::TRANSPARENCY}};
    for (const auto& entry : kUsages)
        if (name == entry.name) return entry.usage;
    // UNKNOWN marks a name not in the table, while NONE is a usage a file can state itself.
    return TextureUsage::UNKNOWN;
}

// Takes the first three floats of a vertex as its position, so the position has to be the first
// attribute. With a stride of 32 bytes, or 8 floats, index 5 reads floats 40 to 42. Indices whose
// vertex is not completely there are skipped; with no usable vertex the box stays as constructed.
AABB Bundle3D::partBoundingBox(const std::vector<float>& vertices, int strideInBytes,
                               const MeshData::IndexArray& indices) {
    AABB box;
    const size_t stride = strideInBytes > 0 ? static_cast<size_t>(strideInBytes / 4) : 0;
    if (stride < 3) return box;
    for (uint16_t index : indices) {
        const size_t at = stride * index;
        if (at + stride > vertices.size()) continue;
        const Vec3 point(vertices[at], vertices[at + 1], vertices[at + 2]);
        box.updateMinMax(&point, 1);
    }
    return box;
}

bool Bundle3D::loadObj(MeshDatas& meshdatas, MaterialDatas& materialdatas, NodeDatas& nodedatas,
                       const std::string& fullPath, const char* mtlBasePath) {
    // Cleared before reading, so a file that fails leaves all three records empty.
    meshdatas.reset();
    materialdatas.reset();
    nodedatas.reset();

    std::string mtlBase;
    if (mtlBasePath != nullptr) {
        mtlBase = mtlBasePath;
    } else {
        const size_t slash = fullPath.find_last_of("/\\");
        // The slash is kept, as in "models/" for "models/car.obj". Without a directory the base
        // stays empty.
        if (slash != std::string::npos) mtlBase = fullPath.substr(0, slash + 1);
    }

    ObjModelReader::Shapes shapes;
    // The reader returns an error text; an empty one means success.
    if (!ObjModelReader::readObjFile(shapes, fullPath.c_str(), mtlBase.c_str()).empty()) return false;

    auto mesh = std::make_unique<MeshData>();
    const bool hasNormals = !shapes.normals.empty();
    const bool hasTexcoords = !shapes.texcoords.empty();
    // Each entry holds component count, type, slot and byte size. The order here must match the
    // order in which the loop below appends the floats. With all three present a vertex is 3 + 3 +
    // 2 = 8 floats, or 32 bytes.
    if (!shapes.positions.empty()) mesh->attributes.push_back({3, bundle3d_detail::kGlFloat, 0, 12});
    if (hasNormals) mesh->attributes.push_back({3, bundle3d_detail::kGlFloat, 6, 12});
    if (hasTexcoords) mesh->attributes.push_back({2, bundle3d_detail::kGlFloat, 2, 8});

    const size_t vertexCount = shapes.positions.size() / 3;
    mesh->vertices.reserve(vertexCount * (3 + (hasNormals ? 3 : 0) + (hasTexcoords ? 2 : 0)));
    // Relies on normals, when present, having three floats for each position and texture
    // coordinates two.
    for (size_t k = 0; k < vertexCount; ++k) {
        mesh->vertices.insert(mesh->vertices.end(), &shapes.positions[3 * k], &shapes.positions[3 * k] + 3);
        if (hasNormals)
            mesh->vertices.insert(mesh->vertices.end(), &shapes.normals[3 * k], &shapes.normals[3 * k] + 3);
        if (hasTexcoords)
            mesh->vertices.insert(mesh->vertices.end(), &shapes.texcoords[2 * k], &shapes.texcoords[2 * k] + 2);
    }

    const std::string dir = bundle3d_detail::directoryOf(fullPath);
    const int stride = mesh->getPerVertexSizeInBytes();
    for (size_t i = 0; i < shapes.shapes.size(); ++i) {
        const ObjModelReader::Shape& shape = shapes.shapes[i];
        // The shape's position serves as the id of its part and material, and the node names both
        // by it, so shape 1 draws part "1" with material "1". The shape's own name only becomes
        // the node id.
        const std::string id = std::to_string(i);

        MaterialData material;
        material.id = id;
        material.textures.push_back(bundle3d_detail::clampedDiffuseTexture(dir, shape.material.diffuseTexname));
        materialdatas.materials.push_back(std::move(material));

        mesh->partIndices.push_back(shape.indices);
        // One box per part, pushed together with the indices, lets MeshVertexData::create use the
        // stored boxes.
        mesh->partBoxes.push_back(partBoundingBox(mesh->vertices, stride, shape.indices));
        mesh->partIds.push_back(id);

        auto node = std::make_unique<NodeData>();
        node->id = shape.name;
        auto part = std::make_unique<ModelData>();
        part->meshPartId = id;
        part->materialId = id;
        node->parts.push_back(std::move(part));
        nodedatas.nodes.push_back(std::move(node));
    }
    // Moved out last, because the loop above still reads the vertices for the boxes.
    meshdatas.meshDatas.push_back(std::move(mesh));
    return true;
}

}  // namespace bolt
