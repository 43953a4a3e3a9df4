#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "bolt/3d/model/ModelData.h"
#include "bolt/foundation/RefVector.h"

namespace bolt {

class GLProgramState;
class MeshVertexData;

// What a 3D sprite needs to build another sprite of the same model without reading the file again:
// the model's GPU vertex data, the program state of each mesh, and the node and material records.
// Keyed by the path exactly as the caller gave it. Only models that loaded are kept. Main thread
// only.
class Sprite3DCache {
public:
    struct ModelEntry {
        Vector<MeshVertexData*> vertexDatas;
        Vector<GLProgramState*> programStates;  // one per mesh, in mesh order
        std::unique_ptr<NodeDatas> nodeRecords;
        std::unique_ptr<MaterialDatas> materialRecords;
    };

    static Sprite3DCache* getInstance();
    // Drops every entry; a later getInstance makes a new, empty cache.
    static void destroyInstance();

    // Null when the path is not cached.
    ModelEntry* findEntry(const std::string& modelPath) const;
    // False, and the entry is dropped, when the path is already cached.
    bool addEntry(const std::string& modelPath, std::unique_ptr<ModelEntry> entry);
    // Sprites already built keep their own references to what the entry held.
    void removeSprite3DData(const std::string& modelPath);
    void removeAllSprite3DData();

private:
    Sprite3DCache() = default;
    ~Sprite3DCache();

    std::unordered_map<std::string, std::unique_ptr<ModelEntry>> _entries;
};

}  // namespace bolt
