#pragma once

// The fixture of the script touch tests: the script host's fixture plus a GL view on the headless
// surface through whose touch entry fingers are injected as the device view reports them, a
// running scene, the node touch functions opened, and a script "EventDispatcher" that journals
// every delivery as "tag:eventNumber:phase:name" (with the point ids for all-at-once events).

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "bolt/director/Director.h"
#include "bolt/director/events/EventDispatcher.h"
#include "bolt/platform/ios/BTEAGLView.h"
#include "bolt/platform/ios/GLViewImpl.h"
#include "bolt/renderer/textures/TextureCache.h"
#include "bolt/scene/nodes/Scene.h"
#include "bolt/scripting/lua-bindings/touch/LuaEventNode.h"
#include "bolt/scripting/lua-bindings/touch/LuaNodeTouchApi.h"
#include "bolt/scripting/lua-bindings/touch/LuaTouchEventManager.h"
#include "sim/GLSurface.h"
#include "sim/SurfaceView.h"
#include "tests/scripting/support/ScriptTestSupport.h"

namespace bolt {
namespace script_touch_test {

constexpr float kViewWidth = 160;
constexpr float kViewHeight = 120;

// A GL view on the headless surface, made once for the whole run. It is not made the director's
// view: the other script tests expect a director without one, so GL locations are the view's
// points here.
inline GLViewImpl* touchView() {
    static GLViewImpl* view = [] {
        BTEAGLView* native = BTEAGLView::viewWithFrame(Rect(0, 0, kViewWidth, kViewHeight),
                                                       kEAGLColorFormatRGBA8, kDepthFormat24Stencil8);
        GLViewImpl* made = native ? GLViewImpl::createWithEAGLView(native) : nullptr;
        if (made) made->retain();
        return made;
    }();
    return view;
}

class ScriptTouchTest : public script_test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        if (HasFatalFailure()) return;
        view = touchView();
        ASSERT_NE(view, nullptr);
        native = view->getEAGLView();
        ASSERT_NE(native, nullptr);
        ASSERT_TRUE(native->context()->makeCurrent());
        ASSERT_EQ(Director::getInstance()->getOpenGLView(), nullptr);
        ASSERT_FLOAT_EQ(view->getScaleX(), 1.0f);
        // A director without a view keeps its dispatcher off; it is given back as it was.
        dispatcherWasEnabled = Director::getInstance()->getEventDispatcher()->isEnabled();
        Director::getInstance()->getEventDispatcher()->setEnabled(true);

        lua_bolt_open_node_touch_api(L);
        run(R"(
            journal = {}
            answers = {}
            function near(a, b) return math.abs(a - b) < 1e-3 end
            bt.Node.EventDispatcher = function(node, eventNumber, event)
                local tag = node:getTag()
                local entry = tag .. ':' .. eventNumber .. ':' .. event.phase .. ':' .. event.name
                if event.mode == 0 then
                    local ids = {}
                    for key, point in pairs(event.points) do
                        assert(key == point.id and type(point.id) == 'string')
                        ids[#ids + 1] = point.id
                    end
                    table.sort(ids)
                    entry = entry .. '[' .. table.concat(ids, ',') .. ']'
                end
                journal[#journal + 1] = entry
                lastEvent = event
                local answer = answers[tag]
                if type(answer) == 'function' then return answer(node, event) end
                if answer == nil then return true end
                return answer
            end
        )");

        scene = Scene::create();
        scene->retain();
        if (Director::getInstance()->getRunningScene()) {
            Director::getInstance()->replaceScene(scene);
        } else {
            Director::getInstance()->pushScene(scene);
        }
        Director::getInstance()->drawScene();
        ASSERT_EQ(Director::getInstance()->getRunningScene(), scene);
    }

    void TearDown() override {
        cancelFingers();
        // Drop every record while the interpreter still exists; the managers end with the last one.
        while (LuaNodeManager* records = LuaNodeManager::peekInstance()) {
            if (records->getEventNodes().empty()) break;
            LuaEventNode* record = records->getEventNodes().at(0);
            record->retain();
            record->setTouchEnabled(false);
            record->detachNode();
            records->removeEventNode(record);
            record->release();
        }
        if (scene) {
            Director::getInstance()->replaceScene(Scene::create());
            Director::getInstance()->drawScene();
            scene->release();
            scene = nullptr;
        }
        Director::getInstance()->getEventDispatcher()->setEnabled(dispatcherWasEnabled);
        ScriptTest::TearDown();
    }

    // A node of the given tag and box (position and size in the parent's space, anchor at its
    // lower left), added to the parent (the scene when null) and handed to scripts as global "n<tag>".
    Node* addNode(int tag, const Rect& box, Node* parent = nullptr, int localZ = 0) {
        Node* node = Node::create();
        node->setTag(tag);
        node->setPosition(box.origin);
        node->setContentSize(box.size);
        (parent ? parent : scene)->addChild(node, localZ);
        script_test::pushObject(L, node, "bt.Node");
        lua_setglobal(L, ("n" + std::to_string(tag)).c_str());
        return node;
    }

    // Draws a frame: children are put in drawing order.
    void frame() { Director::getInstance()->drawScene(); }

    // One phase of fingers at GL points, through the view's touch entry as the device view calls it.
    void touch(sim::TouchPhase phase, std::vector<std::pair<std::intptr_t, Vec2>> fingers) {
        std::vector<intptr_t> ids;
        std::vector<float> xs, ys;
        for (const auto& finger : fingers) {
            ids.push_back(finger.first);
            xs.push_back(finger.second.x);
            ys.push_back(finger.second.y);
            if (phase == sim::TouchPhase::Began) down.insert(finger.first);
            if (phase == sim::TouchPhase::Ended || phase == sim::TouchPhase::Cancelled)
                down.erase(finger.first);
        }
        const int count = static_cast<int>(ids.size());
        switch (phase) {
            case sim::TouchPhase::Began:
                view->handleTouchesBegin(count, ids.data(), xs.data(), ys.data());
                break;
            case sim::TouchPhase::Moved:
                view->handleTouchesMove(count, ids.data(), xs.data(), ys.data());
                break;
            case sim::TouchPhase::Ended:
                view->handleTouchesEnd(count, ids.data(), xs.data(), ys.data());
                break;
            case sim::TouchPhase::Cancelled:
                view->handleTouchesCancel(count, ids.data(), xs.data(), ys.data());
                break;
        }
    }
    void began(std::intptr_t finger, float x, float y) {
        touch(sim::TouchPhase::Began, {{finger, Vec2(x, y)}});
    }
    void moved(std::intptr_t finger, float x, float y) {
        touch(sim::TouchPhase::Moved, {{finger, Vec2(x, y)}});
    }
    void ended(std::intptr_t finger, float x, float y) {
        touch(sim::TouchPhase::Ended, {{finger, Vec2(x, y)}});
    }

    void cancelFingers() {
        if (down.empty() || !native) return;
        std::vector<std::pair<std::intptr_t, Vec2>> fingers;
        for (std::intptr_t finger : down) fingers.push_back({finger, Vec2::ZERO});
        touch(sim::TouchPhase::Cancelled, fingers);
        down.clear();
    }

    // The journal since the last call, entries joined by blanks.
    std::string journal() {
        run("journalText = table.concat(journal, ' '); journal = {}");
        return text("journalText");
    }

    GLViewImpl* view = nullptr;
    BTEAGLView* native = nullptr;
    Scene* scene = nullptr;
    std::set<std::intptr_t> down;
    bool dispatcherWasEnabled = false;
};

}  // namespace script_touch_test
}  // namespace bolt
