#pragma once

#include <chipmunk/chipmunk.h>

namespace bolt {
namespace physics_detail {

// The world's Chipmunk bodies and shapes live side by side in blocks of their own kind instead of
// wherever the heap puts them between nodes, sprites and vectors: the solver walks every touching
// pair's bodies at each iteration, and bodies spread over the heap made its steps markedly slower
// than the same simulation allocated in one go. Safe from any thread. Each function matches Chipmunk's own
// constructor (null when out of memory); what they make must be freed by freeBody and freeShape, never by
// cpBodyFree or cpShapeFree.
cpBody* newBody(cpFloat mass, cpFloat moment);
cpShape* newCircleShape(cpBody* body, cpFloat radius, cpVect offset);
cpShape* newSegmentShape(cpBody* body, cpVect a, cpVect b, cpFloat radius);
cpShape* newPolyShapeRaw(cpBody* body, int count, const cpVect* verts, cpFloat radius);
void freeBody(cpBody* body);
void freeShape(cpShape* shape);

}  // namespace physics_detail
}  // namespace bolt
