/*
 * Creates and clones an emitter that leaves placing, aiming and copying of attributes entirely to
 * its PUEmitter base.
 */
#include "bolt/particle3d/emitters/PUPointEmitter.h"

#include <new>

namespace bolt {

PUPointEmitter* PUPointEmitter::create() { return autoreleased(new (std::nothrow) PUPointEmitter()); }

PUPointEmitter* PUPointEmitter::clone() { return cloneInto(create()); }

void PUPointEmitter::copyAttributesTo(PUEmitter* emitter) { PUEmitter::copyAttributesTo(emitter); }

}  // namespace bolt
