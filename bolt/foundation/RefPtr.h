#pragma once

#include <utility>

namespace bolt {

// An owning link to an engine object: retains what it holds and releases it when it lets go. Two
// uses: a member that owns its target (where a bare pointer plus hand-written retain and release
// would do the same with more ways to get it wrong), and keeping an object alive across a call that
// may drop the last other reference to it:
//
//     RefPtr<TableView> self(this);
//     _delegate->tableCellTouched(this, cell);  // may remove and free the table
//     if (self.isLastReference()) return;       // nobody else wants it: stop, it dies with `self`
//
// A new target is retained before the old one is released, so giving a holder what it already
// holds (or something only the old target kept alive) is safe.
template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* object) : _object(object) {  // NOLINT(google-explicit-constructor): reads like T*
        if (_object) _object->retain();
    }
    RefPtr(const RefPtr& other) : RefPtr(other._object) {}
    RefPtr(RefPtr&& other) noexcept : _object(std::exchange(other._object, nullptr)) {}
    ~RefPtr() {
        if (_object) _object->release();
    }

    RefPtr& operator=(T* object) {
        if (object) object->retain();
        T* old = std::exchange(_object, object);
        if (old) old->release();
        return *this;
    }
    RefPtr& operator=(const RefPtr& other) { return *this = other._object; }
    RefPtr& operator=(RefPtr&& other) noexcept {
        if (this != &other) {
            T* old = std::exchange(_object, std::exchange(other._object, nullptr));
            if (old) old->release();
        }
        return *this;
    }

    T* get() const { return _object; }
    T* operator->() const { return _object; }
    T& operator*() const { return *_object; }
    explicit operator bool() const { return _object != nullptr; }
    void reset() { *this = static_cast<T*>(nullptr); }

    // Whether this holder keeps the only reference: everyone else let the object go, so it dies
    // when the holder does. False for an empty holder.
    bool isLastReference() const { return _object && _object->getReferenceCount() == 1; }

private:
    T* _object = nullptr;
};

}  // namespace bolt
