/*
 * Runs one particle technique as a node of the scene: it owns emitters, affectors, observers,
 * behaviour templates and a render, and steps pooled particles through them. update() decides from
 * the state whether a frame runs; forceUpdate() then prepares, emits, walks the pools and measures
 * how far the node moved. A particle may carry an emitter or a whole further technique, kept in
 * pools keyed by name, and a carried technique is driven by its container through forceUpdate().
 * Pools are filled at the first prepare and outlive an unprepare. Stopping has two stages:
 * stopParticleSystem() ends emission, and finishStop() takes the components down once no particle
 * is alive.
 */
#include "bolt/particle3d/core/PUParticleSystem3D.h"

#include <algorithm>
#include <new>

#include "bolt/particle3d/affectors/PUAffector.h"
#include "bolt/particle3d/affectors/PUAffectorRegistry.h"
#include "bolt/particle3d/core/PUBehaviour.h"
#include "bolt/particle3d/core/PUListener.h"
#include "bolt/particle3d/core/PUParticle3D.h"
#include "bolt/particle3d/core/Particle3DRender.h"
#include "bolt/particle3d/emitters/PUEmitter.h"
#include "bolt/particle3d/emitters/PUEmitterRegistry.h"
#include "bolt/particle3d/observers/PUObserver.h"
#include "bolt/particle3d/observers/PUObserverRegistry.h"
#include "bolt/particle3d/render/PURender.h"

namespace bolt {

namespace technique_detail {

// Emitted techniques may emit techniques in turn; a technique that (directly or through others)
// emits itself would otherwise clone itself without end while its pools are filled. Copies nested
// deeper than this fill no technique pools.
constexpr int kMaxTechniqueNesting = 2;
// Depth of technique fills running now, raised and lowered by fillPools around its cloning loop.
// With a limit of 2 and a quota of 10, the first fill makes up to 10 copies, each of those up to
// 10 more, and these 100 fill no technique pools. It is a plain global shared by all systems, so
// pools must not be filled from two threads at once.
int techniqueFillDepth = 0;

// An unchecked cast; it holds because fillPools puts nothing but PUParticle3D records into the
// pools.
PUParticle3D* asParticle(Particle3D* particle) { return static_cast<PUParticle3D*>(particle); }

// Walks the active particles of every pool of a map, handing each to f.
template <class F>
void forEachActive(PUParticleSystem3D::PoolMap& pools, F f) {
    // The loop runs straight over the active list, so f must not take particles from the pool
    // being walked or release any into it.
    for (auto& entry : pools)
        for (Particle3D* particle : entry.second.getActiveParticleList()) f(asParticle(particle));
}

template <class F>
void forEachActive(const PUParticleSystem3D::PoolMap& pools, F f) {
    for (const auto& entry : pools)
        for (Particle3D* particle : entry.second.getActiveParticleList()) f(asParticle(particle));
}

// A technique's affector list holds only scripted affectors (addAffector refuses the others), so
// the walks see them typed.
PUAffector* asAffector(Particle3DAffector* affector) { return static_cast<PUAffector*>(affector); }

// A view for range-for loops that yields typed affectors without copying the list. It refers to
// the technique's own vector, so an affector added or removed during a walk invalidates the
// iterators.
struct ScriptedAffectors {
    const std::vector<Particle3DAffector*>& list;
    struct Iterator {
        std::vector<Particle3DAffector*>::const_iterator at;
        PUAffector* operator*() const { return asAffector(*at); }
        Iterator& operator++() {
            ++at;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return at != other.at; }
    };
    Iterator begin() const { return {list.begin()}; }
    Iterator end() const { return {list.end()}; }
};

// Valid only for a particle of kind EMITTER, just as carriedTechnique needs kind TECHNIQUE:
// neither cast is checked. Callers either test the kind first or take the particle from the pool
// map that holds that kind alone.
PUEmitter* carriedEmitter(PUParticle3D* particle) { return static_cast<PUEmitter*>(particle->carriedComponent); }
PUParticleSystem3D* carriedTechnique(PUParticle3D* particle) {
    return static_cast<PUParticleSystem3D*>(particle->carriedComponent);
}

// Multiplies per axis, in place: v (1, 2, 3) with s (2, 1, 1) and factor 0.5 becomes (1, 1, 1.5).
void scaleEach(Vec3& v, const Vec3& s, float factor) {
    v.x *= s.x * factor;
    v.y *= s.y * factor;
    v.z *= s.z * factor;
}

}  // namespace technique_detail

// Null both when no render is set and when the render is of another kind, so callers test the
// result. Hooks that any Particle3DRender has are called on _render directly instead.
PURender* PUParticleSystem3D::getPURender() const { return dynamic_cast<PURender*>(_render); }

using technique_detail::asAffector;
using technique_detail::asParticle;
using technique_detail::carriedEmitter;
using technique_detail::carriedTechnique;
using technique_detail::forEachActive;

// The result is autoreleased: a caller that keeps it must retain it or add it to a parent. Null
// when the allocation fails, which clone() passes on.
PUParticleSystem3D* PUParticleSystem3D::create() {
    auto* system = new (std::nothrow) PUParticleSystem3D();
    if (system) system->autorelease();
    return system;
}

PUParticleSystem3D::PUParticleSystem3D() { _particleQuota = DEFAULT_PARTICLE_QUOTA; }

PUParticleSystem3D::~PUParticleSystem3D() {
    stopParticleSystem();
    // No handler may run from here: the render lets go of its nodes in the scene without them.
    if (PURender* render = getPURender()) render->unprepareWithoutHandlers();
    // Unpreparing needs the pools whole, since it finds carried emitters and techniques through
    // the active particles. The pools go before the emitters, so that no record is left naming an
    // emitter when the emitters are released.
    unprepareComponents();
    destroyPools();
    removeAllEmitter();
    removerAllObserver();
    removeAllBehaviourTemplate();
    removeAllAffector();
}

// ---- components

bool PUParticleSystem3D::holdsComponent(const Ref* component) const {
    auto holds = [component](const auto& list) {
        return std::find(list.begin(), list.end(), component) != list.end();
    };
    return ParticleSystem3D::holdsComponent(component) || holds(_emitters) || holds(_observers) ||
           holds(_behaviourTemplates);
}

void PUParticleSystem3D::addEmitter(PUEmitter* emitter) {
    // Null and an emitter already held are ignored, so one retain here matches the one release in
    // removeAllEmitter.
    if (!emitter || std::find(_emitters.begin(), _emitters.end(), emitter) != _emitters.end()) return;
    // The qualified call asks the base class's getter, whatever PUEmitter itself declares under
    // that name. A refused emitter is left as it was, neither retained nor pointed at this system.
    if (!mayTake(emitter->Particle3DEmitter::getParticleSystem(), emitter, "emitter")) return;
    emitter->setParticleSystem(this);
    emitter->retain();
    _emitters.push_back(emitter);
}

void PUParticleSystem3D::removeAllEmitter() {
    std::vector<PUEmitter*> emitters;
    // The member list is emptied before anything is released, so code that runs during a release
    // sees no half-removed emitters. Particles forget the emitters first, because moveParticle
    // follows emittedBy and would otherwise reach a freed object.
    emitters.swap(_emitters);
    forgetEmitters(emitters);
    for (PUEmitter* emitter : emitters) emitter->release();
}

// Taken by value because the list is sorted here, which lets each particle be checked by binary
// search rather than by a scan of all emitters. The pointers are compared but not followed.
void PUParticleSystem3D::forgetEmitters(std::vector<PUEmitter*> emitters) {
    if (emitters.empty()) return;
    std::sort(emitters.begin(), emitters.end());
    const auto forget = [&emitters](const ParticlePool& pool) {
        // Free records are visited too: one may still name the emitter of its last life. The list
        // of pointers avoids copying either particle list.
        for (const ParticlePool::ParticleList* list : {&pool.getActiveParticleList(), &pool.getFreeParticleList()}) {
            for (Particle3D* particle : *list) {
                PUParticle3D* record = asParticle(particle);
                if (record->emittedBy && std::binary_search(emitters.begin(), emitters.end(), record->emittedBy))
                    record->emittedBy = nullptr;
            }
        }
    };
    forget(_particlePool);
    for (const auto& entry : _emittedEmitterParticlePool) forget(entry.second);
    for (const auto& entry : _emittedSystemParticlePool) forget(entry.second);
}

PUEmitter* PUParticleSystem3D::getEmitter(const std::string& name) const {
    // With two emitters of the same name the one added first is found.
    for (PUEmitter* emitter : _emitters)
        if (emitter->getName() == name) return emitter;
    return nullptr;
}

void PUParticleSystem3D::addAffector(Particle3DAffector* affector) {
    // Only scripted affectors: the technique drives its list through their hooks.
    if (dynamic_cast<PUAffector*>(affector)) ParticleSystem3D::addAffector(affector);
}

std::vector<PUAffector*> PUParticleSystem3D::getPUAffectors() const {
    // A separate vector, so the caller may change the technique's affectors while walking it. The
    // pointers carry no extra retain.
    std::vector<PUAffector*> affectors;
    affectors.reserve(_affectors.size());
    for (PUAffector* affector : technique_detail::ScriptedAffectors{_affectors}) affectors.push_back(affector);
    return affectors;
}

PUAffector* PUParticleSystem3D::getAffector(const std::string& name) const {
    for (Particle3DAffector* affector : _affectors)
        if (asAffector(affector)->getName() == name) return asAffector(affector);
    return nullptr;
}

void PUParticleSystem3D::addObserver(PUObserver* observer) {
    if (!observer || std::find(_observers.begin(), _observers.end(), observer) != _observers.end()) return;
    observer->setParticleSystem(this);
    observer->retain();
    _observers.push_back(observer);
}

void PUParticleSystem3D::removerAllObserver() {
    // Swapped out first, as in removeAllEmitter, so the member list is already empty while the
    // observers are released.
    std::vector<PUObserver*> observers;
    observers.swap(_observers);
    for (PUObserver* observer : observers) observer->release();
}

PUObserver* PUParticleSystem3D::getObserver(const std::string& name) const {
    for (PUObserver* observer : _observers)
        if (observer->getName() == name) return observer;
    return nullptr;
}

// fillPools hands these templates to each particle as it makes it, and nothing here repeats that
// for existing particles. Templates therefore have to be added before the first prepare to reach
// them.
void PUParticleSystem3D::addBehaviourTemplate(PUBehaviour* behaviour) {
    if (!behaviour ||
        std::find(_behaviourTemplates.begin(), _behaviourTemplates.end(), behaviour) != _behaviourTemplates.end())
        return;
    behaviour->setParticleSystem(this);
    behaviour->retain();
    _behaviourTemplates.push_back(behaviour);
}

void PUParticleSystem3D::removeAllBehaviourTemplate() {
    std::vector<PUBehaviour*> templates;
    templates.swap(_behaviourTemplates);
    for (PUBehaviour* behaviour : templates) behaviour->release();
}

// Listeners are stored without a retain, unlike the other components, so a listener must be
// removed before it is destroyed.
void PUParticleSystem3D::addListener(PUListener* listener) {
    if (!listener || std::find(_listeners.begin(), _listeners.end(), listener) != _listeners.end()) return;
    _listeners.push_back(listener);
}

void PUParticleSystem3D::removeListener(PUListener* listener) {
    auto found = std::find(_listeners.begin(), _listeners.end(), listener);
    if (found != _listeners.end()) _listeners.erase(found);
}

void PUParticleSystem3D::removeAllListener() { _listeners.clear(); }

void PUParticleSystem3D::setMaxVelocity(float maxVelocity) {
    _maxVelocity = maxVelocity;
    // The separate flag tells a limit of zero from no limit: after setMaxVelocity(0) moveParticle
    // scales any motion down to nothing, while without the call it does not look at the limit.
    _maxVelocitySet = true;
}

void PUParticleSystem3D::setEmittedEmitterQuota(unsigned int quota) {
    // Larger requests are cut to the maximum without notice. The quota is read when the pools are
    // filled, so a change after that does not resize a filled pool.
    _emittedEmitterQuota = std::min(quota, MAX_EMITTED_QUOTA);
}

void PUParticleSystem3D::setEmittedSystemQuota(unsigned int quota) {
    _emittedSystemQuota = std::min(quota, MAX_EMITTED_QUOTA);
}

// ---- derived transform

Vec3 PUParticleSystem3D::getDerivedPosition() {
    // The container writes a carried particle's position straight into this node (see
    // processPool), so the node's own values already are the derived ones and no parent transform
    // may be added. The orientation and scale getters follow the same rule.
    if (_isMarkedForEmission) return getPosition3D();
    const Mat4 world = getNodeToWorldTransform();
    // Elements 12 to 14 of the column-major matrix hold its translation.
    return Vec3(world.m[12], world.m[13], world.m[14]);
}

Quaternion PUParticleSystem3D::getDerivedOrientation() {
    if (_isMarkedForEmission) return getRotationQuat();
    Quaternion orientation;
    getNodeToWorldTransform().decompose(nullptr, &orientation, nullptr);
    return orientation;
}

Vec3 PUParticleSystem3D::getDerivedScale() {
    if (_isMarkedForEmission) return Vec3(getScaleX(), getScaleY(), getScaleZ());
    Vec3 scale(1.0f, 1.0f, 1.0f);
    getNodeToWorldTransform().decompose(&scale, nullptr, nullptr);
    return scale;
}

// Works out how far the node has turned since the last frame: from 30 to 50 degrees about one axis
// gives an offset of 20. It has to run before forceUpdate overwrites _latestOrientation, or the
// offset would be no turn at all. A carried technique turns about its container's position, others
// about their own.
void PUParticleSystem3D::calulateRotationOffset() {
    PUParticleSystem3D* container = _parentParticleSystem.get();
    PUParticleSystem3D* centreSource = _isMarkedForEmission && container ? container : this;
    _rotationCentre = centreSource->getDerivedPosition();
    _rotationOffset = getDerivedOrientation() * _latestOrientation.getInversed();
    Mat4::createRotation(_rotationOffset, &_rotationOffsetMatrix);
}

// Turns pos about the centre by the frame's offset. With centre (10, 0, 0) and a quarter turn
// taking x to y, (12, 0, 0) becomes relative (2, 0, 0), then (0, 2, 0), and ends at (10, 2, 0).
void PUParticleSystem3D::rotationOffset(Vec3& pos) {
    Vec3 relative = pos - _rotationCentre;
    _rotationOffsetMatrix.transformVector(&relative);
    pos = _rotationCentre + relative;
}

// The result tells whether this technique keeps its particles local, even when particle is null;
// moveParticle uses it to apply no second shift. The delta added is the one measured at the end of
// the previous forceUpdate.
bool PUParticleSystem3D::makeParticleLocal(PUParticle3D* particle) {
    if (!_keepLocal) return false;
    if (particle) particle->position += _positionDelta;
    return true;
}

// ---- state

void PUParticleSystem3D::setParent(Node* parent) {
    ParticleSystem3D::setParent(parent);
    // The container link holds only while the container is also the parent node. Moving elsewhere,
    // or to no parent, drops it, and the next start of the new parent sets it again.
    if (parent != _parentParticleSystem.get()) _parentParticleSystem.reset();
}

// A snapshot of the direct child techniques, each one held. Handlers may take children out during
// a walk, so callers check getParent() again before touching one.
std::vector<RefPtr<PUParticleSystem3D>> PUParticleSystem3D::techniqueChildren() {
    std::vector<RefPtr<PUParticleSystem3D>> techniques;
    for (Node* child : getChildren())
        if (auto* technique = dynamic_cast<PUParticleSystem3D*>(child)) techniques.emplace_back(technique);
    return techniques;
}

void PUParticleSystem3D::onExit() {
    LifecycleHold hold(this);
    // Leaving its parent: nodes the render keeps there would stay behind, and only a removal while
    // the tree is whole may run their handlers. Unprepared, the technique keeps no particles either.
    const bool leavingParent = isLeaving(this);
    ParticleSystem3D::onExit();
    // Components stay prepared when the node exits along with its parent, and also when it is
    // running again by the time the base class returns.
    if (!leavingParent || isRunning() || !_prepared) return;
    PURender* render = getPURender();
    if (render && render->hasNodesInScene()) unprepareComponents();
}

void PUParticleSystem3D::setRender(Particle3DRender* render) {
    // Keeps the old render alive past the base call, which may drop the last other reference to
    // it. It is unprepared only after the new one is in place, so handlers that run meanwhile
    // already find the new render.
    const RefPtr<Particle3DRender> replaced(_render);
    ParticleSystem3D::setRender(render);
    if (!replaced || _render == replaced.get()) return;
    auto* old = dynamic_cast<PURender*>(replaced.get());
    if (!old) return;
    // Its nodes' handlers may let go of this system, or set another render.
    const RefPtr<PUParticleSystem3D> self(this);
    old->unprepare();
}

void PUParticleSystem3D::startParticleSystem() {
    // Starting the techniques unprepares their renders, which may take nodes out of this system's
    // children; the walk below holds what it visits, and the system holds itself.
    RefPtr<PUParticleSystem3D> self(this);
    stopParticleSystem();
    // A restart does not wait for the last particle to die: a system with emitters is taken down
    // at once, so its pools start with no active particles and its components are prepared anew on
    // the next frame.
    finishStop();
    if (_render) _render->onSystemStart();
    for (PUObserver* observer : _observers) observer->onSystemStart();
    for (PUEmitter* emitter : _emitters) emitter->onSystemStart();
    for (PUAffector* affector : technique_detail::ScriptedAffectors{_affectors}) affector->onSystemStart();
    scheduleUpdate();
    _state = State::RUNNING;
    // Makes the first measured delta start from here. If the node was last updated at x = 0 and
    // now stands at x = 100, keeping the old value would shift local particles by 100.
    _latestPosition = getDerivedPosition();
    for (const RefPtr<PUParticleSystem3D>& technique : techniqueChildren()) {
        if (technique->getParent() != this) continue;  // taken out by an earlier one
        // Set before the start because prepareComponents reads the velocity scale from the
        // container.
        technique->setParentParticleSystem(this);
        technique->startParticleSystem();
    }
}

// Only marks the state. emitRequested then emits nothing, while live particles go on moving until
// update() counts none and calls finishStop().
void PUParticleSystem3D::stopParticleSystem() {
    _state = State::STOP;
    for (const RefPtr<PUParticleSystem3D>& technique : techniqueChildren())
        if (technique->getParent() == this) technique->stopParticleSystem();
}

void PUParticleSystem3D::pauseParticleSystem() {
    // Only a running system pauses, so one that is stopped and still running out keeps going. The
    // child techniques are told in any case, and each decides by its own state; resuming works the
    // same way.
    if (_state == State::RUNNING) {
        for (PUEmitter* emitter : _emitters) emitter->onSystemPause();
        for (PUAffector* affector : technique_detail::ScriptedAffectors{_affectors}) affector->onSystemPause();
        _state = State::PAUSE;
    }
    for (const RefPtr<PUParticleSystem3D>& technique : techniqueChildren())
        if (technique->getParent() == this) technique->pauseParticleSystem();
}

void PUParticleSystem3D::resumeParticleSystem() {
    if (_state == State::PAUSE) {
        for (PUEmitter* emitter : _emitters) emitter->onSystemResume();
        for (PUAffector* affector : technique_detail::ScriptedAffectors{_affectors}) affector->onSystemResume();
        _state = State::RUNNING;
    }
    for (const RefPtr<PUParticleSystem3D>& technique : techniqueChildren())
        if (technique->getParent() == this) technique->resumeParticleSystem();
}

void PUParticleSystem3D::finishStop() {
    // forceUpdate prepares components only for a system with emitters, so one without has nothing
    // to take down here.
    if (_emitters.empty()) return;
    // Unpreparing runs the handlers of the render's nodes, which may let go of this system.
    LifecycleHold hold(this);
    if (_render) _render->onSystemStop();
    for (PUObserver* observer : _observers) observer->onSystemStop();
    for (PUEmitter* emitter : _emitters) emitter->onSystemStop();
    for (PUAffector* affector : technique_detail::ScriptedAffectors{_affectors}) affector->onSystemStop();
    unscheduleUpdate();
    unprepareComponents();
}

// A carrier counts as one particle plus whatever its technique has alive: 5 visual particles, 2
// carrying emitters and 1 carrying a technique with 10 give 18. A stopped system is taken down
// only when this reaches zero. Child node techniques are not included.
int PUParticleSystem3D::getAliveParticleCount() const {
    std::size_t count = _particlePool.getActiveCount();
    for (const auto& entry : _emittedEmitterParticlePool) count += entry.second.getActiveCount();
    for (const auto& entry : _emittedSystemParticlePool) count += entry.second.getActiveCount();
    forEachActive(_emittedSystemParticlePool, [&count](PUParticle3D* particle) {
        // Clamped because a negative int would turn into a huge std::size_t.
        count += static_cast<std::size_t>(std::max(0, carriedTechnique(particle)->getAliveParticleCount()));
    });
    return static_cast<int>(count);
}

// ---- update

void PUParticleSystem3D::update(float delta) {
    // A technique marked for emission is stepped by its container's processPool; running it here
    // as well would advance it twice in a frame.
    if (_isMarkedForEmission || _state == State::PAUSE) return;
    if (_state == State::STOP && getAliveParticleCount() <= 0) {
        finishStop();
        return;
    }
    forceUpdate(delta);
}

// One full frame. Emission comes before the particle walk, so new visual particles are processed
// in the same frame, still flagged EVENT_EMITTED.
void PUParticleSystem3D::forceUpdate(float delta) {
    if (!_emitters.empty()) {
        calulateRotationOffset();
        prepareComponents();
        emitFromEmitters(delta);
        runPreUpdates(delta);
        updateParticles(delta);
        runPostUpdates(delta);
    }
    // Measured last, so particles use this delta in the next frame. It is done without emitters
    // too, because techniques inside this one ask their container for its delta.
    const Vec3 derived = getDerivedPosition();
    _positionDelta = derived - _latestPosition;
    _latestPosition = derived;
    _latestOrientation = getDerivedOrientation();
    _timeElapsedSinceStart += delta;
}

void PUParticleSystem3D::prepareComponents() {
    if (!_prepared) {
        if (PURender* render = getPURender()) render->prepare();
        for (PUBehaviour* behaviour : _behaviourTemplates) behaviour->prepare();
        for (PUEmitter* emitter : _emitters) emitter->prepare();
        for (PUAffector* affector : technique_detail::ScriptedAffectors{_affectors}) affector->prepare();
        // Pools are kept through an unprepare, so only the first prepare pays for the allocations
        // and clones.
        if (!_poolsPrepared) fillPools();
        _prepared = true;
        _timeElapsedSinceStart = 0.0f;
        if (PUParticleSystem3D* container = _parentParticleSystem.get())
            _particleSystemScaleVelocity = container->_particleSystemScaleVelocity;
    }
    // Outside the block above: the scale is passed on at every call, so a node rescaled while it
    // runs reaches its components on the next frame.
    rescaleComponents(getDerivedScale());
}

void PUParticleSystem3D::fillPools() {
    for (PUEmitter* emitter : _emitters) {
        Ref* emitted = emitter->getEmitsComponent();
        if (!emitted) continue;
        if (emitter->getEmitsKind() == PUEmitter::EMITS_EMITTER) {
            auto* emittedEmitter = static_cast<PUEmitter*>(emitted);
            // emitRequested looks the pool up by the emitter's getEmitsName(), so that name has to
            // equal this one. Two emitters that emit the same name share one pool and each adds a
            // full quota: with a quota of 10 it holds 20 records.
            ParticlePool& pool = _emittedEmitterParticlePool[emittedEmitter->getName()];
            for (unsigned int i = 0; i < _emittedEmitterQuota; ++i) {
                PUEmitter* copy = emittedEmitter->clone();
                if (!copy) break;
                auto* particle = new PUParticle3D();
                particle->kind = PUParticle3D::EMITTER;
                // The particle's raw carriedComponent pointer owns this reference, through any
                // number of lives, until destroyPools gives it back.
                copy->retain();
                particle->carriedComponent = copy;
                particle->adoptBehaviourTemplates(_behaviourTemplates);
                pool.addFreeParticle(particle);
            }
        } else if (emitter->getEmitsKind() == PUEmitter::EMITS_TECHNIQUE) {
            // Past the limit no record is made for this emitter, so its later requests find no
            // free particle and emit nothing.
            if (technique_detail::techniqueFillDepth >= technique_detail::kMaxTechniqueNesting) continue;
            auto* emittedTechnique = static_cast<PUParticleSystem3D*>(emitted);
            ParticlePool& pool = _emittedSystemParticlePool[emittedTechnique->getName()];
            ++technique_detail::techniqueFillDepth;
            for (unsigned int i = 0; i < _emittedSystemQuota; ++i) {
                PUParticleSystem3D* copy = emittedTechnique->clone();
                if (!copy) break;
                auto* particle = new PUParticle3D();
                particle->kind = PUParticle3D::TECHNIQUE;
                copy->retain();
                particle->carriedComponent = copy;
                particle->adoptBehaviourTemplates(_behaviourTemplates);
                pool.addFreeParticle(particle);
                // Prepared here, while the depth is still raised, so that the copy's own technique
                // pools are counted as nested. Left to the first emission, the copy would fill
                // them at depth 0 and the limit would not end the chain.
                copy->prepareComponents();
            }
            --technique_detail::techniqueFillDepth;
        }
    }
    // All visual records are made up front; emission reuses them and stops when none is free.
    const unsigned int quota = std::min(_particleQuota, MAX_PARTICLE_QUOTA);
    for (unsigned int i = 0; i < quota; ++i) {
        auto* particle = new PUParticle3D();
        particle->adoptBehaviourTemplates(_behaviourTemplates);
        _particlePool.addFreeParticle(particle);
    }
    _poolsPrepared = true;
}

void PUParticleSystem3D::unprepareComponents() {
    if (!_prepared) return;
    if (PURender* render = getPURender()) render->unprepare();
    for (PUBehaviour* behaviour : _behaviourTemplates) behaviour->unprepare();
    for (PUEmitter* emitter : _emitters)
        if (emitter->isEnabled()) emitter->unprepare();
    for (PUAffector* affector : technique_detail::ScriptedAffectors{_affectors})
        if (affector->isEnabled()) affector->unprepare();
    _particlePool.releaseAllParticles();
    for (auto& entry : _emittedEmitterParticlePool) {
        // The carried parts are reached through the active list, so they must be unprepared before
        // the release empties it. The records keep their components for the next life.
        for (Particle3D* particle : entry.second.getActiveParticleList()) carriedEmitter(asParticle(particle))->unprepare();
        entry.second.releaseAllParticles();
    }
    for (auto& entry : _emittedSystemParticlePool) {
        for (Particle3D* particle : entry.second.getActiveParticleList())
            carriedTechnique(asParticle(particle))->unprepareComponents();
        entry.second.releaseAllParticles();
    }
    _prepared = false;
}

void PUParticleSystem3D::rescaleComponents(const Vec3& scale) {
    if (_render) _render->onRescaled(scale);
    for (PUEmitter* emitter : _emitters) emitter->onRescaled(scale);
    for (PUAffector* affector : technique_detail::ScriptedAffectors{_affectors}) affector->onRescaled(scale);
    for (PUObserver* observer : _observers) observer->onRescaled(scale);
    // Only active carriers are told. One emitted later in this frame gets the scale on the next,
    // when prepareComponents passes it on again.
    forEachActive(_emittedEmitterParticlePool,
                  [&scale](PUParticle3D* particle) { carriedEmitter(particle)->onRescaled(scale); });
    forEachActive(_emittedSystemParticlePool,
                  [&scale](PUParticle3D* particle) { carriedTechnique(particle)->rescaleComponents(scale); });
}

void PUParticleSystem3D::runPreUpdates(float delta) {
    for (PUEmitter* emitter : _emitters)
        if (!emitter->isFinished()) emitter->preUpdate(delta);
    for (PUAffector* affector : technique_detail::ScriptedAffectors{_affectors})
        if (affector->isEnabled()) affector->preUpdate(delta);
    for (PUObserver* observer : _observers)
        if (observer->isEnabled()) observer->preUpdate(delta);
    forEachActive(_emittedEmitterParticlePool, [delta](PUParticle3D* particle) { carriedEmitter(particle)->preUpdate(delta); });
    forEachActive(_emittedSystemParticlePool,
                  [delta](PUParticle3D* particle) { carriedTechnique(particle)->runPreUpdates(delta); });
}

void PUParticleSystem3D::runPostUpdates(float delta) {
    for (PUEmitter* emitter : _emitters)
        if (emitter->isEnabled()) emitter->postUpdate(delta);
    for (PUAffector* affector : technique_detail::ScriptedAffectors{_affectors})
        if (affector->isEnabled()) affector->postUpdate(delta);
    for (PUObserver* observer : _observers)
        if (observer->isEnabled()) observer->postUpdate(delta);
    forEachActive(_emittedEmitterParticlePool,
                  [delta](PUParticle3D* particle) { carriedEmitter(particle)->postUpdate(delta); });
    forEachActive(_emittedSystemParticlePool,
                  [delta](PUParticle3D* particle) { carriedTechnique(particle)->runPostUpdates(delta); });
}

// ---- emission

void PUParticleSystem3D::emitFromEmitters(float delta) {
    for (PUEmitter* emitter : _emitters) {
        // A marked emitter serves as the pattern for the copies that particles carry; those copies
        // emit from processPool.
        if (emitter->isMarkedForEmission()) continue;
        emitRequested(emitter, emitter->countParticlesToEmit(delta), delta);
    }
}

void PUParticleSystem3D::emitRequested(PUEmitter* emitter, unsigned int requested, float delta) {
    // This is where a stop takes effect on regular emission, for the technique's own emitters and
    // the carried ones alike.
    if (_state == State::STOP) return;
    switch (emitter->getEmitsKind()) {
        case PUEmitter::EMITS_VISUAL_PARTICLE:
            emitIntoPool(_particlePool, emitter, requested, delta);
            break;
        case PUEmitter::EMITS_EMITTER:
            emitIntoPool(_emittedEmitterParticlePool[emitter->getEmitsName()], emitter, requested, delta);
            break;
        case PUEmitter::EMITS_TECHNIQUE:
            emitIntoPool(_emittedSystemParticlePool[emitter->getEmitsName()], emitter, requested, delta);
            break;
        default:
            break;
    }
}

void PUParticleSystem3D::forceEmission(PUEmitter* emitter, unsigned int count) {
    if (!_isEnabled || !emitter) return;
    // Only its own emitters: a particle names the emitter that made it, and this technique keeps
    // no emitter that it does not hold (a slave or a handler may still hold one it let go).
    if (std::find(_emitters.begin(), _emitters.end(), emitter) == _emitters.end()) return;
    switch (emitter->getEmitsKind()) {
        case PUEmitter::EMITS_VISUAL_PARTICLE:
            // A delta of zero makes the step in emitIntoPool zero, so the whole burst starts
            // without being spread along its motion.
            emitIntoPool(_particlePool, emitter, count, 0.0f);
            break;
        case PUEmitter::EMITS_EMITTER:
            emitIntoPool(_emittedEmitterParticlePool[emitter->getEmitsName()], emitter, count, 0.0f);
            break;
        case PUEmitter::EMITS_TECHNIQUE:
            emitIntoPool(_emittedSystemParticlePool[emitter->getEmitsName()], emitter, count, 0.0f);
            break;
        default:
            break;
    }
}

void PUParticleSystem3D::emitIntoPool(ParticlePool& pool, PUEmitter* emitter, unsigned int requested, float delta) {
    // Also guards the division by requested below.
    if (requested == 0) return;
    const Vec3 scale = getDerivedScale();
    Mat4 rotation;
    Mat4::createRotation(getDerivedOrientation(), &rotation);
    // Spreads the emissions over the frame. With a delta of 0.1 and 5 requested the step is 0.02,
    // so the particles are advanced by 0, 0.02, 0.04, 0.06 and 0.08; at a motion of 10 and unit
    // scales the last starts 0.8 further on. Without it they would leave in clumps, one per frame.
    const float step = delta / static_cast<float>(requested);
    float advance = 0.0f;
    for (unsigned int i = 0; i < requested; ++i) {
        PUParticle3D* particle = asParticle(pool.takeFreeParticle());
        // An exhausted pool ends the loop, and the rest of the request is dropped rather than kept
        // for a later frame.
        if (!particle) break;
        particle->lifeFraction = 0.0f;
        // An assignment, not addEvent: the record may be a reused one that still has EVENT_EXPIRED
        // from its last life.
        particle->events = PUParticle3D::EVENT_EMITTED;
        particle->frozen = false;
        for (PUBehaviour* behaviour : particle->ownBehaviours) behaviour->onParticleEmitted(particle);
        emitter->onParticleEmitted(particle);
        // The emitter has just set these in the technique's own space. They are turned before the
        // affectors and listeners run, so those see the final direction and may change it; the
        // advance below then uses what they left.
        rotation.transformVector(&particle->motion);
        rotation.transformVector(&particle->emissionDirection);
        for (PUAffector* affector : technique_detail::ScriptedAffectors{_affectors})
            if (affector->isEnabled()) affector->onParticleEmitted(particle);
        notifyEmitted(particle);
        Vec3 advanceBy = particle->motion;
        technique_detail::scaleEach(advanceBy, scale, _particleSystemScaleVelocity * advance);
        particle->position += advanceBy;
        advance += step;
    }
}

// A listener may remove itself (or another) while it is told: walk by index and step on only
// when the listener just told is still in its place.
template <class Tell>
void PUParticleSystem3D::tellListeners(Tell tell) {
    for (std::size_t i = 0; i < _listeners.size();) {
        PUListener* listener = _listeners[i];
        tell(listener);
        // With listeners A, B, C, if A removes itself at index 0, B slides into its place, so the
        // index stays and B is told next. If B removes A at index 1, C moves to index 1 and is
        // told next.
        if (i < _listeners.size() && _listeners[i] == listener) ++i;
    }
}

void PUParticleSystem3D::notifyEmitted(PUParticle3D* particle) {
    tellListeners([this, particle](PUListener* listener) { listener->onParticleEmitted(this, particle); });
}

// ---- particles

void PUParticleSystem3D::updateParticles(float delta) {
    // Derived values are taken once per frame, which saves decomposing the world matrix for each
    // particle. They are valid only during this walk.
    _frameScale = getDerivedScale();
    _frameRender = getPURender();
    PUParticleSystem3D* container = _parentParticleSystem.get();
    _frameContainerKeepsLocal = container && container->isKeepLocal();
    _frameContainerDelta = container ? container->getPositionDelta() : Vec3(0.0f, 0.0f, 0.0f);
    // Particles of a technique inside a container that keeps them local turn with the node unless
    // the technique keeps them itself or its render turns them.
    _frameRotatesParticles =
        _frameContainerKeepsLocal && !_keepLocal && _frameRender && !_frameRender->isRotatesAutomatically();
    // Both flags run on across all the pools: firstActive stays true until a surviving particle
    // has been processed, firstParticle until any particle has, expired ones included.
    bool firstActive = true;
    bool firstParticle = true;
    processPool(_particlePool, delta, firstActive, firstParticle);
    for (auto& entry : _emittedEmitterParticlePool) processPool(entry.second, delta, firstActive, firstParticle);
    for (auto& entry : _emittedSystemParticlePool) processPool(entry.second, delta, firstActive, firstParticle);
}

void PUParticleSystem3D::processPool(ParticlePool& pool, float delta, bool& firstActive, bool& firstParticle) {
    PURender* render = _frameRender;
    // The pool itself keeps the position of the walk, and releaseCurrentParticle relies on it.
    // Nothing called from this loop may start another walk of the same pool.
    for (PUParticle3D* particle = asParticle(pool.getFirstActive()); particle;
         particle = asParticle(pool.getNextActive())) {
        // A particle that cannot last the whole frame expires now: 0.01 left with a delta of 0.016
        // ends here. With exactly 0.016 left it is processed once more and expires in the next
        // frame that has a positive delta.
        if (particle->lifeLeft < delta) {
            particle->addEvent(PUParticle3D::EVENT_EXPIRED);
            expireParticle(particle, delta);
            pool.releaseCurrentParticle();
        } else {
            particle->processBehaviours(delta);
            // All enabled emitters that are not marked see the particle, not just the one that
            // emitted it.
            for (PUEmitter* emitter : _emitters)
                if (emitter->isEnabled() && !emitter->isMarkedForEmission()) emitter->updateParticle(particle, delta);
            for (PUAffector* affector : technique_detail::ScriptedAffectors{_affectors})
                if (affector->isEnabled()) affector->processParticle(particle, firstActive, delta);
            if (render) render->updateParticle(particle, delta, firstActive);
            if (_isEnabled) {
                if (particle->kind == PUParticle3D::EMITTER) {
                    PUEmitter* carried = carriedEmitter(particle);
                    carried->setPosition(particle->position);
                    // The visual pool has already been walked this frame, so visual particles
                    // emitted here wait until the next frame, still flagged EVENT_EMITTED.
                    emitRequested(carried, carried->countParticlesToEmit(delta), delta);
                } else if (particle->kind == PUParticle3D::TECHNIQUE) {
                    PUParticleSystem3D* carried = carriedTechnique(particle);
                    // Position and orientation are set first because the carried technique derives
                    // its transform from them during its own frame.
                    carried->setPosition3D(particle->position);
                    carried->setRotationQuat(particle->orientation);
                    carried->forceUpdate(delta);
                }
            }
            firstActive = false;
            // Stored just before moveParticle, so the two positions span this frame's move.
            particle->previousPosition = particle->position;
            moveParticle(particle, delta);
        }
        // Observers see the particle on its last frame too, with EVENT_EXPIRED set.
        for (PUObserver* observer : _observers)
            if (observer->isEnabled()) observer->updateParticle(particle, delta, firstParticle);
        // Clears the frame's events except the expiry. It has to follow moveParticle and the
        // observers, which still need EVENT_EMITTED.
        particle->events &= PUParticle3D::EVENT_EXPIRED;
        particle->lifeLeft -= delta;
        firstParticle = false;
    }
}

// Runs before the particle is released. The carried component is unprepared but not let go, as the
// record will be emitted again with it.
void PUParticleSystem3D::expireParticle(PUParticle3D* particle, float delta) {
    if (particle->kind == PUParticle3D::EMITTER) {
        carriedEmitter(particle)->unprepare();
    } else if (particle->kind == PUParticle3D::TECHNIQUE) {
        carriedTechnique(particle)->unprepareComponents();
    }
    for (PUBehaviour* behaviour : particle->ownBehaviours) behaviour->onParticleExpired(particle, delta);
    tellListeners([this, particle](PUListener* listener) { listener->onParticleExpired(this, particle); });
}

void PUParticleSystem3D::moveParticle(PUParticle3D* particle, float delta) {
    if (particle->frozen) return;
    const bool emittedNow = particle->hasEvent(PUParticle3D::EVENT_EMITTED);
    if (!emittedNow) {
        // At most one shift applies, tried in order: the emitter that made the particle, this
        // technique, then the container. Adding two would move the particle further than the node
        // it follows.
        const bool movedByEmitter = particle->emittedBy && particle->emittedBy->makeParticleLocal(particle);
        if (!movedByEmitter && !makeParticleLocal(particle) && _frameContainerKeepsLocal)
            particle->position += _frameContainerDelta;
    }
    if (_frameRotatesParticles) rotationOffset(particle->position);
    // A new particle already got its share of this frame in emitIntoPool, so a full step here
    // would put it too far ahead.
    if (emittedNow) return;
    if (_maxVelocitySet && particle->currentSpeed() > _maxVelocity) {
        const float length = particle->motion.length();
        // Shortens the motion but keeps its direction: (6, 8, 0) has length 10, so a limit of 5
        // scales it by 0.5 to (3, 4, 0). The change is stored in the particle and lasts.
        if (length > 0.0f) particle->motion *= _maxVelocity / length;
    }
    // Scaled in a copy, so that the particle's motion stays unscaled from frame to frame. A motion
    // of 10 along x with scale 2, velocity scale 1 and delta 0.1 moves it by 2.
    Vec3 step = particle->motion;
    technique_detail::scaleEach(step, _frameScale, _particleSystemScaleVelocity * delta);
    particle->position += step;
}

// Bypasses expireParticle, so neither behaviours nor listeners hear of these particles. The
// records stay in the pools for reuse.
void PUParticleSystem3D::clearAllParticles() {
    _particlePool.releaseAllParticles();
    for (auto& entry : _emittedEmitterParticlePool) entry.second.releaseAllParticles();
    for (auto& entry : _emittedSystemParticlePool) entry.second.releaseAllParticles();
}

// Leaves _poolsPrepared as it is: a caller that wants the pools filled again must reset it, as
// copyAttributesTo does.
void PUParticleSystem3D::destroyPools() {
    _particlePool.destroyAllParticles();
    for (PoolMap* pools : {&_emittedEmitterParticlePool, &_emittedSystemParticlePool}) {
        for (auto& entry : *pools) {
            // Brings the active records into the free list, so the one walk below reaches every
            // carried component and returns the reference taken in fillPools. Once the records are
            // destroyed, nothing would lead to them.
            entry.second.releaseAllParticles();
            for (Particle3D* particle : entry.second.getFreeParticleList()) {
                PUParticle3D* record = asParticle(particle);
                if (record->carriedComponent) record->carriedComponent->release();
                record->carriedComponent = nullptr;
            }
            entry.second.destroyAllParticles();
        }
        pools->clear();
    }
}

// ---- drawing

void PUParticleSystem3D::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (getAliveParticleCount() < 1) return;
    if (_render) _render->drawParticles(renderer, transform, this);
    // Carried techniques are held by particles and not added as child nodes here, so they are
    // drawn from this call. What carried emitters emit lies in this technique's own pools and goes
    // through its render.
    forEachActive(_emittedSystemParticlePool, [&](PUParticle3D* particle) {
        carriedTechnique(particle)->draw(renderer, transform, flags);
    });
}

// ---- copies

PUParticleSystem3D* PUParticleSystem3D::clone() {
    PUParticleSystem3D* system = create();
    if (!system) return nullptr;
    copyAttributesTo(system);
    // Copied by hand because a copy held by a particle has no parent node, and prepareComponents
    // reads the container's velocity scale.
    system->_parentParticleSystem = _parentParticleSystem;
    return system;
}

void PUParticleSystem3D::copyAttributesTo(PUParticleSystem3D* system) {
    // Copying onto itself would first empty the very lists that are to be copied.
    if (!system || system == this) return;
    system->removeAllEmitter();
    system->removeAllAffector();
    system->removerAllObserver();
    system->removeAllBehaviourTemplate();
    // The target loses its listeners and gets none from the source; whoever wants to hear from a
    // copy has to add a listener to it.
    system->removeAllListener();
    system->_prepared = false;  // its pools go now: nothing may stay prepared on them
    system->destroyPools();
    // The pools were destroyed, so the copy fills its own again when it is first prepared.
    system->_poolsPrepared = false;

    system->setName(getName());
    // Only the state is taken over: no start hooks run and no update is scheduled. A copy made
    // from a running technique can thus emit as soon as a container drives it.
    system->_state = _state;
    PURender* render = getPURender();
    system->setRender(render ? render->clone() : nullptr);
    system->_particleQuota = _particleQuota;
    system->_blend = _blend;
    system->_keepLocal = _keepLocal;
    system->_isEnabled = _isEnabled;

    for (PUAffector* affector : technique_detail::ScriptedAffectors{_affectors}) {
        PUAffector* copy = PUAffectorRegistry::getInstance()->createAffector(affector->getTypeName());
        // A type the registry cannot create is left out of the copy, and the rest is still copied;
        // emitters and observers are treated alike.
        if (!copy) continue;
        // The maker of a component gives it its kind (a component's own copy leaves it out), so
        // that a copy of this copy finds the kind again.
        copy->setTypeName(affector->getTypeName());
        affector->copyAttributesTo(copy);
        system->addAffector(copy);
    }
    for (PUEmitter* emitter : _emitters) {
        PUEmitter* copy = PUEmitterRegistry::getInstance()->createEmitter(emitter->getTypeName());
        if (!copy) continue;
        emitter->copyAttributesTo(copy);
        system->addEmitter(copy);
    }
    for (PUObserver* observer : _observers) {
        PUObserver* copy = PUObserverRegistry::getInstance()->createObserver(observer->getObserverType());
        if (!copy) continue;
        copy->setObserverType(observer->getObserverType());
        observer->copyAttributesTo(copy);
        system->addObserver(copy);
    }
    for (PUBehaviour* behaviour : _behaviourTemplates) system->addBehaviourTemplate(behaviour->clone());

    // Setting the quotas this late is enough, as the copy's pools are not filled before its first
    // prepare.
    system->_emittedEmitterQuota = _emittedEmitterQuota;
    system->_emittedSystemQuota = _emittedSystemQuota;
    system->_particleSystemScaleVelocity = _particleSystemScaleVelocity;
    system->_defaultWidth = _defaultWidth;
    system->_defaultHeight = _defaultHeight;
    system->_defaultDepth = _defaultDepth;
    system->_maxVelocity = _maxVelocity;
    system->_maxVelocitySet = _maxVelocitySet;
    system->_matName = _matName;
    system->_isMarkedForEmission = _isMarkedForEmission;
}

}  // namespace bolt
