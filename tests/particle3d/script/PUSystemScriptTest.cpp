/*
 * Builds whole particle systems from script texts and checks what arrives in the finished objects.
 * Some tests compile a text and hand its nodes to the translate manager, others write files and go
 * through the create functions, which also find and read material files. Systems, techniques and
 * materials are then compared with the script, including values that are refused, capped or left
 * at their defaults. The process-wide material library outlives a test, so materials must be
 * loaded before the system that names them and must not share names between tests. The last tests
 * cover warnings about mistakes and the cases in which no system is made.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/Log.h"
#include "bolt/particle3d/core/PUParticleSystem3D.h"
#include "bolt/particle3d/observers/PUObserver.h"
#include "bolt/particle3d/script/PUMaterial.h"
#include "bolt/particle3d/script/PUTranslateManager.h"
#include "tests/particle3d/support/puscriptSupport.h"

namespace bolt {
namespace {

using puscript_test::ScratchFolder;

// Systems built from script texts written to a scratch folder; every test names its files and
// materials apart, since the compiler and the material library keep them for the process.
class PUSystemScriptTest : public ::testing::Test {
protected:
    // A system filled from the text through the translate manager, as loading a file does.
    PUParticleSystem3D* translate(const std::string& text) {
        auto compiled = puscript_test::compile(text, folder.path() + "/inline.pu");
        // The nodes move into the fixture before they are translated, so they live until the test
        // ends and not just until this function returns.
        scripts.push_back(std::move(compiled.nodes));
        PUParticleSystem3D* system = PUParticleSystem3D::create();
        PUTranslateManager::getInstance()->translateSystemNodes(system, scripts.back());
        return system;
    }

    // Techniques are child systems of the system, so the cast picks them out and skips other
    // children. They keep the order of the child list, and the tests rely on that matching the
    // order in the script.
    static std::vector<PUParticleSystem3D*> techniques(PUParticleSystem3D* system) {
        std::vector<PUParticleSystem3D*> found;
        for (Node* child : system->getChildren()) {
            if (auto* technique = dynamic_cast<PUParticleSystem3D*>(child)) found.push_back(technique);
        }
        return found;
    }

    // Members are destroyed in reverse order: the script nodes go first, then the folder, and the
    // pool last. Keep this order when adding members, since the systems are created through the
    // pool's autorelease scheme and are held by plain pointers in the tests.
    AutoreleasePool pool{"systems"};
    ScratchFolder folder;
    std::vector<PUAbstractNodeList> scripts;  // the nodes keep the contexts of what they built
};

// Without a name after "system" the whole body is passed over: neither the scale nor the technique
// takes effect, though a system object still comes back.
TEST_F(PUSystemScriptTest, AnUnnamedSystemStaysEmpty) {
    PUParticleSystem3D* system = translate("system\n{\n  scale 2 2 2\n  technique t\n  {\n  }\n}\n");
    EXPECT_TRUE(techniques(system).empty());
    EXPECT_EQ(system->getScaleX(), 1.0f);
    EXPECT_EQ(system->getName(), "");
}

// The techniques must appear in script order, and a property with the wrong number of values must
// not stop the ones after it.
TEST_F(PUSystemScriptTest, SystemProperties) {
    PUParticleSystem3D* system = translate(R"(
system fire
{
    scale 1 2
    scale_velocity 2.5
    keep_local true
    visual_particle_quota 7
    technique a
    {
    }
    technique b
    {
    }
}
)");
    EXPECT_EQ(system->getName(), "fire");
    EXPECT_EQ(system->getScaleX(), 1.0f);  // two numbers: ignored
    EXPECT_EQ(system->getParticleSystemScaleVelocity(), 2.5f);
    EXPECT_TRUE(system->isKeepLocal());
    const auto found = techniques(system);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0]->getName(), "a");
    EXPECT_EQ(found[1]->getName(), "b");

    // With all three numbers present the scale is applied, one number for each axis.
    PUParticleSystem3D* scaled = translate("system scaled\n{\n  scale 1 2 3\n}\n");
    EXPECT_EQ(scaled->getScaleX(), 1.0f);
    EXPECT_EQ(scaled->getScaleY(), 2.0f);
    EXPECT_EQ(scaled->getScaleZ(), 3.0f);
}

TEST_F(PUSystemScriptTest, TechniqueProperties) {
    // The library has to know this material before the system is translated, so that the technique
    // can take over its blend mode.
    PUMaterialLibrary::getInstance()->loadMaterials(folder.write(
        "tech.material", "material tech_additive\n{\n technique\n {\n  pass\n  {\n   scene_blend add\n  }\n }\n}\n"));
    // The first technique gives usable values, the second values that cannot be read or found, and
    // the third numbers beyond the limits. An unknown keyword stands in the middle of the first
    // one to show that the properties behind it are still read.
    PUParticleSystem3D* system = translate(R"(
system techs
{
    technique full
    {
        enabled false
        position 1 2 3
        keep_local true
        visual_particle_quota 7
        emitted_emitter_quota 9
        emitted_technique_quota 4
        emitted_system_quota 99
        no_such_keyword 1
        default_particle_width 5
        default_particle_height 6
        default_particle_depth 7
        max_velocity 30
        material tech_additive
        lod_index 2
    }
    technique missing
    {
        material tech_nowhere
        visual_particle_quota many
        max_velocity fast
        position 1 2
    }
    technique capped
    {
        visual_particle_quota 4000000000
        emitted_emitter_quota -1
        emitted_technique_quota 1000
    }
}
)");
    const auto found = techniques(system);
    ASSERT_EQ(found.size(), 3u);
    PUParticleSystem3D* full = found[0];
    EXPECT_FALSE(full->isEnabled());
    EXPECT_EQ(full->getPosition3D(), Vec3(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(full->isKeepLocal());
    EXPECT_EQ(full->getParticleQuota(), 7u);
    EXPECT_EQ(full->getEmittedEmitterQuota(), 9u);
    // The quota comes from emitted_technique_quota, which says 4. The line emitted_system_quota 99
    // stands after it and would win if it were read into the same field.
    EXPECT_EQ(full->getEmittedSystemQuota(), 4u);
    EXPECT_EQ(full->getDefaultWidth(), 5.0f);
    EXPECT_EQ(full->getDefaultHeight(), 6.0f);
    EXPECT_EQ(full->getDefaultDepth(), 7.0f);
    EXPECT_EQ(full->getMaxVelocity(), 30.0f);
    EXPECT_EQ(full->getMaterialName(), "tech_additive");
    // The blend word "add" stands for source and destination both taken in full.
    EXPECT_EQ(full->getBlendFunc(), (BlendFunc{GL_ONE, GL_ONE}));

    PUParticleSystem3D* missing = found[1];
    // The name is kept even though the library has no such material; only the blend mode stays as
    // it was.
    EXPECT_EQ(missing->getMaterialName(), "tech_nowhere");
    // A newly created system supplies the expected blend mode, so the test does not repeat the
    // default.
    EXPECT_EQ(missing->getBlendFunc(), PUParticleSystem3D::create()->getBlendFunc());
    // "many" and "fast" are no numbers and the position has two values instead of three, so the
    // defaults remain.
    EXPECT_EQ(missing->getParticleQuota(), 500u);
    EXPECT_EQ(missing->getMaxVelocity(), 9999.0f);
    EXPECT_EQ(missing->getPosition3D(), Vec3());

    PUParticleSystem3D* capped = found[2];
    // The number 4000000000 still fits a 32-bit unsigned value, whose largest is 4294967295, so it
    // is read correctly and then cut down to the limit.
    EXPECT_EQ(capped->getParticleQuota(), PUParticleSystem3D::MAX_PARTICLE_QUOTA);
    // The minus sign wraps: -1 is read as 4294967295 and ends at the upper limit, not at zero.
    EXPECT_EQ(capped->getEmittedEmitterQuota(), PUParticleSystem3D::MAX_EMITTED_QUOTA);
    EXPECT_EQ(capped->getEmittedSystemQuota(), PUParticleSystem3D::MAX_EMITTED_QUOTA);
}

// One component of each family is placed in a single technique, and each must turn up in the
// matching list. The handler sits one level deeper and must reach the observer instead of the
// technique.
TEST_F(PUSystemScriptTest, EveryComponentFamilyReachesItsTechnique) {
    PUParticleSystem3D* system = translate(R"(
system families
{
    technique t
    {
        renderer Billboard
        {
        }
        emitter Point spout
        {
        }
        affector LinearForce pull
        {
        }
        observer OnClear watch
        {
            handler DoAffector act
            {
            }
        }
        behaviour Slave
        {
        }
    }
}
)");
    const auto found = techniques(system);
    ASSERT_EQ(found.size(), 1u);
    PUParticleSystem3D* technique = found[0];
    EXPECT_NE(technique->getRender(), nullptr);
    EXPECT_EQ(technique->getEmitters().size(), 1u);
    EXPECT_EQ(technique->getPUAffectors().size(), 1u);
    // The count is asserted before the first observer is used below.
    ASSERT_EQ(technique->getObservers().size(), 1u);
    EXPECT_EQ(technique->getObservers()[0]->getEventHandlers().size(), 1u);
    EXPECT_EQ(technique->getBehaviourTemplates().size(), 1u);
}

TEST_F(PUSystemScriptTest, TopLevelObjectsOfOtherClassesFillTheSystemButLendItToNoChild) {
    // Children route on their parent's class: a handler below an observer takes its parent's
    // object for an observer, so the system must not stand in the observer node.
    PUParticleSystem3D* system = translate(R"(
observer stray
{
    scale_velocity 3
    handler DoAffector h
    {
    }
}
technique loose
{
    emitter Point e
    {
    }
    affector LinearForce a
    {
    }
}
)");
    // Both top-level objects write to the same system: the scale velocity comes from the
    // observer's body and the name from the technique's header.
    EXPECT_EQ(system->getName(), "loose");
    EXPECT_EQ(system->getParticleSystemScaleVelocity(), 3.0f);
    // Neither object becomes a technique, and the emitter and the affector inside "loose" are not
    // attached to the system either.
    EXPECT_TRUE(techniques(system).empty());
    EXPECT_TRUE(system->getPUAffectors().empty());
    EXPECT_TRUE(system->getEmitters().empty());
}

TEST_F(PUSystemScriptTest, MaterialsInsideAParticleScriptGoToTheProcessWideLibrary) {
    const std::string materialText = "material local_only\n{\n}\n";
    {
        // A library of the caller's, gone before the next script is translated.
        PUMaterialLibrary local;
        auto compiled = puscript_test::compile(materialText, folder.path() + "/local.material");
        PUTranslateManager::getInstance()->translateMaterialNodes(&local, compiled.nodes);
        EXPECT_NE(local.getMaterial("local_only"), nullptr);
    }
    // The material went to the library that was passed in, and the process-wide one must not have
    // seen it.
    EXPECT_EQ(PUMaterialLibrary::getInstance()->getMaterial("local_only"), nullptr);
    translate("system inline\n{\n  material inline_material\n  {\n    technique\n    {\n      pass\n      {\n"
              "        scene_blend add\n      }\n    }\n  }\n}\n");
    PUMaterial* material = PUMaterialLibrary::getInstance()->getMaterial("inline_material");
    // The pointer is read on the next line, so a missing material has to end the test here.
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->blendFunc, (BlendFunc{GL_ONE, GL_ONE}));
}

// No material path is passed. The script lies in fx/scripts and the material in fx/materials, so
// the material is found only by going from the script's folder to the one beside it.
TEST_F(PUSystemScriptTest, CreateFromAScriptUsesTheMaterialsBesideItsFolder) {
    folder.write("fx/materials/glow.material",
                 "material create_glow\n{\n technique\n {\n  pass\n  {\n   scene_blend src_colour one\n  }\n }\n}\n");
    const std::string script = folder.write(
        "fx/scripts/glow.pu", "system glow\n{\n  technique t\n  {\n    material create_glow\n  }\n}\n");
    PUParticleSystem3D* system = PUParticleSystem3D::create(script);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getName(), "glow");
    const auto found = techniques(system);
    ASSERT_EQ(found.size(), 1u);
    // Two blend words give the source and destination factors in that order: src_colour, then one.
    EXPECT_EQ(found[0]->getBlendFunc(), (BlendFunc{GL_SRC_COLOR, GL_ONE}));
}

// The material lies in a folder unrelated to the script, so its blend mode can arrive only through
// the second argument. The word "modulate" multiplies what is drawn with what is already there.
TEST_F(PUSystemScriptTest, CreateWithAMaterialFile) {
    const std::string material = folder.write(
        "elsewhere/one.material", "material create_given\n{\n technique\n {\n  pass\n  {\n   scene_blend modulate\n  }\n }\n}\n");
    const std::string script =
        folder.write("given.pu", "system given\n{\n  technique t\n  {\n    material create_given\n  }\n}\n");
    PUParticleSystem3D* system = PUParticleSystem3D::create(script, material);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(techniques(system).at(0)->getBlendFunc(), (BlendFunc{GL_DST_COLOR, GL_ZERO}));
}

// One file given both as the effect script and as its material file is read as each kind apart:
// nothing the material reading left in its tree reaches the script's translators.
TEST_F(PUSystemScriptTest, AFileGivenAsScriptAndMaterialIsReadAsEachKindApart) {
    const std::string both =
        folder.write("both.pu", "technique both_t\n{\n  emitter Point\n  {\n    emission_rate 10\n  }\n}\n");
    // The second round reads the same path again, when the compiler may already hold results from
    // the first, and must give the same outcome.
    for (int i = 0; i < 2; ++i) {
        PUParticleSystem3D* system = PUParticleSystem3D::create(both, both);
        ASSERT_NE(system, nullptr);
        // A top-level technique names the system but makes no technique of it.
        EXPECT_EQ(system->getName(), "both_t");
        EXPECT_TRUE(techniques(system).empty());
        EXPECT_TRUE(system->getEmitters().empty());
    }
    // The material reading did take place: it made a material from the same technique header that
    // named the system.
    EXPECT_NE(PUMaterialLibrary::getInstance()->getMaterial("both_t"), nullptr);
}

// Scripts are written by hand: each mistake is one warning naming the file, the line and what is
// wrong, told once however many systems are made from the file; a script without one says nothing.
TEST_F(PUSystemScriptTest, MistakesInAScriptAreOneWarningEach) {
    const char* const emitter = "system %s\n{\n  technique\n  {\n%s  }\n}\n";
    const auto script = [emitter](const char* name, const char* technique) {
        // The buffer bounds the finished text: snprintf cuts off what does not fit, so a longer
        // body needs a larger array.
        char text[1024];
        std::snprintf(text, sizeof text, emitter, name, technique);
        return std::string(text);
    };
    // The expected text is the beginning of each warning, without the shared lead and the path,
    // and the wording behind it is left open.
    const struct {
        const char* file;
        std::string text;
        const char* warning;
    } cases[] = {
        {"typo.pu", script("typo", "    emitter Point\n    {\n      emision_rate 9\n    }\n"),
         "line 7: unknown property \"emision_rate\" in emitter Point; it is ignored"},
        {"misplaced.pu",
         script("misplaced", "    affector LinearForce pull\n    {\n      emission_rate 9\n    }\n"),
         "line 7: property \"emission_rate\" does not belong in affector LinearForce pull; it is ignored"},
        {"alone.pu", script("alone", "    emitter Point\n    {\n      enabled\n    }\n"),
         "line 7: \"enabled\" stands alone, with no value (in emitter Point); it is ignored"},
        {"kind.pu", script("kind", "    emitter Pointt\n    {\n    }\n"),
         "line 5: unknown emitter kind \"Pointt\""},
        {"object.pu", script("object", "    emiter Point\n    {\n    }\n"),
         "line 5: unknown object \"emiter\" in technique; it is ignored"},
        {"brace.pu", "system brace\n{{\n  technique\n  {\n  }\n}\n", "line 2: \"{\" opens nothing"},
        {"close.pu", "system close\n{\n}\n}\n", "line 4: \"}\" closes no \"{\""},
        {"open.pu", "system open\n{\n  technique\n  {\n  }\n", "line 2: this \"{\" is never closed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = folder.write(c.file, c.text);
        LogCapture log;
        // Creating the system twice shows both that a mistake does not prevent a system and that
        // the second one does not repeat the warning.
        for (int i = 0; i < 2; ++i) EXPECT_NE(PUParticleSystem3D::create(path), nullptr);
        const std::string warning = "warning: Particle script: \"" + path + "\" " + c.warning;
        // Searching backwards from position 0 can match only at the very start, so this asks
        // whether the log begins with the warning.
        EXPECT_EQ(log.text().rfind(warning, 0), 0u) << log.text();
        // The first line end must also be the last character, which means that exactly one line
        // was logged.
        EXPECT_EQ(log.text().find('\n'), log.text().size() - 1) << log.text();
    }

    // The captures of the loop have ended with their rounds, so this one starts empty and sees
    // only the script without mistakes.
    LogCapture log;
    PUParticleSystem3D* fine = PUParticleSystem3D::create(folder.write("fine.pu", script("fine", R"(
    visual_particle_quota 20
    emitter Point spout
    {
      emission_rate 9
      direction 0 1 0
    }
    affector LinearForce pull
    {
      force_vector 0 -10 0
    }
)")));
    ASSERT_NE(fine, nullptr);
    EXPECT_EQ(fine->getName(), "fine");
    EXPECT_EQ(log.text(), "");
}

// A missing file gives null, and so does a file that holds nothing but a comment, since no node
// comes out of it. A missing material file beside a missing script changes nothing about that.
TEST_F(PUSystemScriptTest, CreateFailsWithoutAScript) {
    EXPECT_EQ(PUParticleSystem3D::create(folder.path() + "/missing.pu"), nullptr);
    EXPECT_EQ(PUParticleSystem3D::create(folder.write("comments.pu", "// nothing\n")), nullptr);
    EXPECT_EQ(PUParticleSystem3D::create(folder.path() + "/missing.pu", folder.path() + "/missing.material"), nullptr);
    // A script that compiles to something is a system, even when that is no system object.
    EXPECT_NE(PUParticleSystem3D::create(folder.write("other.pu", "widget w\n{\n}\n")), nullptr);
}

}  // namespace
}  // namespace bolt
