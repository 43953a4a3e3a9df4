#pragma once

// Fixed-size slots carved from blocks that are kept for the life of the process, for objects made
// and walked in numbers: made one after another, they lie side by side in address order instead
// of wherever the heap puts them between other allocations, so that a pass over all of them reads
// memory in order. A scene that once held many such objects will hold as many again. A free slot
// holds the link to the next free one; under the address sanitizer free slots are poisoned, so that
// a use after free is still reported. Slots may be aligned to cache lines, so that an object read
// in part each frame touches the fewest lines. Safe from any thread.

#include <cstddef>
#include <mutex>
#include <new>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BOLT_SLOT_POOL_POISON 1
#endif
#endif
#if !defined(BOLT_SLOT_POOL_POISON) && defined(__SANITIZE_ADDRESS__)
#define BOLT_SLOT_POOL_POISON 1
#endif
#ifdef BOLT_SLOT_POOL_POISON
#include <sanitizer/asan_interface.h>
#endif

namespace bolt {

class SlotPool {
public:
    // `alignment`: a power of two; each slot starts on a multiple of it.
    explicit SlotPool(std::size_t objectSize, std::size_t alignment = alignof(std::max_align_t))
        : _alignment(alignment < alignof(std::max_align_t) ? alignof(std::max_align_t) : alignment),
          _slotSize((objectSize + _alignment - 1) / _alignment * _alignment) {}
    // The slots go with the pool: objects still in them must be gone first.
    ~SlotPool() {
        for (unsigned char* block : _blocks) ::operator delete(block, std::align_val_t(_alignment));
    }
    SlotPool(const SlotPool&) = delete;
    SlotPool& operator=(const SlotPool&) = delete;

    std::size_t slotSize() const { return _slotSize; }

    // A slot of slotSize() bytes, its contents unspecified; null when out of memory.
    void* take() {
        std::lock_guard<std::mutex> lock(_mutex);
        if (!_free && !grow()) return nullptr;
        void* slot = _free;
        unpoison(slot);
        _free = *static_cast<void**>(slot);
        return slot;
    }

    void give(void* slot) {
        if (!slot) return;
        std::lock_guard<std::mutex> lock(_mutex);
        *static_cast<void**>(slot) = _free;
        _free = slot;
        poison(slot);
    }

private:
    static constexpr std::size_t kSlotsPerBlock = 128;

    bool grow() {
        auto* block = static_cast<unsigned char*>(::operator new(_slotSize * kSlotsPerBlock, std::align_val_t(_alignment), std::nothrow));
        if (!block) return false;
        _blocks.push_back(block);
        // Linked so that the block's slots are handed out in address order.
        for (std::size_t i = kSlotsPerBlock; i-- > 0;) {
            void* slot = block + i * _slotSize;
            *static_cast<void**>(slot) = _free;
            _free = slot;
            poison(slot);
        }
        return true;
    }

    void poison(void* slot) const {
#ifdef BOLT_SLOT_POOL_POISON
        ASAN_POISON_MEMORY_REGION(slot, _slotSize);
#else
        (void)slot;
#endif
    }
    void unpoison(void* slot) const {
#ifdef BOLT_SLOT_POOL_POISON
        ASAN_UNPOISON_MEMORY_REGION(slot, _slotSize);
#else
        (void)slot;
#endif
    }

    const std::size_t _alignment;
    const std::size_t _slotSize;
    std::mutex _mutex;
    void* _free = nullptr;
    std::vector<unsigned char*> _blocks;
};

}  // namespace bolt
