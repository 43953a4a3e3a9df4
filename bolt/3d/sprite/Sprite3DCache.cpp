/*
 * Keeps the process-wide table from model path to entry, with the cache object made on first use.
 * Each entry is owned by the table, so the bare pointer from findEntry is good only until that
 * entry is removed.
 */
#include "bolt/3d/sprite/Sprite3DCache.h"

#include "bolt/3d/mesh/MeshVertexData.h"
#include "bolt/foundation/Ref.h"
#include "bolt/renderer/programs/GLProgramState.h"

namespace bolt {
namespace sprite3d_cache_detail {

// Returns the pointer by reference so that destroyInstance can set it back to null.
Sprite3DCache*& instance() {
    static Sprite3DCache* cache = nullptr;
    return cache;
}

}  // namespace sprite3d_cache_detail

Sprite3DCache* Sprite3DCache::getInstance() {
    Sprite3DCache*& cache = sprite3d_cache_detail::instance();
    if (!cache) cache = new Sprite3DCache();
    return cache;
}

void Sprite3DCache::destroyInstance() {
    Sprite3DCache*& cache = sprite3d_cache_detail::instance();
    delete cache;
    cache = nullptr;
}

Sprite3DCache::~Sprite3DCache() {
    removeAllSprite3DData();
    forgetScriptHandles(this);
}

Sprite3DCache::ModelEntry* Sprite3DCache::findEntry(const std::string& modelPath) const {
    auto found = _entries.find(modelPath);
    return found == _entries.end() ? nullptr : found->second.get();
}

// An entry already in the table stays untouched: emplace then reports false in second.
bool Sprite3DCache::addEntry(const std::string& modelPath, std::unique_ptr<ModelEntry> entry) {
    if (!entry) return false;
    return _entries.emplace(modelPath, std::move(entry)).second;
}

void Sprite3DCache::removeSprite3DData(const std::string& modelPath) {
    _entries.erase(modelPath);
}

void Sprite3DCache::removeAllSprite3DData() {
    _entries.clear();
}

}  // namespace bolt
