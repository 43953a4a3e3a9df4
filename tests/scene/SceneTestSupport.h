#pragma once

// What the scene-graph tests share: a director made with the real action manager and renderer
// tables, a fixture that drains the autorelease pool, and a node that writes what happens to it
// into a log.

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "bolt/director/Director.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/scene/actions/ActionManager.h"
#include "bolt/scene/nodes/Camera.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scene/nodes/SceneHooksInstall.h"

namespace bolt {
namespace scene_test {

// The director takes its action manager and renderer from these tables when it is made, so they
// go in before the first director (whichever test makes it first).
inline Director* director() {
    static const bool installed = [] {
        ActionManager::installDirectorHooks();
        Renderer::installDirectorHooks();
        return true;
    }();
    (void)installed;
    return Director::getInstance();
}

inline void drainAutoreleasePool() {
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
}

class SceneGraphTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(director(), nullptr);
        installSceneGraphHooks();
    }
    void TearDown() override { drainAutoreleasePool(); }
};

// Logs "label:event" for its life cycle and "label" (or "label@flag" under a camera) for draw.
class ProbeNode : public Node {
public:
    static ProbeNode* create(const std::string& label, std::vector<std::string>* log) {
        auto* node = new (std::nothrow) ProbeNode(label, log);
        if (node) node->autorelease();
        return node;
    }

    void onEnter() override {
        Node::onEnter();
        note("enter");
    }
    void onExit() override {
        Node::onExit();
        note("exit");
    }
    void cleanup() override {
        note("cleanup");
        Node::cleanup();
    }
    void draw(Renderer*, const Mat4& transform, uint32_t flags) override {
        lastTransform = transform;
        lastFlags = flags;
        const Camera* camera = Camera::getVisitingCamera();
        if (_log) _log->push_back(camera ? _label + "@" + std::to_string(camera->getCameraFlag()) : _label);
    }
    void update(float delta) override {
        Node::update(delta);
        ++updates;
        lastDelta = delta;
    }
    void tick(float delta) { ++ticks; }

    // Runs after each logged step, as a script handler would: it may change the tree or let go.
    std::function<void(const std::string& step)> onNote;

    Mat4 lastTransform;
    uint32_t lastFlags = 0;
    int updates = 0;
    float lastDelta = 0.0f;
    int ticks = 0;

protected:
    ProbeNode(std::string label, std::vector<std::string>* log) : _label(std::move(label)), _log(log) {
        setName(_label);
    }
    void note(const char* what) {
        if (_log) _log->push_back(_label + ":" + what);
        if (onNote) onNote(what);
    }

    std::string _label;
    std::vector<std::string>* _log;
};

}  // namespace scene_test
}  // namespace bolt
