#pragma once

#include <string>
#include <vector>

namespace bolt {

class Ref;

// Objects awaiting one release each. The director clears the current pool after every frame.
class AutoreleasePool {
public:
    // Pushes itself onto the manager's stack: a new pool is the current pool at once.
    explicit AutoreleasePool(const std::string& name = "");
    ~AutoreleasePool();
    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

    // Does not retain; the same object may be added more than once.
    void addObject(Ref* object);
    // Releases each entry once, in insertion order. Objects autoreleased while this runs land in
    // the fresh list and wait for the next clear.
    void clear();

    bool contains(Ref* object) const;
    std::size_t getObjectCount() const { return _managedObjects.size(); }
    // How many objects the pool holds before its list must grow; a clear keeps it.
    std::size_t getCapacity() const { return _managedObjects.capacity(); }
    const std::string& getName() const { return _name; }

private:
    std::vector<Ref*> _managedObjects;
    std::string _name;
};

class AutoreleasePoolManager {
public:
    static AutoreleasePoolManager* getInstance();
    static void destroyInstance();

    AutoreleasePool* getCurrentPool() const { return _poolStack.back(); }
    bool isObjectInPools(Ref* object) const;
    std::size_t getPoolCount() const { return _poolStack.size(); }

private:
    friend class AutoreleasePool;
    AutoreleasePoolManager();
    ~AutoreleasePoolManager();
    void push(AutoreleasePool* pool) { _poolStack.push_back(pool); }
    void pop() {
        if (!_poolStack.empty()) _poolStack.pop_back();
    }

    std::vector<AutoreleasePool*> _poolStack;
};

}  // namespace bolt
