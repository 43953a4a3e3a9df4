// The text model format (.c3t): a JSON document whose "version" chooses the layout of its sections.
#include <cstring>

#include "bolt/3d/model/Bundle3DDetail.h"
#include "bolt/foundation/FileUtils.h"

namespace bolt {

namespace bundle3d_json {

using JsonValue = rapidjson::Value;

// The member of that name (the first one when the object repeats it), or null.
const JsonValue* member(const JsonValue& object, const char* name) {
    // RapidJSON requires an object for FindMember, so this test lets callers pass any value, such
    // as an array element of unknown type, and get null back.
    if (!object.IsObject()) return nullptr;
    const auto it = object.FindMember(name);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

// A member that is missing and one that is not an array look the same to the caller. Where the
// array is optional, a value of the wrong type is therefore treated as absent.
const JsonValue* arrayMember(const JsonValue& object, const char* name) {
    const JsonValue* value = member(object, name);
    return value != nullptr && value->IsArray() ? value : nullptr;
}

// The first element of an array member when it is an object.
const JsonValue* firstObject(const JsonValue& object, const char* name) {
    const JsonValue* array = arrayMember(object, name);
    // Empty() comes before the element access, since RapidJSON does not allow indexing past the
    // end of an array.
    if (array == nullptr || array->Empty() || !(*array)[0].IsObject()) return nullptr;
    return &(*array)[0];
}

bool readString(const JsonValue& object, const char* name, std::string& out) {
    const JsonValue* value = member(object, name);
    if (value == nullptr || !value->IsString()) return false;
    // The length is passed along because a JSON string may contain a zero character, which would
    // cut a plain C string short. On failure the output keeps its former value.
    out.assign(value->GetString(), value->GetStringLength());
    return true;
}

// A missing number reads 0; one of another type is refused.
bool readFloat(const JsonValue& object, const char* name, float& out) {
    const JsonValue* value = member(object, name);
    if (value == nullptr || value->IsNull()) {
        out = 0.0f;
        return true;
    }
    if (!value->IsNumber()) return false;
    out = static_cast<float>(value->GetDouble());
    return true;
}

// Up to 16 numbers into a matrix that starts as the identity; a missing matrix is the identity.
bool readMatrix(const JsonValue& object, const char* name, Mat4& out) {
    out.setIdentity();
    const JsonValue* value = member(object, name);
    if (value == nullptr || value->IsNull()) return true;
    // A longer array would write past the 16 floats of the matrix. A shorter one is accepted: with
    // 12 numbers, the last four elements stay 0, 0, 0, 1 from the identity.
    if (!value->IsArray() || value->Size() > 16) return false;
    for (rapidjson::SizeType i = 0; i < value->Size(); ++i) {
        if (!(*value)[i].IsNumber()) return false;
        out.m[i] = static_cast<float>((*value)[i].GetDouble());
    }
    return true;
}

// Exactly `count` numbers, or nothing.
bool readFloats(const JsonValue& array, float* out, rapidjson::SizeType count) {
    // The exact size matters because callers pass fixed arrays of 3, 4 or 6 floats. When an
    // element is not a number, those before it have already been written, so the output is of use
    // only after true.
    if (!array.IsArray() || array.Size() != count) return false;
    for (rapidjson::SizeType i = 0; i < count; ++i) {
        if (!array[i].IsNumber()) return false;
        out[i] = static_cast<float>(array[i].GetDouble());
    }
    return true;
}

// Fills the attribute list, which fixes the size of a vertex, so it has to run before anything
// that counts vertices. An empty list is refused. Unknown type and slot names are kept as 0 and
// -1.
bool readAttributes(const JsonValue& mesh, MeshData& data) {
    const JsonValue* attributes = arrayMember(mesh, "attributes");
    if (attributes == nullptr) return false;
    data.attributeCount = static_cast<int32_t>(attributes->Size());
    for (const JsonValue& attribute : attributes->GetArray()) {
        const JsonValue* size = member(attribute, "size");
        std::string type;
        std::string slot;
        // GL takes one to four components per vertex attribute.
        if (size == nullptr || !size->IsUint() || size->GetUint() == 0 || size->GetUint() > 4 ||
            !readString(attribute, "type", type) || !readString(attribute, "attribute", slot))
            return false;
        const int32_t components = static_cast<int32_t>(size->GetUint());
        data.attributes.push_back({components, Bundle3D::glTypeFromName(type), Bundle3D::vertexAttribFromName(slot),
                                   4 * components});
    }
    return !data.attributes.empty();
}

// Index values of a part: each must name a whole vertex of the mesh.
bool readIndices(const JsonValue& array, const MeshData& data, MeshData::IndexArray& out) {
    // The caller sizes the output. A shorter array leaves the remaining entries as they were,
    // which the old mesh layout relies on for its zero fill.
    if (!array.IsArray() || array.Size() > out.size()) return false;
    const size_t vertexCount = data.getVertexCount();
    rapidjson::SizeType i = 0;
    for (const JsonValue& index : array.GetArray()) {
        // IsUint turns away negative numbers and fractions. The cast to 16 bits below loses
        // nothing because the callers have limited the mesh to 65536 vertices, which makes 65535
        // the highest index that passes.
        if (!index.IsUint() || index.GetUint() >= vertexCount) return false;
        out[i++] = static_cast<uint16_t>(index.GetUint());
    }
    return true;
}

}  // namespace bundle3d_json

// Parses the whole text up front; the section loaders then search the document that stays in
// memory. A failure after the first clear leaves no document behind, and they test _json for that.
bool Bundle3D::loadJson(const std::string& path) {
    clear();
    FileUtils* files = FileUtils::getInstance();
    if (files == nullptr) return false;
    const Data data = files->getDataFromFile(path);
    if (data.isNull()) return false;

    const size_t size = static_cast<size_t>(data.getSize());
    // Parsing in place rewrites this buffer and leaves the document's strings pointing into it, so
    // the buffer must live as long as _json. The extra byte holds the terminator the parser stops
    // at.
    _jsonBuffer.reset(new char[size + 1]);
    std::memcpy(_jsonBuffer.get(), data.getBytes(), size);
    _jsonBuffer[size] = '\0';
    _json = std::make_unique<JsonDocument>();
    _json->textSize = size;
    // Iterative parsing: the nesting of a file must not decide how deep the stack goes.
    rapidjson::Document& doc = _json->document;
    doc.ParseInsitu<rapidjson::kParseDefaultFlags | rapidjson::kParseIterativeFlag>(_jsonBuffer.get());
    // A document with a parse error is not searched. A root that is no object gives null from
    // member and is refused with the files that lack a version.
    const bundle3d_json::JsonValue* version = doc.HasParseError() ? nullptr : bundle3d_json::member(doc, "version");
    if (version == nullptr || !(version->IsArray() || version->IsString())) {
        clear();
        return false;
    }
    // A version written as an array, whatever its elements, selects "1.2"; a string is taken as it
    // stands. loadAnimationDataJson later compares this text to choose its key.
    _version = version->IsArray() ? std::string("1.2") : std::string(version->GetString(), version->GetStringLength());
    return true;
}

// Reads the first "body" of the first "mesh": the attributes belong to the mesh, the vertices and
// indices to the body. The result is one mesh with one part, added to the caller's list once
// everything has passed.
bool Bundle3D::loadMeshDataJson_0_1(MeshDatas& meshdatas) {
    using namespace bundle3d_json;
    if (!_json) return false;
    const JsonValue* mesh = firstObject(_json->document, "mesh");
    const JsonValue* body = mesh != nullptr ? firstObject(*mesh, "body") : nullptr;
    if (body == nullptr) return false;

    auto data = std::make_unique<MeshData>();
    if (!readAttributes(*mesh, *data)) return false;

    // The declared sizes bound what the arrays may fill; neither may outgrow the file itself nor
    // the vertices 16-bit indices reach.
    const JsonValue* vertexSize = member(*body, "vertexsize");
    const JsonValue* indexNum = member(*body, "indexnum");
    // Floats per vertex. readAttributes has accepted at least one attribute with at least one
    // component.
    const size_t stride = static_cast<size_t>(data->getPerVertexSizeInBytes() / 4);
    // A number takes at least one character of text, so a size above the file's byte count cannot
    // be genuine and is refused before memory is set aside for it. At 8 floats per vertex the
    // second limit is 65536 * 8 = 524288 floats.
    if (vertexSize == nullptr || !vertexSize->IsUint() || indexNum == nullptr || !indexNum->IsUint() ||
        vertexSize->GetUint() > _json->textSize || vertexSize->GetUint() > bundle3d_detail::kMaxMeshVertices * stride ||
        indexNum->GetUint() > _json->textSize)
        return false;
    data->vertexFloatCount = static_cast<int32_t>(vertexSize->GetUint());
    data->vertices.assign(vertexSize->GetUint(), 0.0f);
    const JsonValue* vertices = arrayMember(*body, "vertices");
    // The array may be shorter than declared but not longer. With a "vertexsize" of 24 and 20
    // numbers, the last four floats stay zero.
    if (vertices == nullptr || vertices->Size() > data->vertices.size()) return false;
    for (rapidjson::SizeType i = 0; i < vertices->Size(); ++i) {
        if (!(*vertices)[i].IsNumber()) return false;
        data->vertices[i] = static_cast<float>((*vertices)[i].GetDouble());
    }

    MeshData::IndexArray indices(indexNum->GetUint(), 0);
    const JsonValue* indexArray = member(*body, "indices");
    if (indexArray == nullptr || !readIndices(*indexArray, *data, indices)) return false;
    // Zero-filled indices past the written ones name vertex 0, which must then exist.
    if (indices.size() > indexArray->Size() && data->getVertexCount() == 0) return false;
    // Computed while the local list still holds the indices; the next statement moves them away.
    data->partBoxes.push_back(partBoundingBox(data->vertices, data->getPerVertexSizeInBytes(), indices));
    data->partIndices.push_back(std::move(indices));
    meshdatas.meshDatas.push_back(std::move(data));
    return true;
}

bool Bundle3D::loadMeshDatasJson(MeshDatas& meshdatas) {
    using namespace bundle3d_json;
    if (!_json) return false;
    const JsonValue* meshes = arrayMember(_json->document, "meshes");
    if (meshes == nullptr) return false;
    // Empties the list the caller passed in, so meshes accepted earlier in the loop do not survive
    // a later failure.
    auto fail = [&meshdatas] {
        meshdatas.reset();
        return false;
    };
    for (const JsonValue& mesh : meshes->GetArray()) {
        auto data = std::make_unique<MeshData>();
        const JsonValue* vertices = arrayMember(mesh, "vertices");
        if (!readAttributes(mesh, *data) || vertices == nullptr) return fail();
        data->vertices.reserve(vertices->Size());
        for (const JsonValue& v : vertices->GetArray()) {
            if (!v.IsNumber()) return fail();
            data->vertices.push_back(static_cast<float>(v.GetDouble()));
        }
        data->vertexFloatCount = static_cast<int32_t>(data->vertices.size());
        // Has to precede the parts, because readIndices narrows the values to 16 bits.
        if (!bundle3d_detail::vertexCountFits(*data)) return fail();

        const JsonValue* parts = arrayMember(mesh, "parts");
        if (parts == nullptr) return fail();
        for (const JsonValue& part : parts->GetArray()) {
            std::string id;
            const JsonValue* indexArray = member(part, "indices");
            if (!readString(part, "id", id) || indexArray == nullptr || !indexArray->IsArray()) return fail();
            // Sized to the array exactly, so no zero-filled entries can remain in this layout.
            MeshData::IndexArray indices(indexArray->Size());
            if (!readIndices(*indexArray, *data, indices)) return fail();

            AABB box;
            const JsonValue* aabb = member(part, "aabb");
            float corners[6];
            // The six numbers are the lower corner and then the upper one. A box that is missing,
            // has another length or contains something other than numbers does not fail the part;
            // it is computed from the vertices instead.
            if (aabb != nullptr && readFloats(*aabb, corners, 6))
                box.set(Vec3(corners[0], corners[1], corners[2]), Vec3(corners[3], corners[4], corners[5]));
            else
                box = partBoundingBox(data->vertices, data->getPerVertexSizeInBytes(), indices);

            // Entry i of the ids, index lists and boxes describes the same part, so all three are
            // extended together and only after the part has passed its checks.
            data->partIds.push_back(std::move(id));
            data->partIndices.push_back(std::move(indices));
            data->partCount = static_cast<int32_t>(data->partIndices.size());
            data->partBoxes.push_back(box);
        }
        meshdatas.meshDatas.push_back(std::move(data));
    }
    return true;
}

bool Bundle3D::loadMaterialDataJson_0_1(MaterialDatas& materialdatas) {
    using namespace bundle3d_json;
    if (!_json) return false;
    const JsonValue* materials = arrayMember(_json->document, "material");
    if (materials == nullptr) return false;
    // A model without a material is valid: an empty array, or a first entry with no "base" object,
    // succeeds and adds nothing. A "base" without a file name is a failure.
    if (materials->Empty()) return true;
    const JsonValue* base = firstObject((*materials)[0], "base");
    if (base == nullptr) return true;
    std::string name;
    if (!readString(*base, "filename", name)) return false;
    MaterialData material;
    material.textures.push_back(bundle3d_detail::clampedDiffuseTexture(_modelDirectory, name));
    materialdatas.materials.push_back(std::move(material));
    return true;
}

bool Bundle3D::loadMaterialDataJson_0_2(MaterialDatas& materialdatas) {
    using namespace bundle3d_json;
    if (!_json) return false;
    const JsonValue* materials = arrayMember(_json->document, "material");
    if (materials == nullptr) return false;
    // One material collects the textures of all entries: three entries give one material with
    // three textures. The binary 0_2 layout makes a material of each path instead. An empty array
    // still adds a material, without textures.
    MaterialData material;
    for (const JsonValue& element : materials->GetArray()) {
        std::string name;
        if (!readString(element, "textures", name)) return false;
        material.textures.push_back(bundle3d_detail::clampedDiffuseTexture(_modelDirectory, name));
    }
    materialdatas.materials.push_back(std::move(material));
    return true;
}

bool Bundle3D::loadMaterialsJson(MaterialDatas& materialdatas) {
    using namespace bundle3d_json;
    if (!_json) return false;
    const JsonValue* materials = arrayMember(_json->document, "materials");
    if (materials == nullptr) return false;
    for (const JsonValue& element : materials->GetArray()) {
        MaterialData material;
        if (!readString(element, "id", material.id)) return false;
        // A material without textures is kept, and a "textures" value that is not an array counts
        // as none.
        if (const JsonValue* textures = arrayMember(element, "textures")) {
            for (const JsonValue& entry : textures->GetArray()) {
                std::string name;
                std::string usage;
                std::string wrapU;
                std::string wrapV;
                // All four strings must be present, but their content may be unknown: an
                // unfamiliar type becomes UNKNOWN and an unfamiliar wrap mode 0.
                if (!readString(entry, "filename", name) || !readString(entry, "type", usage) ||
                    !readString(entry, "wrapModeU", wrapU) || !readString(entry, "wrapModeV", wrapV))
                    return false;
                MaterialTextureData texture;
                texture.filename = bundle3d_detail::textureFileName(_modelDirectory, name);
                texture.usage = textureUsageFromName(usage);
                texture.wrapS = glTypeFromName(wrapU);
                texture.wrapT = glTypeFromName(wrapV);
                material.textures.push_back(std::move(texture));
            }
        }
        materialdatas.materials.push_back(std::move(material));
    }
    return true;
}

namespace bundle3d_json {

// Builds a node with its parts and, by recursion, its children. Null from any level discards the
// tree up to the root, so the caller receives whole trees or nothing. Parsing was iterative but
// this walk is not, so the depth test is what limits the stack here.
std::unique_ptr<NodeData> parseNodeJson(const JsonValue& object, int depth) {
    if (depth > bundle3d_detail::kMaxNodeDepth || !object.IsObject()) return nullptr;
    auto node = std::make_unique<NodeData>();
    // The id is required, though it may be empty. A missing transform leaves the node with the
    // identity.
    if (!readString(object, "id", node->id) || !readMatrix(object, "transform", node->transform)) return nullptr;

    if (const JsonValue* parts = arrayMember(object, "parts")) {
        for (const JsonValue& entry : parts->GetArray()) {
            auto part = std::make_unique<ModelData>();
            // Both names must be non-empty, since they are what links the part to its mesh part
            // and its material.
            if (!readString(entry, "meshpartid", part->meshPartId) || part->meshPartId.empty() ||
                !readString(entry, "materialid", part->materialId) || part->materialId.empty())
                return nullptr;
            if (const JsonValue* bones = arrayMember(entry, "bones")) {
                for (const JsonValue& bone : bones->GetArray()) {
                    std::string name;
                    Mat4 pose;
                    if (!readString(bone, "node", name) || !readMatrix(bone, "transform", pose)) return nullptr;
                    // Name and pose are added as a pair, so index i means the same bone in both
                    // lists.
                    part->bones.push_back(std::move(name));
                    part->inverseBindPoses.push_back(pose);
                }
            }
            node->parts.push_back(std::move(part));
        }
    }
    if (const JsonValue* children = arrayMember(object, "children")) {
        for (const JsonValue& entry : children->GetArray()) {
            std::unique_ptr<NodeData> child = parseNodeJson(entry, depth + 1);
            if (!child) return nullptr;
            node->children.push_back(std::move(child));
        }
    }
    return node;
}

// Walks the bone hierarchy depth first: each bone's origin, the root, and who is whose child.
bool getChildMap(const JsonValue& object, SkinData* skin, int depth, size_t& visited) {
    std::string name;
    Mat4 origin;
    if (depth > bundle3d_detail::kMaxNodeDepth || ++visited > bundle3d_detail::kMaxSkinBones ||
        !readString(object, "id", name) ||
        !readMatrix(object, "tansform", origin))  // the files spell the key so
        return false;
    // Runs before the children are visited, so a bone outside the skin has its origin appended
    // ahead of those of its descendants.
    const int index = bundle3d_detail::placeBoneOrigin(*skin, name, origin);
    // The walk reaches the top bone first, and the test keeps its descendants from replacing it as
    // the root.
    if (skin->rootBoneIndex < 0) skin->rootBoneIndex = index;

    const JsonValue* children = arrayMember(object, "children");
    if (children == nullptr) return true;
    for (const JsonValue& child : children->GetArray()) {
        std::string childName;
        if (!readString(child, "id", childName)) return false;
        // The child gets its index here, and the recursive call right after places its origin.
        // Origins of bones outside the skin are appended in the order met, so the two steps should
        // stay next to each other.
        skin->boneChildren[index].push_back(bundle3d_detail::boneIndexAddingNodeBone(*skin, childName));
        // visited is passed by reference and counts bones over the entire hierarchy, not per
        // branch, so a wide tree meets the limit just as a deep one does.
        if (!getChildMap(child, skin, depth + 1, visited)) return false;
    }
    return true;
}

}  // namespace bundle3d_json

bool Bundle3D::loadNodesJson(NodeDatas& nodedatas) {
    using namespace bundle3d_json;
    if (!_json) return false;
    const JsonValue* nodes = arrayMember(_json->document, "nodes");
    if (nodes == nullptr) return false;
    // The trees are appended only once the whole section has been read.
    NodeDatas read;
    for (const JsonValue& entry : nodes->GetArray()) {
        std::unique_ptr<NodeData> node = parseNodeJson(entry, 0);
        if (!node) return false;
        // Only the flag on the top node decides which list a tree joins; flags further down are
        // not looked at, unlike in the binary format. A value that is not a boolean counts as
        // false.
        const JsonValue* skeleton = member(entry, "skeleton");
        const bool isSkeleton = skeleton != nullptr && skeleton->IsBool() && skeleton->GetBool();
        (isSkeleton ? read.skeleton : read.nodes).push_back(std::move(node));
    }
    bundle3d_detail::appendTrees(read, nodedatas);
    return true;
}

bool Bundle3D::loadSkinDataJson(SkinData* skindata) {
    using namespace bundle3d_json;
    if (!_json) return false;
    const JsonValue* skin = arrayMember(_json->document, "skin");
    // The array has two fixed places: element 0 holds the skin's bones with their poses, element 1
    // is the top of the bone hierarchy.
    if (skin == nullptr || skin->Size() < 2 || !(*skin)[1].IsObject()) return false;
    const JsonValue* bones = arrayMember((*skin)[0], "bones");
    if (bones == nullptr || bones->Size() > bundle3d_detail::kMaxSkinBones) return false;
    // The skin bones are registered before the hierarchy is walked, because placeBoneOrigin tells
    // skin bones from other bones by looking the name up among them.
    for (const JsonValue& bone : bones->GetArray()) {
        std::string name;
        Mat4 pose;
        if (!readString(bone, "node", name) || !readMatrix(bone, "bindshape", pose)) return false;
        skindata->addSkinBoneName(name);
        skindata->inverseBindPoses.push_back(pose);
    }
    // getChildMap writes the origins of skin bones by index, so the list needs its full length
    // first. A skin bone the hierarchy does not mention keeps the default matrix.
    skindata->skinBoneOrigins.resize(skindata->skinBoneNames.size());
    size_t visited = 0;
    return getChildMap((*skin)[1], skindata, 0, visited);
}

bool Bundle3D::loadAnimationDataJson(const std::string& id, Animation3DData* animationdata) {
    using namespace bundle3d_json;
    if (!_json) return false;
    // Files of version 0.2, and those whose version is an array, use the singular key.
    const char* key = _version == "1.2" || _version == "0.2" ? "animation" : "animations";
    const JsonValue* animations = arrayMember(_json->document, key);
    if (animations == nullptr || animations->Empty()) return false;

    const JsonValue* chosen = nullptr;
    // An empty id takes the first animation without looking at its own id.
    if (id.empty()) {
        chosen = &(*animations)[0];
    } else {
        // The last animation of that id counts.
        for (const JsonValue& animation : animations->GetArray()) {
            std::string animationId;
            if (readString(animation, "id", animationId) && animationId == id) chosen = &animation;
        }
    }
    // A missing "length" is accepted and gives a total time of 0; one that is not a number fails
    // the load.
    if (chosen == nullptr || !chosen->IsObject() || !readFloat(*chosen, "length", animationdata->totalTime))
        return false;
    const JsonValue* bones = arrayMember(*chosen, "bones");
    if (bones == nullptr) return false;
    for (const JsonValue& bone : bones->GetArray()) {
        std::string name;
        if (!readString(bone, "boneId", name)) return false;
        const JsonValue* keyframes = arrayMember(bone, "keyframes");
        // A bone without keyframes is valid and gets no entry in the key lists.
        if (keyframes == nullptr) continue;
        for (const JsonValue& keyframe : keyframes->GetArray()) {
            float time = 0.0f;
            if (!readFloat(keyframe, "keytime", time)) return false;
            float v[4];
            // The three values are independent: a keyframe with just a rotation adds one rotation
            // key and leaves the other two lists alone. A member that is present must have the
            // right number of elements, so an explicit null fails the load.
            if (const JsonValue* translation = member(keyframe, "translation")) {
                if (!readFloats(*translation, v, 3)) return false;
                animationdata->translationKeys[name].emplace_back(time, Vec3(v[0], v[1], v[2]));
            }
            if (const JsonValue* rotation = member(keyframe, "rotation")) {
                if (!readFloats(*rotation, v, 4)) return false;
                // The four numbers go to the quaternion in file order, the same order the binary
                // loader uses.
                animationdata->rotationKeys[name].emplace_back(time, Quaternion(v[0], v[1], v[2], v[3]));
            }
            if (const JsonValue* scale = member(keyframe, "scale")) {
                if (!readFloats(*scale, v, 3)) return false;
                animationdata->scaleKeys[name].emplace_back(time, Vec3(v[0], v[1], v[2]));
            }
        }
    }
    return true;
}

}  // namespace bolt
