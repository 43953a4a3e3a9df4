#pragma once

#include <chipmunk/chipmunk.h>
#include <chipmunk/chipmunk_structs.h>

#include "bolt/foundation/math/Vec2.h"

namespace bolt {
namespace physics_detail {

// The engine speaks floats, Chipmunk doubles: every value crosses here.
inline cpVect toCp(const Vec2& v) {
    return cpv(static_cast<cpFloat>(v.x), static_cast<cpFloat>(v.y));
}
inline Vec2 toVec2(const cpVect& v) {
    return Vec2(static_cast<float>(v.x), static_cast<float>(v.y));
}

// Chipmunk's soft assertions end the process on a non-finite position, angle or mass: values from
// outside (scripts) are checked here first.
inline bool isFinite(double value) {
    return value == value && value - value == 0.0;
}
inline bool isFinite(const Vec2& v) {
    return isFinite(v.x) && isFinite(v.y);
}

// A body whose place, angle, motion or forces left the range the world can step (a NaN, an
// infinity or a value on its way there) is stopped: where it is, or at the origin when its place
// itself is lost.
void stopRunawayBody(cpBody* body);
// The static bodies that the body touches or that its joints join it to, stopped as above: those a
// body that ran away in a step may have taken along.
void stopStaticBodiesReachedFrom(cpBody* body);

// Calls `reach` with each body that the body touches or that its constraints join it to (a body
// may come more than once).
template <class Reach>
void eachBodyReached(cpBody* body, Reach& reach) {
    cpBodyEachConstraint(
        body,
        [](cpBody* from, cpConstraint* constraint, void* data) {
            (*static_cast<Reach*>(data))(constraint->a == from ? constraint->b : constraint->a);
        },
        &reach);
    cpBodyEachArbiter(
        body,
        [](cpBody* from, cpArbiter* arbiter, void* data) {
            (*static_cast<Reach*>(data))(arbiter->body_a == from ? arbiter->body_b : arbiter->body_a);
        },
        &reach);
}

// Every shape of ours collides with every other as far as Chipmunk's own filter goes, except the
// members of one negative group; the masks are tested by the world's begin callback.
inline cpShapeFilter filterForGroup(int group) {
    return cpShapeFilterNew(group < 0 ? static_cast<cpGroup>(static_cast<intptr_t>(group)) : CP_NO_GROUP,
                            CP_ALL_CATEGORIES, CP_ALL_CATEGORIES);
}

}  // namespace physics_detail
}  // namespace bolt
