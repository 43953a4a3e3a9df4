#pragma once

// What the observer and event-handler tests share: handlers that record their calls, and observers
// and handlers built from script text the way an effect file builds them.

#include <gtest/gtest.h>

#include <string>

#include "bolt/particle3d/core/PUParticleSystem3D.h"
#include "bolt/particle3d/emitters/PUEmitter.h"
#include "bolt/particle3d/handlers/PUEventHandler.h"
#include "bolt/particle3d/observers/PUObserver.h"
#include "bolt/particle3d/observers/PUObserverTranslator.h"
#include "bolt/particle3d/script/PUScriptCompiler.h"
#include "tests/scene/SceneTestSupport.h"

namespace bolt {
namespace puobserve_test {

// Counts its calls and remembers what the last one was given.
class RecordingHandler : public PUEventHandler {
public:
    static RecordingHandler* create() {
        auto* handler = new RecordingHandler();
        handler->autorelease();
        return handler;
    }
    void handle(PUParticleSystem3D* technique, PUParticle3D* particle, float elapsed) override {
        ++calls;
        lastTechnique = technique;
        lastParticle = particle;
    }
    int calls = 0;
    PUParticleSystem3D* lastTechnique = nullptr;
    PUParticle3D* lastParticle = nullptr;
};

// A named emitter that emits nothing on its own: the particles it makes are the ones a handler forces.
class QuietEmitter : public PUEmitter {
public:
    static QuietEmitter* create(const std::string& name) {
        auto* emitter = new QuietEmitter();
        emitter->setName(name);
        emitter->autorelease();
        return emitter;
    }
    PUEmitter* clone() override { return create(getName()); }
    unsigned int countParticlesToEmit(float) override { return 0; }
};

// The real director (techniques are nodes) and a drained autorelease pool after each test.
class PUObserveTest : public scene_test::SceneGraphTest {
protected:
    // The first technique of a system built from a file of the test data folder, or null.
    static PUParticleSystem3D* techniqueFromFile(const std::string& name) {
        PUParticleSystem3D* system = PUParticleSystem3D::create(std::string(BOLT_TEST_DATA_DIR) + "/" + name);
        if (system == nullptr) {
            return nullptr;
        }
        for (Node* child : system->getChildren()) {
            if (auto* technique = dynamic_cast<PUParticleSystem3D*>(child)) {
                return technique;
            }
        }
        return nullptr;
    }

    // Compiles `observerText` inside a technique object and translates the observer object with its
    // handlers. `technique`, when given, is the technique the observer joins. Returns the first observer
    // built (alive until the test ends), or null.
    PUObserver* observerFromScript(const std::string& observerText, PUParticleSystem3D* technique = nullptr) {
        PUAbstractNodeList nodes;
        const std::string text = "system s {\n technique t {\n" + observerText + "\n }\n}\n";
        if (!PUScriptCompiler::getInstance()->compileText(text, "observer_test.pu", nodes) || nodes.empty() ||
            nodes.front()->type != PUAbstractNode::Object) {
            return nullptr;
        }
        auto* system = static_cast<PUObjectAbstractNode*>(nodes.front().get());
        if (system->children.empty() || system->children.front()->type != PUAbstractNode::Object) {
            return nullptr;  // a mangled script whose technique did not survive
        }
        auto* techniqueNode = static_cast<PUObjectAbstractNode*>(system->children.front().get());
        techniqueNode->context = technique;
        PUObserverTranslator translator;
        PUObserver* observer = nullptr;
        for (auto& child : techniqueNode->children) {
            translator.translateNode(PUScriptCompiler::getInstance(), child.get());
            observer = observer != nullptr ? observer : translator.getObserver();
        }
        return observer;
    }
};

}  // namespace puobserve_test
}  // namespace bolt
