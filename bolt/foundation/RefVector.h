#pragma once

#include <sys/types.h>

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <type_traits>
#include <utility>
#include <vector>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/Ref.h"

namespace bolt {

// An ordered list of engine objects that owns one reference on each element: whatever enters
// (append, insert, replace, copy) is retained, whatever leaves (erase, pop, replace, clear,
// destruction) is released. T is a pointer to a Ref-derived class, e.g. Vector<Node*>.
//
// Null never enters (the call logs and does nothing), and index-taking operations log and do
// nothing (or answer null) for an index out of range, so a caller's slip never touches memory
// outside the list.
template <class T>
class Vector {
    static_assert(std::is_pointer<T>::value, "bolt::Vector holds pointers to Ref-derived objects");

public:
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;
    using reverse_iterator = typename std::vector<T>::reverse_iterator;
    using const_reverse_iterator = typename std::vector<T>::const_reverse_iterator;

    Vector() = default;
    explicit Vector(ssize_t capacity) { reserve(capacity); }
    Vector(std::initializer_list<T> list) {
        reserve(static_cast<ssize_t>(list.size()));
        for (T object : list) pushBack(object);
    }
    ~Vector() { clear(); }

    Vector(const Vector& other) : _data(other._data) {
        for (T object : _data) object->retain();
    }
    // The source is left empty; no count changes hands.
    Vector(Vector&& other) noexcept : _data(std::move(other._data)) { other._data.clear(); }

    // The new elements are retained before the old ones are released, so an object held by both
    // survives the assignment.
    Vector& operator=(const Vector& other) {
        if (this != &other) {
            Vector copy(other);
            _data.swap(copy._data);
        }
        return *this;
    }
    Vector& operator=(Vector&& other) noexcept {
        if (this != &other) {
            clear();
            _data = std::move(other._data);
            other._data.clear();
        }
        return *this;
    }

    // Only ever grows the capacity.
    void reserve(ssize_t capacity) {
        if (capacity > 0) _data.reserve(static_cast<std::size_t>(capacity));
    }
    ssize_t capacity() const { return static_cast<ssize_t>(_data.capacity()); }
    ssize_t size() const { return static_cast<ssize_t>(_data.size()); }
    bool empty() const { return _data.empty(); }
    ssize_t max_size() const { return static_cast<ssize_t>(_data.max_size()); }

    // The first position of the object; -1 when absent.
    ssize_t getIndex(T object) const {
        auto found = std::find(_data.begin(), _data.end(), object);
        return found == _data.end() ? -1 : static_cast<ssize_t>(found - _data.begin());
    }
    const_iterator find(T object) const { return std::find(_data.begin(), _data.end(), object); }
    iterator find(T object) { return std::find(_data.begin(), _data.end(), object); }
    bool contains(T object) const { return find(object) != _data.end(); }

    // Null for an index out of range.
    T at(ssize_t index) const {
        return validIndex(index, "at") ? _data[static_cast<std::size_t>(index)] : nullptr;
    }
    T front() const { return _data.empty() ? nullptr : _data.front(); }
    T back() const { return _data.empty() ? nullptr : _data.back(); }

    // Same elements in the same order (compared by pointer).
    bool equals(const Vector& other) const { return _data == other._data; }

    void pushBack(T object) {
        if (!object) {
            printLog("Vector: a null object cannot be added");
            return;
        }
        _data.push_back(object);
        object->retain();
    }
    // Same as pushBack: the object is retained and released by the vector.
    void appendRetained(T object) { pushBack(object); }
    void pushBack(const Vector& other) {
        // Copied first: other may be this vector.
        const std::vector<T> incoming = other._data;
        _data.reserve(_data.size() + incoming.size());
        for (T object : incoming) pushBack(object);
    }
    // index may equal size (append).
    void insert(ssize_t index, T object) {
        if (index < 0 || index > size()) {
            printLog("Vector: insert index %zd out of range (size %zd)", index, size());
            return;
        }
        if (!object) {
            printLog("Vector: a null object cannot be inserted");
            return;
        }
        _data.insert(_data.begin() + index, object);
        object->retain();
    }

    void popBack() {
        if (_data.empty()) return;
        T last = _data.back();
        _data.pop_back();
        last->release();
    }

    // Removes the first occurrence (or every occurrence) and releases once per removal.
    void eraseObject(T object, bool removeAll = false) {
        if (!object) return;
        if (removeAll) {
            for (auto it = _data.begin(); it != _data.end();) {
                if (*it == object) {
                    it = _data.erase(it);
                    object->release();
                } else {
                    ++it;
                }
            }
            return;
        }
        auto found = std::find(_data.begin(), _data.end(), object);
        if (found != _data.end()) {
            _data.erase(found);
            object->release();
        }
    }
    iterator erase(iterator position) {
        if (position == _data.end()) return position;
        T object = *position;
        iterator next = _data.erase(position);
        object->release();
        return next;
    }
    iterator erase(iterator first, iterator last) {
        // Taken out before any release, so a destructor that looks at this vector sees it settled.
        std::vector<T> removed(first, last);
        iterator next = _data.erase(first, last);
        const ssize_t at = next - _data.begin();
        for (T object : removed) object->release();
        return _data.begin() + at;
    }
    iterator erase(ssize_t index) {
        if (!validIndex(index, "erase")) return _data.end();
        return erase(_data.begin() + index);
    }

    // Releases every element in order, then empties the list.
    void clear() {
        std::vector<T> removed;
        removed.swap(_data);
        for (T object : removed) object->release();
    }

    void swap(T object1, T object2) {
        const ssize_t index1 = getIndex(object1);
        const ssize_t index2 = getIndex(object2);
        if (index1 < 0 || index2 < 0) {
            printLog("Vector: swap of an object that is not in the vector");
            return;
        }
        std::swap(_data[static_cast<std::size_t>(index1)], _data[static_cast<std::size_t>(index2)]);
    }
    void swap(ssize_t index1, ssize_t index2) {
        if (!validIndex(index1, "swap") || !validIndex(index2, "swap")) return;
        std::swap(_data[static_cast<std::size_t>(index1)], _data[static_cast<std::size_t>(index2)]);
    }
    // The new object is retained before the old one is released.
    void replace(ssize_t index, T object) {
        if (!validIndex(index, "replace")) return;
        if (!object) {
            printLog("Vector: a null object cannot replace an element");
            return;
        }
        object->retain();
        T old = _data[static_cast<std::size_t>(index)];
        _data[static_cast<std::size_t>(index)] = object;
        old->release();
    }

    void reverse() { std::reverse(_data.begin(), _data.end()); }
    void shrinkToFit() { _data.shrink_to_fit(); }

    iterator begin() { return _data.begin(); }
    const_iterator begin() const { return _data.begin(); }
    iterator end() { return _data.end(); }
    const_iterator end() const { return _data.end(); }
    const_iterator cbegin() const { return _data.cbegin(); }
    const_iterator cend() const { return _data.cend(); }
    reverse_iterator rbegin() { return _data.rbegin(); }
    const_reverse_iterator rbegin() const { return _data.rbegin(); }
    reverse_iterator rend() { return _data.rend(); }
    const_reverse_iterator rend() const { return _data.rend(); }

private:
    bool validIndex(ssize_t index, const char* operation) const {
        if (index >= 0 && index < size()) return true;
        printLog("Vector: %s index %zd out of range (size %zd)", operation, index, size());
        return false;
    }

    std::vector<T> _data;
};

}  // namespace bolt
