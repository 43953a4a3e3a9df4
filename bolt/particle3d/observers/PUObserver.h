#pragma once

#include <string>
#include <vector>

#include "bolt/foundation/Ref.h"
#include "bolt/foundation/math/Vec3.h"

namespace bolt {

class PUEventHandler;
class PUParticle3D;
class PUParticleSystem3D;

// Watches one technique for a condition and, when it holds, runs its event handlers on the particle
// that met it. The technique drives the cycle: start, rescale, pre-update, one call per particle
// (expired ones included) and post-update; the concrete observers only supply the condition and, where
// it is not tied to a single particle, some of the hooks.
class PUObserver : public Ref {
public:
    // Particle kinds an observer can be limited to; the same values as a particle's kind.
    static constexpr int PARTICLE_TYPE_VISUAL = 0;
    static constexpr int PARTICLE_TYPE_TECHNIQUE = 1;
    static constexpr int PARTICLE_TYPE_EMITTER = 2;
    static constexpr int PARTICLE_TYPE_AFFECTOR = 3;
    static constexpr int PARTICLE_TYPE_SYSTEM = 4;

    static constexpr float DEFAULT_OBSERVE_INTERVAL = 0.05f;

    ~PUObserver() override;

    virtual bool isEnabled() const { return _enabled; }
    // The first call in the observer's life also fixes the value that every start restores.
    virtual void setEnabled(bool enabled);

    virtual void onSystemStart();
    virtual void onSystemStop() {}
    virtual void onRescaled(const Vec3& scale);
    // The interval countdown: decides whether this update observes.
    virtual void preUpdate(float elapsed);
    virtual void updateParticle(PUParticle3D* particle, float elapsed, bool firstParticle);
    virtual void postUpdate(float elapsed) {}
    virtual void onFirstParticle(PUParticle3D* particle, float elapsed) {}
    virtual bool checkCondition(PUParticle3D* particle, float elapsed) = 0;
    // Copies the settings and the interval state, and a twin of every handler the handler registry
    // knows by type; the target keeps its own type and the handlers it already has.
    virtual void copyAttributesTo(PUObserver* observer);
    virtual void testAndHandle(PUParticle3D* particle, float elapsed);
    // The particle is null when an observer fires outside the per-particle step.
    virtual void runEventHandlers(PUParticle3D* particle, float elapsed);

    // Retains the handler, appends it and hands it this observer and its scale.
    void addEventHandler(PUEventHandler* eventHandler);
    void releaseEventHandlers();
    const std::vector<PUEventHandler*>& getEventHandlers() const { return _eventHandlers; }

    PUParticleSystem3D* getParticleSystem() const { return _particleSystem; }
    void setParticleSystem(PUParticleSystem3D* system) { _particleSystem = system; }
    const std::string& getObserverType() const { return _type; }
    void setObserverType(const std::string& type) { _type = type; }
    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }

    float getObserveInterval() const { return _observeInterval; }
    void setObserveInterval(float interval);
    bool isObserveIntervalSet() const { return _observeIntervalSet; }
    bool isIntervalDue() const { return _intervalDue; }
    bool getObserveUntilEvent() const { return _observeUntilEvent; }
    void setObserveUntilEvent(bool observeUntilEvent) { _observeUntilEvent = observeUntilEvent; }
    bool getEventHandlersExecuted() const { return _eventHandlersExecuted; }
    bool isEnabledAtStart() const { return _enabledAtStart; }
    int getParticleTypeToObserve() const { return _particleTypeToObserve; }
    void setParticleTypeToObserve(int particleType);
    bool isParticleTypeToObserveSet() const { return _particleTypeToObserveSet; }
    const Vec3& getScale() const { return _scale; }

protected:
    PUObserver() = default;

    PUParticleSystem3D* _particleSystem = nullptr;  // not retained: the technique holds the observer
    std::string _type;
    std::string _name;
    bool _enabled = true;
    bool _enabledAtStart = true;
    bool _enabledAtStartCaptured = false;
    bool _intervalDue = true;
    bool _observeUntilEvent = false;
    bool _eventHandlersExecuted = false;
    Vec3 _scale{1.0f, 1.0f, 1.0f};
    int _particleTypeToObserve = PARTICLE_TYPE_VISUAL;
    bool _particleTypeToObserveSet = false;
    std::vector<PUEventHandler*> _eventHandlers;  // each retained
    float _observeInterval = DEFAULT_OBSERVE_INTERVAL;
    float _intervalRemainder = 0.0f;
    bool _observeIntervalSet = false;
};

}  // namespace bolt
