#pragma once

// What the skeleton node tests share: the sprite-frame fixture's bundle folder, texture cache and
// headless surface, a virtual clock to step frames with, and small skeletons of our own written
// into the bundle (solid-colour atlas pages, a JSON skeleton built from a few parts).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bolt/editor-support/spine/SkeletonAnimation.h"
#include "bolt/editor-support/spine/SkeletonRenderer.h"
#include "bolt/scene/nodes/Scene.h"
#include "sim/Clock.h"
#include "tests/scene/SpriteFrameTestSupport.h"

namespace spine {
namespace skeleton_test {

// One slot with a region attachment of size w x h centred at (x, y) on the root bone.
struct RegionSlot {
    std::string name;
    std::string region;  // atlas region name
    float x, y, w, h;
    bool additive = false;
    std::string color = "ffffffff";
};

// {"bones": [root], "slots": [...], "skins": {"default": {...}}} plus extra top-level members
// (animations, events) given as JSON text after a comma.
inline std::string skeletonJson(const std::vector<RegionSlot>& slots, const std::string& extra = "") {
    std::string json = R"({"bones": [{"name": "root"}], "slots": [)";
    for (size_t i = 0; i < slots.size(); ++i) {
        const RegionSlot& s = slots[i];
        json += std::string(i ? ", " : "") + R"({"name": ")" + s.name + R"(", "bone": "root", "attachment": ")" +
                s.name + R"(", "color": ")" + s.color + R"(", "additive": )" + (s.additive ? "true" : "false") + "}";
    }
    json += R"(], "skins": {"default": {)";
    for (size_t i = 0; i < slots.size(); ++i) {
        const RegionSlot& s = slots[i];
        json += std::string(i ? ", " : "") + "\"" + s.name + R"(": {")" + s.name + R"(": {"path": ")" + s.region +
                R"(", "x": )" + std::to_string(s.x) + ", \"y\": " + std::to_string(s.y) +
                ", \"width\": " + std::to_string(s.w) + ", \"height\": " + std::to_string(s.h) + "}}";
    }
    json += "}}";
    if (!extra.empty()) json += ", " + extra;
    return json + "}";
}

class SkeletonTest : public bolt::sprite_frame_test::FrameFilesTest {
protected:
    // An opaque page of one colour, 16 x 16, and its atlas: one region "<name>" covering it all.
    // Returns the atlas file name.
    std::string writeSolidAtlas(const std::string& name, const bolt::Color4B& color) {
        bolt::image_fixtures::Bytes rgba;
        for (int i = 0; i < 16 * 16; ++i) rgba.insert(rgba.end(), {color.r, color.g, color.b, color.a});
        const auto png = bolt::image_fixtures::encodeRgbaPng(16, 16, rgba);
        writeText(name + ".png", std::string(png.begin(), png.end()));
        writeText(name + ".atlas", "page 16 16 " + name + ".png\nregion 0 0 16 16 0 " + name + "\n");
        return name + ".atlas";
    }

    // Two pages in one atlas: regions "white" (first page) and "red" (second page).
    std::string writeTwoPageAtlas() {
        writeSolidAtlas("white", bolt::Color4B(255, 255, 255, 255));
        writeSolidAtlas("red", bolt::Color4B(255, 0, 0, 255));
        writeText("two.atlas", "page 16 16 white.png\nregion 0 0 16 16 0 white\n"
                               "page 16 16 red.png\nregion 0 0 16 16 0 red\n");
        return "two.atlas";
    }

    // Shows the node (at the given position) as the running scene's only child.
    void show(bolt::Node* node, float x = 0, float y = 0) {
        bolt::Scene* scene = bolt::Scene::create();
        ASSERT_NE(scene, nullptr);
        node->setPosition(x, y);
        scene->addChild(node);
        director->replaceScene(scene);
    }

    // One frame after the clock moved on by the step; the statistics count this frame only.
    void frame(double seconds = 1.0 / 60.0) {
        clock.advance(seconds);
        renderer->resetDrawStats();
        director->drawScene();
    }

    sim::ScopedVirtualClock clock{1000.0};
};

}  // namespace skeleton_test
}  // namespace spine
