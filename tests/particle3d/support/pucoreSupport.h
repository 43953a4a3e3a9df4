#pragma once

// What the particle-system core tests share: a fixture with the real director that drains the
// autorelease pool, and base components that log what the system asks of them.

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "bolt/particle3d/core/Particle3D.h"
#include "bolt/particle3d/core/Particle3DAffector.h"
#include "bolt/particle3d/core/Particle3DEmitter.h"
#include "bolt/particle3d/core/Particle3DRender.h"
#include "bolt/particle3d/core/ParticleSystem3D.h"
#include "tests/scene/SceneTestSupport.h"

namespace bolt {
namespace pucore_test {

using Log = std::vector<std::string>;

class ParticleCoreTest : public scene_test::SceneGraphTest {};

// A base system that tests can make (the base node has no create of its own).
class BareParticleSystem : public ParticleSystem3D {
public:
    static BareParticleSystem* create() {
        auto* system = new (std::nothrow) BareParticleSystem();
        if (system) system->autorelease();
        return system;
    }
    // Lets a test give the base node a particle count so that draw goes through.
    int aliveOverride = 0;
    int getAliveParticleCount() const override { return aliveOverride; }
};

class LoggingRender : public Particle3DRender {
public:
    static LoggingRender* create(Log* log) {
        auto* render = new (std::nothrow) LoggingRender(log);
        if (render) render->autorelease();
        return render;
    }
    void drawParticles(Renderer*, const Mat4&, ParticleSystem3D*) override { _log->push_back("render:draw"); }
    void onSystemStart() override {
        Particle3DRender::onSystemStart();
        _log->push_back("render:start");
    }
    void onSystemStop() override {
        Particle3DRender::onSystemStop();
        _log->push_back("render:stop");
    }

private:
    explicit LoggingRender(Log* log) : _log(log) {}
    Log* _log;
};

// Tests number their particles through the width; the components log "<label>:<width>".
class LoggingEmitter : public Particle3DEmitter {
public:
    static LoggingEmitter* create(Log* log) {
        auto* emitter = new (std::nothrow) LoggingEmitter(log);
        if (emitter) emitter->autorelease();
        return emitter;
    }
    void updateParticle(Particle3D* particle, float) override {
        _log->push_back("emitter:" + std::to_string(static_cast<int>(particle->width)));
    }

private:
    explicit LoggingEmitter(Log* log) : _log(log) {}
    Log* _log;
};

class LoggingAffector : public Particle3DAffector {
public:
    static LoggingAffector* create(const std::string& label, Log* log) {
        auto* affector = new (std::nothrow) LoggingAffector(label, log);
        if (affector) affector->autorelease();
        return affector;
    }
    void updateParticle(Particle3D* particle, float) override {
        _log->push_back(_label + ":" + std::to_string(static_cast<int>(particle->width)));
        // Retires the particle under the pool's cursor, as a component that kills a particle does.
        if (particle->width == retireWidth) getParticleSystem()->getParticlePool().releaseCurrentParticle();
    }
    float retireWidth = 0.0f;

private:
    LoggingAffector(const std::string& label, Log* log) : _label(label), _log(log) {}
    std::string _label;
    Log* _log;
};

}  // namespace pucore_test
}  // namespace bolt
