/*
 * Writes small material scripts into a scratch folder, has the shared PUMaterialLibrary load them,
 * and checks the fields parsed into PUMaterial and which names can be looked up afterwards. The
 * first tests cover single pass and texture unit values, including values that are refused and
 * leave a field as it was. The later ones cover loading itself: duplicate names, repeated files,
 * folder walks and the materials folder derived from a script's path. The library keeps what
 * earlier tests loaded, so checks go by name or by a count taken within the test.
 */
#include <gtest/gtest.h>

#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/particle3d/script/PUMaterial.h"
#include "tests/particle3d/support/puscriptSupport.h"

namespace bolt {
namespace {

using puscript_test::ScratchFolder;

// The library lives for the whole process: every test names its materials with a prefix of its own.
class PUMaterialTest : public ::testing::Test {
protected:
    // The returned material is whatever the library holds under the name, which may come from an
    // earlier file, or null. A failed load is only recorded and the test goes on, so callers check
    // for null before reading a field.
    PUMaterial* load(const std::string& file, const std::string& text, const std::string& name) {
        EXPECT_TRUE(library->loadMaterials(folder.write(file, text)));
        return library->getMaterial(name);
    }

    AutoreleasePool pool{"materials"};  // frees the materials that lost to an earlier name
    ScratchFolder folder;
    PUMaterialLibrary* library = PUMaterialLibrary::getInstance();
};

// A material with one pass holding the given lines.
std::string material(const std::string& name, const std::string& passLines) {
    // The name goes into the header unquoted and so has to be a single word. Empty pass lines
    // still give a material that can be found by name, which is enough for the tests on loading.
    return "material " + name + "\n{\n  technique\n  {\n    pass\n    {\n" + passLines + "\n    }\n  }\n}\n";
}

TEST_F(PUMaterialTest, SceneBlendFactors) {
    // A single word sets both factors, while two words set source and destination separately:
    // alpha_blend alone gives GL_SRC_ALPHA and GL_ONE_MINUS_SRC_ALPHA, but followed by dest_colour
    // it supplies just the source. The rows with an unknown word show the values left in place,
    // GL_ONE for the source and GL_ZERO for the destination.
    const struct {
        const char* values;
        GLuint src;
        GLuint dst;
    } cases[] = {
        {"src_colour one", GL_SRC_COLOR, GL_ONE},
        {"alpha_blend", GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {"add", GL_ONE, GL_ONE},
        {"colour_blend", GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR},
        {"modulate", GL_DST_COLOR, GL_ZERO},
        {"replace", GL_ONE, GL_ZERO},
        {"dest_colour src_colour", GL_DST_COLOR, GL_SRC_COLOR},
        {"alpha_blend dest_colour", GL_SRC_ALPHA, GL_DST_COLOR},
        {"something one", GL_ONE, GL_ONE},    // an unknown first word leaves the source factor
        {"add zero one", GL_ONE, GL_ONE},     // with three values only the first is read
        {"src_colour nothing", GL_SRC_COLOR, GL_ZERO},
    };
    std::string text;
    // The row index becomes part of the material name, so blend3 holds row 3 and the second loop
    // can find it again. One file carries all the rows.
    for (size_t i = 0; i < std::size(cases); ++i) {
        text += material("blend" + std::to_string(i), std::string("scene_blend ") + cases[i].values);
    }
    ASSERT_TRUE(library->loadMaterials(folder.write("blend.material", text)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        PUMaterial* m = library->getMaterial("blend" + std::to_string(i));
        ASSERT_NE(m, nullptr) << cases[i].values;
        EXPECT_EQ(m->blendFunc.src, cases[i].src) << cases[i].values;
        EXPECT_EQ(m->blendFunc.dst, cases[i].dst) << cases[i].values;
    }
}

TEST_F(PUMaterialTest, PassAndTextureUnitSettings) {
    // Several properties are given twice or with a wrong number of values. A later valid line
    // replaces an earlier one, and an invalid one leaves the field alone.
    PUMaterial* m = load("settings.material", material("settings", R"(
      lighting off on
      ambient 0.5 0.5 0.5
      diffuse 0.1 0.2 0.3 0.4
      emissive 1 0 1 0
      specular 1 1 1 1 5
      specular 0.5 x 0.25 1
      depth_check off
      depth_write maybe
      texture_unit
      {
        texture fire.png extra
        tex_address_mode mirror
        tex_address_mode sideways
      }
)"),
                         "settings");
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->lightingEnabled);                        // two values: ignored
    EXPECT_EQ(m->ambient.x, 1.0f);                          // three numbers: ignored
    // Four numbers are accepted as a colour, the last one landing in w.
    EXPECT_EQ(m->diffuse.w, 0.4f);
    EXPECT_EQ(m->emissive.z, 1.0f);
    EXPECT_EQ(m->specular.x, 0.5f);
    EXPECT_EQ(m->specular.y, 0.0f);                         // not a number: 0
    EXPECT_EQ(m->specular.z, 0.25f);
    EXPECT_EQ(m->shininess, 0.0f);                          // replaced with the colour
    EXPECT_FALSE(m->depthTest);
    EXPECT_TRUE(m->depthWrite);                             // not on or off
    // Just the first word after texture is the file name; extra is dropped.
    EXPECT_EQ(m->textureFile, "fire.png");
    // The unknown mode sideways comes after mirror and does not reset it.
    EXPECT_EQ(m->textureWrap, static_cast<GLuint>(GL_MIRRORED_REPEAT));
    EXPECT_EQ(m->scriptFile, folder.path() + "/settings.material");
}

TEST_F(PUMaterialTest, OnlyPassesInsideTechniquesAreRead) {
    // The blend line stands in two places that do not count: a pass directly under the material,
    // and a technique outside its pass. If either were read, the blend function would be GL_ONE,
    // GL_ONE instead of disabled.
    PUMaterial* m = load("outside.material", R"(
material outside
{
    pass
    {
        scene_blend add
    }
    technique
    {
        scene_blend add
        pass
        {
            lighting off
        }
    }
}
material "quoted name"
{
}
)",
                         "outside");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(library->getMaterial("quoted name"), nullptr);  // a quoted header word is no name
    EXPECT_EQ(m->blendFunc, BlendFunc::DISABLE);
    // The properly nested pass still takes effect after the misplaced one.
    EXPECT_FALSE(m->lightingEnabled);
}

TEST_F(PUMaterialTest, TheFirstMaterialOfANameWins) {
    PUMaterial* first = load("a.material", material("winner", "scene_blend add"), "winner");
    ASSERT_NE(first, nullptr);
    // The second file still loads successfully although its first material loses to the existing
    // name; the loss does not stop winner_other, further down the same file, from being
    // registered.
    load("b.material", material("winner", "scene_blend modulate") + material("winner_other", ""), "winner");
    EXPECT_EQ(library->getMaterial("winner"), first);
    // The values are those of add; modulate would have given GL_DST_COLOR and GL_ZERO. The outer
    // parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(first->blendFunc, (BlendFunc{GL_ONE, GL_ONE}));
    EXPECT_NE(library->getMaterial("winner_other"), nullptr);
}

TEST_F(PUMaterialTest, AFileLoadsOnce) {
    const std::string path = folder.write("once.material", material("once", ""));
    ASSERT_TRUE(library->loadMaterials(path));
    // Counted after the first load, since the library may already hold materials from other tests.
    const size_t count = library->getMaterials().size();
    // Loading a known path again reports success without adding anything, unlike a missing file or
    // one without materials, which report failure.
    EXPECT_TRUE(library->loadMaterials(path));
    EXPECT_EQ(library->getMaterials().size(), count);
    EXPECT_FALSE(library->loadMaterials(folder.path() + "/missing.material"));
    EXPECT_FALSE(library->loadMaterials(folder.write("empty.material", "// nothing\n")));
}

TEST_F(PUMaterialTest, FolderWalkLoadsEveryMaterialFileBelow) {
    folder.write("materials/top.material", material("walk_top", ""));
    folder.write("materials/deeper/still/inner.material", material("walk_inner", ""));
    folder.write("materials/notes.txt", material("walk_text", ""));
    // The ending has to be the last part of the file name, so .material followed by .bak does not
    // qualify.
    folder.write("materials/old.material.bak", material("walk_backup", ""));
    // A folder whose own name ends in .material is not mistaken for a material file, and the text
    // file inside is skipped for its ending.
    folder.write("materials/folder.material/x.txt", material("walk_folder", ""));
    library->loadMaterialsInFolder(folder.path() + "/materials");
    EXPECT_NE(library->getMaterial("walk_top"), nullptr);
    EXPECT_NE(library->getMaterial("walk_inner"), nullptr);
    EXPECT_EQ(library->getMaterial("walk_text"), nullptr);
    EXPECT_EQ(library->getMaterial("walk_backup"), nullptr);
    EXPECT_EQ(library->getMaterial("walk_folder"), nullptr);
    library->loadMaterialsInFolder(folder.path() + "/no-such-folder");  // nothing, no failure
}

TEST(PUMaterialLibrary, MaterialFolderBesideTheScriptsFolder) {
    // The file name is cut off and the folder that held it is replaced by materials, so
    // effects/scripts/fire.pu gives effects/materials. With no folder to replace the result is the
    // relative materials, even for /fire.pu, while /scripts/fire.pu keeps its leading slash.
    const struct {
        const char* script;
        const char* folder;
    } cases[] = {
        {"/res/effects/scripts/fire.pu", "/res/effects/materials"},
        {"effects/scripts/fire.pu", "effects/materials"},
        {"scripts/fire.pu", "materials"},
        {"/fire.pu", "materials"},
        {"fire.pu", "materials"},
        {"/scripts/fire.pu", "/materials"},
    };
    for (const auto& c : cases) EXPECT_EQ(PUMaterialLibrary::materialFolderForScript(c.script), c.folder) << c.script;
}

TEST_F(PUMaterialTest, AScriptsMaterialFolderLoadsOnce) {
    folder.write("fx/materials/first.material", material("script_first", ""));
    // The script itself is never written: its path alone leads to fx/materials.
    const std::string script = folder.path() + "/fx/scripts/a.pu";
    library->loadMaterialsForScript(script);
    EXPECT_NE(library->getMaterial("script_first"), nullptr);
    // A material added later in the same folder is not seen by the next script of that folder.
    folder.write("fx/materials/second.material", material("script_second", ""));
    // A different script, but its path leads to the same materials folder, so what is remembered
    // is the folder and not the script.
    library->loadMaterialsForScript(folder.path() + "/fx/scripts/b.pu");
    EXPECT_EQ(library->getMaterial("script_second"), nullptr);
}

}  // namespace
}  // namespace bolt
