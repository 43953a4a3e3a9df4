#pragma once

#include <cstdint>
#include <vector>

#include "bolt/particle3d/core/ParticlePool.h"
#include "bolt/renderer/BlendFunc.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scene/sprites/TextureProtocol.h"

namespace bolt {

class Particle3DAffector;
class Particle3DEmitter;
class Particle3DRender;

// A scene node that owns a population of 3D particles, one emitter, an ordered list of affectors
// and one render. The scripted system derives from it and replaces update, draw and the state
// operations; these remain the defaults of any derived system that does not.
class ParticleSystem3D : public Node, public BlendProtocol {
public:
    enum class State : int32_t { STOP = 0, RUNNING = 1, PAUSE = 2 };

    ~ParticleSystem3D() override;

    void update(float delta) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override;

    virtual void startParticleSystem();
    virtual void stopParticleSystem();
    virtual void pauseParticleSystem();
    virtual void resumeParticleSystem();
    virtual int getAliveParticleCount() const;

    int getState() const { return static_cast<int>(_state); }
    State getStateEnum() const { return _state; }

    // A component another live system holds is refused (with a log line): both would drive it, and
    // its link back would answer to only one of them.
    void setEmitter(Particle3DEmitter* emitter);
    Particle3DEmitter* getEmitter() const { return _emitter; }
    virtual void setRender(Particle3DRender* render);
    Particle3DRender* getRender() const { return _render; }
    virtual void addAffector(Particle3DAffector* affector);
    void removeAffector(int index);
    void removeAllAffector();
    const std::vector<Particle3DAffector*>& getAffectors() const { return _affectors; }
    Particle3DAffector* getAffectorAt(int index) const;

    void setParticleQuota(unsigned int quota) { _particleQuota = quota; }
    unsigned int getParticleQuota() const { return _particleQuota; }
    void setKeepLocal(bool keepLocal) { _keepLocal = keepLocal; }
    bool isKeepLocal() const { return _keepLocal; }
    void setEnabled(bool enabled) { _isEnabled = enabled; }
    bool isEnabled() const { return _isEnabled; }

    ParticlePool& getParticlePool() { return _particlePool; }
    const ParticlePool& getParticlePool() const { return _particlePool; }

protected:
    ParticleSystem3D();

    // Whether this system holds the component as one of its parts.
    virtual bool holdsComponent(const Ref* component) const;
    // False, with a log line, when a live system other than this one (the component's owner) holds it.
    bool mayTake(const ParticleSystem3D* owner, const Ref* component, const char* kind) const;

    State _state = State::STOP;
    Particle3DEmitter* _emitter = nullptr;
    std::vector<Particle3DAffector*> _affectors;
    Particle3DRender* _render = nullptr;
    ParticlePool _particlePool;
    unsigned int _particleQuota = 0;
    BlendFunc _blend = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    bool _keepLocal = false;
    bool _isEnabled = true;
};

}  // namespace bolt
