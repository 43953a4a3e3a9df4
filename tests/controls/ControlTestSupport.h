#pragma once

// What the control tests share: the menu fixture (a real GL view whose touch entry takes injected
// fingers, a running scene, a bundle to write images into), a target that journals the events it
// receives, and a script engine that records the control events sent to scripts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bolt/controls/Control.h"
#include "bolt/director/script/ScriptEngineRegistry.h"
#include "tests/director/FakeScriptEngine.h"
#include "tests/text-and-drawing/menus/MenuTestSupport.h"

namespace bolt {
namespace control_test {

using extension::Control;
using extension::ControlAction;
using extension::ControlEvent;

// A target whose actions append "<name><event bit> " to a shared journal.
class Recorder : public Ref {
public:
    explicit Recorder(std::string* journal, std::string name = "") : _journal(journal), _name(name) {}
    void heard(Ref*, int controlEvent) { *_journal += _name + std::to_string(controlEvent) + " "; }
    void other(Ref*, int controlEvent) { *_journal += _name + "o" + std::to_string(controlEvent) + " "; }

    static ControlAction heardAction() { return static_cast<ControlAction>(&Recorder::heard); }
    static ControlAction otherAction() { return static_cast<ControlAction>(&Recorder::other); }

private:
    std::string* _journal;
    std::string _name;
};

// A target that takes the sending control off its parent ("the knob closes its panel") while armed;
// once the scene alone held the control, that frees it as soon as nothing else holds it.
class Remover : public Ref {
public:
    void remove(Ref* sender, int) {
        ++calls;
        if (armed) static_cast<Node*>(sender)->removeFromParent();
    }
    static ControlAction removeAction() { return static_cast<ControlAction>(&Remover::remove); }

    bool armed = true;
    int calls = 0;
};

// Keeps the value each control event pointed to while the event was alive.
class ControlEventEngine : public fake_engine::FakeScriptEngine {
public:
    struct ControlSent {
        void* control;
        int mask;
    };
    int sendScriptEvent(ScriptEngineEvent* event) override {
        if (event && event->kind == kScriptEventControl) {
            auto* data = static_cast<ScriptObjectData*>(event->data);
            controlEvents.push_back({data->object, *static_cast<int*>(data->value)});
        }
        return FakeScriptEngine::sendScriptEvent(event);
    }
    std::vector<ControlSent> controlEvents;
};

class ControlTest : public menu_test::MenuTest {
protected:
    void TearDown() override {
        ScriptEngineRegistry::getInstance()->setEngine(nullptr);
        MenuTest::TearDown();
    }

    // The control on the running scene with its bottom-left corner at (x, y), its target-actions for
    // every event bit journalled.
    template <typename C>
    C* show(C* control, float x, float y) {
        control->setAnchorPoint(Vec2::ZERO);
        control->setPosition(x, y);
        scene->addChild(control);
        listen(control);
        return control;
    }
    void listen(Control* control) {
        control->addTargetAction(&recorder, Recorder::heardAction(), 0x1FF);
    }

    // A plain image of one colour in the bundle; its path.
    std::string solid(const std::string& name, int width, int height, const Color4B& colour) {
        return writeImage(name, width, height, [colour](int, int) { return colour; });
    }
    // Empties the autorelease pool: what the scene shows is then held by the scene alone.
    static void drainPool() { AutoreleasePoolManager::getInstance()->getCurrentPool()->clear(); }
    // Draws the scene onto a cleared frame.
    void renderScene() { render(scene); }

    std::string events;
    Recorder recorder{&events};
};

}  // namespace control_test
}  // namespace bolt
