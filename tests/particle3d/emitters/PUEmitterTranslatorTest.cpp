/*
 * Compiles small pieces of particle script and checks the emitters that the translator builds from
 * them. A fixture method wraps a header and a body in a technique, compiles the text to a node
 * tree, ties the technique node to the test's live technique and translates the emitter node
 * beneath it. The tests then read the emitter back, covering the type names, the properties common
 * to all kinds, nested attribute objects and the keywords of single kinds. Many bodies mix in a
 * value that cannot be used, to show that it leaves the earlier or default value in place.
 */
#include "bolt/particle3d/emitters/PUEmitterTranslator.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "bolt/particle3d/emitters/BTPUBoxEmitter.h"
#include "bolt/particle3d/emitters/PUCircleEmitter.h"
#include "bolt/particle3d/emitters/PUEmitterRegistry.h"
#include "bolt/particle3d/emitters/PULineEmitter.h"
#include "bolt/particle3d/emitters/PUMeshSurfaceEmitter.h"
#include "bolt/particle3d/emitters/PUPointEmitter.h"
#include "bolt/particle3d/emitters/PUPositionEmitter.h"
#include "bolt/particle3d/emitters/PUSlaveEmitter.h"
#include "bolt/particle3d/emitters/PUSphereSurfaceEmitter.h"
#include "bolt/particle3d/script/PUScriptCompiler.h"
#include "tests/particle3d/support/puemitSupport.h"

namespace bolt {
namespace {

class PUEmitterTranslatorTest : public puemit_test::EmitterTest {
protected:
    // Translates "emitter <header> { <body> }" inside a technique object whose runtime object is the
    // test technique; the emitter built, or null.
    PUEmitter* translate(const std::string& header, const std::string& body) {
        // The body gets lines of its own, because the script ends a property at the line break: a
        // body with several properties separates them with "\n".
        const std::string text = "technique t\n{\n    emitter " + header + "\n    {\n" + body + "\n    }\n}\n";
        // Drops the tree of the previous call, so the front node below is the one just compiled.
        // Emitters built earlier stay, as they belong to the technique.
        nodes.clear();
        if (!PUScriptCompiler().compileText(text, "test.pu", nodes) || nodes.empty()) {
            // A non-fatal failure plus a null result, since the fatal assertion macros of
            // GoogleTest work only in functions that return void.
            ADD_FAILURE() << "the script did not compile";
            return nullptr;
        }
        auto* techniqueNode = static_cast<PUObjectAbstractNode*>(nodes.front().get());
        // The translator adds the emitter to the technique it finds as the context of the
        // enclosing node, so this must be set before translating.
        techniqueNode->context = technique;
        PUEmitterTranslator translator;
        translator.translateNode(nullptr, techniqueNode->children.front().get());
        // The pointer outlives the local translator because the technique holds the emitter.
        return translator.getEmitter();
    }

    PUAbstractNodeList nodes;
};

TEST_F(PUEmitterTranslatorTest, TypeNamesPickTheKind) {
    const struct {
        const char* type;
        std::function<bool(PUEmitter*)> isKind;
    } cases[] = {
        {"Box", [](PUEmitter* e) { return dynamic_cast<BTPUBoxEmitter*>(e) != nullptr; }},
        {"Circle", [](PUEmitter* e) { return dynamic_cast<PUCircleEmitter*>(e) != nullptr; }},
        {"Line", [](PUEmitter* e) { return dynamic_cast<PULineEmitter*>(e) != nullptr; }},
        {"MeshSurface", [](PUEmitter* e) { return dynamic_cast<PUMeshSurfaceEmitter*>(e) != nullptr; }},
        {"Point", [](PUEmitter* e) { return dynamic_cast<PUPointEmitter*>(e) != nullptr; }},
        {"Position", [](PUEmitter* e) { return dynamic_cast<PUPositionEmitter*>(e) != nullptr; }},
        {"Slave", [](PUEmitter* e) { return dynamic_cast<PUSlaveEmitter*>(e) != nullptr; }},
        {"SphereSurface", [](PUEmitter* e) { return dynamic_cast<PUSphereSurfaceEmitter*>(e) != nullptr; }},
    };
    for (const auto& c : cases) {
        PUEmitter* emitter = translate(std::string(c.type) + " e", "");
        ASSERT_NE(emitter, nullptr) << c.type;
        EXPECT_TRUE(c.isKind(emitter)) << c.type;
        EXPECT_EQ(emitter->getTypeName(), c.type);
    }
    // The emitters of all eight calls have gathered on the same technique, which gives the
    // baseline for the rejected names below.
    EXPECT_EQ(technique->getEmitters().size(), 8u);
    // "box" differs from "Box" in case alone, so the lookup is case-sensitive.
    for (const char* unknown : {"Vertex", "box", ""}) {
        EXPECT_EQ(translate(std::string(unknown) + " e", "emission_rate 5"), nullptr) << unknown;
        EXPECT_EQ(PUEmitterRegistry::getInstance()->createEmitter(unknown), nullptr) << unknown;
    }
    // Still eight: a rejected type name must not leave a half-built emitter behind in the
    // technique.
    EXPECT_EQ(technique->getEmitters().size(), 8u);
}

TEST_F(PUEmitterTranslatorTest, BoxEmitterFromAScriptJoinsItsTechnique) {
    // The header holds the type and then the name. The value "x" for the depth is not a number, so
    // the depth stays at its default of 100, while the properties before it still apply.
    PUEmitter* emitter = translate("Box Fountain", "emission_rate 50\nbox_width 10\nbox_em_height 20\nbox_depth x");
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(emitter->getName(), "Fountain");
    EXPECT_EQ(technique->getEmitter("Fountain"), emitter);
    // A plain number in the script becomes a fixed attribute, so the time passed to getValue()
    // makes no difference.
    EXPECT_EQ(emitter->getEmissionRate()->getType(), PUDynamicAttribute::DAT_FIXED);
    EXPECT_EQ(emitter->getEmissionRate()->getValue(0), 50.0f);
    auto* box = static_cast<BTPUBoxEmitter*>(emitter);
    EXPECT_EQ(box->getWidth(), 10.0f);
    EXPECT_EQ(box->getHeight(), 20.0f);
    EXPECT_EQ(box->getDepth(), 100.0f);
}

// Each common keyword, with a value that applies and one that must be skipped.
TEST_F(PUEmitterTranslatorTest, CommonPropertiesSetTheirValue) {
    const struct {
        const char* body;
        std::function<void(PUEmitter*)> check;
    } cases[] = {
        {"position 1 2 3\nposition 1 2", [](PUEmitter* e) { EXPECT_EQ(e->getPosition(), Vec3(1, 2, 3)); }},
        {"direction 0 0 4", [](PUEmitter* e) {
             // Both forms are kept: the unit vector for use as a direction and the vector as
             // written, of length 4.
             EXPECT_EQ(e->getDirection(), Vec3(0, 0, 1));
             EXPECT_EQ(e->getGivenDirection(), Vec3(0, 0, 4));
         }},
        {"orientation 0.5 1 2 3", [](PUEmitter* e) { EXPECT_EQ(e->getOrientation(), Quaternion(1, 2, 3, 0.5f)); }},
        {"range_start_orientation 1 0 0 0\nend_orientation_range 0 1 0 0", [](PUEmitter* e) {
             EXPECT_TRUE(e->isOrientationRangeSet());
             // The script writes w first, while the Quaternion constructor takes it last: "1 0 0
             // 0" means w = 1 and so becomes (0, 0, 0, 1).
             EXPECT_EQ(e->getOrientationRangeStart(), Quaternion(0, 0, 0, 1));
             EXPECT_EQ(e->getOrientationRangeEnd(), Quaternion(1, 0, 0, 0));
         }},
        {"time_to_live 4\nmass 2\nvelocity 7\nangle 30", [](PUEmitter* e) {
             EXPECT_EQ(e->getTimeToLive()->getValue(0), 4.0f);
             EXPECT_EQ(e->getMass()->getValue(0), 2.0f);
             EXPECT_EQ(e->getVelocity()->getValue(0), 7.0f);
             EXPECT_EQ(e->getAngle()->getValue(0), 30.0f);
         }},
        {"duration 2\nrepeat_delay 1", [](PUEmitter* e) {
             EXPECT_EQ(e->getDuration()->getValue(0), 2.0f);
             EXPECT_EQ(e->getRepeatDelay()->getValue(0), 1.0f);
             EXPECT_FALSE(e->isFinished());
         }},
        {"texture_coords 65537\nstart_texture_coords_range 2\nend_texture_coords 4", [](PUEmitter* e) {
             // Cells are 16 bits wide, so 65537 wraps to 65537 - 65536 = 1 instead of being
             // refused.
             EXPECT_EQ(e->getTextureCoords(), 1);
             EXPECT_EQ(e->getTextureCoordsStart(), 2);
             EXPECT_EQ(e->getTextureCoordsEnd(), 4);
             EXPECT_TRUE(e->isTextureCoordsRangeSet());
         }},
        {"colour 1 0 0\nstart_colour_range 0 1 0 1", [](PUEmitter* e) {
             // A colour needs four numbers. The first line has three and is skipped, which leaves
             // the default white; the range start has four and applies.
             EXPECT_EQ(e->getColor(), Vec4(1, 1, 1, 1));
             EXPECT_EQ(e->getColorRangeStart(), Vec4(0, 1, 0, 1));
         }},
        {"colour 1 0 0 1", [](PUEmitter* e) { EXPECT_EQ(e->getColor(), Vec4(1, 0, 0, 1)); }},
        {"all_particle_dimensions 3\nparticle_depth 5", [](PUEmitter* e) {
             EXPECT_TRUE(e->isAllParticleDimensionsSet());
             EXPECT_TRUE(e->isParticleDepthSet());
             // The common dimension and the single ones have separate flags, so setting all
             // dimensions does not mark the width as set.
             EXPECT_FALSE(e->isParticleWidthSet());
             EXPECT_EQ(e->getParticleDepth()->getValue(0), 5.0f);
         }},
        {"auto_direction true\nkeep_local true\nforce_emission true", [](PUEmitter* e) {
             EXPECT_TRUE(e->isAutoDirection());
             EXPECT_TRUE(e->isKeepLocal());
             EXPECT_TRUE(e->isForceEmission());
         }},
        {"emits emitter_particle Sparks", [](PUEmitter* e) {
             EXPECT_EQ(e->getEmitsKind(), PUEmitter::EMITS_EMITTER);
             EXPECT_EQ(e->getEmitsName(), "Sparks");
         }},
        {"emits emitter_particle", [](PUEmitter* e) {
             // Without a name the whole property is skipped, so even the valid kind in front of it
             // has no effect.
             EXPECT_EQ(e->getEmitsKind(), PUEmitter::EMITS_VISUAL_PARTICLE);
             EXPECT_EQ(e->getEmitsName(), "");
         }},
        {"emits bogus Other", [](PUEmitter* e) {
             // An unknown kind leaves the default kind, yet the name after it is still stored.
             EXPECT_EQ(e->getEmitsKind(), PUEmitter::EMITS_VISUAL_PARTICLE);
             EXPECT_EQ(e->getEmitsName(), "Other");
         }},
        {"enabled false\nenabled true", [](PUEmitter* e) {
             EXPECT_TRUE(e->isEnabled());
             // The first setting counts as the one for a start, so the later "true" changes the
             // current state but not this one.
             EXPECT_FALSE(e->isEnabledAtStart());
         }},
        {"emission_rate fast\nmass", [](PUEmitter* e) {
             // A word where a number is expected and a keyword without a value both leave the
             // defaults, 10 and 1.
             EXPECT_EQ(e->getEmissionRate()->getValue(0), 10.0f);
             EXPECT_EQ(e->getMass()->getValue(0), 1.0f);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // The header gives a type but no name; the name is optional.
        PUEmitter* emitter = translate("Point", c.body);
        ASSERT_NE(emitter, nullptr);
        c.check(emitter);
    }
}

TEST_F(PUEmitterTranslatorTest, NestedAttributeObjectsGiveDynamicValues) {
    PUEmitter* emitter = translate("Point", "emission_rate dyn_random\n{\nmin 10\nmax 20\n}\n"
                                            "camera_dependency\n{\nvelocity 3\n}\n");
    ASSERT_NE(emitter, nullptr);
    // Checked with a fatal assertion because the static_cast below is valid only for a random
    // attribute.
    ASSERT_EQ(emitter->getEmissionRate()->getType(), PUDynamicAttribute::DAT_RANDOM);
    auto* rate = static_cast<PUDynamicAttributeRandom*>(emitter->getEmissionRate());
    EXPECT_EQ(rate->getMin(), 10.0f);
    EXPECT_EQ(rate->getMax(), 20.0f);
    // The velocity inside the camera_dependency object belongs to that object. The emitter keeps
    // its default of 100, so nested properties do not leak into it.
    EXPECT_EQ(emitter->getVelocity()->getValue(0), 100.0f);
}

TEST_F(PUEmitterTranslatorTest, KindKeywordsReachTheirKind) {
    // A static_cast of null stays null, so the assertion after it still catches a failed
    // translation. It would not notice a wrong kind; TypeNamesPickTheKind covers that.
    auto* circle = static_cast<PUCircleEmitter*>(
        translate("Circle", "angle 30\ncircle_em_angle 1.5\nradius 7\nstep 0.25\nemit_random false\nnormal 0 0 1 9"));
    ASSERT_NE(circle, nullptr);
    // "angle" reaches the spread angle common to emitters, while the circle's own angle needs the
    // longer keyword, so the two do not overwrite each other.
    EXPECT_EQ(circle->getAngle()->getValue(0), 30.0f);
    EXPECT_EQ(circle->getCircleAngle(), 1.5f);
    EXPECT_EQ(circle->getRadius(), 7.0f);
    EXPECT_EQ(circle->getStep(), 0.25f);
    EXPECT_FALSE(circle->isEmitRandom());
    // The fourth number on the normal's line is ignored: three are needed, and extra ones do no
    // harm.
    EXPECT_EQ(circle->getNormal(), Vec3(0, 0, 1));

    auto* line = static_cast<PULineEmitter*>(
        translate("Line", "line_em_end 1 2 3\nmax_increment 4\nline_em_min_increment 2\nmax_deviation 5"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->getEnd(), Vec3(1, 2, 3));
    EXPECT_EQ(line->getMaxIncrement(), 4.0f);
    EXPECT_EQ(line->getMinIncrement(), 2.0f);
    EXPECT_EQ(line->getMaxDeviation(), 5.0f);

    auto* positions = static_cast<PUPositionEmitter*>(
        translate("Position", "add_position 1 2 3\nadd_position 4 5\nadd_position 6 7 8\nrandom_position false"));
    ASSERT_NE(positions, nullptr);
    // The middle add_position has two numbers and is dropped, so the list closes up around it and
    // keeps the order of the script.
    EXPECT_EQ(positions->getPositions(), (std::vector<Vec3>{Vec3(1, 2, 3), Vec3(6, 7, 8)}));
    EXPECT_FALSE(positions->isRandomPosition());

    auto* sphere = static_cast<PUSphereSurfaceEmitter*>(translate("SphereSurface", "sphere_surface_em_radius 4"));
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->getRadius(), 4.0f);

    auto* slave = static_cast<PUSlaveEmitter*>(
        translate("Slave", "master_technique_name Sparks\nmaster_emitter_name Main\nbox_width 3"));
    // The body ends with box_width, a keyword of another kind. It must not make the translation
    // fail or disturb the two names.
    ASSERT_NE(slave, nullptr);
    EXPECT_EQ(slave->getMasterTechniqueName(), "Sparks");
    EXPECT_EQ(slave->getMasterEmitterName(), "Main");

    auto* mesh = static_cast<PUMeshSurfaceEmitter*>(
        translate("MeshSurface", "mesh_surface_distribution edge\nmesh_surface_scale 1 2 3\n"
                                 "mesh_surface_distribution sideways"));
    ASSERT_NE(mesh, nullptr);
    // "sideways" names no distribution, so the "edge" set earlier in the same body remains.
    EXPECT_EQ(mesh->getDistribution(), PUMeshSurfaceEmitter::DistributionEdge);
    EXPECT_EQ(mesh->getMeshScale(), Vec3(1, 2, 3));
}

}  // namespace
}  // namespace bolt
