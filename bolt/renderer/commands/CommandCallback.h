#pragma once

#include <cstddef>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

namespace bolt {

// A void() callable held in place, like std::function<void()> but with room for the callbacks
// nodes set on their commands every frame: `this`, the renderer, a model-view matrix and flags.
// std::function keeps only 16 bytes in place, so such a lambda cost an allocation per node per
// frame. Larger callables, and ones that may throw while moved, still go to the heap. Empty after
// construction from nullptr, a null function pointer or an empty std::function, as std::function.
class CommandCallback {
public:
    static constexpr std::size_t kInlineBytes = 96;

    CommandCallback() noexcept = default;
    CommandCallback(std::nullptr_t) noexcept {}  // NOLINT(google-explicit-constructor)
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, CommandCallback> &&
                                                std::is_invocable_v<std::decay_t<F>&>>>
    CommandCallback(F&& callable) {  // NOLINT(google-explicit-constructor)
        assign(std::forward<F>(callable));
    }
    CommandCallback(const CommandCallback& other) {
        if (other._ops) {
            other._ops->copy(other._storage, _storage);
            _ops = other._ops;
        }
    }
    CommandCallback(CommandCallback&& other) noexcept { takeFrom(other); }
    ~CommandCallback() { reset(); }

    CommandCallback& operator=(const CommandCallback& other) {
        if (this != &other) {
            CommandCallback copy(other);
            reset();
            takeFrom(copy);
        }
        return *this;
    }
    CommandCallback& operator=(CommandCallback&& other) noexcept {
        if (this != &other) {
            reset();
            takeFrom(other);
        }
        return *this;
    }
    CommandCallback& operator=(std::nullptr_t) noexcept {
        reset();
        return *this;
    }
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, CommandCallback> &&
                                                std::is_invocable_v<std::decay_t<F>&>>>
    CommandCallback& operator=(F&& callable) {
        // Built aside first: the callable may be (or hold) this callback's own target.
        CommandCallback next(std::forward<F>(callable));
        reset();
        takeFrom(next);
        return *this;
    }

    explicit operator bool() const noexcept { return _ops != nullptr; }

    // Throws std::bad_function_call when empty, as std::function does.
    void operator()() const {
        if (!_ops) throw std::bad_function_call();
        _ops->call(_storage);
    }

    void reset() noexcept {
        if (_ops) _ops->destroy(_storage);
        _ops = nullptr;
    }

    // Whether the current target lives in place (no allocation); false when empty.
    bool isInline() const noexcept { return _ops && _ops->inlineTarget; }

private:
    struct Ops {
        void (*call)(void* storage);
        void (*copy)(const void* from, void* to);
        void (*move)(void* from, void* to) noexcept;  // leaves `from` destroyed
        void (*destroy)(void* storage) noexcept;
        bool inlineTarget;
    };

    template <class F>
    static constexpr bool fitsInline =
        sizeof(F) <= kInlineBytes &&
        alignof(F) <= alignof(std::max_align_t) && std::is_nothrow_move_constructible_v<F>;

    template <class F>
    struct InlineOps {
        static F* target(void* storage) { return std::launder(static_cast<F*>(storage)); }
        static void call(void* storage) { (*target(storage))(); }
        static void copy(const void* from, void* to) {
            ::new (to) F(*std::launder(static_cast<const F*>(from)));
        }
        static void move(void* from, void* to) noexcept {
            ::new (to) F(std::move(*target(from)));
            target(from)->~F();
        }
        static void destroy(void* storage) noexcept { target(storage)->~F(); }
        static constexpr Ops ops{&call, &copy, &move, &destroy, true};
    };

    template <class F>
    struct HeapOps {
        static F*& target(void* storage) { return *std::launder(static_cast<F**>(storage)); }
        static void call(void* storage) { (*target(storage))(); }
        static void copy(const void* from, void* to) {
            ::new (to) F*(new F(**std::launder(static_cast<F* const*>(from))));
        }
        static void move(void* from, void* to) noexcept { ::new (to) F*(target(from)); }
        static void destroy(void* storage) noexcept { delete target(storage); }
        static constexpr Ops ops{&call, &copy, &move, &destroy, false};
    };

    template <class F>
    static bool isEmptyTarget(const F& callable) {
        if constexpr (std::is_pointer_v<F> || std::is_member_pointer_v<F>) {
            return callable == nullptr;
        } else {
            return isEmptyFunction(&callable);
        }
    }
    template <class Signature>
    static bool isEmptyFunction(const std::function<Signature>* function) {
        return !*function;
    }
    static bool isEmptyFunction(const void*) { return false; }

    template <class F>
    void assign(F&& callable) {
        using Target = std::decay_t<F>;
        if (isEmptyTarget<Target>(callable)) return;
        if constexpr (fitsInline<Target>) {
            ::new (static_cast<void*>(_storage)) Target(std::forward<F>(callable));
            _ops = &InlineOps<Target>::ops;
        } else {
            ::new (static_cast<void*>(_storage)) Target*(new Target(std::forward<F>(callable)));
            _ops = &HeapOps<Target>::ops;
        }
    }

    void takeFrom(CommandCallback& other) noexcept {
        if (other._ops) {
            other._ops->move(other._storage, _storage);
            _ops = other._ops;
            other._ops = nullptr;
        }
    }

    alignas(std::max_align_t) mutable unsigned char _storage[kInlineBytes];
    const Ops* _ops = nullptr;
};

}  // namespace bolt
