/*
 * Moves particles between a free list and an active list by splicing nodes, with one cursor for
 * walking the active list. Operations that relink the node under the cursor also reposition it, so
 * a walk can retire particles as it goes.
 */
#include "bolt/particle3d/core/ParticlePool.h"

#include "bolt/foundation/Ref.h"
#include "bolt/particle3d/core/Particle3D.h"

namespace bolt {

// Scripts reach a system's pool by address: their handles must not outlive it.
ParticlePool::~ParticlePool() { forgetScriptHandles(this); }

ParticlePool::ParticlePool(ParticlePool&& other) noexcept {
    _active.splice(_active.end(), other._active);
    _free.splice(_free.end(), other._free);
    _cursor = _active.end();
    // The cursor may still stand on a node that now belongs to this pool, so it goes back to the
    // emptied list's own end.
    other._cursor = other._active.end();
    other._cursorAdvanced = false;
}

void ParticlePool::addFreeParticle(Particle3D* particle) {
    if (particle) _free.push_back(particle);
}

Particle3D* ParticlePool::takeFreeParticle() {
    if (_free.empty()) return nullptr;
    _active.splice(_active.end(), _free, _free.begin());
    return _active.back();
}

Particle3D* ParticlePool::getFirstActive() {
    _cursorAdvanced = false;
    _cursor = _active.begin();
    return _cursor == _active.end() ? nullptr : *_cursor;
}

Particle3D* ParticlePool::getNextActive() {
    if (_cursorAdvanced) {
        _cursorAdvanced = false;
    } else if (_cursor != _active.end()) {
        ++_cursor;
    }
    return _cursor == _active.end() ? nullptr : *_cursor;
}

// With A, B, C active and the cursor on B, B joins the free list, the cursor moves to C and the
// next getNextActive returns C without stepping. A second call before that would retire C too.
void ParticlePool::releaseCurrentParticle() {
    if (_cursor == _active.end()) return;
    auto retired = _cursor;
    ++_cursor;
    _free.splice(_free.end(), _active, retired);
    _cursorAdvanced = true;
}

void ParticlePool::releaseAllParticles() {
    _free.splice(_free.end(), _active);
    _cursor = _active.end();
    _cursorAdvanced = false;
}

void ParticlePool::destroyAllParticles() {
    releaseAllParticles();
    for (Particle3D* particle : _free) delete particle;
    _free.clear();
}

void ParticlePool::clearWithoutDestroying() {
    _active.clear();
    _free.clear();
    _cursor = _active.end();
    _cursorAdvanced = false;
}

}  // namespace bolt
