#include "bolt/foundation/AutoreleasePool.h"

#include <algorithm>

#include "bolt/foundation/Ref.h"

namespace bolt {

namespace pool_detail {
AutoreleasePoolManager* instance = nullptr;
}

AutoreleasePool::AutoreleasePool(const std::string& name) : _name(name) {
    _managedObjects.reserve(150);
    AutoreleasePoolManager::getInstance()->push(this);
}

AutoreleasePool::~AutoreleasePool() {
    clear();
    // Pools go in the reverse order of their creation, so the top entry is this pool.
    if (pool_detail::instance) pool_detail::instance->pop();
}

void AutoreleasePool::addObject(Ref* object) {
    _managedObjects.push_back(object);
}

void AutoreleasePool::clear() {
    std::vector<Ref*> releasing;
    releasing.swap(_managedObjects);
    for (Ref* object : releasing) object->release();
    // The list keeps the buffer it has grown to, so a steady frame autoreleases without
    // allocating; what was autoreleased meanwhile stays for the next clear, in its order.
    releasing.clear();
    releasing.insert(releasing.end(), _managedObjects.begin(), _managedObjects.end());
    _managedObjects.swap(releasing);
}

bool AutoreleasePool::contains(Ref* object) const {
    return std::find(_managedObjects.begin(), _managedObjects.end(), object) != _managedObjects.end();
}

AutoreleasePoolManager* AutoreleasePoolManager::getInstance() {
    if (!pool_detail::instance) {
        // Publish the manager before the first pool exists: the pool's constructor looks it up.
        pool_detail::instance = new AutoreleasePoolManager();
        new AutoreleasePool("bolt autorelease pool");
    }
    return pool_detail::instance;
}

void AutoreleasePoolManager::destroyInstance() {
    delete pool_detail::instance;
    pool_detail::instance = nullptr;
}

AutoreleasePoolManager::AutoreleasePoolManager() {
    _poolStack.reserve(10);
}

AutoreleasePoolManager::~AutoreleasePoolManager() {
    while (!_poolStack.empty()) delete _poolStack.back();
}

bool AutoreleasePoolManager::isObjectInPools(Ref* object) const {
    for (const AutoreleasePool* pool : _poolStack)
        if (pool->contains(object)) return true;
    return false;
}

}  // namespace bolt
