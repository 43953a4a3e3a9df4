#include "bolt/3d/sprite/Sprite3DCache.h"

#include "bolt/3d/mesh/MeshVertexData.h"
#include "bolt/renderer/programs/GLProgramState.h"

namespace bolt {

Sprite3DCache::ModelEntry::ModelEntry() = default;
Sprite3DCache::ModelEntry::~ModelEntry() = default;
Sprite3DCache::Sprite3DCache() = default;
Sprite3DCache::~Sprite3DCache() = default;
Sprite3DCache* Sprite3DCache::getInstance() { return nullptr; }
void Sprite3DCache::destroyInstance() {}
Sprite3DCache::ModelEntry* Sprite3DCache::findEntry(const std::string&) const { return nullptr; }
bool Sprite3DCache::addEntry(const std::string&, std::unique_ptr<ModelEntry>) { return false; }
void Sprite3DCache::removeSprite3DData(const std::string&) {}
void Sprite3DCache::removeAllSprite3DData() {}

}  // namespace bolt
