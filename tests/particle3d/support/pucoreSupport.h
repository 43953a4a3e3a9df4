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

// The engine's create pattern for the test classes: made without throwing, then autoreleased.
template <class T>
T* autoreleased(T* object) {
    if (object) object->autorelease();
    return object;
}

class ParticleCoreTest : public scene_test::SceneGraphTest {};

// A base system that tests can make (the base node has no create of its own).
class BareParticleSystem : public ParticleSystem3D {
public:
    static BareParticleSystem* create() {
        return autoreleased(new (std::nothrow) BareParticleSystem());
    }
    // Lets a test give the base node a particle count so that draw goes through.
    int aliveOverride = 0;
    int getAliveParticleCount() const override { return aliveOverride; }
};

class LoggingRender : public Particle3DRender {
public:
    static LoggingRender* create(Log* log) {
        return autoreleased(new (std::nothrow) LoggingRender(log));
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
        return autoreleased(new (std::nothrow) LoggingEmitter(log));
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
        return autoreleased(new (std::nothrow) LoggingAffector(label, log));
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

// ---- components of scripted techniques, for the technique's own tests

#include "bolt/particle3d/affectors/PUAffector.h"
#include "bolt/particle3d/core/PUBehaviour.h"
#include "bolt/particle3d/core/PUListener.h"
#include "bolt/particle3d/core/PUParticle3D.h"
#include "bolt/particle3d/core/PUParticleSystem3D.h"
#include "bolt/particle3d/emitters/PUEmitter.h"
#include "bolt/particle3d/observers/PUObserver.h"
#include "bolt/particle3d/render/PURender.h"

namespace bolt {
namespace pucore_test {

// Emits `perUpdate` particles each update at its position, moving along +y at `speed` and living
// `life` seconds, and logs every hook. With emits kind and name set, prepare finds the emitted
// emitter of its technique or the emitted technique among the container's children.
class TestEmitter : public PUEmitter {
public:
    static TestEmitter* create(const std::string& label, Log* log) {
        return autoreleased(new (std::nothrow) TestEmitter(label, log));
    }
    unsigned int countParticlesToEmit(float) override {
        note("count");
        return perUpdate;
    }
    void onParticleEmitted(PUParticle3D* particle) override {
        note("emitted");
        particle->emittedBy = this;
        particle->position = getPosition();
        particle->motion = Vec3(0.0f, speed, 0.0f);
        particle->emissionSpeed = speed;
        particle->emissionMotionLength = speed;
        particle->lifeLeft = particle->lifeSpan = life;
    }
    void updateParticle(Particle3D*, float) override { note("update"); }
    void prepare() override {
        note("prepare");
        auto* technique = static_cast<PUParticleSystem3D*>(getParticleSystem());
        if (getEmitsKind() == EMITS_EMITTER && technique) {
            PUEmitter* found = technique->getEmitter(getEmitsName());
            if (found) found->setMarkedForEmission(true);
            _emitsComponent = found;
        } else if (getEmitsKind() == EMITS_TECHNIQUE && technique && technique->getParentParticleSystem()) {
            for (Node* child : technique->getParentParticleSystem()->getChildren()) {
                if (child->getName() != getEmitsName()) continue;
                static_cast<PUParticleSystem3D*>(child)->setMarkedForEmission(true);
                _emitsComponent = child;
                break;
            }
        }
    }
    void unprepare() override { note("unprepare"); }
    void preUpdate(float) override { note("pre"); }
    void postUpdate(float) override { note("post"); }
    void onSystemStart() override { note("start"); }
    void onSystemStop() override { note("stop"); }
    void onSystemPause() override { note("pause"); }
    void onSystemResume() override { note("resume"); }
    PUEmitter* clone() override {
        auto* copy = create(_label, _log);
        if (!copy) return nullptr;
        copyAttributesTo(copy);
        copy->setName(getName());
        copy->setEmitsKind(getEmitsKind());
        copy->setEmitsName(getEmitsName());
        copy->setMarkedForEmission(isMarkedForEmission());
        copy->perUpdate = perUpdate;
        copy->speed = speed;
        copy->life = life;
        copy->quiet = quiet;
        return copy;
    }

    unsigned int perUpdate = 1;
    float speed = 10.0f;
    float life = 1.0f;
    bool quiet = false;  // copies emitted as particles would drown the log

private:
    TestEmitter(const std::string& label, Log* log) : _label(label), _log(log) {}
    void note(const char* what) {
        if (!quiet && _log) _log->push_back(_label + ":" + what);
    }
    std::string _label;
    Log* _log;
};

// A technique whose copies take clones of its emitters: the emitter registry, through which real
// copies recreate their emitters, knows no test emitters.
class TestTechnique : public PUParticleSystem3D {
public:
    static TestTechnique* create() {
        return autoreleased(new (std::nothrow) TestTechnique());
    }
    PUParticleSystem3D* clone() override {
        TestTechnique* copy = create();
        if (!copy) return nullptr;
        copyAttributesTo(copy);
        copy->setParentParticleSystem(getParentParticleSystem());  // as the engine's copies do
        for (PUEmitter* emitter : getEmitters()) copy->addEmitter(emitter->clone());
        return copy;
    }
};

// A render that draws nothing and logs what the technique asks of it.
class TestRender : public PURender {
public:
    static TestRender* create(Log* log) { return autoreleased(new (std::nothrow) TestRender(log)); }
    void drawParticles(Renderer*, const Mat4&, ParticleSystem3D*) override { note("draw"); }
    void prepare() override { note("prepare"); }
    void unprepare() override { note("unprepare"); }
    void updateParticle(PUParticle3D*, float, bool firstParticle) override {
        note(firstParticle ? "update-first" : "update");
    }
    PURender* clone() override {
        TestRender* copy = create(_log);
        if (copy) copyAttributesTo(copy);
        return copy;
    }
    void setRotatesAutomatically(bool rotates) { _rotatesAutomatically = rotates; }

private:
    explicit TestRender(Log* log) : _log(log) {}
    void note(const char* what) {
        if (_log) _log->push_back(std::string("render:") + what);
    }
    Log* _log;
};

class TestAffector : public PUAffector {
public:
    static TestAffector* create(const std::string& label, Log* log) {
        return autoreleased(new (std::nothrow) TestAffector(label, log));
    }
    void affectParticle(PUParticle3D*, float) override { note("affect"); }
    void onParticleEmitted(PUParticle3D*) override { note("emitted"); }
    void prepare() override { note("prepare"); }
    void unprepare() override { note("unprepare"); }
    void preUpdate(float) override { note("pre"); }
    void postUpdate(float) override { note("post"); }
    void onSystemStart() override { note("start"); }
    void onSystemStop() override { note("stop"); }
    void onSystemPause() override { note("pause"); }
    void onSystemResume() override { note("resume"); }

private:
    TestAffector(const std::string& label, Log* log) : _label(label), _log(log) {}
    void note(const char* what) { _log->push_back(_label + ":" + what); }
    std::string _label;
    Log* _log;
};

class TestObserver : public PUObserver {
public:
    static TestObserver* create(const std::string& label, Log* log) {
        return autoreleased(new (std::nothrow) TestObserver(label, log));
    }
    bool checkCondition(PUParticle3D*, float) override { return false; }
    void updateParticle(PUParticle3D* particle, float, bool firstParticle) override {
        note(std::string("observe") + (firstParticle ? "-first" : "") +
             (particle->hasEvent(PUParticle3D::EVENT_EXPIRED) ? "-expired" : ""));
    }
    void preUpdate(float) override { note("pre"); }
    void postUpdate(float) override { note("post"); }
    void onSystemStart() override { note("start"); }
    void onSystemStop() override { note("stop"); }

private:
    TestObserver(const std::string& label, Log* log) : _label(label), _log(log) {}
    void note(const std::string& what) { _log->push_back(_label + ":" + what); }
    std::string _label;
    Log* _log;
};

class TestBehaviour : public PUBehaviour {
public:
    static TestBehaviour* create(Log* log) {
        return autoreleased(new (std::nothrow) TestBehaviour(log));
    }
    void prepare() override { _log->push_back("behaviour:prepare"); }
    void unprepare() override { _log->push_back("behaviour:unprepare"); }
    void updateParticle(PUParticle3D*, float) override { _log->push_back("behaviour:update"); }
    void onParticleEmitted(PUParticle3D*) override { _log->push_back("behaviour:emitted"); }
    void onParticleExpired(PUParticle3D*, float) override { _log->push_back("behaviour:expired"); }
    PUBehaviour* clone() override {
        auto* copy = create(_log);
        if (copy) copyAttributesTo(copy);
        return copy;
    }

private:
    explicit TestBehaviour(Log* log) : _log(log) {}
    Log* _log;
};

class TestListener : public PUListener {
public:
    explicit TestListener(Log* log) : _log(log) {}
    void onParticleEmitted(PUParticleSystem3D* system, PUParticle3D*) override {
        _log->push_back("listener:emitted");
        if (removeSelfOnEmission) system->removeListener(this);
    }
    void onParticleExpired(PUParticleSystem3D*, PUParticle3D*) override { _log->push_back("listener:expired"); }
    bool removeSelfOnEmission = false;

private:
    Log* _log;
};

}  // namespace pucore_test
}  // namespace bolt
