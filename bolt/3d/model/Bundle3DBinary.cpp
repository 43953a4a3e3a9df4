// The binary model format (.c3b): a signature, a version, a table of sections, and the sections.
#include <cstdio>
#include <cstring>

#include "bolt/3d/model/Bundle3DDetail.h"
#include "bolt/foundation/FileUtils.h"

namespace bolt {

namespace bundle3d_binary {

// Reads the whole file into memory once, then decodes one section at a time when a caller asks for
// it. loadBinary checks the signature, turns the version bytes into text and fills the table of
// references; until it succeeds the section loaders find nothing. They go through seekToSection,
// which moves the one shared read position, and then take the fields strictly in file order, so a
// field left out or read twice shifts everything behind it. The version text also picks the layout
// inside the mesh and animation loaders.
constexpr uint32_t kSectionNodes = 2;
constexpr uint32_t kSectionAnimations = 3;
constexpr uint32_t kSectionMaterials = 16;
constexpr uint32_t kSectionMeshes = 34;
constexpr uint32_t kSectionSkin = 36;
// GL takes one to four components per vertex attribute.
constexpr uint32_t kMaxAttribSize = 4;

// Compares the text exactly and knows no order of versions: the bytes 0 and 10 give "0.10", which
// does not match "0.1". A version that is not listed takes the caller's other branch.
bool isVersion(const std::string& version, std::initializer_list<const char*> versions) {
    for (const char* v : versions)
        if (version == v) return true;
    return false;
}

// A count of elements of `size` bytes that the rest of the file can hold.
bool countFits(const BundleReader& reader, uint32_t count, int64_t size) {
    // The division rounds down, so 10 bytes left hold 2 floats and a count of 3 is refused.
    // Callers test this before they resize, since a damaged count near 4294967295 would otherwise
    // ask for about 16 GB of floats.
    return static_cast<int64_t>(count) <= reader.remaining() / size;
}

// The count is in floats, not bytes or vertices. Zero succeeds without a read, because an empty
// vector need not have storage to read into.
bool readFloats(BundleReader& reader, std::vector<float>& out, uint32_t count) {
    if (!countFits(reader, count, 4)) return false;
    out.resize(count);
    return count == 0 || reader.read(out.data(), 4, count) == static_cast<int64_t>(count);
}

// The count stands in front of the values, two bytes each, and a count of zero gives an empty
// part. The values are not compared with a mesh here; callers follow up with indicesFit before
// they use them.
bool readIndices(BundleReader& reader, MeshData::IndexArray& out) {
    uint32_t count = 0;
    if (!reader.read(&count) || !countFits(reader, count, 2)) return false;
    out.resize(count);
    return count == 0 || reader.read(out.data(), 2, count) == static_cast<int64_t>(count);
}

bool readMat4(BundleReader& reader, Mat4& out) {
    return reader.readMatrix(out.m);
}

}  // namespace bundle3d_binary

// Ends with either a complete header and table or a cleared loader. The sections themselves stay
// undecoded until they are asked for.
bool Bundle3D::loadBinary(const std::string& path) {
    using namespace bundle3d_binary;
    clear();
    FileUtils* files = FileUtils::getInstance();
    if (files == nullptr) return false;
    // Held in a member so that the bytes handed to the reader outlive this call; the section
    // loaders read long after it returns.
    _binaryBuffer = std::make_unique<Data>(files->getDataFromFile(path));
    if (_binaryBuffer->isNull()) {
        clear();
        return false;
    }
    _binaryReader.init(reinterpret_cast<char*>(_binaryBuffer->getBytes()), _binaryBuffer->getSize());

    static const char kSignature[4] = {'C', '3', 'B', '\0'};
    char signature[4] = {};
    uint8_t version[2] = {};
    uint32_t referenceCount = 0;
    // All four signature bytes count, the closing zero included, hence memcmp and not a string
    // comparison. The operands run left to right, which is also the order of the fields in the
    // file.
    if (_binaryReader.read(signature, 1, 4) != 4 || std::memcmp(signature, kSignature, 4) != 0 ||
        _binaryReader.read(version, 1, 2) != 2 || !_binaryReader.read(&referenceCount)) {
        clear();
        return false;
    }
    char text[16];
    // The two bytes are printed as numbers, so 0 and 5 become "0.5", the form isVersion compares
    // with. The longest result, "255.255", takes 8 characters with its terminator.
    std::snprintf(text, sizeof text, "%d.%d", version[0], version[1]);
    _version = text;

    // A reference takes at least 13 bytes: a one-byte id with its length, its type and offset.
    if (!countFits(_binaryReader, referenceCount, 13)) {
        clear();
        return false;
    }
    _references.resize(referenceCount);
    for (SectionReference& reference : _references) {
        reference.id = _binaryReader.readString();
        // One bad entry refuses the file: with half a table, later requests would report sections
        // as absent that the file does hold.
        if (reference.id.empty() || !_binaryReader.read(&reference.type) || !_binaryReader.read(&reference.offset)) {
            clear();
            return false;
        }
    }
    return true;
}

// Takes the first entry of the type whose id matches, and an empty id matches any. If that entry's
// offset cannot be reached the answer is null, without trying later entries. The returned pointer
// leads into _references, so it must not be kept across another load.
const Bundle3D::SectionReference* Bundle3D::seekToSection(uint32_t type, const std::string& id) {
    for (const SectionReference& reference : _references) {
        if (reference.type != type || (!id.empty() && reference.id != id)) continue;
        return _binaryReader.seek(reference.offset, 0) ? &reference : nullptr;
    }
    return nullptr;
}

// This layout holds a single mesh with one index list, which becomes part 0. The mesh is handed
// over as the last step, so a failure leaves the caller's list as it was.
bool Bundle3D::loadMeshDatasBinary_0_1(MeshDatas& meshdatas) {
    using namespace bundle3d_binary;
    if (seekToSection(kSectionMeshes, "") == nullptr) return false;
    auto mesh = std::make_unique<MeshData>();

    uint32_t attribCount = 0;
    // Eight bytes are the two 32-bit fields of one attribute, usage and size.
    if (!_binaryReader.read(&attribCount) || attribCount == 0 || !countFits(_binaryReader, attribCount, 8))
        return false;
    for (uint32_t i = 0; i < attribCount; ++i) {
        uint32_t usage = 0;
        uint32_t size = 0;
        if (!_binaryReader.read(&usage) || !_binaryReader.read(&size) || size == 0 || size > kMaxAttribSize)
            return false;
        // Old files number the attributes in their own order; codes past the table are kept.
        static const int kSlotOfUsage[] = {0, 1, 2, 6, 7, 8};
        // Usage 3 becomes slot 6, 4 becomes 7 and 5 becomes 8. For larger codes the top bit is
        // masked off so the slot cannot turn negative: 0x80000009 gives 9.
        const int slot = usage <= 5 ? kSlotOfUsage[usage] : static_cast<int>(usage & 0x7fffffff);
        mesh->attributes.push_back({static_cast<int32_t>(size), bundle3d_detail::kGlFloat, slot,
                                    static_cast<int32_t>(4 * size)});
    }

    uint32_t vertexFloats = 0;
    // The count is in floats: at 8 floats per vertex, 24 means 3 vertices. The attributes must
    // already be in the mesh, because the vertex size that vertexCountFits depends on comes from
    // them.
    if (!_binaryReader.read(&vertexFloats) || vertexFloats == 0 ||
        !readFloats(_binaryReader, mesh->vertices, vertexFloats) || !bundle3d_detail::vertexCountFits(*mesh))
        return false;
    mesh->vertexFloatCount = static_cast<int32_t>(vertexFloats);

    MeshData::IndexArray indices;
    if (!readIndices(_binaryReader, indices) || !bundle3d_detail::indicesFit(*mesh, indices)) return false;
    // The box is computed before the indices are moved into the mesh; after the move the local
    // list no longer holds them.
    mesh->partBoxes.push_back(partBoundingBox(mesh->vertices, mesh->getPerVertexSizeInBytes(), indices));
    mesh->partIndices.push_back(std::move(indices));
    meshdatas.meshDatas.push_back(std::move(mesh));
    return true;
}

bool Bundle3D::loadMeshDatasBinary(MeshDatas& meshdatas) {
    using namespace bundle3d_binary;
    if (seekToSection(kSectionMeshes, "") == nullptr) return false;
    uint32_t meshCount = 0;
    if (!_binaryReader.read(&meshCount)) return false;
    // Files of these versions store no boxes, while in the others six floats follow each index
    // list. A version on the wrong side of this test would put the reader 24 bytes off after the
    // first part.
    const bool computeBoxes = isVersion(_version, {"0.3", "0.4", "0.5"});

    // Any failure drops every mesh of the section: a half-read model is not a model.
    auto fail = [&meshdatas] {
        meshdatas.reset();
        return false;
    };
    for (uint32_t m = 0; m < meshCount; ++m) {
        uint32_t attribCount = 0;
        // Twelve bytes are the least an attribute takes: its size and the four-byte lengths of two
        // strings.
        if (!_binaryReader.read(&attribCount) || attribCount == 0 || !countFits(_binaryReader, attribCount, 12))
            return fail();
        auto mesh = std::make_unique<MeshData>();
        mesh->attributeCount = static_cast<int32_t>(attribCount);
        mesh->attributes.resize(attribCount);
        for (MeshVertexAttrib& attrib : mesh->attributes) {
            uint32_t size = 0;
            if (!_binaryReader.read(&size) || size == 0 || size > kMaxAttribSize) return fail();
            attrib.size = static_cast<int32_t>(size);
            // The type name comes first, then the slot name. Unknown names do not fail the mesh;
            // they are stored as type 0 and slot -1.
            attrib.type = glTypeFromName(_binaryReader.readString());
            attrib.vertexAttrib = vertexAttribFromName(_binaryReader.readString());
            attrib.attribSizeBytes = static_cast<int32_t>(4 * size);
        }

        uint32_t vertexFloats = 0;
        if (!_binaryReader.read(&vertexFloats) || vertexFloats == 0 ||
            !readFloats(_binaryReader, mesh->vertices, vertexFloats) || !bundle3d_detail::vertexCountFits(*mesh))
            return fail();
        mesh->vertexFloatCount = static_cast<int32_t>(vertexFloats);

        uint32_t partCount = 1;
        _binaryReader.read(&partCount);
        for (uint32_t p = 0; p < partCount; ++p) {
            // Ids, index lists and boxes are matched by position, so each pass must add exactly
            // one entry to all three lists.
            mesh->partIds.push_back(_binaryReader.readString());
            MeshData::IndexArray indices;
            if (!readIndices(_binaryReader, indices) || !bundle3d_detail::indicesFit(*mesh, indices)) return fail();
            if (computeBoxes) {
                mesh->partBoxes.push_back(
                    partBoundingBox(mesh->vertices, mesh->getPerVertexSizeInBytes(), indices));
            } else {
                float box[6];
                if (_binaryReader.read(box, 4, 6) != 6) return fail();
                mesh->partBoxes.emplace_back(Vec3(box[0], box[1], box[2]), Vec3(box[3], box[4], box[5]));
            }
            mesh->partIndices.push_back(std::move(indices));
            mesh->partCount = static_cast<int32_t>(mesh->partIndices.size());
        }
        meshdatas.meshDatas.push_back(std::move(mesh));
    }
    return true;
}

namespace bundle3d_binary {
// The old layouts give just a file name, so the material keeps an empty id. A path that leaves the
// model's folder still yields a texture, with an empty file name.
MaterialData oldMaterial(const std::string& directory, const std::string& path) {
    MaterialData material;
    material.textures.push_back(bundle3d_detail::clampedDiffuseTexture(directory, path));
    return material;
}
}  // namespace bundle3d_binary

// The section is a single path, and an empty one is a failure here, unlike in the 0_2 layout.
bool Bundle3D::loadMaterialsBinary_0_1(MaterialDatas& materialdatas) {
    using namespace bundle3d_binary;
    if (seekToSection(kSectionMaterials, "") == nullptr) return false;
    const std::string path = _binaryReader.readString();
    if (path.empty()) return false;
    materialdatas.materials.push_back(oldMaterial(_modelDirectory, path));
    return true;
}

bool Bundle3D::loadMaterialsBinary_0_2(MaterialDatas& materialdatas) {
    using namespace bundle3d_binary;
    if (seekToSection(kSectionMaterials, "") == nullptr) return false;
    uint32_t count = 1;
    _binaryReader.read(&count);
    for (uint32_t i = 0; i < count; ++i) {
        const std::string path = _binaryReader.readString();
        // An empty path ends the list early but keeps the materials read so far, and the call
        // still succeeds.
        if (path.empty()) break;
        materialdatas.materials.push_back(oldMaterial(_modelDirectory, path));
    }
    return true;
}

bool Bundle3D::loadMaterialsBinary(MaterialDatas& materialdatas) {
    using namespace bundle3d_binary;
    if (seekToSection(kSectionMaterials, "") == nullptr) return false;
    uint32_t materialCount = 1;
    _binaryReader.read(&materialCount);
    for (uint32_t i = 0; i < materialCount; ++i) {
        MaterialData material;
        material.id = _binaryReader.readString();
        float unused[14];
        // These floats have no place in MaterialData; they are read to bring the reader to the
        // texture count. The four floats inside each texture are passed over in the same way.
        _binaryReader.read(unused, 4, 14);
        uint32_t textureCount = 1;
        _binaryReader.read(&textureCount);
        for (uint32_t t = 0; t < textureCount; ++t) {
            MaterialTextureData texture;
            texture.id = _binaryReader.readString();
            // A texture without an id or a path fails the call. Unknown usage or wrap names do
            // not: they become UNKNOWN and 0.
            if (texture.id.empty()) return false;
            const std::string path = _binaryReader.readString();
            if (path.empty()) return false;
            texture.filename = bundle3d_detail::textureFileName(_modelDirectory, path);
            float unusedUv[4];
            _binaryReader.read(unusedUv, 4, 4);
            texture.usage = textureUsageFromName(_binaryReader.readString());
            texture.wrapS = glTypeFromName(_binaryReader.readString());
            texture.wrapT = glTypeFromName(_binaryReader.readString());
            material.textures.push_back(std::move(texture));
        }
        materialdatas.materials.push_back(std::move(material));
    }
    return true;
}

// Reads a node, its parts and then its children, depth first as the file stores them. A null
// result travels up through every level, and the half-built nodes are freed by their owners on the
// way. Roots start at depth 0, so depth 128 is still accepted and 129 is not.
std::unique_ptr<NodeData> Bundle3D::parseNodeBinary(bool& skeleton, int depth) {
    using namespace bundle3d_binary;
    if (depth > bundle3d_detail::kMaxNodeDepth) return nullptr;
    auto node = std::make_unique<NodeData>();
    node->id = _binaryReader.readString();
    uint8_t isSkeleton = 0;
    if (!_binaryReader.read(&isSkeleton)) return nullptr;
    // The flag is shared by the whole tree and is set but not cleared here, so one marked node at
    // any depth makes the entire tree a skeleton.
    if (isSkeleton != 0) skeleton = true;
    uint32_t partCount = 0;
    if (!readMat4(_binaryReader, node->transform) || !_binaryReader.read(&partCount)) return nullptr;

    for (uint32_t i = 0; i < partCount; ++i) {
        auto part = std::make_unique<ModelData>();
        part->meshPartId = _binaryReader.readString();
        part->materialId = _binaryReader.readString();
        uint32_t boneCount = 0;
        if (part->meshPartId.empty() || part->materialId.empty() || !_binaryReader.read(&boneCount)) return nullptr;
        for (uint32_t b = 0; b < boneCount; ++b) {
            part->bones.push_back(_binaryReader.readString());
            Mat4 pose;
            if (!readMat4(_binaryReader, pose)) return nullptr;
            // Pose i belongs to bone name i, so the two lists must grow together.
            part->inverseBindPoses.push_back(pose);
        }
        uint32_t uvMappingCount = 0;
        if (!_binaryReader.read(&uvMappingCount)) return nullptr;
        for (uint32_t u = 0; u < uvMappingCount; ++u) {
            uint32_t n = 0;
            if (!_binaryReader.read(&n) || !countFits(_binaryReader, n, 4)) return nullptr;
            // UV mappings are skipped, not stored. A mapping with n = 3 moves the reader 12 bytes
            // on from where it stands, and the check above has made sure those bytes exist.
            _binaryReader.seek(static_cast<int64_t>(n) * 4, 1);
        }
        node->parts.push_back(std::move(part));
    }

    uint32_t childCount = 0;
    if (!_binaryReader.read(&childCount)) return nullptr;
    for (uint32_t i = 0; i < childCount; ++i) {
        std::unique_ptr<NodeData> child = parseNodeBinary(skeleton, depth + 1);
        if (!child) return nullptr;
        node->children.push_back(std::move(child));
    }
    return node;
}

bool Bundle3D::loadNodesBinary(NodeDatas& nodedatas) {
    using namespace bundle3d_binary;
    if (seekToSection(kSectionNodes, "") == nullptr) return false;
    uint32_t rootCount = 0;
    if (!_binaryReader.read(&rootCount)) return false;
    // The trees are appended only once the whole section has been read.
    NodeDatas read;
    for (uint32_t i = 0; i < rootCount; ++i) {
        // Starts anew for each root, so a skeleton tree does not pull the roots after it into the
        // skeleton list.
        bool skeleton = false;
        std::unique_ptr<NodeData> node = parseNodeBinary(skeleton, 0);
        if (!node) return false;
        (skeleton ? read.skeleton : read.nodes).push_back(std::move(node));
    }
    bundle3d_detail::appendTrees(read, nodedatas);
    return true;
}

bool Bundle3D::loadSkinDataBinary(SkinData* skindata) {
    using namespace bundle3d_binary;
    if (seekToSection(kSectionSkin, "") == nullptr) return false;
    // This string and the matrix after it are read just to reach the bone count; neither is kept.
    _binaryReader.readString();
    Mat4 bindShape;
    if (!readMat4(_binaryReader, bindShape)) return false;

    uint32_t skinBoneCount = 0;
    // A bone takes at least 68 bytes: a four-byte name length and a matrix of 64. A skin without
    // bones is refused.
    if (!_binaryReader.read(&skinBoneCount) || skinBoneCount == 0 || skinBoneCount > bundle3d_detail::kMaxSkinBones ||
        !countFits(_binaryReader, skinBoneCount, 68))
        return false;
    for (uint32_t i = 0; i < skinBoneCount; ++i) {
        skindata->skinBoneNames.push_back(_binaryReader.readString());
        Mat4 pose;
        if (!readMat4(_binaryReader, pose)) return false;
        skindata->inverseBindPoses.push_back(pose);
    }
    // Must come before placeBoneOrigin, which writes a skin bone's origin straight to its index in
    // this list.
    skindata->skinBoneOrigins.resize(skinBoneCount);

    const std::string rootName = _binaryReader.readString();
    Mat4 rootOrigin;
    if (!readMat4(_binaryReader, rootOrigin)) return false;
    skindata->rootBoneIndex = bundle3d_detail::placeBoneOrigin(*skindata, rootName, rootOrigin);

    uint32_t linkCount = 0;
    if (!_binaryReader.read(&linkCount) || linkCount > bundle3d_detail::kMaxSkinBones) return false;
    for (uint32_t i = 0; i < linkCount; ++i) {
        const std::string childName = _binaryReader.readString();
        const std::string parentName = _binaryReader.readString();
        Mat4 origin;
        if (!readMat4(_binaryReader, origin)) return false;
        const int child = bundle3d_detail::placeBoneOrigin(*skindata, childName, origin);
        // A parent need not have been met before: a name that is not a skin bone is added to the
        // node bones, so that the link has an index to hang on.
        const int parent = bundle3d_detail::boneIndexAddingNodeBone(*skindata, parentName);
        skindata->boneChildren[parent].push_back(child);
    }
    return true;
}

bool Bundle3D::loadAnimationDataBinary(const std::string& id, Animation3DData* animationdata) {
    using namespace bundle3d_binary;
    const bool oldLayout = isVersion(_version, {"0.1", "0.2", "0.3", "0.4"});
    // The old layouts are found by section type alone. Later files keep one section per animation,
    // named after it: the id "run" is looked up as "runanimation".
    const SectionReference* section = oldLayout || id.empty() ? seekToSection(kSectionAnimations, "")
                                                               : seekToSection(kSectionAnimations, id + "animation");
    if (section == nullptr) return false;

    uint32_t animationCount = 1;
    // Versions 0.3 and 0.4 store a count ahead of the animations; for the others the section is
    // read as exactly one.
    if (isVersion(_version, {"0.3", "0.4"}) && !_binaryReader.read(&animationCount)) return false;
    const bool hasFlags = !isVersion(_version, {"0.1", "0.2", "0.3"});

    for (uint32_t a = 0; a < animationCount; ++a) {
        // Animations have no stored length, so those ahead of the wanted one are decoded to get
        // past them. The reset drops their keys.
        animationdata->reset();
        const std::string animationId = _binaryReader.readString();
        uint32_t boneCount = 0;
        if (!_binaryReader.read(&animationdata->totalTime) || !_binaryReader.read(&boneCount)) return false;
        for (uint32_t b = 0; b < boneCount; ++b) {
            const std::string boneName = _binaryReader.readString();
            uint32_t keyCount = 0;
            if (!_binaryReader.read(&keyCount)) return false;
            for (uint32_t k = 0; k < keyCount; ++k) {
                float time = 0.0f;
                // Without a flags byte all three values are present, which 0x07 stands for. With
                // one, 0x05 means a rotation and a translation, 28 bytes in all, and the scale has
                // no key at this time.
                uint8_t flags = 0x07;
                if (!_binaryReader.read(&time) || (hasFlags && !_binaryReader.read(&flags))) return false;
                if (flags & 0x01) {
                    float q[4];
                    if (_binaryReader.read(q, 4, 4) != 4) return false;
                    animationdata->rotationKeys[boneName].emplace_back(time, Quaternion(q[0], q[1], q[2], q[3]));
                }
                if (flags & 0x02) {
                    float s[3];
                    if (_binaryReader.read(s, 4, 3) != 3) return false;
                    animationdata->scaleKeys[boneName].emplace_back(time, Vec3(s[0], s[1], s[2]));
                }
                if (flags & 0x04) {
                    float t[3];
                    if (_binaryReader.read(t, 4, 3) != 3) return false;
                    animationdata->translationKeys[boneName].emplace_back(time, Vec3(t[0], t[1], t[2]));
                }
            }
        }
        // The first animation with a matching id wins. In the newer layout this also checks the id
        // stored in the section against the one asked for.
        if (id.empty() || id == animationId) return true;
    }
    animationdata->reset();
    return false;
}

}  // namespace bolt
