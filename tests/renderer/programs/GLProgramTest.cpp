/*
 * Exercises GLProgram against GL itself, judging results by pixels read back after a draw, by
 * uniform state fetched from GL, or by captured log text. A typical test builds a program from
 * inline shader sources, calls use(), and only then sets uniforms, because glUniform calls act on
 * the current program. GLProgram remembers the values it uploaded, so several tests write to GL
 * directly to make the two disagree; the value read afterwards shows whether the next setter call
 * reached GL. Shared state such as the director's projection stack and the rand() sequence is set
 * up inside the test that depends on it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "bolt/foundation/Log.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "tests/renderer/GLProgramTestSupport.h"

namespace bolt {
namespace glprogram_test {

using glprogram_test_support::ProgramTest;

// BT_MVPMatrix is used without a declaration, so it has to be supplied by GLProgram when it
// compiles the source. The varying is a vec4, and a fragment shader that redeclares it with
// another type no longer links, which the failure cases rely on.
const char* const kColorVert =
    "attribute vec4 a_position;\n"
    "attribute vec4 a_color;\n"
    "varying vec4 v_color;\n"
    "void main() { gl_Position = BT_MVPMatrix * a_position; v_color = a_color; }\n";
const char* const kColorFrag =
    "varying vec4 v_color;\n"
    "void main() { gl_FragColor = v_color; }\n";
// Reads no varying, so it links with vertex shaders that declare none. Tests that look only at
// uniforms use it.
const char* const kPlainFrag = "void main() { gl_FragColor = vec4(1.0); }\n";

// Draws the square [-1, 1]^2 in one colour with a program that has a_position and a_color.
void drawColouredSquare(GLProgram* program, const Color4B& colour) {
    program->use();
    // Each attribute constant is a bit number in the mask. With a_position at 0 and a_color at 1,
    // the indices the table test expects, the mask is 1 + 2 = 3.
    glstate::setVertexAttribMask((1u << GLProgram::VERTEX_ATTRIB_POSITION) |
                                 (1u << GLProgram::VERTEX_ATTRIB_COLOR));
    // Both arrays are client memory that GL reads during glDrawArrays, not when the pointer is
    // set, so they must stay alive until the draw has been issued.
    const std::vector<float> corners = glprogram_test_support::stripSquare();
    const Color4B colours[4] = {colour, colour, colour, colour};
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, corners.data());
    // GL_TRUE normalises the bytes, so 255 arrives in the shader as 1.0. Stride 0 means tightly
    // packed, which fits an array of four-byte colours.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colours);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

// Reads a float uniform back from GL. The count must cover the whole type, 16 for a mat4 or 9 for
// a mat3, because GL writes that many floats without knowing the size of the buffer.
std::vector<float> uniformFloats(GLProgram* program, const char* name, int count) {
    // If the name has no location, GL raises an error and writes nothing; the -1 filling then
    // remains and fails the comparison, where zeros might pass unnoticed.
    std::vector<float> values(static_cast<std::size_t>(count), -1.0f);
    glGetUniformfv(program->getProgram(), program->queryUniformLocation(name), values.data());
    return values;
}

TEST_F(ProgramTest, DrawsThroughProjectionTimesModelView) {
    GLProgram* program = GLProgram::createWithByteArrays(kColorVert, kColorFrag);
    ASSERT_NE(program, nullptr);

    // P halves, MV moves right by 0.5: P x MV puts the square on x in [-0.25, 0.75], y in [-0.5, 0.5];
    // the other order would give x in [0, 1].
    Mat4 projection;
    Mat4::createScale(0.5f, 0.5f, 1.0f, &projection);
    // setUniformsForBuiltins is handed only the model-view matrix and takes the projection from
    // the director, so the projection has to be loaded before that call.
    director->loadMatrix(Director::MatrixStackType::PROJECTION, projection);
    Mat4 modelView;
    Mat4::createTranslation(0.5f, 0.0f, 0.0f, &modelView);
    program->use();
    program->setUniformsForBuiltins(modelView);
    drawColouredSquare(program, renderer_test::kRed);

    // The points tell the two orders apart: with the wrong one, x = -0.1 would be black and x =
    // 0.9 red. The last point, y = 0.7, would be red if the projection's halving were lost, since
    // the square would then reach y = 1.
    EXPECT_TRUE(near(pixelAtNdc(-0.1f, 0.0f), renderer_test::kRed));
    EXPECT_TRUE(near(pixelAtNdc(0.6f, 0.4f), renderer_test::kRed));
    EXPECT_TRUE(near(pixelAtNdc(0.9f, 0.0f), renderer_test::kBlack));
    EXPECT_TRUE(near(pixelAtNdc(-0.4f, 0.0f), renderer_test::kBlack));
    EXPECT_TRUE(near(pixelAtNdc(0.2f, 0.7f), renderer_test::kBlack));
}

// Reads each built-in back by name. GL drops uniforms that do not affect the output, and a dropped
// one has location -1 and no value to read.
TEST_F(ProgramTest, BuiltinUniformsReachTheShader) {
    // Every built-in takes part in the position, so all of them are active.
    const char* vertex =
        "attribute vec4 a_position;\n"
        "void main() {\n"
        "  gl_Position = BT_PMatrix * BT_MVMatrix * BT_MVPMatrix * a_position + BT_Time + BT_SinTime\n"
        "      + BT_CosTime + BT_Random01 + vec4(BT_NormalMatrix * vec3(1.0), 0.0);\n"
        "}\n";
    GLProgram* program = GLProgram::createWithByteArrays(vertex, kPlainFrag);
    ASSERT_NE(program, nullptr);

    for (int i = 0; i < 3; ++i) director->drawScene();  // a non-zero frame clock
    Mat4 projection;
    Mat4::createOrthographicOffCenter(0, 100, 0, 50, -1, 1, &projection);
    director->loadMatrix(Director::MatrixStackType::PROJECTION, projection);
    // Translation (5, 6, 7) after scale (2, 4, 8): the normal matrix is diag(1/2, 1/4, 1/8).
    Mat4 modelView;
    Mat4::createTranslation(5, 6, 7, &modelView);
    // The scales differ from 1 and from each other, so the inverse transpose cannot be mistaken
    // for the plain upper 3x3, whose diagonal would be 2, 4, 8.
    modelView.scale(2, 4, 8);

    // The expected numbers are drawn first, then the same seed is set again so that
    // setUniformsForBuiltins meets the same sequence. A call to rand() between the second seeding
    // and that call would shift the values.
    std::srand(1234);
    const float randomScale = 4.656613e-10f;
    std::vector<float> expectedRandom;
    // The result is later compared exactly, without a tolerance, so the conversion to float and
    // the multiplication have to follow the same steps as GLProgram's own. The four values fill x,
    // y, z and w in the order drawn.
    for (int i = 0; i < 4; ++i) expectedRandom.push_back(static_cast<float>(std::rand()) * randomScale);
    std::srand(1234);

    program->use();
    program->setUniformsForBuiltins(modelView);

    using ::testing::ElementsAre;
    using ::testing::ElementsAreArray;
    using ::testing::FloatNear;
    // Builds one tolerance matcher per element, in storage order. GL returns matrices column by
    // column, so this comparison also fixes that Mat4 stores its elements that way.
    const auto matrixMatcher = [](const Mat4& m) {
        std::vector<::testing::Matcher<float>> matchers;
        for (float e : m.m) matchers.push_back(FloatNear(e, 1e-5f));
        return ElementsAreArray(matchers);
    };
    EXPECT_THAT(uniformFloats(program, "BT_PMatrix", 16), matrixMatcher(projection));
    EXPECT_THAT(uniformFloats(program, "BT_MVMatrix", 16), matrixMatcher(modelView));
    EXPECT_THAT(uniformFloats(program, "BT_MVPMatrix", 16), matrixMatcher(projection * modelView));
    EXPECT_THAT(uniformFloats(program, "BT_NormalMatrix", 9),
                ElementsAre(FloatNear(0.5f, 1e-6f), 0, 0, 0, FloatNear(0.25f, 1e-6f), 0, 0, 0,
                            FloatNear(0.125f, 1e-6f)));

    // The shader clock is frames times interval, not wall time, so it can be recomputed here as
    // long as no frame is drawn after the upload. For instance, 3 frames at 1/60 s give t = 0.05
    // and BT_Time = (0.005, 0.05, 0.1, 0.2).
    const float t = static_cast<float>(director->getTotalFrames() * director->getAnimationInterval());
    ASSERT_GT(t, 0.0f);
    EXPECT_THAT(uniformFloats(program, "BT_Time", 4),
                ElementsAre(FloatNear(t / 10, 1e-6f), FloatNear(t, 1e-6f), FloatNear(2 * t, 1e-6f),
                            FloatNear(4 * t, 1e-6f)));
    // Only the last component is a sine; the first three are plain fractions of t. At t = 0.05 the
    // sine is about 0.049979, which differs from t by 2e-5, so the 1e-6 tolerance still tells them
    // apart.
    EXPECT_THAT(uniformFloats(program, "BT_SinTime", 4),
                ElementsAre(FloatNear(t / 8, 1e-6f), FloatNear(t / 4, 1e-6f), FloatNear(t / 2, 1e-6f),
                            FloatNear(std::sin(t), 1e-6f)));
    // The first three components equal those of BT_SinTime, and only the last one holds the
    // cosine.
    EXPECT_THAT(uniformFloats(program, "BT_CosTime", 4),
                ElementsAre(FloatNear(t / 8, 1e-6f), FloatNear(t / 4, 1e-6f), FloatNear(t / 2, 1e-6f),
                            FloatNear(std::cos(t), 1e-6f)));
    EXPECT_THAT(uniformFloats(program, "BT_Random01", 4), ElementsAreArray(expectedRandom));
}

TEST_F(ProgramTest, ProgramWithoutBuiltinsUploadsNothingAndDrawsNoRandomNumbers) {
    const char* vertex = "attribute vec4 a_position;\nvoid main() { gl_Position = a_position; }\n";
    GLProgram* program = GLProgram::createWithByteArrays(vertex, kPlainFrag);
    ASSERT_NE(program, nullptr);
    // A location of -1 marks a built-in that the linked program does not use.
    for (int i = GLProgram::UNIFORM_P_MATRIX; i < GLProgram::UNIFORM_MAX; ++i)
        EXPECT_EQ(program->getBuiltinUniformLocation(i), -1) << GLProgram::BUILTIN_UNIFORM_NAMES[i];

    std::srand(99);
    // Remembers the first number after seeding with 99. If setUniformsForBuiltins drew four
    // numbers for the absent BT_Random01, the final rand() would return the fifth one instead.
    const int first = std::rand();
    std::srand(99);
    program->use();
    program->setUniformsForBuiltins(Mat4::IDENTITY);
    EXPECT_EQ(std::rand(), first);
}

// Each setter writes a value, then GL is changed behind the cache's back: writing the same value
// again must be skipped (GL keeps the direct value), a different value must reach GL.
struct SetterCase {
    const char* uniform;
    // Selects glGetUniformiv rather than glGetUniformfv for the read-back.
    bool integer;
    // Writes through GLProgram and so through its cache. The single float is copied into every
    // component, which lets one test loop serve scalars, vectors, matrices and arrays.
    std::function<void(GLProgram*, GLint, float)> set;
    // Writes the same kind of value straight to GL, leaving the cache unaware of it.
    std::function<void(GLint, float)> setDirect;
};

TEST_F(ProgramTest, SettersSkipUnchangedValuesAndUploadChangedOnes) {
    // The sum touches each uniform so that none is optimised away. The arrays are read at index 1,
    // because GL may shorten an array to the highest index used.
    const char* vertex =
        "attribute vec4 a_position;\n"
        "uniform float u_f; uniform vec2 u_v2; uniform vec3 u_v3; uniform vec4 u_v4;\n"
        "uniform int u_i; uniform ivec2 u_i2; uniform ivec3 u_i3; uniform ivec4 u_i4;\n"
        "uniform mat2 u_m2; uniform mat3 u_m3; uniform mat4 u_m4;\n"
        "uniform float u_fa[2]; uniform vec3 u_v3a[2]; uniform vec4 u_v4a[2];\n"
        "void main() {\n"
        "  float s = u_f + u_v2.x + u_v3.x + u_v4.x + float(u_i + u_i2.x + u_i3.x + u_i4.x)\n"
        "      + u_m2[0][0] + u_m3[0][0] + u_m4[0][0] + u_fa[1] + u_v3a[1].x + u_v4a[1].x;\n"
        "  gl_Position = a_position + vec4(s);\n"
        "}\n";
    GLProgram* program = GLProgram::createWithByteArrays(vertex, kPlainFrag);
    ASSERT_NE(program, nullptr);
    program->use();

    // The vectors returned by fill and fillInt are temporaries that live until the end of the
    // setter call, so the pointer from data() is valid only during that call.
    const auto fill = [](float v, int n) { return std::vector<float>(static_cast<std::size_t>(n), v); };
    const auto fillInt = [](float v, int n) {
        return std::vector<GLint>(static_cast<std::size_t>(n), GLint(v));
    };
    // The lambdas that capture by reference use fill and fillInt, so this table must not outlive
    // them.
    const std::vector<SetterCase> cases = {
        {"u_f", false, [](GLProgram* p, GLint l, float v) { p->setUniformLocationF32(l, v); },
         [](GLint l, float v) { glUniform1f(l, v); }},
        {"u_v2", false, [](GLProgram* p, GLint l, float v) { p->setUniformLocationF32(l, v, v); },
         [](GLint l, float v) { glUniform2f(l, v, v); }},
        {"u_v3", false, [](GLProgram* p, GLint l, float v) { p->setUniformLocationF32(l, v, v, v); },
         [](GLint l, float v) { glUniform3f(l, v, v, v); }},
        {"u_v4", false, [](GLProgram* p, GLint l, float v) { p->setUniformLocationF32(l, v, v, v, v); },
         [](GLint l, float v) { glUniform4f(l, v, v, v, v); }},
        {"u_i", true, [](GLProgram* p, GLint l, float v) { p->setUniformLocationWith1i(l, GLint(v)); },
         [](GLint l, float v) { glUniform1i(l, GLint(v)); }},
        {"u_i2", true,
         [&](GLProgram* p, GLint l, float v) { p->setUniformLocationWith2iv(l, fillInt(v, 2).data(), 1); },
         [&](GLint l, float v) { glUniform2iv(l, 1, fillInt(v, 2).data()); }},
        {"u_i3", true,
         [&](GLProgram* p, GLint l, float v) { p->setUniformLocationWith3iv(l, fillInt(v, 3).data(), 1); },
         [&](GLint l, float v) { glUniform3iv(l, 1, fillInt(v, 3).data()); }},
        {"u_i4", true,
         [&](GLProgram* p, GLint l, float v) { p->setUniformLocationWith4iv(l, fillInt(v, 4).data(), 1); },
         [&](GLint l, float v) { glUniform4iv(l, 1, fillInt(v, 4).data()); }},
        {"u_m2", false,
         [&](GLProgram* p, GLint l, float v) { p->setUniformLocationWithMatrix2fv(l, fill(v, 4).data(), 1); },
         [&](GLint l, float v) { glUniformMatrix2fv(l, 1, GL_FALSE, fill(v, 4).data()); }},
        {"u_m3", false,
         [&](GLProgram* p, GLint l, float v) { p->setUniformLocationWithMatrix3fv(l, fill(v, 9).data(), 1); },
         [&](GLint l, float v) { glUniformMatrix3fv(l, 1, GL_FALSE, fill(v, 9).data()); }},
        {"u_m4", false,
         [&](GLProgram* p, GLint l, float v) {
             // The last argument counts elements, not floats: one mat4 is 16 floats with a count
             // of 1.
             p->setUniformLocationWithMatrix4fv(l, fill(v, 16).data(), 1);
         },
         [&](GLint l, float v) { glUniformMatrix4fv(l, 1, GL_FALSE, fill(v, 16).data()); }},
        {"u_fa", false,
         [&](GLProgram* p, GLint l, float v) {
             // Here the count is the array length. For the vec3 array below, 6 floats go with a
             // count of 2.
             p->setUniformLocationWithFloatArray(l, fill(v, 2).data(), 2);
         },
         [&](GLint l, float v) { glUniform1fv(l, 2, fill(v, 2).data()); }},
        {"u_v3a", false,
         [&](GLProgram* p, GLint l, float v) { p->setUniformLocationWithVec3Array(l, fill(v, 6).data(), 2); },
         [&](GLint l, float v) { glUniform3fv(l, 2, fill(v, 6).data()); }},
        {"u_v4a", false,
         [&](GLProgram* p, GLint l, float v) { p->setUniformLocationWithVec4Array(l, fill(v, 8).data(), 2); },
         [&](GLint l, float v) { glUniform4fv(l, 2, fill(v, 8).data()); }},
    };

    for (const SetterCase& c : cases) {
        SCOPED_TRACE(c.uniform);
        const GLint location = program->queryUniformLocation(c.uniform);
        ASSERT_GE(location, 0);
        // Returns the first component only, which is enough because all components hold the same
        // value. GL still writes the whole element, so the buffers fit the largest types used: 4
        // ints for ivec4 and 16 floats for mat4.
        const auto read = [&] {
            if (c.integer) {
                GLint values[4] = {};
                glGetUniformiv(program->getProgram(), location, values);
                return static_cast<float>(values[0]);
            }
            GLfloat values[16] = {};
            glGetUniformfv(program->getProgram(), location, values);
            return values[0];
        };
        // Traced through: after this call cache and GL both hold 3. The direct write makes GL 7
        // while the cache stays at 3, so setting 3 again is skipped and GL still reads 7. Setting
        // 5 differs from the cached 3 and is uploaded.
        c.set(program, location, 3.0f);
        EXPECT_EQ(read(), 3.0f);
        c.setDirect(location, 7.0f);
        c.set(program, location, 3.0f);
        EXPECT_EQ(read(), 7.0f) << "an unchanged value reached GL";
        c.set(program, location, 5.0f);
        EXPECT_EQ(read(), 5.0f) << "a changed value was skipped";
    }
}

TEST_F(ProgramTest, LongerArrayUploadCountsAsChangeAndShorterOneComparesItsPrefix) {
    const char* vertex =
        "attribute vec4 a_position;\nuniform vec4 u_list[3];\n"
        "void main() { gl_Position = a_position + u_list[0] + u_list[1] + u_list[2]; }\n";
    GLProgram* program = GLProgram::createWithByteArrays(vertex, kPlainFrag);
    ASSERT_NE(program, nullptr);
    program->use();
    const GLint location = program->queryUniformLocation("u_list");
    // A glGetUniformfv call returns a single array element, so the third one needs its own
    // location.
    const GLint third = program->queryUniformLocation("u_list[2]");
    ASSERT_GE(location, 0);
    ASSERT_GE(third, 0);

    const float values[12] = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
    // Caches two vec4s, 8 floats or 32 bytes. Comparing just those bytes would make the next
    // upload look unchanged and leave the third element at 0 instead of 3.
    program->setUniformLocationWithVec4Array(location, values, 2);
    program->setUniformLocationWithVec4Array(location, values, 3);  // same first 32 bytes, longer
    GLfloat got[4] = {};
    glGetUniformfv(program->getProgram(), third, got);
    EXPECT_EQ(got[0], 3.0f);

    // Changes element 0 in GL only. The cache still begins with 1, 1, 1, 1, so the one-element
    // upload below matches it and the 9 survives.
    glUniform4f(location, 9, 9, 9, 9);
    program->setUniformLocationWithVec4Array(location, values, 1);  // equals the cached first 16 bytes
    glGetUniformfv(program->getProgram(), location, got);
    EXPECT_EQ(got[0], 9.0f);
}

// Element counts reach these setters from scripts: past the cap nothing more is read, cached or
// uploaded. Each buffer holds exactly the cap's elements, so a read past them is caught, and a
// larger count after a same-valued upload at the cap is no change (GL keeps what it was given in
// between).
TEST_F(ProgramTest, ArrayCountsAboveTheCapReadAndUploadTheCapOnly) {
    const char* vertex =
        "attribute vec4 a_position;\n"
        "uniform ivec2 u_i2[2]; uniform ivec3 u_i3[2]; uniform ivec4 u_i4[2];\n"
        "uniform float u_fa[2]; uniform vec3 u_v3a[2]; uniform vec4 u_v4a[2];\n"
        "uniform mat2 u_m2[2]; uniform mat3 u_m3[2]; uniform mat4 u_m4[2];\n"
        "void main() {\n"
        "  float s = float(u_i2[1].x + u_i3[1].x + u_i4[1].x) + u_fa[1] + u_v3a[1].x + u_v4a[1].x\n"
        "      + u_m2[1][0][0] + u_m3[1][0][0] + u_m4[1][0][0];\n"
        "  gl_Position = a_position + vec4(s);\n"
        "}\n";
    GLProgram* program = GLProgram::createWithByteArrays(vertex, kPlainFrag);
    ASSERT_NE(program, nullptr);
    program->use();

    using IntSetter = void (GLProgram::*)(GLint, const GLint*, unsigned int);
    using FloatSetter = void (GLProgram::*)(GLint, const GLfloat*, unsigned int);
    // Sixteen values cover one element of the widest type, a mat4; narrower types use the front of
    // the buffer.
    const std::vector<GLint> seven(16, 7);
    const std::vector<GLfloat> sevenF(16, 7.0f);
    struct Case {
        const char* uniform;
        // Scalars per element, 9 for a mat3 for example. Multiplied by the cap it gives the exact
        // buffer size.
        int width;
        // Each case sets one of the two setter pointers and leaves the other null. A non-null ints
        // also selects the integer read-back.
        IntSetter ints;
        FloatSetter floats;
        std::function<void(GLint)> setSevenDirectly;  // element 0 only
    };
    const Case cases[] = {
        {"u_i2", 2, &GLProgram::setUniformLocationWith2iv, nullptr,
         [&](GLint l) { glUniform2iv(l, 1, seven.data()); }},
        {"u_i3", 3, &GLProgram::setUniformLocationWith3iv, nullptr,
         [&](GLint l) { glUniform3iv(l, 1, seven.data()); }},
        {"u_i4", 4, &GLProgram::setUniformLocationWith4iv, nullptr,
         [&](GLint l) { glUniform4iv(l, 1, seven.data()); }},
        {"u_fa", 1, nullptr, &GLProgram::setUniformLocationWithFloatArray,
         [&](GLint l) { glUniform1fv(l, 1, sevenF.data()); }},
        {"u_v3a", 3, nullptr, &GLProgram::setUniformLocationWithVec3Array,
         [&](GLint l) { glUniform3fv(l, 1, sevenF.data()); }},
        {"u_v4a", 4, nullptr, &GLProgram::setUniformLocationWithVec4Array,
         [&](GLint l) { glUniform4fv(l, 1, sevenF.data()); }},
        {"u_m2", 4, nullptr, &GLProgram::setUniformLocationWithMatrix2fv,
         [&](GLint l) { glUniformMatrix2fv(l, 1, GL_FALSE, sevenF.data()); }},
        {"u_m3", 9, nullptr, &GLProgram::setUniformLocationWithMatrix3fv,
         [&](GLint l) { glUniformMatrix3fv(l, 1, GL_FALSE, sevenF.data()); }},
        {"u_m4", 16, nullptr, &GLProgram::setUniformLocationWithMatrix4fv,
         [&](GLint l) { glUniformMatrix4fv(l, 1, GL_FALSE, sevenF.data()); }},
    };
    const unsigned int cap = static_cast<unsigned int>(gl::kMaxUniformElements);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uniform);
        const GLint location = program->queryUniformLocation(c.uniform);
        ASSERT_GE(location, 0);
        // The multiplication is done in size_t, so it is not limited to the range of unsigned int.
        const std::size_t values = static_cast<std::size_t>(cap) * static_cast<std::size_t>(c.width);
        const std::vector<GLint> ints(values, 3);
        const std::vector<GLfloat> floats(values, 3.0f);
        const auto set = [&](unsigned int count) {
            if (c.ints) {
                (program->*c.ints)(location, ints.data(), count);
            } else {
                (program->*c.floats)(location, floats.data(), count);
            }
        };
        const auto first = [&] {
            if (c.ints) {
                GLint got[4] = {};
                glGetUniformiv(program->getProgram(), location, got);
                return static_cast<float>(got[0]);
            }
            GLfloat got[16] = {};
            glGetUniformfv(program->getProgram(), location, got);
            return got[0];
        };
        set(cap);
        // The shader arrays have just two elements. GL ignores values past the end of a uniform
        // array, so a count above two is still a valid upload.
        EXPECT_EQ(first(), 3.0f);
        // Makes GL differ from the cache in element 0, so another upload of the cached 3s would
        // show up as a 3.
        c.setSevenDirectly(location);
        // The counts run from one past the cap to the largest 32-bit value, which would turn into
        // -1 as a signed GLsizei and could wrap in a 32-bit byte count. Each is cut to the cap
        // before it is compared, so it matches the cached bytes and GL keeps 7.
        for (unsigned int count : {cap + 1, 4 * cap, 4294967295u}) {
            set(count);
            EXPECT_EQ(first(), 7.0f) << count << " elements counted as a change";
        }
    }
}

TEST_F(ProgramTest, TablesHoldUserUniformsAndAttributesAtFixedLocations) {
    const char* vertex =
        "attribute vec4 a_position;\n"
        "attribute vec4 a_color;\n"
        "attribute vec2 a_texcoord;\n"
        "attribute float a_extra;\n"
        "uniform vec4 u_weights[4];\n"
        "uniform float BT_custom;\n"
        "varying vec4 v_color;\n"
        "void main() {\n"
        "  gl_Position = BT_MVPMatrix * a_position + u_weights[3] + vec4(a_texcoord, a_extra, BT_custom);\n"
        "  v_color = a_color;\n"
        "}\n";
    // Built step by step instead of with createWithByteArrays, because attribute bindings take
    // effect only at the next link and must come between compiling and linking.
    GLProgram* program = new GLProgram();
    ASSERT_TRUE(program->initWithByteArrays(vertex, kColorFrag));
    program->bindAttribLocation("a_color", 5);  // a fixed name: the fixed location wins
    program->bindAttribLocation("a_extra", 9);  // any other name keeps the caller's location
    ASSERT_TRUE(program->link());
    // Uniform locations exist only after a successful link, so this has to follow it.
    program->updateUniforms();

    const Uniform* weights = program->getUniform("u_weights");
    ASSERT_NE(weights, nullptr);
    EXPECT_EQ(weights->size, 4);
    EXPECT_EQ(weights->type, static_cast<GLenum>(GL_FLOAT_VEC4));
    EXPECT_EQ(weights->name, "u_weights");
    EXPECT_EQ(weights->location, program->queryUniformLocation("u_weights"));
    // GL commonly reports an array as "u_weights[0]", but the table stores it under the bare name,
    // and a lookup with the suffix finds nothing.
    EXPECT_EQ(program->getUniform("u_weights[0]"), nullptr);
    // The BT_ prefix alone keeps a uniform out of the user table, even when the name is not a
    // built-in. It is still active in GL, as its location below shows, and u_weights remains the
    // single entry.
    EXPECT_EQ(program->getUniform("BT_custom"), nullptr);
    EXPECT_EQ(program->getUniform("BT_MVPMatrix"), nullptr);
    EXPECT_EQ(program->getUserUniforms().size(), 1u);
    EXPECT_NE(program->queryUniformLocation("BT_custom"), -1);

    ASSERT_NE(program->getVertexAttrib("a_position"), nullptr);
    EXPECT_EQ(program->getVertexAttrib("a_position")->index, 0u);
    ASSERT_NE(program->getVertexAttrib("a_color"), nullptr);
    // Location 5 was requested above, yet the attribute ends up at 1.
    EXPECT_EQ(program->getVertexAttrib("a_color")->index, 1u);
    ASSERT_NE(program->getVertexAttrib("a_extra"), nullptr);
    EXPECT_EQ(program->getVertexAttrib("a_extra")->index, 9u);
    const VertexAttrib* lowerCase = program->getVertexAttrib("a_texcoord");
    ASSERT_NE(lowerCase, nullptr);
    // No location was requested for this name here, so the test compares the table with GL's
    // answer instead of a fixed number.
    EXPECT_EQ(static_cast<GLint>(lowerCase->index), program->getAttribLocation("a_texcoord"));
    EXPECT_EQ(lowerCase->type, static_cast<GLenum>(GL_FLOAT_VEC2));
    EXPECT_EQ(program->getVertexShaderLog(), "");
    EXPECT_EQ(program->getFragmentShaderLog(), "");
    // The object came from new, so this test holds the reference and gives it back itself.
    program->release();
}

struct FailureCase {
    const char* what;
    const char* vertex;
    // Null means that no fragment shader is supplied, which lets the vertex shader compile and the
    // link fail.
    const char* fragment;
    // The part of the log line that must come before GL's own message.
    const char* logged;
};

TEST_F(ProgramTest, ProgramsThatFailToCompileOrLinkAreNullWithTheGLLogLogged) {
    // The first two cases stop at compilation. In the third both shaders compile, but v_color is a
    // vec4 on one side and a vec3 on the other, which shows only at link time.
    const std::vector<FailureCase> cases = {
        {"vertex syntax", "void main() { gl_Position = undeclaredThing; }\n", kPlainFrag,
         "failed to compile the vertex shader: "},
        {"fragment syntax", kColorVert, "void main() { gl_FragColor = vec4(1.0) }\n",
         "failed to compile the fragment shader: "},
        {"varying types differ", kColorVert,
         "varying vec3 v_color;\nvoid main() { gl_FragColor = vec4(v_color, 1.0); }\n",
         "failed to link program"},
        {"no fragment shader", kColorVert, nullptr, "failed to link program"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each case keeps the messages of earlier cases out of the search.
        LogCapture log;
        EXPECT_EQ(GLProgram::createWithByteArrays(c.vertex, c.fragment), nullptr);
        const std::string text = log.text();
        const std::size_t at = text.find(c.logged);
        ASSERT_NE(at, std::string::npos) << text;
        // GL's info log follows on the same line.
        const std::string line = text.substr(at, text.find('\n', at) - at);
        // The search starts at the expected phrase, so colons in any earlier log prefix do not
        // count. At least three characters must follow the two of ": ". For a link failure with
        // the colon right after the 22-character phrase, the line must be at least 27 long.
        const std::size_t colon = line.find(": ");
        ASSERT_NE(colon, std::string::npos) << line;
        EXPECT_GE(line.size(), colon + 2 + 3) << line;
    }
}

TEST_F(ProgramTest, FailedCompileKeepsTheShaderLogReadable) {
    GLProgram* program = new GLProgram();
    // Initialising by hand keeps the object after the failure. createWithByteArrays would return
    // null and leave nothing to ask for the log.
    EXPECT_FALSE(program->initWithByteArrays("void main() { gl_Position = nothing; }\n", kPlainFrag));
    EXPECT_NE(program->getVertexShaderLog(), "");
    program->release();
}

TEST_F(ProgramTest, ResetProgramIsRebuiltAndDrawsAgain) {
    GLProgram* program = GLProgram::createWithByteArrays(kColorVert, kColorFrag);
    ASSERT_NE(program, nullptr);
    // Pairs with the release at the end, so the object stays alive while it is reset and rebuilt.
    program->retain();
    program->use();
    program->setUniformsForBuiltins(Mat4::IDENTITY);

    program->reset();
    EXPECT_EQ(program->getProgram(), 0u);
    // After a reset the built-in locations are 0, not the -1 that a linked program reports for an
    // unused built-in.
    for (int i = 0; i < GLProgram::UNIFORM_MAX; ++i) EXPECT_EQ(program->getBuiltinUniformLocation(i), 0);

    // The same matrices again: the forgotten cache must let them through to the new GL program.
    ASSERT_TRUE(program->initWithByteArrays(kColorVert, kColorFrag));
    ASSERT_TRUE(program->link());
    program->updateUniforms();
    EXPECT_NE(program->getProgram(), 0u);
    program->use();
    // A new GL program starts with its matrices at zero. If this upload were skipped as unchanged,
    // all corners would collapse to the origin and the green square would not appear.
    program->setUniformsForBuiltins(Mat4::IDENTITY);
    drawColouredSquare(program, renderer_test::kGreen);
    EXPECT_TRUE(near(pixelAtNdc(0.0f, 0.0f), renderer_test::kGreen));
    program->release();
}

TEST_F(ProgramTest, RelinkForgetsValuesGLResetToZero) {
    const char* vertex =
        "attribute vec4 a_position;\nuniform float u_f;\nvoid main() { gl_Position = a_position * u_f; }\n";
    GLProgram* program = GLProgram::createWithByteArrays(vertex, kPlainFrag);
    ASSERT_NE(program, nullptr);
    program->use();
    program->setUniformLocationF32(program->queryUniformLocation("u_f"), 0.5f);

    // Linking sets uniforms back to 0 in GL. A cache that still held 0.5 would treat the next call
    // as unchanged, and the read-back would give 0.
    ASSERT_TRUE(program->link());
    program->use();
    // Looked up again because a link may assign different locations.
    const GLint location = program->queryUniformLocation("u_f");
    program->setUniformLocationF32(location, 0.5f);
    GLfloat value = 0;
    glGetUniformfv(program->getProgram(), location, &value);
    EXPECT_EQ(value, 0.5f);
}

TEST_F(ProgramTest, ProgramsAreReadFromFilesAndAMissingFileFails) {
    const std::string directory = ::testing::TempDir();
    const std::string vertexPath = directory + "/glprogram_test_colour.vsh";
    const std::string fragmentPath = directory + "/glprogram_test_colour.fsh";
    for (const auto& file :
         {std::make_pair(vertexPath, kColorVert), std::make_pair(fragmentPath, kColorFrag)}) {
        // Mode "w" truncates, so a file left by an earlier run cannot affect the sources.
        FILE* out = std::fopen(file.first.c_str(), "w");
        ASSERT_NE(out, nullptr);
        std::fputs(file.second, out);
        std::fclose(out);
    }

    GLProgram* program = GLProgram::createWithFilenames(vertexPath, fragmentPath);
    ASSERT_NE(program, nullptr);
    program->use();
    program->setUniformsForBuiltins(Mat4::IDENTITY);
    drawColouredSquare(program, renderer_test::kBlue);
    EXPECT_TRUE(near(pixelAtNdc(0.0f, 0.0f), renderer_test::kBlue));

    // A shader file that is not there is said to be missing (each one), not to fail a link.
    const std::string missing = directory + "/glprogram_test_missing.vsh";
    const std::string alsoMissing = directory + "/glprogram_test_missing.fsh";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {missing, fragmentPath}, {vertexPath, missing}, {missing, alsoMissing}};
    for (const auto& c : cases) {
        LogCapture log;
        EXPECT_EQ(GLProgram::createWithFilenames(c.first, c.second), nullptr);
        std::string expected;
        // Builds one line per absent file, vertex before fragment: one line for each of the first
        // two cases and two for the last. The comparison is exact, so an additional compile or
        // link message would fail it.
        for (const std::string& name : {c.first, c.second}) {
            if (name != vertexPath && name != fragmentPath)
                expected += "warning: GLProgram: cannot find \"" + name + "\"\n";
        }
        EXPECT_EQ(log.text(), expected);
    }
    std::remove(vertexPath.c_str());
    std::remove(fragmentPath.c_str());
}

TEST_F(ProgramTest, DescriptionNamesTheGLObjects) {
    GLProgram* program = GLProgram::createWithByteArrays(kColorVert, kColorFrag);
    ASSERT_NE(program, nullptr);
    // The whole description has to match. The address is at least eight upper-case hex digits, the
    // bar is escaped because it means alternation in a regex, and both shader names are expected
    // to be 0 once the program is built.
    const std::regex pattern(
        "<GLProgram = [0-9A-F]{8,} \\| Program = " + std::to_string(program->getProgram()) +
        ", VertexShader = 0, FragmentShader = 0>");
    EXPECT_TRUE(std::regex_match(program->getDescription(), pattern)) << program->getDescription();
}

}  // namespace glprogram_test
}  // namespace bolt
