#pragma once

#include <sys/types.h>

#include <cstddef>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/Ref.h"

namespace bolt {

// A hash map from keys to engine objects that owns one reference on each value: insert retains
// (after releasing any object already under the key), erase and clear release, copies retain, and
// destruction releases everything. V is a pointer to a Ref-derived class, e.g.
// Map<std::string, SpriteFrame*>. Null is never stored: inserting it logs and changes nothing.
template <class K, class V>
class Map {
    static_assert(std::is_pointer<V>::value, "bolt::Map holds pointers to Ref-derived objects");

public:
    using RefMap = std::unordered_map<K, V>;
    using iterator = typename RefMap::iterator;
    using const_iterator = typename RefMap::const_iterator;

    Map() = default;
    explicit Map(ssize_t capacity) { reserve(capacity); }
    ~Map() { clear(); }

    Map(const Map& other) : _data(other._data) {
        for (auto& entry : _data) entry.second->retain();
    }
    // The source is left empty; no count changes hands.
    Map(Map&& other) noexcept : _data(std::move(other._data)) { other._data.clear(); }

    // The new values are retained before the old ones are released.
    Map& operator=(const Map& other) {
        if (this != &other) {
            Map copy(other);
            _data.swap(copy._data);
        }
        return *this;
    }
    Map& operator=(Map&& other) noexcept {
        if (this != &other) {
            clear();
            _data = std::move(other._data);
            other._data.clear();
        }
        return *this;
    }

    void reserve(ssize_t capacity) {
        if (capacity > 0) _data.reserve(static_cast<std::size_t>(capacity));
    }
    ssize_t size() const { return static_cast<ssize_t>(_data.size()); }
    bool empty() const { return _data.empty(); }

    std::vector<K> keys() const {
        std::vector<K> out;
        out.reserve(_data.size());
        for (const auto& entry : _data) out.push_back(entry.first);
        return out;
    }
    // Every key under which the object is stored.
    std::vector<K> keys(V object) const {
        std::vector<K> out;
        for (const auto& entry : _data)
            if (entry.second == object) out.push_back(entry.first);
        return out;
    }

    // Null when the key is absent.
    V at(const K& key) const {
        auto found = _data.find(key);
        return found == _data.end() ? nullptr : found->second;
    }
    const_iterator find(const K& key) const { return _data.find(key); }
    iterator find(const K& key) { return _data.find(key); }
    bool contains(const K& key) const { return _data.find(key) != _data.end(); }

    void insert(const K& key, V object) {
        if (!object) {
            printLog("Map: a null object cannot be inserted");
            return;
        }
        // Retained first: the object may already be stored under this key.
        object->retain();
        erase(key);
        _data.emplace(key, object);
    }

    iterator erase(const_iterator position) {
        if (position == _data.cend()) return _data.end();
        V object = position->second;
        iterator next = _data.erase(position);
        object->release();
        return next;
    }
    // How many entries were removed (0 or 1).
    std::size_t erase(const K& key) {
        auto found = _data.find(key);
        if (found == _data.end()) return 0;
        V object = found->second;
        _data.erase(found);
        object->release();
        return 1;
    }
    void erase(const std::vector<K>& keys) {
        for (const auto& key : keys) erase(key);
    }

    // Empties the map, then releases every value.
    void clear() {
        RefMap removed;
        removed.swap(_data);
        for (auto& entry : removed) entry.second->release();
    }

    iterator begin() { return _data.begin(); }
    const_iterator begin() const { return _data.begin(); }
    iterator end() { return _data.end(); }
    const_iterator end() const { return _data.end(); }
    const_iterator cbegin() const { return _data.cbegin(); }
    const_iterator cend() const { return _data.cend(); }

private:
    RefMap _data;
};

}  // namespace bolt
