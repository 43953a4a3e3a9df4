#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bolt/3d/model/BundleReader.h"
#include "bolt/3d/model/ModelData.h"
#include "bolt/foundation/Data.h"

namespace bolt {

// Loads one model file of the engine's own kinds (".c3t" JSON text, ".c3b" binary) and hands its
// content out as the records of ModelData.h; converts Wavefront OBJ files into the same records.
// One loader serves one load on one thread: create, load, ask for sections, destroy.
//
// The files arrive by hot update, so every count is compared with what the file still holds, every
// index with the vertices it names, and a section that does not hold together is refused whole.
class Bundle3D {
public:
    // One entry of a binary file's table of sections.
    struct SectionReference {
        std::string id;
        uint32_t type = 0;
        uint32_t offset = 0;
    };

    static Bundle3D* createBundle();
    static void destroyBundle(Bundle3D* bundle);

    Bundle3D();
    virtual ~Bundle3D();
    Bundle3D(const Bundle3D&) = delete;
    Bundle3D& operator=(const Bundle3D&) = delete;

    // Frees the buffers of the file kind loaded last.
    virtual void clear();
    // Reads a ".c3t" or ".c3b" file (the last four characters of the full path, any case). Loading
    // the path loaded last succeeds without reading it again.
    virtual bool load(const std::string& path);
    // The skin; `id` is not used (a file holds one skin).
    virtual bool loadSkinData(const std::string& id, SkinData* skindata);
    // The animation of that id, or the first one for an empty id.
    virtual bool loadAnimationData(const std::string& id, Animation3DData* animationdata);
    virtual bool loadMeshDatas(MeshDatas& meshdatas);
    // Appends the node trees. False when the file's nodes could not be read whole.
    virtual bool loadNodes(NodeDatas& nodedatas);
    virtual bool loadMaterials(MaterialDatas& materialdatas);

    // Reads an OBJ file (and the MTL files it names, from mtlBasePath or else the OBJ's folder)
    // into one mesh whose part i, material i and node i belong together, all named "i". Fails for a
    // file that cannot be read and for more distinct vertices than 16-bit indices reach.
    static bool loadObj(MeshDatas& meshdatas, MaterialDatas& materialdatas, NodeDatas& nodedatas,
                        const std::string& fullPath, const char* mtlBasePath = nullptr);

    // The names the files use for GL types and wrap modes (0 when unknown), vertex attribute slots
    // (-1 when unknown) and texture roles (UNKNOWN when unknown). Exact, case-sensitive matches.
    static uint32_t glTypeFromName(const std::string& name);
    static int vertexAttribFromName(const std::string& name);
    static TextureUsage textureUsageFromName(const std::string& name);
    // Box of the points a part's indices name: the first three floats of each vertex. Indices past
    // the last whole vertex are left out.
    static AABB partBoundingBox(const std::vector<float>& vertices, int strideInBytes,
                                const MeshData::IndexArray& indices);

    const std::string& getVersion() const { return _version; }
    const std::string& getModelDirectory() const { return _modelDirectory; }

protected:
    bool loadJson(const std::string& path);
    bool loadBinary(const std::string& path);

    // Text sections.
    bool loadMeshDatasJson(MeshDatas& meshdatas);
    bool loadMeshDataJson_0_1(MeshDatas& meshdatas);
    bool loadMaterialsJson(MaterialDatas& materialdatas);
    bool loadMaterialDataJson_0_1(MaterialDatas& materialdatas);
    bool loadMaterialDataJson_0_2(MaterialDatas& materialdatas);
    bool loadNodesJson(NodeDatas& nodedatas);
    bool loadSkinDataJson(SkinData* skindata);
    bool loadAnimationDataJson(const std::string& id, Animation3DData* animationdata);

    // Binary sections.
    bool loadMeshDatasBinary(MeshDatas& meshdatas);
    bool loadMeshDatasBinary_0_1(MeshDatas& meshdatas);
    bool loadMaterialsBinary(MaterialDatas& materialdatas);
    bool loadMaterialsBinary_0_1(MaterialDatas& materialdatas);
    bool loadMaterialsBinary_0_2(MaterialDatas& materialdatas);
    bool loadNodesBinary(NodeDatas& nodedatas);
    bool loadSkinDataBinary(SkinData* skindata);
    bool loadAnimationDataBinary(const std::string& id, Animation3DData* animationdata);
    std::unique_ptr<NodeData> parseNodeBinary(bool& skeleton, int depth);
    const SectionReference* seekToSection(uint32_t type, const std::string& id);

    // Old files carry no node tree: it is built from the skin's bone hierarchy.
    bool loadNodesFromSkin(NodeDatas& nodedatas);

    struct JsonDocument;  // the parsed text file, kept between section loads

    std::string _modelDirectory;
    std::string _path;
    std::string _version;
    std::unique_ptr<char[]> _jsonBuffer;
    std::unique_ptr<JsonDocument> _json;
    std::unique_ptr<Data> _binaryBuffer;
    BundleReader _binaryReader;
    std::vector<SectionReference> _references;
    bool _isBinary = false;
};

}  // namespace bolt
