/*
 * Checks how a CustomFilter turns a JSON description into a shader program and a list of uniforms,
 * and what it is left with when it cannot. The fixture writes a probe shader that shows uniform
 * values as a colour, so a rendered pixel tells whether they reached the program. The tests go
 * from a good description, through sharing a program by key, to refused descriptions and missing
 * files. The last two both leave a new filter without a program state, and the parse error tells
 * them apart.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bolt/extra_libs/src/extensions/filters/CustomFilter.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/programs/GLProgramState.h"
#include "tests/extra_libs/src/extensions/filters/FilterTestSupport.h"

namespace bolt {
namespace filter_test {
namespace {

using namespace extension;

// Shows three of its uniforms as the colour: (u_amount, u_tint.g, u_off.x).
const char* const kProbeFrag = R"(
varying vec2 v_texCoord;
uniform float u_amount;
uniform vec4 u_tint;
uniform vec2 u_off;
void main()
{
    gl_FragColor = vec4(u_amount, u_tint.g, u_off.x, 1.0) * texture2D(BT_Texture0, v_texCoord).a;
}
)";

class CustomFilterTest : public FilterTest {
protected:
    void SetUp() override {
        FilterTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // looked for here before its set-up is used.
        if (HasFatalFailure()) return;
        writeText("shaders/probe.frag", kProbeFrag);
        // The program cache is a singleton: a program left under this key would be picked up in
        // place of one built from the probe file.
        forgetProgram("probeKey");
    }
};

TEST_F(CustomFilterTest, DescriptionGivesProgramAndUniforms) {
    // Numbers and arrays of two or four numbers become uniforms. The five-element array, the
    // boolean, the string and the mixed array are passed over without the whole description being
    // refused.
    const std::string description = R"({"vert": "", "frag": "shaders/probe.frag", "shaderName": "probeKey",
        "u_amount": 0.5, "u_tint": [0.1, 0.75, 0.3, 1], "u_off": [0.25, 2], "u_bad": [1, 2, 3, 4, 5],
        "u_flag": true, "u_text": "x", "u_mixed": [1, "a"]})";
    CustomFilter* filter = CustomFilter::create(description);
    ASSERT_NE(filter, nullptr);
    ASSERT_NE(filter->getGLProgramState(), nullptr);
    EXPECT_EQ(filter->getProgram(), GLProgramCache::getInstance()->getGLProgram("probeKey"));
    const auto& uniforms = filter->getDescription().uniforms;
    // Fatal, because the checks below index the list, which keeps the order of the description.
    ASSERT_EQ(uniforms.size(), 3u);
    EXPECT_EQ(uniforms[0].name, "u_amount");
    EXPECT_EQ(uniforms[0].components, 1);
    EXPECT_EQ(uniforms[1].name, "u_tint");
    EXPECT_EQ(uniforms[1].components, 4);
    EXPECT_EQ(uniforms[2].name, "u_off");
    EXPECT_EQ(uniforms[2].components, 2);

    FilteredSpriteWithOne* sprite =
        FilteredSpriteWithOne::createWithTexture(solidImage("white.png", Color4B(255, 255, 255, 255)));
    sprite->setPosition(kX, kY);
    sprite->setFilter(filter);
    render(sprite);
    // 0.5, 0.75 and 0.25 times 255 give about 128, 191 and 64; the white image's alpha of 1 leaves
    // them unchanged.
    EXPECT_TRUE(renderer_test::colorNear(renderer_test::pixel(kX, kY), Color4B(128, 191, 64, 255), 3));

    // A second filter under the same key gets that program without reading its files.
    CustomFilter* other =
        CustomFilter::create(R"({"vert": "none.vert", "frag": "none.frag", "shaderName": "probeKey"})");
    EXPECT_EQ(other->getGLProgramState(), filter->getGLProgramState());

    // A later description changes the uniforms only.
    filter->setParameter(R"({"frag": "elsewhere.frag", "u_amount": 1.0})");
    EXPECT_EQ(filter->getProgram(), other->getProgram());
    sprite->applyFilters();
    render(sprite);
    // Red goes from 0.5 to 1.0, hence 255. Green and blue stay, although the later description
    // names neither u_tint nor u_off.
    EXPECT_TRUE(renderer_test::colorNear(renderer_test::pixel(kX, kY), Color4B(255, 191, 64, 255), 3));
}

TEST_F(CustomFilterTest, WithoutAKeyEachFilterBuildsItsOwnProgram) {
    const char* description = R"({"frag": "shaders/probe.frag"})";
    CustomFilter* first = CustomFilter::create(description);
    CustomFilter* second = CustomFilter::create(description);
    // One null and one built program would also differ, so both are checked before the comparison.
    ASSERT_NE(first->getProgram(), nullptr);
    ASSERT_NE(second->getProgram(), nullptr);
    EXPECT_NE(first->getProgram(), second->getProgram());
}

TEST_F(CustomFilterTest, RefusedDescriptionsBuildNothing) {
    writeText("outside.frag", kProbeFrag);
    // In turn: text that is not a JSON object, values of the wrong type, paths that climb out or
    // are absolute, nesting 100 deep, and a string that alone fills the size limit, so that the
    // text around it exceeds it.
    const std::vector<std::string> refused = {
        "not json",
        "[1, 2]",
        R"({"frag": 3})",
        R"({"vert": null, "frag": "shaders/probe.frag"})",
        R"({"frag": "shaders/probe.frag", "shaderName": false})",
        R"({"frag": "../outside.frag"})",
        R"({"frag": "shaders/../../outside.frag"})",
        R"({"frag": "/etc/hostname"})",
        R"({"vert": "/etc/hostname", "frag": "shaders/probe.frag"})",
        R"({"frag": "shaders/probe.frag", "u": )" + std::string(100, '[') + std::string(100, ']') + "}",
        R"({"frag": "shaders/probe.frag", "u": ")" + std::string(FilterDescription::kMaxTextBytes, 'x') +
            "\"}",
    };
    for (const std::string& text : refused) {
        SCOPED_TRACE(text.substr(0, 60));
        CustomFilter* filter = CustomFilter::create(text);
        ASSERT_NE(filter, nullptr);
        EXPECT_EQ(filter->getGLProgramState(), nullptr);
        // A description that reads well but names missing files leaves this empty, so the text
        // shows that the reading itself failed.
        EXPECT_FALSE(filter->getParseError().empty());
        // Set up on a sprite all the same: nothing to draw with, nothing breaks.
        FilteredSpriteWithOne* sprite =
            FilteredSpriteWithOne::createWithTexture(solidImage("white.png", Color4B(255, 255, 255, 255)));
        GLProgramState* usual = sprite->getGLProgramState();
        sprite->setFilter(filter);
        EXPECT_EQ(sprite->getGLProgramState(), usual);
    }

    std::string many = R"({"frag": "shaders/probe.frag")";
    // The <= adds one uniform more than the limit: with a limit of 4 it would write u0 to u4, five
    // in number.
    for (size_t i = 0; i <= FilterDescription::kMaxUniforms; ++i)
        many += ", \"u" + std::to_string(i) + "\": 1";
    many += "}";
    FilterDescription read;
    EXPECT_FALSE(FilterDescription::read(many.data(), many.size(), &read));

    // A refused description after a good one keeps the program and drops the uniforms.
    CustomFilter* filter = CustomFilter::create(R"({"frag": "shaders/probe.frag", "u_amount": 0.5})");
    GLProgramState* state = filter->getGLProgramState();
    // Without this, a null state before and after would pass the comparison below.
    ASSERT_NE(state, nullptr);
    filter->setParameter("{broken");
    EXPECT_EQ(filter->getGLProgramState(), state);
    EXPECT_TRUE(filter->getDescription().uniforms.empty());
}

TEST_F(CustomFilterTest, MissingShaderFilesBuildNothing) {
    // A missing fragment file, a missing vertex file beside a good fragment file, and no file
    // named at all.
    for (const char* text :
         {R"({"frag": "shaders/none.frag"})",
          R"({"vert": "shaders/none.vert", "frag": "shaders/probe.frag"})", R"({"u_amount": 1})"}) {
        SCOPED_TRACE(text);
        CustomFilter* filter = CustomFilter::create(text);
        EXPECT_EQ(filter->getGLProgramState(), nullptr);
        EXPECT_TRUE(filter->getParseError().empty());
    }
}

}  // namespace
}  // namespace filter_test
}  // namespace bolt
