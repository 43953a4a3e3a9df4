#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "bolt/foundation/RefPtr.h"
#include "bolt/foundation/WeakRef.h"
#include "bolt/foundation/math/Mat4.h"
#include "bolt/foundation/math/Quaternion.h"
#include "bolt/foundation/math/Vec3.h"
#include "bolt/particle3d/core/ParticleSystem3D.h"

namespace bolt {

class PUAffector;
class PUBehaviour;
class PUEmitter;
class PUListener;
class PUObserver;
class PUParticle3D;
class PURender;

// The node that plays a scripted particle effect. One class serves two roles: the system made from
// a script is a container whose technique children are PUParticleSystem3D nodes too, and start,
// stop, pause and resume forward to them; a technique holds the emitters, affectors, observers,
// behaviour templates, render and listeners, and the visual, emitted-emitter and emitted-technique
// particle pools. Every particle is created once, when the technique is first prepared.
class PUParticleSystem3D : public ParticleSystem3D {
public:
    using PoolMap = std::map<std::string, ParticlePool>;

    static constexpr unsigned int DEFAULT_PARTICLE_QUOTA = 500;
    static constexpr unsigned int DEFAULT_EMITTED_EMITTER_QUOTA = 50;
    static constexpr unsigned int DEFAULT_EMITTED_SYSTEM_QUOTA = 10;
    static constexpr float DEFAULT_WIDTH = 50.0f;
    static constexpr float DEFAULT_HEIGHT = 50.0f;
    static constexpr float DEFAULT_DEPTH = 50.0f;
    static constexpr float DEFAULT_MAX_VELOCITY = 9999.0f;
    // Script quotas are bounded: every particle of every pool is allocated up front.
    static constexpr unsigned int MAX_PARTICLE_QUOTA = 100000;
    static constexpr unsigned int MAX_EMITTED_QUOTA = 1000;

    static PUParticleSystem3D* create();
    // The file-based overloads and loadScriptFile belong to the script front end and are defined
    // there (bolt/particle3d/script/), beside the compiler and translate manager they drive.
    // Builds a system from a particle script and the materials of its sibling "materials" folder.
    static PUParticleSystem3D* create(const std::string& filePath);
    // Builds a system from a particle script and one material file.
    static PUParticleSystem3D* create(const std::string& filePath, const std::string& materialPath);

    ~PUParticleSystem3D() override;

    // Node slots.
    void update(float delta) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    // Taken out of its parent on the stage, the technique unprepares when its render keeps nodes in
    // the scene (a ribbon render's, in that parent): they leave with their handlers while the tree is
    // whole. The next update prepares it again wherever it is.
    void onExit() override;

    void startParticleSystem() override;
    void stopParticleSystem() override;
    void pauseParticleSystem() override;
    void resumeParticleSystem() override;
    int getAliveParticleCount() const override;

    // A new system with this one's setup (components copied through their registries), no
    // children and empty pools; emitted techniques are such copies, and share this one's container.
    virtual PUParticleSystem3D* clone();
    // The setup only: the container link stays the target's, which may sit in no container at all.
    virtual void copyAttributesTo(PUParticleSystem3D* system);

    // Runs one update whatever the state.
    void forceUpdate(float delta);

    bool loadScriptFile(const std::string& filePath);

    // The render replaced is unprepared here, while the system is whole (its nodes' handlers run);
    // the new one is prepared with the technique's next preparation.
    void setRender(Particle3DRender* render) override;

    // Components. The affector list of a technique takes scripted affectors (PUAffector) only.
    void addAffector(Particle3DAffector* affector) override;
    // The affector list typed as what it holds (a copy, for callers outside the update).
    std::vector<PUAffector*> getPUAffectors() const;
    void addEmitter(PUEmitter* emitter);
    void removeAllEmitter();
    PUEmitter* getEmitter(const std::string& name) const;
    const std::vector<PUEmitter*>& getEmitters() const { return _emitters; }
    PUAffector* getAffector(const std::string& name) const;
    void addObserver(PUObserver* observer);
    void removerAllObserver();
    PUObserver* getObserver(const std::string& name) const;
    const std::vector<PUObserver*>& getObservers() const { return _observers; }
    void addBehaviourTemplate(PUBehaviour* behaviour);
    void removeAllBehaviourTemplate();
    const std::vector<PUBehaviour*>& getBehaviourTemplates() const { return _behaviourTemplates; }
    void addListener(PUListener* listener);
    void removeListener(PUListener* listener);
    void removeAllListener();
    const std::vector<PUListener*>& getListeners() const { return _listeners; }
    // The render as the scripted families see it (null when none or not a PURender).
    PURender* getPURender() const;

    // Emits count particles for one of this technique's emitters at once, all at its present
    // position; an emitter it does not hold emits nothing.
    void forceEmission(PUEmitter* emitter, unsigned int count);
    // Retires every active particle of every pool without telling behaviours or listeners.
    void clearAllParticles();
    // Adds positionDelta to the particle when this technique keeps its particles local.
    bool makeParticleLocal(PUParticle3D* particle);
    // Turns a position about rotationCentre by the node's rotation since the previous update.
    void rotationOffset(Vec3& pos);
    void calulateRotationOffset();

    // Pools.
    PoolMap& getEmittedEmitterParticlePool() { return _emittedEmitterParticlePool; }
    const PoolMap& getEmittedEmitterParticlePool() const { return _emittedEmitterParticlePool; }
    PoolMap& getEmittedSystemParticlePool() { return _emittedSystemParticlePool; }
    const PoolMap& getEmittedSystemParticlePool() const { return _emittedSystemParticlePool; }

    // Settings and state.
    float getParticleSystemScaleVelocity() const { return _particleSystemScaleVelocity; }
    void setParticleSystemScaleVelocity(float scaleVelocity) { _particleSystemScaleVelocity = scaleVelocity; }
    float getTimeElapsedSinceStart() const { return _timeElapsedSinceStart; }
    float getDefaultWidth() const { return _defaultWidth; }
    void setDefaultWidth(float width) { _defaultWidth = width; }
    float getDefaultHeight() const { return _defaultHeight; }
    void setDefaultHeight(float height) { _defaultHeight = height; }
    float getDefaultDepth() const { return _defaultDepth; }
    void setDefaultDepth(float depth) { _defaultDepth = depth; }
    float getMaxVelocity() const { return _maxVelocity; }
    void setMaxVelocity(float maxVelocity);
    bool isMaxVelocitySet() const { return _maxVelocitySet; }
    const std::string& getMaterialName() const { return _matName; }
    void setMaterialName(const std::string& name) { _matName = name; }
    bool isMarkedForEmission() const { return _isMarkedForEmission; }
    void setMarkedForEmission(bool isMarked) { _isMarkedForEmission = isMarked; }
    unsigned int getEmittedEmitterQuota() const { return _emittedEmitterQuota; }
    void setEmittedEmitterQuota(unsigned int quota);
    unsigned int getEmittedSystemQuota() const { return _emittedSystemQuota; }
    void setEmittedSystemQuota(unsigned int quota);
    // The container; null once it is gone or the technique has left it.
    PUParticleSystem3D* getParentParticleSystem() const { return _parentParticleSystem.get(); }
    void setParentParticleSystem(PUParticleSystem3D* parent) { _parentParticleSystem = parent; }
    // Leaving the container (or moving to another node) ends the container link.
    void setParent(Node* parent) override;
    bool isPrepared() const { return _prepared; }
    bool arePoolsPrepared() const { return _poolsPrepared; }

    // The node's transform as the particles see it: its own when this is an emitted copy,
    // otherwise its world transform.
    Vec3 getDerivedPosition();
    Quaternion getDerivedOrientation();
    Vec3 getDerivedScale();
    const Vec3& getPositionDelta() const { return _positionDelta; }
    const Quaternion& getRotationOffsetQuat() const { return _rotationOffset; }
    const Vec3& getRotationCentre() const { return _rotationCentre; }

    // The steps of one update, also run on emitted technique copies by their emitting technique.
    void prepareComponents();
    void unprepareComponents();
    void rescaleComponents(const Vec3& scale);
    void runPreUpdates(float delta);
    void runPostUpdates(float delta);

protected:
    PUParticleSystem3D();

    bool holdsComponent(const Ref* component) const override;

    void emitFromEmitters(float delta);
    void emitRequested(PUEmitter* emitter, unsigned int requested, float delta);
    void emitIntoPool(ParticlePool& pool, PUEmitter* emitter, unsigned int requested, float delta);
    void updateParticles(float delta);
    void processPool(ParticlePool& pool, float delta, bool& firstActive, bool& firstParticle);
    void expireParticle(PUParticle3D* particle, float delta);
    void moveParticle(PUParticle3D* particle, float delta);
    void finishStop();
    // Particles that name one of these emitters as theirs forget it: the emitters are let go.
    void forgetEmitters(std::vector<PUEmitter*> emitters);
    // The technique children, held for a walk that starts or stops them: a technique's render may
    // take nodes out of this system's children while it is told.
    std::vector<RefPtr<PUParticleSystem3D>> techniqueChildren();
    void fillPools();
    // Deletes every particle of every pool, releasing what emitter and technique particles carry.
    void destroyPools();
    void notifyEmitted(PUParticle3D* particle);
    template <class Tell>
    void tellListeners(Tell tell);

    std::vector<PUEmitter*> _emitters;
    std::vector<PUObserver*> _observers;
    PoolMap _emittedEmitterParticlePool;
    PoolMap _emittedSystemParticlePool;
    unsigned int _emittedEmitterQuota = DEFAULT_EMITTED_EMITTER_QUOTA;
    unsigned int _emittedSystemQuota = DEFAULT_EMITTED_SYSTEM_QUOTA;
    std::vector<PUBehaviour*> _behaviourTemplates;
    std::vector<PUListener*> _listeners;
    bool _prepared = false;
    bool _poolsPrepared = false;
    float _particleSystemScaleVelocity = 1.0f;
    float _timeElapsedSinceStart = 0.0f;
    Quaternion _rotationOffset;
    Vec3 _rotationCentre{0.0f, 0.0f, 0.0f};
    float _defaultWidth = DEFAULT_WIDTH;
    float _defaultHeight = DEFAULT_HEIGHT;
    float _defaultDepth = DEFAULT_DEPTH;
    float _maxVelocity = DEFAULT_MAX_VELOCITY;
    bool _maxVelocitySet = false;
    std::string _matName;
    bool _isMarkedForEmission = false;
    Vec3 _positionDelta{0.0f, 0.0f, 0.0f};
    Vec3 _latestPosition{0.0f, 0.0f, 0.0f};
    Quaternion _latestOrientation;
    // The container owns its techniques, so the link back does not own it.
    WeakRef<PUParticleSystem3D> _parentParticleSystem;
    // Taken once per update rather than decomposing the world transform for every particle.
    Vec3 _frameScale{1.0f, 1.0f, 1.0f};
    Mat4 _rotationOffsetMatrix;
    PURender* _frameRender = nullptr;
    bool _frameRotatesParticles = false;
    bool _frameContainerKeepsLocal = false;
    Vec3 _frameContainerDelta{0.0f, 0.0f, 0.0f};
};

}  // namespace bolt
