#pragma once

// What the transition tests share: the real director, scheduler, action manager and renderer on
// the headless 960 x 640 surface, a virtual clock to step frames with, and scenes filled with one
// colour.

#include <gtest/gtest.h>

#include <vector>

#include "bolt/director/Director.h"
#include "bolt/effects/transitions/TransitionScene.h"
#include "bolt/scene/layers/LayerColor.h"
#include "bolt/scene/nodes/Scene.h"
#include "sim/Clock.h"
#include "tests/renderer/RendererTestSupport.h"
#include "tests/scene/SceneTestSupport.h"

namespace bolt {
namespace transitions_test {

constexpr float kWindowWidth = 960.0f;
constexpr float kWindowHeight = 640.0f;

class TransitionsTest : public renderer_test::RenderingTest {
protected:
    void SetUp() override {
        ASSERT_NE(scene_test::director(), nullptr);
        RenderingTest::SetUp();
        if (HasFatalFailure()) return;
        installSceneGraphHooks();  // the renderer fixture clears the renderer's scene table
    }
    void TearDown() override { RenderingTest::TearDown(); }

    // A scene covered by one colour.
    static Scene* coloured(const Color4B& color) {
        Scene* scene = Scene::create();
        if (!scene) return nullptr;
        scene->addChild(LayerColor::create(color));
        return scene;
    }

    // One frame after the clock moved on by the step.
    void frame(double seconds) {
        clock.advance(seconds);
        director->drawScene();
    }

    // Runs the scene as the director's only one.
    void runScene(Scene* scene) {
        director->runWithScene(scene);
        frame(0.0);
    }

    // Hands the transition to the director and runs until its actions have taken their first
    // step, so that the next frame's step is the time into the transition.
    void startTransition(TransitionScene* transition) {
        director->replaceScene(transition);
        frame(1.0 / 60.0);  // the switch: the transition enters and starts its actions
        frame(1.0 / 60.0);  // their first step, at time 0
    }

    // Frames of the step until the director runs the scene (at most the given count).
    bool runUntilRunning(Scene* scene, int frames = 600, double step = 1.0 / 30.0) {
        for (int i = 0; i < frames && director->getRunningScene() != scene; ++i) frame(step);
        return director->getRunningScene() == scene;
    }

    sim::ScopedVirtualClock clock{1000.0};
};

}  // namespace transitions_test
}  // namespace bolt
