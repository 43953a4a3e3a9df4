/*
 * Checks that the translators of the single affector kinds turn script properties and nested
 * objects into settings on an affector. Most tests build the syntax nodes by hand: AffectorObject
 * holds the affector in a parent node, a translator is handed a child of that node, and the test
 * reads the affector's getters. One test parses a whole script instead, which adds the step from
 * type name to class. The last one repeats list keywords until their caps stop the growth. Return
 * values matter as much as settings, because a handler reports through them whether it consumed
 * the node.
 */
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "bolt/particle3d/affectors/colour/PUColorAffector.h"
#include "bolt/particle3d/affectors/colour/PUColorAffectorTranslator.h"
#include "bolt/particle3d/affectors/colour/PUScaleAffector.h"
#include "bolt/particle3d/affectors/colour/PUScaleAffectorTranslator.h"
#include "bolt/particle3d/affectors/colour/PUScaleVelocityAffector.h"
#include "bolt/particle3d/affectors/colour/PUScaleVelocityAffectorTranslator.h"
#include "bolt/particle3d/affectors/flocking/PUAlignAffector.h"
#include "bolt/particle3d/affectors/flocking/PUAlignAffectorTranslator.h"
#include "bolt/particle3d/affectors/flocking/PUCollisionAvoidanceAffector.h"
#include "bolt/particle3d/affectors/flocking/PUCollisionAvoidanceAffectorTranslator.h"
#include "bolt/particle3d/affectors/flocking/PUFlockCenteringAffector.h"
#include "bolt/particle3d/affectors/flocking/PUFlockCenteringAffectorTranslator.h"
#include "bolt/particle3d/affectors/flocking/PUVelocityMatchingAffector.h"
#include "bolt/particle3d/affectors/flocking/PUVelocityMatchingAffectorTranslator.h"
#include "bolt/particle3d/affectors/follower/PUParticleFollower.h"
#include "bolt/particle3d/affectors/follower/PUParticleFollowerTranslator.h"
#include "bolt/particle3d/affectors/follower/PUPathFollower.h"
#include "bolt/particle3d/affectors/follower/PUPathFollowerTranslator.h"
#include "bolt/particle3d/affectors/motion/PUGravityAffector.h"
#include "bolt/particle3d/affectors/motion/PUGravityAffectorTranslator.h"
#include "bolt/particle3d/affectors/motion/PUJetAffector.h"
#include "bolt/particle3d/affectors/motion/PUJetAffectorTranslator.h"
#include "bolt/particle3d/affectors/motion/PULineAffector.h"
#include "bolt/particle3d/affectors/motion/PULineAffectorTranslator.h"
#include "bolt/particle3d/affectors/motion/PURandomiser.h"
#include "bolt/particle3d/affectors/motion/PURandomiserTranslator.h"
#include "bolt/particle3d/affectors/motion/PUVortexAffector.h"
#include "bolt/particle3d/affectors/motion/PUVortexAffectorTranslator.h"
#include "bolt/particle3d/affectors/rotation/PUGeometryRotator.h"
#include "bolt/particle3d/affectors/rotation/PUGeometryRotatorTranslator.h"
#include "bolt/particle3d/affectors/rotation/PUTextureAnimator.h"
#include "bolt/particle3d/affectors/rotation/PUTextureAnimatorTranslator.h"
#include "bolt/particle3d/affectors/rotation/PUTextureRotator.h"
#include "bolt/particle3d/affectors/rotation/PUTextureRotatorTranslator.h"
#include "bolt/particle3d/core/PUDynamicAttribute.h"
#include "bolt/particle3d/script/PUAbstractNode.h"
#include "tests/particle3d/support/puaffect2Support.h"
#include "tests/particle3d/support/puaffectSupport.h"

namespace bolt {
namespace affector_kind_translators_test {

using affector_test::AffectorTest;

// An "affector" object node holding the affector in its context, as the affector translator
// leaves it for the kind translators.
class AffectorObject {
public:
    // The context is the link between node and affector. The tests pass a null compiler to the
    // handlers, so a translator can reach the affector only from the child node, through its
    // parent, to this pointer. The affector is merely pointed to here, not owned.
    explicit AffectorObject(PUAffector* affector) { object.context = affector; }

    // Builds a property node with one atom per value, in the order given, and files it under
    // object. Values stay text, as numbers are read by the translator under test. The returned
    // pointer is borrowed: object's children own the node, so it must not be used after this
    // AffectorObject is gone.
    PUPropertyAbstractNode* property(const std::string& name, std::initializer_list<const char*> values) {
        auto node = std::make_unique<PUPropertyAbstractNode>(&object);
        node->name = name;
        for (const char* text : values) {
            auto atom = std::make_unique<PUAtomAbstractNode>(node.get());
            atom->value = text;
            node->values.push_back(std::move(atom));
        }
        // The raw pointer has to be taken before the move, which leaves node null.
        PUPropertyAbstractNode* raw = node.get();
        object.children.push_back(std::move(node));
        return raw;
    }

    // A nested object "className name { property value ... }".
    PUObjectAbstractNode* child(const std::string& className, const std::string& name,
                                std::initializer_list<std::pair<const char*, const char*>> properties) {
        // The parent is object, so a translator given this nested node still finds the affector
        // one level up. The properties inside get this node as their parent instead.
        auto node = std::make_unique<PUObjectAbstractNode>(&object);
        node->className = className;
        node->name = name;
        // Each entry becomes a property with exactly one atom, so a nested property with several
        // values cannot be built here. An empty list gives an object without children, which is
        // enough where only its class name or its refusal matters.
        for (const auto& entry : properties) {
            auto property = std::make_unique<PUPropertyAbstractNode>(node.get());
            property->name = entry.first;
            auto atom = std::make_unique<PUAtomAbstractNode>(property.get());
            atom->value = entry.second;
            property->values.push_back(std::move(atom));
            node->children.push_back(std::move(property));
        }
        PUObjectAbstractNode* raw = node.get();
        object.children.push_back(std::move(node));
        return raw;
    }

    // Root of the hand-built tree, with no parent of its own. The children keep its address, so it
    // has to stay where it is for as long as they are in use.
    PUObjectAbstractNode object{nullptr};
};

// One row of the keyword table: the property to build, the translator to hand it to, and the
// outcome to expect from both the return value and the affector.
struct PropertyCase {
    const char* name;
    // Called once per row, so settings made by one row cannot show up in another and a refused
    // value can be checked against the default.
    std::function<PUAffector*()> make;
    // Borrowed from the fixture. Rows of the same kind share one translator, so it must not carry
    // anything over from one property to the next.
    PUScriptTranslator* translator;
    const char* keyword;
    // An initializer_list does not own its strings. They stay alive because the rows are
    // initialised in place in a local array; a row copied to outlive that array would be left with
    // a dangling list.
    std::initializer_list<const char*> values;
    // The expected return value of handleChildProperty: true when the translator recognises the
    // keyword and accepts its values.
    bool consumed;
    std::function<bool(PUAffector*)> applied;  // true when the affector shows the expected setting
};

template <class T>
T* as(PUAffector* affector) {
    // Unchecked, unlike affectorAt below, so a row's check must name the same class that its
    // factory makes.
    return static_cast<T*>(affector);
}

// The technique's affector at the index as the asked class, or null (failing the test).
template <class T>
T* affectorAt(PUParticleSystem3D* technique, size_t index) {
    const std::vector<PUAffector*>& affectors = technique->getPUAffectors();
    // An index past the end and an affector of another class both give null, so one expectation
    // covers the two mistakes.
    T* affector = index < affectors.size() ? dynamic_cast<T*>(affectors[index]) : nullptr;
    // EXPECT is needed here because ASSERT returns without a value and so works only in functions
    // returning void.
    EXPECT_NE(affector, nullptr) << "no affector of the class at " << index;
    return affector;
}

// Holds one translator for each kind under test. GoogleTest builds a new fixture for every test,
// so the translators are shared between the rows of a table but not between tests.
class AffectorKindTranslatorsTest : public AffectorTest {
protected:
    PUGravityAffectorTranslator gravity;
    PUJetAffectorTranslator jet;
    PUVortexAffectorTranslator vortex;
    PULineAffectorTranslator line;
    PURandomiserTranslator randomiser;
    PUAlignAffectorTranslator align;
    PUFlockCenteringAffectorTranslator flock;
    PUCollisionAvoidanceAffectorTranslator avoidance;
    PUVelocityMatchingAffectorTranslator matching;
    PUPathFollowerTranslator path;
    PUParticleFollowerTranslator follower;
    PUColorAffectorTranslator colour;
    PUScaleAffectorTranslator scale;
    PUScaleVelocityAffectorTranslator scaleVelocity;
    PUGeometryRotatorTranslator geometry;
    PUTextureRotatorTranslator textureRotator;
    PUTextureAnimatorTranslator animator;
};

// Runs every row of the table through the same steps. A refused value must do two things: make the
// handler return false and leave the setting at its default. For example, "gravity strong" is not
// consumed and the gravity stays 1.
TEST_F(AffectorKindTranslatorsTest, EachKeywordSetsItsPropertyAndMalformedValuesAreNotConsumed) {
    // The factories return the base pointer type that PropertyCase::make expects, and the rows of
    // a kind can share them.
    auto gravityMade = [] { return PUGravityAffector::create(); };
    auto jetMade = [] { return PUJetAffector::create(); };
    auto vortexMade = [] { return PUVortexAffector::create(); };
    auto lineMade = [] { return PULineAffector::create(); };
    auto randomiserMade = [] { return PURandomiser::create(); };
    auto colourMade = [] { return PUColorAffector::create(); };
    auto scaleMade = [] { return PUScaleAffector::create(); };
    auto velocityMade = [] { return PUScaleVelocityAffector::create(); };
    auto geometryMade = [] { return PUGeometryRotator::create(); };
    auto textureRotatorMade = [] { return PUTextureRotator::create(); };
    auto animatorMade = [] { return PUTextureAnimator::create(); };
    using Animation = PUTextureAnimator::TextureAnimationType;
    // Rows read: label, factory, translator, keyword, values, consumed, check. Keywords appear in
    // short and prefixed forms, such as rotation_axis and vortex_aff_vector, which set the same
    // property. The checks compare floats exactly, which works because values like 2.5 and 0.25
    // have an exact binary form or are parsed to the same float as the literal. Rows whose check
    // just returns true test the return value alone.
    const PropertyCase cases[] = {
        {"gravity",
         gravityMade,
         &gravity,
         "gravity",
         {"2.5"},
         true,
         [](PUAffector* a) { return as<PUGravityAffector>(a)->getGravity() == 2.5f; }},
        {"gravity, a word",
         gravityMade,
         &gravity,
         "gravity",
         {"strong"},
         false,
         [](PUAffector* a) { return as<PUGravityAffector>(a)->getGravity() == 1.0f; }},
        {"jet",
         jetMade,
         &jet,
         "jet_aff_accel",
         {"3"},
         true,
         [](PUAffector* a) { return as<PUJetAffector>(a)->getAcceleration()->getValue(0.5f) == 3.0f; }},
        {"vortex axis",
         vortexMade,
         &vortex,
         "vortex_aff_vector",
         {"0", "1", "0"},
         true,
         [](PUAffector* a) { return as<PUVortexAffector>(a)->getRotationVector() == Vec3(0, 1, 0); }},
        {"vortex axis of two numbers",
         vortexMade,
         &vortex,
         "rotation_axis",
         {"0", "1"},
         false,
         [](PUAffector* a) { return as<PUVortexAffector>(a)->getRotationVector() == Vec3(); }},
        {"vortex speed",
         vortexMade,
         &vortex,
         "rotation_speed",
         {"4"},
         true,
         [](PUAffector* a) { return as<PUVortexAffector>(a)->getRotationSpeed()->getValue(0.0f) == 4.0f; }},
        {"line deviation",
         lineMade,
         &line,
         "line_aff_max_deviation",
         {"2"},
         true,
         [](PUAffector* a) { return as<PULineAffector>(a)->getMaxDeviation() == 2.0f; }},
        {"line step",
         lineMade,
         &line,
         "time_step",
         {"-1"},
         true,
         [](PUAffector* a) { return as<PULineAffector>(a)->getTimeStep() == -1.0f; }},
        {"line end",
         lineMade,
         &line,
         "end",
         {"1", "2", "3"},
         true,
         [](PUAffector* a) { return as<PULineAffector>(a)->getEnd() == Vec3(1, 2, 3); }},
        {"line drift",
         lineMade,
         &line,
         "line_aff_drift",
         {"0.25"},
         true,
         [](PUAffector* a) { return as<PULineAffector>(a)->getDrift() == 0.25f; }},
        {"randomiser x",
         randomiserMade,
         &randomiser,
         "max_deviation_x",
         {"1"},
         true,
         [](PUAffector* a) { return as<PURandomiser>(a)->getMaxDeviation() == Vec3(1, 0, 0); }},
        {"randomiser z",
         randomiserMade,
         &randomiser,
         "rand_aff_max_deviation_z",
         {"3"},
         true,
         [](PUAffector* a) { return as<PURandomiser>(a)->getMaxDeviation() == Vec3(0, 0, 3); }},
        {"randomiser step",
         randomiserMade,
         &randomiser,
         "rand_aff_time_step",
         {"0.5"},
         true,
         [](PUAffector* a) { return as<PURandomiser>(a)->getTimeStep() == 0.5f; }},
        {"randomiser direction",
         randomiserMade,
         &randomiser,
         "use_direction",
         {"false"},
         true,
         [](PUAffector* a) { return !as<PURandomiser>(a)->isRandomDirection(); }},
        {"align",
         [] { return PUAlignAffector::create(); },
         &align,
         "align_aff_resize",
         {"true"},
         true,
         [](PUAffector* a) { return as<PUAlignAffector>(a)->isResize(); }},
        {"flock centering has no keywords",
         [] { return PUFlockCenteringAffector::create(); },
         &flock,
         "radius",
         {"3"},
         false,
         [](PUAffector*) { return true; }},
        {"avoidance",
         [] { return PUCollisionAvoidanceAffector::create(); },
         &avoidance,
         "avoidance_radius",
         {"7"},
         true,
         [](PUAffector* a) { return as<PUCollisionAvoidanceAffector>(a)->getRadius() == 7.0f; }},
        {"matching",
         [] { return PUVelocityMatchingAffector::create(); },
         &matching,
         "velocity_matching_radius",
         {"8"},
         true,
         [](PUAffector* a) { return as<PUVelocityMatchingAffector>(a)->getRadius() == 8.0f; }},
        {"path point",
         [] { return PUPathFollower::create(); },
         &path,
         "path_follower_point",
         {"1", "2", "3"},
         true,
         [](PUAffector* a) { return as<PUPathFollower>(a)->getSpline().getPointCount() == 1; }},
        {"follower distance",
         [] { return PUParticleFollower::create(); },
         &follower,
         "follower_max_distance",
         {"30"},
         true,
         [](PUAffector* a) { return as<PUParticleFollower>(a)->getMaxDistance() == 30.0f; }},
        // Four values leave the alpha at 0; a word leaves its slot at 0 and is still consumed.
        {"time colour of four",
         colourMade,
         &colour,
         "time_colour",
         {"0.5", "1", "1", "1"},
         true,
         [](PUAffector* a) {
             // The first value is the age and the rest fill the colour from red onwards, so 0.5 1
             // 1 1 is stored under 0.5 as (1, 1, 1, 0). The lookup by key works because 0.5 is
             // exact in binary. The three-value row below is one short of this minimum and adds no
             // entry.
             return as<PUColorAffector>(a)->getTimeColourMap().at(0.5f) == Vec4(1, 1, 1, 0);
         }},
        {"time colour with a word",
         colourMade,
         &colour,
         "colour_aff_time_colour",
         {"0.5", "red", "1", "1", "1"},
         true,
         [](PUAffector* a) {
             // The word stands in the red slot, so just that component is 0 and the three numbers
             // after it keep their places.
             return as<PUColorAffector>(a)->getTimeColourMap().at(0.5f) == Vec4(0, 1, 1, 1);
         }},
        {"time colour of three",
         colourMade,
         &colour,
         "time_colour",
         {"0.5", "1", "1"},
         false,
         [](PUAffector* a) { return as<PUColorAffector>(a)->getTimeColourMap().empty(); }},
        {"colour operation",
         colourMade,
         &colour,
         "colour_operation",
         {"multiply"},
         true,
         [](PUAffector* a) {
             // Set is the default, as the next row shows, so multiply is the word that proves the
             // keyword has an effect.
             return as<PUColorAffector>(a)->getColourOperation() == PUColorAffector::ColorOperation::Multiply;
         }},
        {"colour operation add",
         colourMade,
         &colour,
         "colour_operation",
         {"add"},
         false,
         [](PUAffector* a) {
             // The operation stays Set, because add is not a word this translator accepts.
             return as<PUColorAffector>(a)->getColourOperation() == PUColorAffector::ColorOperation::Set;
         }},
        {"scale y",
         scaleMade,
         &scale,
         "y_scale",
         {"2"},
         true,
         [](PUAffector* a) {
             // Each axis has its own flag, so setting y must not mark x as set.
             return as<PUScaleAffector>(a)->isScaleYSet() && !as<PUScaleAffector>(a)->isScaleXSet();
         }},
        {"scale since start",
         scaleMade,
         &scale,
         "since_start_system",
         {"true"},
         true,
         [](PUAffector* a) { return as<PUScaleAffector>(a)->isSinceStartSystem(); }},
        {"velocity scale",
         velocityMade,
         &scaleVelocity,
         "velocity_scale",
         {"-2"},
         true,
         [](PUAffector* a) {
             // Negative factors are kept as written, neither clamped to 0 nor made positive.
             return as<PUScaleVelocityAffector>(a)->getVelocityScale()->getValue(0.0f) == -2.0f;
         }},
        {"stop at flip",
         velocityMade,
         &scaleVelocity,
         "stop_at_flip",
         {"true"},
         true,
         [](PUAffector* a) { return as<PUScaleVelocityAffector>(a)->isStopAtFlip(); }},
        {"geometry axis",
         geometryMade,
         &geometry,
         "geom_rot_axis",
         {"0", "0", "1"},
         true,
         [](PUAffector* a) { return as<PUGeometryRotator>(a)->isRotationAxisSet(); }},
        {"geometry own speed",
         geometryMade,
         &geometry,
         "use_own_rotation",
         {"true"},
         true,
         [](PUAffector* a) { return as<PUGeometryRotator>(a)->useOwnRotationSpeed(); }},
        {"texture rotation",
         textureRotatorMade,
         &textureRotator,
         "tex_rot_rotation",
         {"1.5"},
         true,
         [](PUAffector* a) { return as<PUTextureRotator>(a)->getRotation()->getValue(0.0f) == 1.5f; }},
        {"texture speed",
         textureRotatorMade,
         &textureRotator,
         "rotation_speed",
         {"0.5"},
         true,
         [](PUAffector* a) { return as<PUTextureRotator>(a)->getRotationSpeed()->getValue(0.0f) == 0.5f; }},
        {"animation step",
         animatorMade,
         &animator,
         "time_step_animation",
         {"0.2"},
         true,
         [](PUAffector* a) { return as<PUTextureAnimator>(a)->isAnimationTimeStepSet(); }},
        // Cells are 16-bit: 65538 wraps to 2.
        {"animation start cell",
         animatorMade,
         &animator,
         "start_texture_coords_range",
         {"65538"},
         true,
         [](PUAffector* a) { return as<PUTextureAnimator>(a)->getTextureCoordsStart() == 2; }},
        {"animation end cell",
         animatorMade,
         &animator,
         "texture_coords_end",
         {"9"},
         true,
         [](PUAffector* a) { return as<PUTextureAnimator>(a)->getTextureCoordsEnd() == 9; }},
        {"animation type",
         animatorMade,
         &animator,
         "texture_animation_type",
         {"up_down"},
         true,
         [](PUAffector* a) {
             // The expected type differs from the default Loop, so this check cannot pass unless
             // the word was applied.
             return as<PUTextureAnimator>(a)->getTextureAnimationType() == Animation::UpDown;
         }},
        {"animation type, another word",
         animatorMade,
         &animator,
         "texture_animation_type",
         {"pingpong"},
         false,
         [](PUAffector* a) {
             // An unknown word must not fall through to some other type; the animator keeps Loop.
             return as<PUTextureAnimator>(a)->getTextureAnimationType() == Animation::Loop;
         }},
        {"animation start random",
         animatorMade,
         &animator,
         "texture_start_random",
         {"false"},
         true,
         [](PUAffector* a) { return !as<PUTextureAnimator>(a)->isStartRandom(); }},
        {"a keyword of another kind",
         animatorMade,
         &animator,
         "gravity",
         {"1"},
         false,
         [](PUAffector*) { return true; }},
    };
    for (const PropertyCase& c : cases) {
        // Names the row in the failure message, which would otherwise point at the same few lines
        // for every case.
        SCOPED_TRACE(c.name);
        // The affector is kept in a variable of its own because the check needs it after the
        // translator has reached it through the node.
        PUAffector* affector = c.make();
        AffectorObject object(affector);
        PUPropertyAbstractNode* property = object.property(c.keyword, c.values);
        // The outcome is checked with EXPECT, so a failing row does not stop the rows after it.
        EXPECT_EQ(c.translator->handleChildProperty(nullptr, property), c.consumed);
        // Also run for refused rows, where it shows that the translator did not change the setting
        // before giving up.
        EXPECT_TRUE(c.applied(affector));
        // Every kind must turn down a nested object it does not know. This comes after the check
        // above, so it cannot influence that result.
        EXPECT_FALSE(c.translator->handleChildObject(nullptr, object.child("unknown_object", "", {})));
    }
}

// Rates may be written as nested dynamic-attribute objects named by the keyword.
TEST_F(AffectorKindTranslatorsTest, NestedAttributeObjectsSetTheRates) {
    auto* scaleAffector = PUScaleAffector::create();
    AffectorObject object(scaleAffector);
    // Equal bounds leave a random attribute a single possible value, so the result can be compared
    // exactly without seeding a generator.
    PUObjectAbstractNode* rate = object.child("x_scale", "dyn_random", {{"min", "2"}, {"max", "2"}});
    EXPECT_TRUE(scale.handleChildObject(nullptr, rate));
    // The nested form must raise the same flag as a plain x_scale property, not just store the
    // attribute.
    EXPECT_TRUE(scaleAffector->isScaleXSet());
    EXPECT_EQ(scaleAffector->getScaleX()->getValue(0.0f), 2.0f);

    auto* jetAffector = PUJetAffector::create();
    AffectorObject jetObject(jetAffector);
    EXPECT_TRUE(jet.handleChildObject(
        nullptr, jetObject.child("acceleration", "dyn_random", {{"min", "5"}, {"max", "5"}})));
    EXPECT_EQ(jetAffector->getAcceleration()->getValue(0.0f), 5.0f);
    // The colour translator takes no nested objects.
    auto* colourAffector = PUColorAffector::create();
    // time_colour is a valid keyword as a property, so the refusal below is about the nested form
    // and not about an unknown name.
    AffectorObject colourObject(colourAffector);
    EXPECT_FALSE(colour.handleChildObject(nullptr, colourObject.child("time_colour", "dyn_random", {})));
}

// The whole path from script text: each type name makes its class through the registry, the
// header's next word names it, and its kind translator reads the keywords inside.
TEST_F(AffectorKindTranslatorsTest, ScriptObjectsMakeEachKindByTypeName) {
    PUParticleSystem3D* technique = puaffect_test::techniqueFromScript(R"(
        affector Gravity g { gravity 3 }
        affector Jet {
            acceleration dyn_random {
                min 4
                max 4
            }
        }
        affector Vortex { vortex_aff_vector 0 1 0 }
        affector Line { line_aff_time_step 0 }
        affector Randomiser { rand_aff_direction false }
        affector Align { resize true }
        affector FlockCentering { }
        affector CollisionAvoidance { avoidance_radius 5 }
        affector VelocityMatching { radius 6 }
        affector PathFollower { path_follower_point 1 2 3
                                path_follower_point 4 5 6 }
        affector ParticleFollower { min_distance 2 }
        affector Colour { time_colour 0 1 0 0 1
                          colour_operation multiply }
        affector Scale { xyz_scale 2 }
        affector ScaleVelocity { stop_at_flip true }
        affector GeometryRotator { geom_rot_rotation_speed 2 }
        affector TextureRotator { tex_rot_rotation 1 }
        affector TextureAnimator { texture_animation_type random }
    )");
    // The order must match the script above, since the loop compares by index. A kind added to the
    // script needs its entry at the same position here, a new count below, and a shift of the
    // later indices.
    const char* types[] = {"Gravity",
                           "Jet",
                           "Vortex",
                           "Line",
                           "Randomiser",
                           "Align",
                           "FlockCentering",
                           "CollisionAvoidance",
                           "VelocityMatching",
                           "PathFollower",
                           "ParticleFollower",
                           "Colour",
                           "Scale",
                           "ScaleVelocity",
                           "GeometryRotator",
                           "TextureRotator",
                           "TextureAnimator"};
    const std::vector<PUAffector*>& affectors = technique->getPUAffectors();
    // ASSERT stops the test here if the count is wrong, because the loop indexes the list without
    // checking its bounds.
    ASSERT_EQ(affectors.size(), 17u);
    for (size_t i = 0; i < 17; ++i) {
        EXPECT_EQ(affectors[i]->getTypeName(), types[i]);
        // Each affector must also point back to the technique it was added to.
        EXPECT_EQ(affectors[i]->getParticleSystem(), technique);
    }
    // Gravity is the only object in the script with a second header word, so the name is checked
    // on it alone.
    EXPECT_EQ(affectorAt<PUGravityAffector>(technique, 0)->getName(), "g");
    EXPECT_EQ(affectorAt<PUGravityAffector>(technique, 0)->getGravity(), 3.0f);
    // The script writes this rate as a nested dyn_random with both bounds at 4, so the parser's
    // own nodes take the path that the previous test covers with hand-built ones.
    EXPECT_EQ(affectorAt<PUJetAffector>(technique, 1)->getAcceleration()->getValue(0.0f), 4.0f);
    EXPECT_EQ(affectorAt<PUVortexAffector>(technique, 2)->getRotationVector(), Vec3(0, 1, 0));
    // A step of 0 is stored as written; the translator does not replace it with a default.
    EXPECT_EQ(affectorAt<PULineAffector>(technique, 3)->getTimeStep(), 0.0f);
    EXPECT_FALSE(affectorAt<PURandomiser>(technique, 4)->isRandomDirection());
    EXPECT_TRUE(affectorAt<PUAlignAffector>(technique, 5)->isResize());
    // This kind has no keywords to read back, so its class is all there is to check.
    EXPECT_NE(affectorAt<PUFlockCenteringAffector>(technique, 6), nullptr);
    EXPECT_EQ(affectorAt<PUCollisionAvoidanceAffector>(technique, 7)->getRadius(), 5.0f);
    EXPECT_EQ(affectorAt<PUVelocityMatchingAffector>(technique, 8)->getRadius(), 6.0f);
    // Repeating the keyword appends a point instead of replacing the one before, so two lines give
    // two points.
    EXPECT_EQ(affectorAt<PUPathFollower>(technique, 9)->getSpline().getPointCount(), 2u);
    EXPECT_EQ(affectorAt<PUParticleFollower>(technique, 10)->getMinDistance(), 2.0f);
    auto* colourAffector = affectorAt<PUColorAffector>(technique, 11);
    // From "0 1 0 0 1" the first 0 is the age and the remaining four are the colour, opaque red.
    EXPECT_EQ(colourAffector->getTimeColourMap().at(0.0f), Vec4(1, 0, 0, 1));
    EXPECT_EQ(colourAffector->getColourOperation(), PUColorAffector::ColorOperation::Multiply);
    // xyz_scale is a setting of its own with its own flag, apart from the flags of the single
    // axes.
    EXPECT_TRUE(affectorAt<PUScaleAffector>(technique, 12)->isScaleXYZSet());
    EXPECT_TRUE(affectorAt<PUScaleVelocityAffector>(technique, 13)->isStopAtFlip());
    EXPECT_EQ(affectorAt<PUGeometryRotator>(technique, 14)->getRotationSpeed()->getValue(0.0f), 2.0f);
    EXPECT_EQ(affectorAt<PUTextureRotator>(technique, 15)->getRotation()->getValue(0.0f), 1.0f);
    EXPECT_EQ(affectorAt<PUTextureAnimator>(technique, 16)->getTextureAnimationType(),
              PUTextureAnimator::TextureAnimationType::Random);
}

// A script from a hot update cannot grow a path or a colour table without end: lines past the cap
// are consumed and dropped, while an age already in the table can still be recoloured.
TEST_F(AffectorKindTranslatorsTest, ScriptListsStopGrowingAtTheirCaps) {
    auto* pathAffector = PUPathFollower::create();
    AffectorObject pathObject(pathAffector);
    auto* colourAffector = PUColorAffector::create();
    AffectorObject colourObject(colourAffector);
    // 1100 lines pass the cap of 1024 by 76. The counter serves as the point's x and as the
    // colour's age, so every age is new and the table would grow on each line if nothing stopped
    // it.
    for (int i = 0; i < 1100; ++i) {
        const std::string number = std::to_string(i);
        EXPECT_TRUE(path.handleChildProperty(
            nullptr, pathObject.property("path_follower_point", {number.c_str(), "0", "0"})));
        EXPECT_TRUE(colour.handleChildProperty(
            nullptr, colourObject.property("time_colour", {number.c_str(), "1", "1", "1", "1"})));
    }
    EXPECT_EQ(pathAffector->getSpline().getPointCount(), 1024u);
    // Counting from 0, the last point kept is the one written as 1023. Later lines neither replace
    // it nor push out older points.
    EXPECT_EQ(pathAffector->getSpline().getPoint(1023), Vec3(1023, 0, 0));
    EXPECT_EQ(colourAffector->getTimeColourMap().size(), 1024u);
    // Age 5 is among the first 1024 and was stored as (1, 1, 1, 1). Writing it again with the
    // table full replaces that colour, since the number of entries does not change.
    EXPECT_TRUE(
        colour.handleChildProperty(nullptr, colourObject.property("time_colour", {"5", "0", "0", "0", "0"})));
    EXPECT_EQ(colourAffector->getTimeColourMap().at(5.0f), Vec4(0, 0, 0, 0));
}

}  // namespace affector_kind_translators_test
}  // namespace bolt
