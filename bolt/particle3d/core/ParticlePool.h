#pragma once

#include <list>

namespace bolt {

class Particle3D;

// The particles of a system in two lists, active (alive, in emission order) and free (ready for
// reuse), with one cursor shared by every walk over the active list. Particles move between the
// lists by relinking list nodes (splice), so their addresses stay put and no memory is allocated
// after the owner has filled the pool. The pool never creates or frees a particle by itself.
class ParticlePool {
public:
    using ParticleList = std::list<Particle3D*>;

    ParticlePool() = default;
    ~ParticlePool();
    ParticlePool(const ParticlePool&) = delete;
    ParticlePool& operator=(const ParticlePool&) = delete;
    // Pools live by value in ordered maps; moving an empty pool there is all the maps need.
    ParticlePool(ParticlePool&& other) noexcept;
    ParticlePool& operator=(ParticlePool&& other) = delete;

    const ParticleList& getActiveParticleList() const { return _active; }
    const ParticleList& getFreeParticleList() const { return _free; }
    bool empty() const { return _active.empty(); }
    std::size_t getActiveCount() const { return _active.size(); }
    std::size_t getFreeCount() const { return _free.size(); }

    // Appends a particle the owner created to the end of the free list.
    void addFreeParticle(Particle3D* particle);
    // Relinks the first free particle to the end of the active list; null when none is free.
    Particle3D* takeFreeParticle();

    // The walk over the active list through the shared cursor; both return null at the end.
    Particle3D* getFirstActive();
    Particle3D* getNextActive();
    // Retires the particle under the cursor to the end of the free list; the next getNextActive
    // returns the particle that followed it.
    void releaseCurrentParticle();
    // Moves every active particle, in order, to the end of the free list.
    void releaseAllParticles();
    // releaseAllParticles, then deletes every particle and empties the pool.
    void destroyAllParticles();
    // Empties both lists without deleting anything (the owner destroys the particles).
    void clearWithoutDestroying();

private:
    ParticleList _active;
    ParticleList _free;
    ParticleList::iterator _cursor = _active.end();
    // Set by releaseCurrentParticle: the cursor already stands on the particle to return next.
    bool _cursorAdvanced = false;
};

}  // namespace bolt
