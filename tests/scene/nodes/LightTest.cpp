/*
 * Checks lights as scene nodes: how a direction is kept as the node's rotation, which values the
 * create calls store, when a scene lists a light, and what the renderer gets through its hooks.
 * The tests build small trees and drive them by hand with onEnter and onExit. That order matters,
 * since a scene lists a light only while the light runs inside it. The renderer test then reads
 * the same running lights as flat records with world-space values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bolt/renderer/RendererSceneHooks.h"
#include "bolt/scene/nodes/Light.h"
#include "bolt/scene/nodes/Scene.h"
#include "tests/scene/SceneTestSupport.h"

namespace bolt {
namespace light_tests {

::testing::AssertionResult vecNear(const Vec3& actual, const Vec3& expected, float tolerance = 1e-4f) {
    // Compared axis by axis, so all three may be off by the tolerance at once. A NaN component
    // makes its comparison false and so ends in the failure below.
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") instead of (" << expected.x
           << ", " << expected.y << ", " << expected.z << ")";
}

class LightTest : public scene_test::SceneGraphTest {
protected:
    // Returns a copy, so a list taken here does not follow later enters and exits.
    static std::vector<BaseLight*> lightsOf(Scene* scene) { return scene->getLights(); }
};

TEST_F(LightTest, ADirectionBecomesARotationAndReadsBack) {
    // An unrotated light points along -Z, so this direction needs no turn at all.
    DirectionLight* untouched = DirectionLight::create(Vec3(0, 0, -1), Color3B(255, 255, 255));
    EXPECT_TRUE(vecNear(untouched->getRotation3D(), Vec3(0, 0, 0)));
    EXPECT_TRUE(vecNear(untouched->getDirection(), Vec3(0, 0, -1)));

    DirectionLight* sideways = DirectionLight::create(Vec3(1, 0, 0), Color3B(255, 255, 255));
    // A turn of -90 degrees about Y carries -Z to +X; pitch stays out of it because the direction
    // is level.
    EXPECT_NEAR(sideways->getRotation3D().y, -90.0f, 1e-3f);
    EXPECT_NEAR(sideways->getRotation3D().x, 0.0f, 1e-3f);

    // The hard cases: straight down, where yaw has no say; straight back, opposite to the
    // unrotated light; almost straight up; and vectors that are not of unit length, such as (-2,
    // 5, 7), whose length is about 8.8.
    const Vec3 directions[] = {Vec3(1, 0, 0),  Vec3(0, -1, 0), Vec3(0.3f, -0.8f, 0.2f),
                               Vec3(-2, 5, 7), Vec3(0, 0, 1),  Vec3(0.001f, 1, 0)};
    for (const Vec3& d : directions) {
        DirectionLight* light = DirectionLight::create(d, Color3B(255, 255, 255));
        // Only the heading survives the trip through angles, so the result is compared with the
        // normalised input.
        EXPECT_TRUE(vecNear(light->getDirection(), d.getNormalized(), 1e-3f))
            << d.x << " " << d.y << " " << d.z;
    }
}

TEST_F(LightTest, DirectionsAreNotNormalisedAndFollowTheParents) {
    DirectionLight* light = DirectionLight::create(Vec3(0, -1, 0), Color3B(255, 255, 255));
    // The scale shows up in the direction, giving length 2 for a unit input. Code that needs a
    // unit vector has to normalise it.
    light->setScale(2);
    EXPECT_NEAR(light->getDirection().length(), 2.0f, 1e-4f);

    Node* rig = Node::create();
    DirectionLight* mounted = DirectionLight::create(Vec3(0, 0, -1), Color3B(255, 255, 255));
    rig->addChild(mounted);
    rig->setRotation3D(Vec3(0, 90, 0));  // turns -Z towards -X
    // getDirection stays relative to the parent, so the rig's turn shows only in the world
    // direction.
    EXPECT_TRUE(vecNear(mounted->getDirection(), Vec3(0, 0, -1)));
    EXPECT_TRUE(vecNear(mounted->getDirectionInWorld(), Vec3(-1, 0, 0)));
}

TEST_F(LightTest, CreationStoresEveryParameter) {
    PointLight* point = PointLight::create(Vec3(1, 2, 3), Color3B(10, 20, 30), 50);
    EXPECT_EQ(point->getLightType(), BaseLight::LightType::POINT);
    EXPECT_EQ(point->getPosition3D(), Vec3(1, 2, 3));
    EXPECT_EQ(point->getColor(), Color3B(10, 20, 30));
    EXPECT_FLOAT_EQ(point->getRange(), 50.0f);

    SpotLight* spot = SpotLight::create(Vec3(0, -1, 0), Vec3(4, 5, 6), Color3B(1, 2, 3), 0.5f, 1.0f, 70);
    EXPECT_EQ(spot->getLightType(), BaseLight::LightType::SPOT);
    // Angles are in radians: cos(0.5) is 0.87758 and cos(1.0) is 0.54030.
    EXPECT_NEAR(spot->getCosInnerAngle(), 0.87758f, 1e-5f);
    EXPECT_NEAR(spot->getCosOuterAngle(), 0.54030f, 1e-5f);
    EXPECT_FLOAT_EQ(spot->getInnerAngle(), 0.5f);
    EXPECT_TRUE(vecNear(spot->getDirection(), Vec3(0, -1, 0)));
    EXPECT_EQ(spot->getPosition3D(), Vec3(4, 5, 6));
    EXPECT_FLOAT_EQ(spot->getRange(), 70.0f);

    AmbientLight* ambient = AmbientLight::create(Color3B(7, 8, 9));
    EXPECT_EQ(ambient->getLightType(), BaseLight::LightType::AMBIENT);
    EXPECT_EQ(ambient->getColor(), Color3B(7, 8, 9));
    EXPECT_EQ(DirectionLight::create(Vec3(0, 0, -1), Color3B())->getLightType(),
              BaseLight::LightType::DIRECTIONAL);

    // Values no create call takes as a parameter: these are the defaults a new light starts with.
    EXPECT_FLOAT_EQ(ambient->getIntensity(), 1.0f);
    EXPECT_EQ(ambient->getLightFlag(), 1u);
    EXPECT_TRUE(ambient->isEnabled());
}

TEST_F(LightTest, LightsAreListedExactlyWhileTheyRunInsideAScene) {
    Scene* scene = Scene::create();
    // The scene runs before it has children, so each light added below enters at once.
    scene->onEnter();
    PointLight* first = PointLight::create(Vec3(), Color3B(255, 255, 255), 10);
    AmbientLight* second = AmbientLight::create(Color3B(255, 255, 255));
    scene->addChild(first);
    scene->addChild(second);
    // Lights are listed in the order they entered.
    EXPECT_EQ(lightsOf(scene), (std::vector<BaseLight*>{first, second}));

    // Entering again (an exit and re-entry skipped) never lists a light twice.
    first->onEnter();
    EXPECT_EQ(lightsOf(scene), (std::vector<BaseLight*>{first, second}));

    // A branch built off-stage lists its lights only once it enters.
    Node* branch = Node::create();
    DirectionLight* third = DirectionLight::create(Vec3(0, 0, -1), Color3B(255, 255, 255));
    branch->addChild(third);
    EXPECT_EQ(lightsOf(scene).size(), 2u);
    scene->addChild(branch);
    EXPECT_EQ(lightsOf(scene), (std::vector<BaseLight*>{first, second, third}));

    first->removeFromParent();
    EXPECT_EQ(lightsOf(scene), (std::vector<BaseLight*>{second, third}));
    // Leaving the stage is enough to empty the list; the lights are still children of the scene.
    scene->onExit();
    EXPECT_TRUE(lightsOf(scene).empty());

    // Under a node that is not in a scene at all, a light is listed nowhere.
    Node* loose = Node::create();
    loose->onEnter();
    // The parent is running, so the light does enter, but it finds no scene above it to be listed
    // in.
    loose->addChild(AmbientLight::create(Color3B(255, 255, 255)));
    EXPECT_TRUE(lightsOf(scene).empty());
    loose->onExit();
}

TEST_F(LightTest, TheRendererSeesTheRunningLightsAsRecords) {
    Scene* scene = Scene::create();
    Node* rig = Node::create();
    rig->setPosition3D(Vec3(100, 0, 0));
    rig->setCascadeColorEnabled(true);
    rig->setColor(Color3B(255, 0, 255));
    SpotLight* spot = SpotLight::create(Vec3(0, -1, 0), Vec3(0, 10, 0), Color3B(255, 128, 0), 0.5f, 1.0f, 40);
    spot->setIntensity(0.5f);
    spot->setLightFlag(6);
    rig->addChild(spot);
    AmbientLight* ambient = AmbientLight::create(Color3B(20, 20, 20));
    ambient->setEnabled(false);
    scene->addChild(rig);
    scene->addChild(ambient);
    // Entering comes after the tree is built. The rig was added before the ambient light, which
    // gives the spot index 0 and the ambient light index 1.
    scene->onEnter();

    const RendererSceneHooks& hooks = rendererSceneHooks();
    // The hooks are called through these pointers, so a null one has to end the test here.
    ASSERT_NE(hooks.getLightCount, nullptr);
    ASSERT_NE(hooks.getLight, nullptr);
    ASSERT_EQ(hooks.getLightCount(scene), 2u);

    RendererLight record;
    ASSERT_TRUE(hooks.getLight(scene, 0, &record));
    EXPECT_EQ(record.type, RendererLight::SPOT);
    // Channel by channel, the light's (255, 128, 0) is multiplied by the rig's (255, 0, 255) over
    // 255: green drops to 0 because the rig has none, and blue because the light has none.
    EXPECT_EQ(record.color, Color3B(255, 0, 0));  // displayed colour: cascaded from the rig
    EXPECT_FLOAT_EQ(record.intensity, 0.5f);
    EXPECT_EQ(record.lightFlag, 6u);
    // The rig's offset (100, 0, 0) plus the light's own (0, 10, 0).
    EXPECT_TRUE(vecNear(record.worldPosition, Vec3(100, 10, 0)));
    EXPECT_TRUE(vecNear(record.worldDirection, Vec3(0, -1, 0)));
    EXPECT_FLOAT_EQ(record.range, 40.0f);
    EXPECT_NEAR(record.cosOuterAngle, 0.54030f, 1e-5f);

    // A disabled light still counts and still gets a record, so a reader of the records has to
    // look at the enabled flag.
    ASSERT_TRUE(hooks.getLight(scene, 1, &record));
    EXPECT_EQ(record.type, RendererLight::AMBIENT);
    EXPECT_FALSE(record.enabled);
    // An index equal to the count is refused by the return value.
    EXPECT_FALSE(hooks.getLight(scene, 2, &record));
    scene->onExit();
    EXPECT_EQ(hooks.getLightCount(scene), 0u);
}

}  // namespace light_tests
}  // namespace bolt
