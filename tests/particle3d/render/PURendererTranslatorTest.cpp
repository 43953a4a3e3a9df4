/*
 * Compiles small particle scripts and checks the render that the translator builds from their
 * renderer object. The fixture's translate() wraps a header and a body in a system with one
 * technique, compiles the text, puts a particle system into the technique node's context and runs
 * the translator, which finds its technique there and leaves the new render in the renderer node's
 * context. Tests then read the settings back from that render. Keyword handling, material and
 * texture lookup, model file names and the cases that give no render are covered in turn.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>

#include "bolt/particle3d/render/PUBeamRender.h"
#include "bolt/particle3d/render/PUParticle3DBoxRender.h"
#include "bolt/particle3d/render/PUParticle3DModelRender.h"
#include "bolt/particle3d/render/PUParticle3DQuadRender.h"
#include "bolt/particle3d/render/PURendererTranslator.h"
#include "bolt/particle3d/render/PURibbonTrailRender.h"
#include "bolt/particle3d/script/PUMaterial.h"
#include "bolt/particle3d/script/PUScriptCompiler.h"
#include "bolt/renderer/commands/MeshCommand.h"
#include "tests/particle3d/support/purenderSupport.h"

namespace bolt {
namespace renderer_translator_tests {

using Quad = PUParticle3DQuadRender;

// The first object of the class under the node, searched depth first.
PUObjectAbstractNode* findObject(const PUAbstractNodeList& nodes, const std::string& className) {
    // A node is tested before its children, so an outer object wins over one nested in it. The
    // result points into the given list and owns nothing: the list must outlive it. It is null
    // when no object has the class name.
    for (const auto& node : nodes) {
        // Only objects have a class name and children; the type check is what makes the
        // static_cast below valid.
        if (node->type != PUAbstractNode::Object) continue;
        auto* object = static_cast<PUObjectAbstractNode*>(node.get());
        if (object->className == className) return object;
        if (PUObjectAbstractNode* found = findObject(object->children, className)) return found;
    }
    return nullptr;
}

class RendererTranslatorTest : public purender_test::RenderTest {
protected:
    // Compiles a system with one technique holding the renderer object, hands the technique object
    // the test's technique as the technique translator would, translates the renderer object and
    // returns what it left in the node's context.
    PURender* translate(const std::string& rendererHeader, const std::string& body,
                        const std::string& file = "fx/scripts/test.pu", PUParticleSystem3D* into = nullptr) {
        const std::string text = "system test\n{\n    technique\n    {\n        renderer " + rendererHeader +
                                 "\n        {\n" + body + "\n        }\n    }\n}\n";
        // The tree goes into a member so that its nodes outlast this call. The reference is taken
        // after the vector has grown, since growing may move the lists it holds.
        _nodes.emplace_back();
        PUAbstractNodeList& nodes = _nodes.back();
        EXPECT_TRUE(PUScriptCompiler::getInstance()->compileText(text, file, nodes));
        PUObjectAbstractNode* techniqueNode = findObject(nodes, "technique");
        PUObjectAbstractNode* rendererNode = findObject(nodes, "renderer");
        // An ASSERT macro returns without a value and cannot be used in a function that returns a
        // pointer, so the failure is recorded by hand and null is returned.
        if (!techniqueNode || !rendererNode) {
            ADD_FAILURE() << "the script did not compile to a technique with a renderer";
            return nullptr;
        }
        // Must be set before the translation: the translator takes the technique from the parent
        // node's context and hands it the render. A caller may pass another system to keep the
        // test's own technique untouched.
        techniqueNode->context = into ? into : technique;
        PURendererTranslator translator;
        translator.translateNode(PUScriptCompiler::getInstance(), rendererNode);
        return static_cast<PURender*>(rendererNode->context);
    }

    // Also checks that the render in the node's context is the one the technique now holds. A
    // render of another class comes back as null, so callers assert on the result before they use
    // it.
    Quad* translateBillboard(const std::string& body) {
        PURender* render = translate("Billboard", body);
        EXPECT_NE(render, nullptr);
        EXPECT_EQ(technique->getRender(), render);
        return dynamic_cast<Quad*>(render);
    }

private:
    // One tree per call of translate(), kept until the fixture is destroyed.
    std::vector<PUAbstractNodeList> _nodes;
};

TEST_F(RendererTranslatorTest, BillboardKeywordsSetTheQuadRender) {
    struct Case {
        const char* body;
        std::function<void(const Quad*)> check;
    };
    // A case may give a keyword twice: a good value first, then one that must be refused. The
    // check then sees the first value, which tells a refused word from one that falls back to the
    // default.
    const Case cases[] = {
        {"billboard_type oriented_self\nbillboard_origin bottom_center",
         [](const Quad* q) {
             EXPECT_EQ(q->getBillboardType(), Quad::Type::ORIENTED_SELF);
             EXPECT_EQ(q->getBillboardOrigin(), Quad::Origin::BOTTOM_CENTER);
         }},
        // Words are matched exactly: a capital letter or an unknown word leaves the earlier value.
        {"billboard_type oriented_common\nbillboard_type Point\nbillboard_origin middle",
         [](const Quad* q) {
             EXPECT_EQ(q->getBillboardType(), Quad::Type::ORIENTED_COMMON);
             EXPECT_EQ(q->getBillboardOrigin(), Quad::Origin::CENTER);
         }},
        {"billboard_type perpendicular_self",
         [](const Quad* q) { EXPECT_FALSE(q->getMeshCommand()->isFaceCullingEnabled()); }},
        {"billboard_rotation_type vertex\nbillboard_rotation_type spin",
         [](const Quad* q) { EXPECT_EQ(q->getBillboardRotationType(), Quad::RotationType::VERTEX); }},
        {"common_direction 1 0 0\ncommon_up_vector 0 0 1\ncommon_up_vector 1 x 0",
         [](const Quad* q) {
             // The second up vector holds a word where a number belongs, so the whole line is
             // dropped and (0, 0, 1) from the line before stays.
             EXPECT_EQ(q->getCommonDirection(), Vec3(1, 0, 0));
             EXPECT_EQ(q->getCommonUpVector(), Vec3(0, 0, 1));
         }},
        {"common_direction 1 0", [](const Quad* q) { EXPECT_EQ(q->getCommonDirection(), Vec3(0, 0, 1)); }},
        // Counts are 16-bit: 65537 is 1; one that comes to 0 would leave no cell and is refused.
        {"texture_coords_rows 65537\ntexture_coords_columns 4",
         [](const Quad* q) {
             EXPECT_EQ(q->getTextureCoordsRows(), 1);
             EXPECT_EQ(q->getTextureCoordsColumns(), 4);
             EXPECT_FLOAT_EQ(q->getTextureCoordsColumnStep(), 0.25f);
         }},
        {"texture_coords_rows 3\ntexture_coords_rows 65536\ntexture_coords_columns 0\ntexture_coords_columns",
         [](const Quad* q) {
             // 65536 wraps to 0 in 16 bits and is refused, so the 3 before it stays. The columns
             // get a plain 0 and then no value at all; both are refused and the default of 1
             // remains.
             EXPECT_EQ(q->getTextureCoordsRows(), 3);
             EXPECT_EQ(q->getTextureCoordsColumns(), 1);
         }},
        // Nested objects and unknown keywords are skipped.
        {"no_such_keyword 3\nbillboard_origin top_left\nsomething { billboard_origin bottom_right }",
         [](const Quad* q) { EXPECT_EQ(q->getBillboardOrigin(), Quad::Origin::TOP_LEFT); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // Each case translates onto the same technique, whose former render gives way to the new
        // one, so no setting carries over between cases.
        Quad* quad = translateBillboard(c.body);
        ASSERT_NE(quad, nullptr);
        c.check(quad);
    }
}

TEST_F(RendererTranslatorTest, BeamAndRibbonTrailKeywordsSetTheirRenders) {
    // A count of elements of 0 would leave a chain without slots: refused, the default stays.
    auto* beam = dynamic_cast<PUBeamRender*>(
        translate("Beam",
                  "max_elements 0\nbeam_number_segments 1000\nupdate_interval 0.5\nbeam_deviation 7\n"
                  "beam_jump_segments true\nbeam_texcoord_direction tcd_u\nbeam_vertex_colours yes"));
    ASSERT_NE(beam, nullptr);
    EXPECT_EQ(beam->getMaxElements(), 10u);
    // A count above the limit is cut to the limit, unlike a count of 0 elements, which is refused
    // and leaves the default.
    EXPECT_EQ(beam->getNumberOfSegments(), PUParticle3DBeamVisualData::kMaxSegments);
    EXPECT_FLOAT_EQ(beam->getUpdateInterval(), 0.5f);
    EXPECT_FLOAT_EQ(beam->getDeviation(), 7.0f);
    EXPECT_TRUE(beam->isJump());
    EXPECT_EQ(beam->getTexCoordDirection(), PUBillboardChain::TCD_U);
    EXPECT_FALSE(beam->isUseVertexColours());  // only "true" is true
    // Several settings answer to more than one keyword. This script uses the other spellings for
    // the element count, the segment count and the vertex colours.
    beam = dynamic_cast<PUBeamRender*>(
        translate("Beam", "beam_max_elements 4\nnumber_of_segments 3\nuse_vertex_colours true"));
    ASSERT_NE(beam, nullptr);
    EXPECT_EQ(beam->getMaxElements(), 4u);
    EXPECT_EQ(beam->getNumberOfSegments(), 3u);
    EXPECT_TRUE(beam->isUseVertexColours());

    // The first script mixes refused and accepted values: the element count of 0 and the colour of
    // three numbers leave the defaults, while the lines around them still take effect. A colour
    // needs all four numbers, as the second script gives.
    auto* ribbon = dynamic_cast<PURibbonTrailRender*>(
        translate("RibbonTrail",
                  "ribbontrail_max_elements 0\nribbontrail_length 12\nribbontrail_width 3\n"
                  "random_initial_colour false\ninitial_colour 1 0 0\n"
                  "ribbontrail_colour_change 0.1 0.2 0.3 0.4\nuse_vertex_colours false"));
    ASSERT_NE(ribbon, nullptr);
    EXPECT_EQ(ribbon->getMaxChainElements(), 10u);
    EXPECT_FLOAT_EQ(ribbon->getTrailLength(), 12.0f);
    EXPECT_FLOAT_EQ(ribbon->getTrailWidth(), 3.0f);
    EXPECT_FALSE(ribbon->isRandomInitialColour());
    EXPECT_EQ(ribbon->getInitialColour(), Vec4(1, 1, 1, 1));  // three numbers are not a colour
    EXPECT_EQ(ribbon->getColourChange(), Vec4(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_FALSE(ribbon->isUseVertexColours());
    ribbon = dynamic_cast<PURibbonTrailRender*>(
        translate("RibbonTrail", "max_elements 6\ninitial_colour 1 0 0 0.5"));
    ASSERT_NE(ribbon, nullptr);
    EXPECT_EQ(ribbon->getMaxChainElements(), 6u);
    EXPECT_EQ(ribbon->getInitialColour(), Vec4(1, 0, 0, 0.5f));
}

// The technique names a material, and the translator looks it up in the library for the texture,
// the depth flags and the render type. The first part, without a material, fixes the defaults that
// the second part has to change.
TEST_F(RendererTranslatorTest, TheMaterialGivesTextureDepthAndRenderType) {
    // Without a material the render keeps the defaults and no type.
    Quad* plain = translateBillboard("");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getTexture(), nullptr);
    EXPECT_TRUE(plain->getRenderType().empty());
    EXPECT_TRUE(plain->isDepthTest());
    EXPECT_FALSE(plain->isDepthWrite());

    // The texture lies in the "textures" folder beside the script's folder.
    const std::string root = ::testing::TempDir() + "purender_fx/";
    ::mkdir(root.c_str(), 0755);
    ::mkdir((root + "textures").c_str(), 0755);
    // Both folders have to exist before the texture is written into them.
    const std::string texture = writeTexture("purender_fx/textures/flare.png", renderer_test::kRed);
    PUMaterial* material = PUMaterial::create();
    material->name = "purender_flare";
    // A bare file name: the folder comes from the script's path, so root + "scripts/fire.pu" leads
    // to root + "textures/flare.png".
    material->textureFile = "flare.png";
    material->depthTest = false;
    material->depthWrite = true;
    PUMaterialLibrary::getInstance()->addMaterial(material);
    // The name has to be set before the translation, which reads it from the technique.
    technique->setMaterialName("purender_flare");

    // The script is compiled from text, so the path given here need not exist on disk; it only
    // serves to find the texture folder.
    auto* quad = dynamic_cast<Quad*>(translate("Billboard", "", root + "scripts/fire.pu"));
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(quad->getTextureFile(), texture);
    EXPECT_NE(quad->getTexture(), nullptr);
    EXPECT_EQ(quad->getRenderType(), "Billboard");
    EXPECT_FALSE(quad->isDepthTest());
    EXPECT_FALSE(quad->getMeshCommand()->isDepthTestEnabled());
    EXPECT_TRUE(quad->getMeshCommand()->isDepthWriteEnabled());
    ::rmdir((root + "textures").c_str());
    ::rmdir(root.c_str());
}

TEST_F(RendererTranslatorTest, TheTextureFolderIsBesideTheScriptsFolder) {
    // The file name goes first, then the folder it lies in, and "textures/" is added to the rest:
    // "a/b/scripts/fire.pu" leaves "a/b/". With one folder, no folder or an empty path nothing is
    // left, and the result is plain "textures/".
    const std::pair<const char*, const char*> cases[] = {
        {"fx/scripts/fire.txt", "fx/textures/"},
        {"a/b/scripts/fire.pu", "a/b/textures/"},
        {"scripts/fire.txt", "textures/"},
        {"fire.txt", "textures/"},
        {"", "textures/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PURendererTranslator::textureFolderOf(c.first), c.second) << c.first;
}

TEST_F(RendererTranslatorTest, EachTypeNameMakesItsRender) {
    // A billboard keyword means nothing to a box. It is skipped and the box is still made.
    EXPECT_NE(dynamic_cast<PUParticle3DBoxRender*>(translate("Box", "billboard_type point")), nullptr);
    EXPECT_NE(dynamic_cast<PUSphereRender*>(translate("Sphere", "")), nullptr);
    // An entity needs a mesh name; the last one given makes the render, of the binary model file.
    EXPECT_EQ(translate("Entity", "billboard_type point"), nullptr);
    // Neither mesh needs to exist: the model file is only named here, and loading waits for the
    // first draw.
    auto* model = dynamic_cast<PUParticle3DModelRender*>(
        translate("Entity", "mesh_name a.mesh\nmesh_name rock.v2.mesh"));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->getModelFile(), "rock.v2.c3b");
    EXPECT_EQ(technique->getRender(), model);
    // The name is cut after its last dot and "c3b" is added, so "rock.v2.mesh" above keeps its
    // "v2". Without a dot nothing is left before "c3b". A dot in a folder name counts as well:
    // "a/b.c/d" is cut after "a/b.".
    const std::pair<const char*, const char*> names[] = {
        {"rock.mesh", "rock.c3b"}, {"rock", "c3b"}, {"a/b.c/d", "a/b.c3b"}};
    for (const auto& n : names) EXPECT_EQ(PURendererTranslator::modelFileOf(n.first), n.second) << n.first;
}

TEST_F(RendererTranslatorTest, AnUnknownTypeOrAMissingTechniqueGivesNoRender) {
    PUParticleSystem3D* other = PUParticleSystem3D::create();
    // Held by the test until the release below, since nothing else here is known to keep this
    // second system alive.
    other->retain();
    // A billboard for one technique first: the next translation must not hand its render on.
    ASSERT_NE(translate("Billboard", "", "fx/scripts/test.pu", other), nullptr);
    EXPECT_EQ(translate("Blob", "billboard_type point"), nullptr);
    // The billboard above went to the other system, so the test's own technique must still be
    // without a render after the unknown type.
    EXPECT_EQ(technique->getRender(), nullptr);
    EXPECT_EQ(translate("billboard", ""), nullptr);  // names are case-sensitive
    EXPECT_EQ(translate("", ""), nullptr);
    other->release();

    // A renderer object outside any technique.
    PUAbstractNodeList nodes;
    // The text compiles, as the grammar allows a renderer at the top level. It has no parent
    // technique to take a render, so the translator has to leave the context null.
    ASSERT_TRUE(
        PUScriptCompiler::getInstance()->compileText("renderer Billboard\n{\n}\n", "loose.pu", nodes));
    PUObjectAbstractNode* loose = findObject(nodes, "renderer");
    ASSERT_NE(loose, nullptr);
    PURendererTranslator translator;
    translator.translateNode(PUScriptCompiler::getInstance(), loose);
    EXPECT_EQ(loose->context, nullptr);
}

}  // namespace renderer_translator_tests
}  // namespace bolt
