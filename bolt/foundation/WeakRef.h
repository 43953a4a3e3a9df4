#pragma once

#include <atomic>
#include <utility>

#include "bolt/foundation/Ref.h"

namespace bolt {

// The bookkeeping behind WeakRef: one token per watched object, shared by every link to it and
// marked dead by the object's destructor. Objects nobody watches never get one.
class WeakRefBase {
public:
    // Called by ~Ref for a watched object: its links read null from now on.
    static void targetDied(Ref* target);

    struct Token {
        std::atomic<bool> alive{true};
        std::atomic<unsigned> links{1};  // the object's own, dropped when it dies
    };

protected:
    // The object's token with one more link counted; the object is marked watched.
    static Token* acquire(Ref* target);
    static void acquire(Token* token) {
        if (token) token->links.fetch_add(1, std::memory_order_relaxed);
    }
    static void drop(Token* token) {
        if (token && token->links.fetch_sub(1, std::memory_order_acq_rel) == 1) delete token;
    }
};

// A link to an engine object that does not own it and reads null once the object is gone. For
// back-pointers and anything a script can point at another object it may free (a frame's node, a
// tween's bone, an emitter's system): the holder asks get() where it would have read the pointer
// and does nothing with a null. Owning links are RefPtr.
template <class T>
class WeakRef : private WeakRefBase {
public:
    WeakRef() = default;
    WeakRef(T* target) { assign(target); }  // NOLINT(google-explicit-constructor): reads like T*
    WeakRef(const WeakRef& other) : _target(other._target), _token(other._token) { acquire(_token); }
    WeakRef(WeakRef&& other) noexcept
        : _target(std::exchange(other._target, nullptr)), _token(std::exchange(other._token, nullptr)) {}
    ~WeakRef() { drop(_token); }

    WeakRef& operator=(T* target) {
        if (target != get()) {
            drop(_token);
            _token = nullptr;
            _target = nullptr;
            assign(target);
        }
        return *this;
    }
    WeakRef& operator=(const WeakRef& other) {
        if (this != &other) {
            acquire(other._token);
            drop(_token);
            _target = other._target;
            _token = other._token;
        }
        return *this;
    }
    WeakRef& operator=(WeakRef&& other) noexcept {
        if (this != &other) {
            drop(_token);
            _target = std::exchange(other._target, nullptr);
            _token = std::exchange(other._token, nullptr);
        }
        return *this;
    }

    // The object, or null when none was set or it has died.
    T* get() const { return _token && _token->alive.load(std::memory_order_acquire) ? _target : nullptr; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() { *this = static_cast<T*>(nullptr); }

private:
    void assign(T* target) {
        if (!target) return;
        _target = target;
        _token = acquire(static_cast<Ref*>(target));
    }

    T* _target = nullptr;
    Token* _token = nullptr;
};

}  // namespace bolt
