/*
 * Checks the object that remembers uniform values and vertex arrays for one shader program and
 * hands them to GL when applied. Tests build small programs from the sources below, store values
 * in a state, apply it, then ask GL what arrived or read pixels back. They pin down which names
 * and formats are accepted, which buffer or client memory an array is read from, and how stored
 * values survive relinking but not a switch of program. The last tests cover reference counts and
 * the store that shares one state per program.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/programs/GLProgramCache.h"
#include "bolt/renderer/programs/GLProgramState.h"
#include "bolt/renderer/programs/GLProgramStateStore.h"
#include "tests/renderer/GLProgramTestSupport.h"

namespace bolt {
namespace glprogramstate_test {

using glprogram_test_support::ProgramTest;

const char* const kPlainFrag = "void main() { gl_FragColor = vec4(1.0); }\n";

// One user uniform of every kind a state uploads, plus two it never uploads from a stored value.
const char* const kUniformsVert =
    "attribute vec4 a_position;\n"
    "attribute vec4 a_texCoord1;\n"
    "uniform float u_f; uniform int u_i; uniform vec2 u_v2; uniform vec3 u_v3; uniform vec4 u_v4;\n"
    "uniform mat4 u_m4; uniform mat3 u_m3; uniform bool u_b;\n"
    "void main() {\n"
    "  float s = u_f + float(u_i) + u_v2.x + u_v3.x + u_v4.x + u_m4[0][0] + u_m3[0][0] + (u_b ? 1.0 : 0.0);\n"
    "  gl_Position = a_position + a_texCoord1 + vec4(s);\n"
    "}\n";

// BT_MVPMatrix is used without being declared here, so building the program has to supply it. It
// is a built-in and therefore does not count among the user uniforms.
const char* const kColorVert =
    "attribute vec4 a_position;\n"
    "attribute vec4 a_color;\n"
    "varying vec4 v_color;\n"
    "void main() { gl_Position = BT_MVPMatrix * a_position; v_color = a_color; }\n";
const char* const kTintFrag =
    "varying vec4 v_color;\n"
    "uniform vec4 u_tint;\n"
    "void main() { gl_FragColor = v_color * u_tint; }\n";

// Both samplers contribute to the output, since a linker may drop a uniform that has no effect and
// its location would then be -1.
const char* const kSamplersFrag =
    "uniform sampler2D u_texA;\n"
    "uniform sampler2D u_texB;\n"
    "void main() { gl_FragColor = texture2D(u_texA, vec2(0.5)) + texture2D(u_texB, vec2(0.5)); }\n";
const char* const kPositionVert = "attribute vec4 a_position;\nvoid main() { gl_Position = a_position; }\n";

// Reads a float uniform straight from the GL program, which need not be current. The count must
// cover all components of the uniform, or GL would write past the vector. The -1 filler stays in
// place if the name has no location, so a missing uniform does not look like a zero one.
std::vector<float> read(GLProgram* program, const char* name, int count) {
    std::vector<float> values(static_cast<std::size_t>(count), -1.0f);
    glGetUniformfv(program->getProgram(), glGetUniformLocation(program->getProgram(), name), values.data());
    return values;
}

// Serves int, bool and sampler uniforms alike. For a sampler the value is its texture unit.
GLint readInt(GLProgram* program, const char* name) {
    GLint value = -1;
    glGetUniformiv(program->getProgram(), glGetUniformLocation(program->getProgram(), name), &value);
    return value;
}

// The binding can be queried only for the active unit, so this switches to the wanted one and then
// back, leaving GL as the code under test had set it.
GLuint boundTextureOnUnit(GLuint unit) {
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(GL_TEXTURE0 + unit);
    GLint name = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    glActiveTexture(static_cast<GLenum>(active));
    return static_cast<GLuint>(name);
}

TEST_F(ProgramTest, StateHasAValuePerUserUniformAndIgnoresUnknownNames) {
    GLProgram* program = GLProgram::createWithByteArrays(kColorVert, kTintFrag);
    ASSERT_NE(program, nullptr);
    GLProgramState* state = GLProgramState::create(program);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->getGLProgram(), program);
    EXPECT_EQ(state->getUniformCount(), 1);
    // Both a_position and a_color count, while of the two uniforms only u_tint does, BT_MVPMatrix
    // being built in.
    EXPECT_EQ(state->getVertexAttribCount(), 2);

    state->setUniformFloat("u_missing", 1.0f);
    // No uniform of this small program has this location, so the value must be dropped without
    // creating an entry.
    state->setUniformVec4(12345, Vec4(1, 1, 1, 1));
    EXPECT_EQ(state->getUniformCount(), 1);
    EXPECT_EQ(state->findUniformValue("u_missing"), nullptr);
    EXPECT_EQ(state->findUniformValue("BT_MVPMatrix"), nullptr);
    EXPECT_NE(state->findUniformValue("u_tint"), nullptr);
    EXPECT_EQ(GLProgramState::create(nullptr), nullptr);
}

// The setter receives the location as well, so a row can store its value by name or by location.
struct ValueCase {
    const char* uniform;
    std::function<void(GLProgramState*, GLint location)> set;
    std::vector<float> expected;
};

TEST_F(ProgramTest, ApplyUploadsStoredValuesByUniformType) {
    GLProgram* program = GLProgram::createWithByteArrays(kUniformsVert, kPlainFrag);
    ASSERT_NE(program, nullptr);
    GLProgramState* state = GLProgramState::create(program);
    // All eight declared uniforms have an entry, including the mat3 and the bool, which a stored
    // value never reaches.
    EXPECT_EQ(state->getUniformCount(), 8);

    Mat4 matrix;
    Mat4::createTranslation(1, 2, 3, &matrix);
    // The last row sets u_f again, this time by location, so 0.75 must replace the 0.25 stored by
    // name in the first row.
    const std::vector<ValueCase> cases = {
        {"u_f", [](GLProgramState* s, GLint) { s->setUniformFloat("u_f", 0.25f); }, {0.25f}},
        {"u_v2", [](GLProgramState* s, GLint) { s->setUniformVec2("u_v2", Vec2(1, 2)); }, {1, 2}},
        {"u_v3", [](GLProgramState* s, GLint) { s->setUniformVec3("u_v3", Vec3(1, 2, 3)); }, {1, 2, 3}},
        {"u_v4", [](GLProgramState* s, GLint l) { s->setUniformVec4(l, Vec4(4, 3, 2, 1)); }, {4, 3, 2, 1}},
        {"u_m4", [&](GLProgramState* s, GLint) { s->setUniformMat4("u_m4", matrix); },
         std::vector<float>(matrix.m, matrix.m + 16)},
        {"u_f", [](GLProgramState* s, GLint l) { s->setUniformFloat(l, 0.75f); }, {0.75f}},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.uniform);
        c.set(state, program->queryUniformLocation(c.uniform));
        state->apply(Mat4::IDENTITY);
        // Exact comparison is sound because these numbers have exact float representations and are
        // copied, not computed.
        EXPECT_EQ(read(program, c.uniform, static_cast<int>(c.expected.size())), c.expected);
    }
    // Handled apart from the table because its result is read back as an integer.
    state->setUniformInt("u_i", 7);
    state->apply(Mat4::IDENTITY);
    EXPECT_EQ(readInt(program, "u_i"), 7);
}

TEST_F(ProgramTest, Mat3AndBoolUniformsAreFedOnlyByCallbacks) {
    GLProgram* program = GLProgram::createWithByteArrays(kUniformsVert, kPlainFrag);
    ASSERT_NE(program, nullptr);
    GLProgramState* state = GLProgramState::create(program);

    state->setUniformMat4("u_m3", Mat4());
    state->setUniformInt("u_b", 1);
    state->apply(Mat4::IDENTITY);
    // Both setters above were accepted without effect: the uniforms still hold the zeros that GL
    // gives them at linking.
    EXPECT_EQ(read(program, "u_m3", 9), std::vector<float>(9, 0.0f));
    EXPECT_EQ(readInt(program, "u_b"), 0);

    std::vector<std::string> calls;
    // The callback is given the program and the uniform's entry and must upload by itself. A bare
    // glUniform call works here because apply has already made the program current.
    state->setUniformCallback("u_m3", [&](GLProgram* p, Uniform* uniform) {
        calls.push_back(uniform->name);
        EXPECT_EQ(p, program);
        const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        glUniformMatrix3fv(uniform->location, 1, GL_FALSE, identity);
    });
    state->apply(Mat4::IDENTITY);
    EXPECT_EQ(calls, std::vector<std::string>{"u_m3"});
    // Element 4 is the middle of the 3x3 diagonal, which is 1 in the identity and was 0 before.
    EXPECT_EQ(read(program, "u_m3", 9)[4], 1.0f);

    // A plain value stored over the callback replaces it.
    state->setUniformCallback("u_f", [&](GLProgram*, Uniform* uniform) { calls.push_back(uniform->name); });
    state->setUniformFloat("u_f", 0.5f);
    // Dropping the earlier record leaves the names from one applyUniforms call. Had the u_f
    // callback survived the plain value, its name would appear there too.
    calls.clear();
    state->applyUniforms();
    EXPECT_THAT(calls, ::testing::ElementsAre("u_m3"));
    EXPECT_EQ(read(program, "u_f", 1)[0], 0.5f);

    // An empty callback feeds nothing and does not throw.
    state->setUniformCallback("u_m3", UniformValue::Callback());
    EXPECT_NO_THROW(state->applyUniforms());
}

TEST_F(ProgramTest, TextureUniformsKeepTheUnitTheyFirstGot) {
    GLProgram* program = GLProgram::createWithByteArrays(kPositionVert, kSamplersFrag);
    ASSERT_NE(program, nullptr);
    GLProgramState* state = GLProgramState::create(program);
    const GLuint first = solidTexture(255, 0, 0, 255);
    const GLuint second = solidTexture(0, 255, 0, 255);
    const GLuint third = solidTexture(0, 0, 255, 255);

    state->setUniformTexture("u_texA", first);
    state->setUniformTexture(program->queryUniformLocation("u_texB"), second);
    // Setting u_texA a second time replaces its texture but must not use up another unit: it stays
    // on 1 and u_texB on 2.
    state->setUniformTexture("u_texA", third);
    state->apply(Mat4::IDENTITY);

    EXPECT_EQ(readInt(program, "u_texA"), 1);
    EXPECT_EQ(readInt(program, "u_texB"), 2);
    EXPECT_EQ(boundTextureOnUnit(1), third);
    EXPECT_EQ(boundTextureOnUnit(2), second);

    // The same program changes nothing; another one starts handing out units from 1 again.
    state->setGLProgram(program);
    EXPECT_EQ(state->findUniformValue("u_texB")->getTextureUnit(), 2u);
    GLProgram* other = GLProgram::createWithByteArrays(kPositionVert, kSamplersFrag);
    ASSERT_NE(other, nullptr);
    state->setGLProgram(other);
    EXPECT_EQ(state->getGLProgram(), other);
    // u_texB had unit 2 before the switch. As the first texture set for the new program it now
    // gets 1, which shows that the old assignments are gone.
    state->setUniformTexture("u_texB", second);
    EXPECT_EQ(state->findUniformValue("u_texB")->getTextureUnit(), 1u);
}

TEST_F(ProgramTest, AttributePointersSetTheMaskAndAnEmptyMaskLeavesArraysAlone) {
    GLProgram* program = GLProgram::createWithByteArrays(kUniformsVert, kPlainFrag);
    ASSERT_NE(program, nullptr);
    GLProgramState* state = GLProgramState::create(program);
    EXPECT_EQ(state->getVertexAttribsFlags(), 0u);

    // Turns on slot 5 beforehand, as if left by another draw. The state has no attributes yet, so
    // applying it must not touch that slot.
    glstate::setVertexAttribMask(1u << 5);
    state->applyAttributes(true);
    GLint enabled = 0;
    glGetVertexAttribiv(5, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, GL_TRUE);

    static const float data[4] = {};
    state->setVertexAttribPointer("a_texCoord1", 4, GL_FLOAT, GL_FALSE, 0, data);
    // The program has no such attribute, so this call must add no bit to the mask checked next.
    state->setVertexAttribPointer("a_missing", 4, GL_FLOAT, GL_FALSE, 0, data);
    EXPECT_EQ(state->getVertexAttribsFlags(), 1u << GLProgram::VERTEX_ATTRIB_TEX_COORD1);
    state->applyAttributes(true);
    glGetVertexAttribiv(GLProgram::VERTEX_ATTRIB_TEX_COORD1, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, GL_TRUE);
    // Once the state has an attribute of its own, its mask replaces the previous one entirely, so
    // slot 5 goes off.
    glGetVertexAttribiv(5, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, GL_FALSE);
    void* pointer = nullptr;
    glGetVertexAttribPointerv(GLProgram::VERTEX_ATTRIB_TEX_COORD1, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    EXPECT_EQ(pointer, data);
}

// What GL reads an offset attribute from is the array buffer bound when the state is applied: none,
// or one too short for an element past the offset, leaves the array off, where GL would otherwise
// read the offset as an address in client memory (or past the buffer).
TEST_F(ProgramTest, OffsetAttributesArePointedOnlyIntoABoundBufferThatHoldsThem) {
    GLProgram* program = GLProgram::createWithByteArrays(kColorVert, kTintFrag);
    ASSERT_NE(program, nullptr);
    GLProgramState* state = GLProgramState::create(program);
    ASSERT_NE(state, nullptr);
    // With this format the first element takes two floats, 8 bytes, starting at byte 12, so a
    // buffer needs at least 20 bytes to hold it.
    state->setVertexAttribOffset("a_position", 2, GL_FLOAT, GL_FALSE, 0, 12);
    const uint32_t positionBit = 1u << GLProgram::VERTEX_ATTRIB_POSITION;
    // The offset is accepted while no suitable buffer exists. Whether it can be used is decided at
    // each apply, from the buffer bound at that moment.
    ASSERT_EQ(state->getVertexAttribsFlags(), positionBit);

    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    struct Case {
        const char* name;
        GLuint bound;
        GLsizeiptr bytes;  // of the bound buffer
        bool pointed;
    };
    // The 16-byte buffer covers the first float but not the second, 20 bytes fit exactly, and an
    // empty buffer holds nothing even though it is bound. The table copies the buffer name, so the
    // buffer has to be generated before it.
    const Case cases[] = {
        {"no buffer bound", 0, 0, false},
        {"a buffer ending inside the element", buffer, 16, false},
        {"a buffer ending with the element", buffer, 20, true},
        {"an empty buffer", buffer, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Storage can only be given to a bound buffer, so the row without one skips this. The same
        // buffer is resized for each of the other rows.
        if (c.bound) {
            glBindBuffer(GL_ARRAY_BUFFER, c.bound);
            glBufferData(GL_ARRAY_BUFFER, c.bytes, nullptr, GL_STATIC_DRAW);
        }
        glBindBuffer(GL_ARRAY_BUFFER, c.bound);
        // Enabled beforehand, as another draw may leave it.
        glstate::setVertexAttribMask(positionBit);
        // The return value is the mask of arrays actually turned on, which can be smaller than the
        // flags the state holds.
        EXPECT_EQ(state->applyAttributes(true), c.pointed ? positionBit : 0u);
        GLint enabled = -1;
        glGetVertexAttribiv(GLProgram::VERTEX_ATTRIB_POSITION, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        EXPECT_EQ(enabled, c.pointed ? GL_TRUE : GL_FALSE);
        if (c.pointed) {
            GLint source = 0;
            glGetVertexAttribiv(GLProgram::VERTEX_ATTRIB_POSITION, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING,
                                &source);
            EXPECT_EQ(static_cast<GLuint>(source), buffer);
            void* pointer = nullptr;
            glGetVertexAttribPointerv(GLProgram::VERTEX_ATTRIB_POSITION, GL_VERTEX_ATTRIB_ARRAY_POINTER,
                                      &pointer);
            // For an array sourced from a buffer, GL reports the byte offset in place of an
            // address.
            EXPECT_EQ(pointer, reinterpret_cast<void*>(12));
        }
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &buffer);
}

// A format GL would refuse (keeping the array's previous pointer, which may be another draw's
// client memory) and a negative offset set nothing.
TEST_F(ProgramTest, AttributeFormatsGLRefusesAreNotSet) {
    GLProgram* program = GLProgram::createWithByteArrays(kColorVert, kTintFrag);
    ASSERT_NE(program, nullptr);
    GLProgramState* state = GLProgramState::create(program);
    ASSERT_NE(state, nullptr);
    struct Case {
        GLint size;
        GLenum type;
        GLsizei stride;
        GLintptr offset;
    };
    // The rows cover sizes outside 1 to 4, two types that are not accepted, strides that are
    // negative or as large as 4096, and a negative offset.
    const Case refused[] = {{0, GL_FLOAT, 0, 0},    {5, GL_FLOAT, 0, 0}, {16, GL_FLOAT, 8, 0},
                            {2, GL_INT, 0, 0},      {2, 0x1234, 0, 0},   {2, GL_FLOAT, -4, 0},
                            {2, GL_FLOAT, 4096, 0}, {2, GL_FLOAT, 0, -8}};
    static const float data[8] = {};
    for (const Case& c : refused) {
        SCOPED_TRACE(testing::Message() << c.size << " 0x" << std::hex << c.type << std::dec << " stride "
                                        << c.stride << " offset " << c.offset);
        state->setVertexAttribOffset("a_position", c.size, c.type, GL_FALSE, c.stride, c.offset);
        // The other two setters take no offset. The row with -8 has an otherwise valid format,
        // which they would accept, so it is tried with the offset setter alone.
        if (c.offset == 0) {
            state->setVertexAttribValues("a_color", c.size, c.type, GL_FALSE, c.stride,
                                         std::vector<GLfloat>(8));
            state->setVertexAttribPointer("a_position", c.size, c.type, GL_FALSE, c.stride, data);
        }
        // One state is used for all rows, so the flags stay 0 only if each call so far was
        // refused.
        EXPECT_EQ(state->getVertexAttribsFlags(), 0u);
    }
}

// Values handed to the state are the state's: GL reads them from a buffer the state made of them,
// whatever buffer the caller has bound, and the caller's binding is left as it was.
TEST_F(ProgramTest, KeptValuesAreDrawnFromTheStatesOwnBuffer) {
    GLProgram* program = GLProgram::createWithByteArrays(kColorVert, kTintFrag);
    ASSERT_NE(program, nullptr);
    GLProgramState* state = GLProgramState::create(program);
    ASSERT_NE(state, nullptr);
    std::vector<float> corners = glprogram_test_support::stripSquare(0.5f);
    state->setVertexAttribValues("a_position", 2, GL_FLOAT, GL_FALSE, 0, corners);
    // Sixteen ones make four vertices of opaque white, so the tint alone decides the colour drawn.
    state->setVertexAttribValues("a_color", 4, GL_FLOAT, GL_FALSE, 0, std::vector<GLfloat>(16, 1.0f));
    corners.assign(corners.size(), 0.0f);  // the state kept its own copy
    state->setUniformVec4("u_tint", Vec4(0, 1, 0, 1));

    // This buffer is bound but never given storage, so drawing from it by mistake could not
    // produce the square.
    GLuint unrelated = 0;
    glGenBuffers(1, &unrelated);
    glBindBuffer(GL_ARRAY_BUFFER, unrelated);
    state->apply(Mat4::IDENTITY);
    GLint bound = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), unrelated);
    GLint source = 0;
    glGetVertexAttribiv(GLProgram::VERTEX_ATTRIB_POSITION, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &source);
    // The array must come from a buffer, not client memory, and not from the caller's. What
    // remains is the one the state made for its copy.
    EXPECT_NE(source, 0);
    EXPECT_NE(static_cast<GLuint>(source), unrelated);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    EXPECT_TRUE(near(pixelAtNdc(0.0f, 0.0f), renderer_test::kGreen));
    // The square reaches 0.5 from the centre, so this point stays black.
    EXPECT_TRUE(near(pixelAtNdc(0.75f, 0.75f), renderer_test::kBlack));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &unrelated);
}

TEST_F(ProgramTest, StateDrawsWithItsAttributesAndUniforms) {
    GLProgram* program = GLProgram::createWithByteArrays(kColorVert, kTintFrag);
    ASSERT_NE(program, nullptr);
    GLProgramState* state = GLProgramState::create(program);

    const std::vector<float> corners = glprogram_test_support::stripSquare(0.5f);
    const Color4B white(255, 255, 255, 255);
    const Color4B colours[4] = {white, white, white, white};
    state->setVertexAttribPointer("a_position", 2, GL_FLOAT, GL_FALSE, 0, corners.data());
    // Normalised bytes turn 255 into 1.0, so the white vertices leave the tint unchanged.
    state->setVertexAttribPointer("a_color", 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colours);
    state->setUniformVec4("u_tint", Vec4(0, 0, 1, 1));
    Mat4 modelView;
    // Moves the square from -0.5..0.5 to 0..1 on both axes. The sample at (0.5, 0.5) is then its
    // centre and (-0.5, -0.5) is empty, so a model-view that was ignored would be noticed.
    Mat4::createTranslation(0.5f, 0.5f, 0, &modelView);
    state->apply(modelView);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    EXPECT_TRUE(near(pixelAtNdc(0.5f, 0.5f), renderer_test::kBlue));
    EXPECT_TRUE(near(pixelAtNdc(-0.5f, -0.5f), renderer_test::kBlack));
}

TEST_F(ProgramTest, ValuesFollowTheirUniformsWhenTheProgramIsLinkedAgain) {
    GLProgram* program = GLProgram::createWithByteArrays(kColorVert, kTintFrag);
    ASSERT_NE(program, nullptr);
    GLProgramState* state = GLProgramState::create(program);
    static const float position[4] = {};
    state->setVertexAttribPointer("a_position", 4, GL_FLOAT, GL_FALSE, 0, position);
    state->setUniformVec4("u_tint", Vec4(0.25f, 0.5f, 0.75f, 1));
    state->apply(Mat4::IDENTITY);

    // Rebuilt as after a context loss, now with more uniforms: the tables the values pointed
    // into are gone and u_tint may sit elsewhere.
    const char* wider =
        "varying vec4 v_color;\n"
        "uniform vec4 u_before; uniform vec4 u_tint; uniform vec4 u_after;\n"
        "void main() { gl_FragColor = v_color * u_tint + u_before + u_after; }\n";
    // The same program object is torn down and built again, so the state's pointer stays valid
    // while GL name, locations and uniform table change. The table is refreshed after linking
    // because a program has locations only once it is linked.
    program->reset();
    ASSERT_TRUE(program->initWithByteArrays(kColorVert, wider));
    ASSERT_TRUE(program->link());
    program->updateUniforms();

    // Now u_before, u_tint and u_after. The state has to notice the relink by itself, as nothing
    // is set on it again.
    EXPECT_EQ(state->getUniformCount(), 3);
    EXPECT_EQ(state->getVertexAttribsFlags(), 1u << GLProgram::VERTEX_ATTRIB_POSITION);
    state->apply(Mat4::IDENTITY);
    EXPECT_EQ(read(program, "u_tint", 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 1}));
    // The stored value must refer to the entry in the new table, since the one it was made with no
    // longer exists.
    EXPECT_EQ(state->findUniformValue("u_tint")->getUniform(), program->getUniform("u_tint"));
}

// init on a bound state takes no second reference on its own program and refuses another one, which
// it then neither retains nor uses; setGLProgram is the switch.
TEST_F(ProgramTest, InitAgainNeitherLeaksNorSwitchesTheProgram) {
    GLProgram* program = GLProgram::createWithByteArrays(kColorVert, kTintFrag);
    GLProgram* other = GLProgram::createWithByteArrays(kPositionVert, kPlainFrag);
    ASSERT_NE(program, nullptr);
    ASSERT_NE(other, nullptr);
    GLProgramState* state = GLProgramState::create(program);
    ASSERT_NE(state, nullptr);
    state->setUniformVec4("u_tint", Vec4(0.25f, 0.5f, 0.75f, 1));
    // Taken after the state was created, so this count already includes the state's reference.
    const unsigned programReferences = program->getReferenceCount();
    const unsigned otherReferences = other->getReferenceCount();

    EXPECT_TRUE(state->init(program));
    EXPECT_EQ(program->getReferenceCount(), programReferences);
    EXPECT_FALSE(state->init(other));
    EXPECT_EQ(other->getReferenceCount(), otherReferences);
    EXPECT_EQ(state->getGLProgram(), program);
    EXPECT_EQ(state->getUniformCount(), 1);
    state->apply(Mat4::IDENTITY);
    // The refused init must also leave stored values alone, so the tint set earlier still reaches
    // GL.
    EXPECT_EQ(read(program, "u_tint", 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 1}));

    state->setGLProgram(other);
    EXPECT_EQ(state->getGLProgram(), other);
    // Switching moves one reference: the state gives up its hold on the old program and takes one
    // on the new.
    EXPECT_EQ(program->getReferenceCount(), programReferences - 1);
    EXPECT_EQ(other->getReferenceCount(), otherReferences + 1);
}

TEST_F(ProgramTest, StoreKeepsOneSharedStatePerProgram) {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    ASSERT_NE(program, nullptr);
    // Empties the store so that the state obtained next is new and its reference count
    // predictable. The program stays alive through the cache.
    GLProgramStateStore::destroyInstance();

    GLProgramState* shared = GLProgramState::getOrCreateWithGLProgram(program);
    ASSERT_NE(shared, nullptr);
    // The single reference belongs to the store, so callers get a borrowed pointer and must retain
    // the state to keep it longer.
    EXPECT_EQ(shared->getReferenceCount(), 1u);
    EXPECT_EQ(GLProgramStateStore::getInstance()->getGLProgramState(program), shared);
    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_U_COLOR), shared);
    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgramName("NoSuchProgram"), nullptr);
    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgram(nullptr), nullptr);

    // This reference lets the state outlive its store. After the store is destroyed the count is 1
    // again, now the test's own.
    shared->retain();
    GLProgramStateStore::destroyInstance();
    EXPECT_EQ(shared->getReferenceCount(), 1u);
    GLProgramState* fresh = GLProgramState::getOrCreateWithGLProgram(program);
    // The old state is still alive, so its address cannot have been reused and different pointers
    // do mean different states.
    EXPECT_NE(fresh, shared);
    EXPECT_EQ(shared->getGLProgram(), program);
    shared->release();
}

}  // namespace glprogramstate_test
}  // namespace bolt
