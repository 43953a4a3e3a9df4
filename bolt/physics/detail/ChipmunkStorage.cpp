#include "bolt/physics/detail/ChipmunkStorage.h"

#include <chipmunk/chipmunk_structs.h>

#include <cstddef>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BOLT_CHIPMUNK_STORAGE_POISON 1
#endif
#endif
#if !defined(BOLT_CHIPMUNK_STORAGE_POISON) && defined(__SANITIZE_ADDRESS__)
#define BOLT_CHIPMUNK_STORAGE_POISON 1
#endif
#ifdef BOLT_CHIPMUNK_STORAGE_POISON
#include <sanitizer/asan_interface.h>
#endif

namespace bolt {
namespace physics_detail {

namespace {

// Fixed-size slots carved from blocks that are kept for the life of the process: a scene that once
// held many bodies will hold as many again. A free slot holds the link to the next free one; under
// the address sanitizer free slots are poisoned, so that a use after free is still reported.
class SlotPool {
public:
    explicit SlotPool(std::size_t objectSize)
        : _slotSize((objectSize + kAlignment - 1) / kAlignment * kAlignment) {}
    SlotPool(const SlotPool&) = delete;
    SlotPool& operator=(const SlotPool&) = delete;

    // Zeroed, as Chipmunk's constructors have their memory; null when out of memory.
    void* take() {
        void* slot = nullptr;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            if (!_free && !grow()) return nullptr;
            slot = _free;
            unpoison(slot);
            _free = *static_cast<void**>(slot);
        }
        std::memset(slot, 0, _slotSize);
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
    static constexpr std::size_t kAlignment = alignof(std::max_align_t);
    static constexpr std::size_t kSlotsPerBlock = 128;

    bool grow() {
        auto* block = static_cast<unsigned char*>(::operator new(_slotSize* kSlotsPerBlock, std::nothrow));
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
#ifdef BOLT_CHIPMUNK_STORAGE_POISON
        ASAN_POISON_MEMORY_REGION(slot, _slotSize);
#else
        (void)slot;
#endif
    }
    void unpoison(void* slot) const {
#ifdef BOLT_CHIPMUNK_STORAGE_POISON
        ASAN_UNPOISON_MEMORY_REGION(slot, _slotSize);
#else
        (void)slot;
#endif
    }

    const std::size_t _slotSize;
    std::mutex _mutex;
    void* _free = nullptr;
    std::vector<unsigned char*> _blocks;
};

// Never destroyed: bodies and shapes of objects that outlive static destruction still come back.
SlotPool& bodies() {
    static auto* pool = new SlotPool(sizeof(cpBody));
    return *pool;
}
SlotPool& circles() {
    static auto* pool = new SlotPool(sizeof(cpCircleShape));
    return *pool;
}
SlotPool& segments() {
    static auto* pool = new SlotPool(sizeof(cpSegmentShape));
    return *pool;
}
SlotPool& polygons() {
    static auto* pool = new SlotPool(sizeof(cpPolyShape));
    return *pool;
}

SlotPool* poolOf(const cpShape* shape) {
    switch (shape->klass->type) {
        case CP_CIRCLE_SHAPE:
            return &circles();
        case CP_SEGMENT_SHAPE:
            return &segments();
        case CP_POLY_SHAPE:
            return &polygons();
        default:
            return nullptr;
    }
}

}  // namespace

cpBody* newBody(cpFloat mass, cpFloat moment) {
    void* slot = bodies().take();
    return slot ? cpBodyInit(static_cast<cpBody*>(slot), mass, moment) : nullptr;
}

cpShape* newCircleShape(cpBody* body, cpFloat radius, cpVect offset) {
    void* slot = circles().take();
    return slot ? reinterpret_cast<cpShape*>(
                      cpCircleShapeInit(static_cast<cpCircleShape*>(slot), body, radius, offset))
                : nullptr;
}

cpShape* newSegmentShape(cpBody* body, cpVect a, cpVect b, cpFloat radius) {
    void* slot = segments().take();
    return slot ? reinterpret_cast<cpShape*>(
                      cpSegmentShapeInit(static_cast<cpSegmentShape*>(slot), body, a, b, radius))
                : nullptr;
}

cpShape* newPolyShapeRaw(cpBody* body, int count, const cpVect* verts, cpFloat radius) {
    void* slot = polygons().take();
    return slot ? reinterpret_cast<cpShape*>(
                      cpPolyShapeInitRaw(static_cast<cpPolyShape*>(slot), body, count, verts, radius))
                : nullptr;
}

void freeBody(cpBody* body) {
    if (!body) return;
    cpBodyDestroy(body);
    bodies().give(body);
}

void freeShape(cpShape* shape) {
    if (!shape) return;
    SlotPool* pool = poolOf(shape);
    // A polygon with many vertices keeps them on the heap: its destroy frees them.
    cpShapeDestroy(shape);
    if (pool) pool->give(shape);
}

}  // namespace physics_detail
}  // namespace bolt
