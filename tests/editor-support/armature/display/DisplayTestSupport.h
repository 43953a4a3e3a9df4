#pragma once

// What the bone-display tests share: the armature fixture (fresh data manager, sprite frame cache
// and texture cache on the headless surface) with solid-colour sprite frames and texture data
// registered in memory, and drawing a node tree onto a cleared frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bolt/editor-support/armature/data/AnimationData.h"
#include "bolt/editor-support/armature/data/ArmatureData.h"
#include "bolt/editor-support/armature/data/DisplayData.h"
#include "bolt/editor-support/armature/data/TextureData.h"
#include "bolt/editor-support/armature/runtime/Armature.h"
#include "bolt/foundation/math/Geometry.h"
#include "bolt/scene/sprites/SpriteFrame.h"
#include "bolt/scene/sprites/SpriteFrameCache.h"
#include "tests/editor-support/armature/ArmatureTestSupport.h"
#include "tests/scene/SpriteTestSupport.h"

namespace studio {
namespace display_test {

// A bone of a character built in memory: its rest position, parent and displays.
struct BoneSpec {
    std::string name;
    std::string parent;
    float x = 0;
    float y = 0;
    std::vector<DisplayData*> displays;
};

inline SpriteDisplayData* spriteDisplay(const std::string& name, float skinX = 0, float skinY = 0) {
    SpriteDisplayData* data = SpriteDisplayData::create();
    data->displayName = name;
    data->skinTransform.x = skinX;
    data->skinTransform.y = skinY;
    return data;
}

inline ParticleDisplayData* particleDisplay(const std::string& listFile) {
    ParticleDisplayData* data = ParticleDisplayData::create();
    data->displayName = listFile;
    return data;
}

inline ArmatureDisplayData* armatureDisplay(const std::string& name) {
    ArmatureDisplayData* data = ArmatureDisplayData::create();
    data->displayName = name;
    return data;
}

class DisplayTest : public armature_test::ArmatureFilesTest {
protected:
    // Registers an armature (data version 1.0: skins take their display data's placement) and its
    // animation: one movement "idle" whose one key frame shows display 0 of every bone at rest.
    void addCharacter(const std::string& name, const std::vector<BoneSpec>& bones) {
        ArmatureData* armature = ArmatureData::create();
        armature->name = name;
        armature->dataVersion = 1.0f;
        MovementData* idle = MovementData::create();
        idle->name = "idle";
        idle->duration = 1;
        idle->loop = true;
        for (const BoneSpec& spec : bones) {
            BoneData* bone = BoneData::create();
            bone->name = spec.name;
            bone->parentName = spec.parent;
            bone->x = spec.x;
            bone->y = spec.y;
            for (DisplayData* display : spec.displays) bone->addDisplayData(display);
            armature->addBoneData(bone);

            MovementBoneData* track = MovementBoneData::create();
            track->name = spec.name;
            track->duration = 1;
            FrameData* frame = FrameData::create();
            frame->displayIndex = 0;
            frame->duration = 1;
            track->addFrameData(frame);
            idle->addMovementBoneData(track);
        }
        AnimationData* animation = AnimationData::create();
        animation->name = name;
        animation->addMovement(idle);
        manager->addArmatureData(name, armature);
        manager->addAnimationData(name, animation);
    }

    // A sprite frame of one colour, width x height points, in the sprite frame cache.
    void addFrame(const std::string& name, const bolt::Color4B& color, float width = 8, float height = 8) {
        bolt::Texture2D* texture = bolt::sprite_test::makeTexture(
            static_cast<int>(width), static_cast<int>(height), [color](int, int) { return color; });
        ASSERT_NE(texture, nullptr);
        frames->addSpriteFrame(bolt::SpriteFrame::createWithTexture(texture, bolt::Rect(0, 0, width, height)), name);
    }

    // Texture data (pivot and contours) under the texture name of a display.
    TextureData* addTextureData(const std::string& name, float pivotX, float pivotY,
                                const std::vector<std::vector<bolt::Vec2>>& contours = {}) {
        TextureData* texture = TextureData::create();
        texture->name = name;
        texture->pivotX = pivotX;
        texture->pivotY = pivotY;
        for (const auto& vertices : contours) {
            ContourData* contour = ContourData::create();
            for (const bolt::Vec2& vertex : vertices) contour->addVertex(vertex);
            texture->addContourData(contour);
        }
        manager->addTextureData(name, texture);
        return texture;
    }

    // The armature of that name at a position, null when it cannot be made.
    static Armature* armatureAt(const std::string& name, float x, float y) {
        Armature* armature = Armature::create(name);
        if (armature) armature->setPosition(x, y);
        return armature;
    }

    // Draws the tree as a scene would, onto a cleared frame.
    void render(bolt::Node* root) {
        renderer->clearFrame();
        root->visit(renderer, bolt::Mat4::IDENTITY, bolt::Node::FLAGS_TRANSFORM_DIRTY);
        renderer->drawAllQueues();
    }

    // Colour of the pixel at (x, y), y up from the bottom of the frame.
    static bolt::Color4B at(int x, int y) { return bolt::renderer_test::pixel(x, y); }

    // The smallest rectangle holding every pixel of that colour (within 8 per channel); zero
    // when there is none.
    static bolt::Rect boxOf(const bolt::Color4B& color) {
        return boxWhere([color](const sim::RGBA& p) {
            return std::abs(p.r - color.r) <= 8 && std::abs(p.g - color.g) <= 8 && std::abs(p.b - color.b) <= 8;
        });
    }

    // The same for every pixel that is not black.
    static bolt::Rect boxOfLit() {
        return boxWhere([](const sim::RGBA& p) { return p.r > 16 || p.g > 16 || p.b > 16; });
    }

    template <class Predicate>
    static bolt::Rect boxWhere(const Predicate& wanted) {
        using namespace bolt::renderer_test;
        const std::vector<uint8_t> rgba = surface()->readPixels();
        int minX = kWidth, minY = kHeight, maxX = -1, maxY = -1;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const sim::RGBA p = sim::pixelAt(rgba, kWidth, x, kHeight - 1 - y);
                if (!wanted(p)) continue;
                minX = std::min(minX, x);
                minY = std::min(minY, y);
                maxX = std::max(maxX, x);
                maxY = std::max(maxY, y);
            }
        }
        if (maxX < 0) return bolt::Rect::ZERO;
        return bolt::Rect(minX, minY, maxX - minX + 1, maxY - minY + 1);
    }
};

// A rectangle equal to the expected one within `tolerance` pixels on each edge.
inline ::testing::AssertionResult boxNear(const bolt::Rect& actual, const bolt::Rect& expected, float tolerance = 1.5f) {
    const auto near = [tolerance](float a, float b) { return std::abs(a - b) <= tolerance; };
    if (near(actual.getMinX(), expected.getMinX()) && near(actual.getMaxX(), expected.getMaxX()) &&
        near(actual.getMinY(), expected.getMinY()) && near(actual.getMaxY(), expected.getMaxY())) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "box (" << actual.getMinX() << ", " << actual.getMinY() << ") - ("
                                         << actual.getMaxX() << ", " << actual.getMaxY() << ") instead of ("
                                         << expected.getMinX() << ", " << expected.getMinY() << ") - ("
                                         << expected.getMaxX() << ", " << expected.getMaxY() << ")";
}

}  // namespace display_test
}  // namespace studio
