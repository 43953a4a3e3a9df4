/*
 * Gives Chipmunk bodies and shapes their memory from one slot pool per kind, sized to that kind's
 * struct. A constructor takes a zeroed slot and runs Chipmunk's in-place init on it; the matching
 * free runs Chipmunk's destroy and then hands the slot back. The pools are made on first use and
 * shared by the whole process.
 */
#include "bolt/physics/detail/ChipmunkStorage.h"

#include <chipmunk/chipmunk_structs.h>

#include <cstring>

#include "bolt/foundation/SlotPool.h"

namespace bolt {
namespace physics_detail {

namespace {

// Zeroed, as Chipmunk's constructors have their memory; null when out of memory.
void* takeZeroed(SlotPool& pool) {
    void* slot = pool.take();
    if (slot) std::memset(slot, 0, pool.slotSize());
    return slot;
}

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

// Must run while the shape is still alive, since it reads the class record that Chipmunk's init
// put there. Null for a kind that has no pool here.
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
    void* slot = takeZeroed(bodies());
    return slot ? cpBodyInit(static_cast<cpBody*>(slot), mass, moment) : nullptr;
}

cpShape* newCircleShape(cpBody* body, cpFloat radius, cpVect offset) {
    void* slot = takeZeroed(circles());
    // The generic shape is the first member of each concrete shape struct, so the cast keeps the
    // slot's address, and freeShape can later give that same pointer back.
    return slot ? reinterpret_cast<cpShape*>(
                      cpCircleShapeInit(static_cast<cpCircleShape*>(slot), body, radius, offset))
                : nullptr;
}

cpShape* newSegmentShape(cpBody* body, cpVect a, cpVect b, cpFloat radius) {
    void* slot = takeZeroed(segments());
    return slot ? reinterpret_cast<cpShape*>(
                      cpSegmentShapeInit(static_cast<cpSegmentShape*>(slot), body, a, b, radius))
                : nullptr;
}

// The raw init neither transforms the vertices nor builds a hull from them: the caller passes a
// convex outline already wound the way Chipmunk expects.
cpShape* newPolyShapeRaw(cpBody* body, int count, const cpVect* verts, cpFloat radius) {
    void* slot = takeZeroed(polygons());
    return slot ? reinterpret_cast<cpShape*>(
                      cpPolyShapeInitRaw(static_cast<cpPolyShape*>(slot), body, count, verts, radius))
                : nullptr;
}

// Does not take the body out of a space; that has to happen before the slot can be reused.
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
    // Last, because another object may take the slot as soon as it is back.
    if (pool) pool->give(shape);
}

}  // namespace physics_detail
}  // namespace bolt
