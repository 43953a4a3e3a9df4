/*
 * Owns the vertex arrays, GL objects and render commands of a shape-drawing node. Shape methods
 * get space from append, which grows the array in main memory and marks it dirty without touching
 * GL. Each frame draw queues a command for every non-empty buffer; when the renderer runs it, the
 * matching onDraw method selects a program and drawPass uploads a dirty buffer and draws it. init
 * has to come before any of this, since it finds the attribute location and makes the GL objects,
 * and create takes care of that.
 */
#include "bolt/text-and-drawing/drawing/DrawNode.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <new>

#include "bolt/director/Configuration.h"
#include "bolt/director/Director.h"
#include "bolt/foundation/Log.h"
#include "bolt/renderer/GLStateCache.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/renderer/programs/GLProgramCache.h"
#include "bolt/renderer/programs/GLProgramState.h"
#include "sim/GLSurface.h"

namespace bolt {
namespace draw_node_detail {

// The most vertices a buffer may hold: its byte size must fit GL's signed sizes.
constexpr int kMaxVertices = INT_MAX / static_cast<int>(sizeof(ColorTexVertex2D));

}  // namespace draw_node_detail

namespace dnd = draw_node_detail;

DrawNode* DrawNode::create() {
    auto* node = new (std::nothrow) DrawNode();
    if (node && node->init()) {
        node->autorelease();
        return node;
    }
    // init gives up before it makes any GL object, so the destructor finds all names still 0 and
    // has nothing to delete. If the allocation itself failed, deleting null does nothing.
    delete node;
    return nullptr;
}

DrawNode::DrawNode() = default;

DrawNode::~DrawNode() {
    for (Buffer& b : _buffers) {
        if (b.vbo) glDeleteBuffers(1, &b.vbo);
        b.vbo = 0;
    }
    if (_vaoInUse) {
        // GL resets the binding by itself when a bound vertex array is deleted. Binding 0 through
        // glstate first keeps its record in step with GL.
        glstate::bindVertexArray(0);
        const sim::GLExtensionFunctions* ext = gl::extensions();
        for (Buffer& b : _buffers) {
            if (b.vao && ext && ext->deleteVertexArrays) ext->deleteVertexArrays(1, &b.vao);
            b.vao = 0;
        }
    }
}

bool DrawNode::init() {
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    GLProgramState* state =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR);
    if (state) setGLProgramState(state);
    if (GLProgram* program = getGLProgram()) {
        // This has to come before setUpGLObjects, which stores the location in the vertex arrays.
        // A negative location, GL's answer for an attribute the program does not use, leaves the
        // default in place; the upper bound also keeps the shift in drawPass within its mask.
        const GLint location = program->getAttribLocation("a_texcoord");
        if (location >= 0 && location < 16) _cutCoordLocation = location;
    }

    _vaoInUse = gl::useVertexArrayObjects();

    // From a capacity of 0, ensureCapacity grows to exactly the number asked for.
    if (!ensureCapacity(buffer(Pass::TRIANGLES), INITIAL_TRIANGLE_CAPACITY) ||
        !ensureCapacity(buffer(Pass::POINTS), INITIAL_POINT_CAPACITY) ||
        !ensureCapacity(buffer(Pass::LINES), INITIAL_LINE_CAPACITY)) {
        return false;
    }
    for (Buffer& b : _buffers) setUpGLObjects(b);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    for (Buffer& b : _buffers) b.dirty = true;
    return true;
}

// The pointers are byte offsets into whichever buffer is bound to GL_ARRAY_BUFFER, so the caller
// must bind the right one first. Colour bytes are normalised, 255 reaching the shader as 1.0.
void DrawNode::setVertexPointers() const {
    constexpr GLsizei stride = sizeof(ColorTexVertex2D);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(ColorTexVertex2D, vertices)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(ColorTexVertex2D, colors)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(ColorTexVertex2D, texCoords)));
    // When the linker put the program's own coordinate elsewhere, the same two floats are fed to
    // both locations.
    if (_cutCoordLocation != GLProgram::VERTEX_ATTRIB_TEX_COORD) {
        glVertexAttribPointer(static_cast<GLuint>(_cutCoordLocation), 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offsetof(ColorTexVertex2D, texCoords)));
    }
}

void DrawNode::setUpGLObjects(Buffer& target) {
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(sizeof(ColorTexVertex2D)) * target.capacity;
    if (_vaoInUse) {
        const sim::GLExtensionFunctions* ext = gl::extensions();
        ext->genVertexArrays(1, &target.vao);
        // The vertex array must be bound before the enables and pointers below, because it records
        // them together with the vbo each pointer refers to. That record stays valid when the
        // buffer grows, since drawPass refills the same vbo name and never makes a new one.
        glstate::bindVertexArray(target.vao);
        glGenBuffers(1, &target.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, target.vbo);
        glBufferData(GL_ARRAY_BUFFER, bytes, target.vertices.get(), GL_STREAM_DRAW);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
        glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
        if (_cutCoordLocation != GLProgram::VERTEX_ATTRIB_TEX_COORD)
            glEnableVertexAttribArray(static_cast<GLuint>(_cutCoordLocation));
        setVertexPointers();
        // Unbound so that later attribute calls elsewhere do not change this record.
        glstate::bindVertexArray(0);
    } else {
        glGenBuffers(1, &target.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, target.vbo);
        glBufferData(GL_ARRAY_BUFFER, bytes, target.vertices.get(), GL_STREAM_DRAW);
    }
}

bool DrawNode::ensureCapacity(Buffer& target, int more) {
    if (more < 0) return false;
    // Written as a subtraction because count + more could overflow an int.
    if (more <= target.capacity - target.count) return true;
    // With capacity 512 and count 510, asking for 6 gives 512 + 512 = 1024, while asking for 2000
    // gives 512 + 2000 = 2512. The sum is taken in long long so that it can be compared with the
    // limit before it is narrowed.
    const long long grown = static_cast<long long>(target.capacity) + std::max(target.capacity, more);
    if (grown > dnd::kMaxVertices) {
        printLog("DrawNode: a buffer of %lld vertices is too large; the shape is dropped", grown);
        return false;
    }
    const int capacity = static_cast<int>(grown);
    // The parentheses value-initialise the array, which matters because drawPass sends the whole
    // capacity, unused tail included. The old array stays in place until the copy is done, so a
    // failure here loses no shapes.
    std::unique_ptr<ColorTexVertex2D[]> vertices(new (std::nothrow) ColorTexVertex2D[capacity]());
    if (!vertices) {
        printLog("DrawNode: no memory for %d vertices; the shape is dropped", capacity);
        return false;
    }
    // On the first allocation the old pointer is null, and memcpy must not be given one.
    if (target.count > 0) {
        std::memcpy(vertices.get(), target.vertices.get(), sizeof(ColorTexVertex2D) * target.count);
    }
    target.vertices = std::move(vertices);
    target.capacity = capacity;
    return true;
}

// The count already includes the new vertices on return, so the caller must write all of them. The
// pointer is good only until the next append to the same pass, which may move the array.
ColorTexVertex2D* DrawNode::append(Pass pass, int more) {
    Buffer& target = buffer(pass);
    if (more <= 0 || !ensureCapacity(target, more)) return nullptr;
    ColorTexVertex2D* out = target.vertices.get() + target.count;
    target.count += more;
    target.dirty = true;
    return out;
}

void DrawNode::clear() {
    for (Buffer& b : _buffers) {
        b.count = 0;
        b.dirty = true;
    }
}

// ---- drawing ----

void DrawNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!renderer) return;
    using Callback = void (DrawNode::*)(const Mat4&, uint32_t);
    // Indexed like _buffers, so the order must follow the values of Pass.
    static constexpr Callback callbacks[3] = {&DrawNode::onDraw, &DrawNode::onDrawGLPoint,
                                              &DrawNode::onDrawGLLine};
    for (int i = 0; i < 3; ++i) {
        Buffer& b = _buffers[i];
        if (b.count <= 0) continue;
        b.command.init(getGlobalZOrder(), transform, flags);
        const Callback callback = callbacks[i];
        // The command runs later, when the renderer works through its queue, so the transform is
        // captured by value. The command and the captured this both belong to the node, which
        // therefore has to stay alive until then.
        b.command.func = [this, callback, transform, flags] { (this->*callback)(transform, flags); };
        renderer->queueCommand(&b.command);
    }
}

// Expects the program to be in use with its uniforms set, which the three callers do first.
void DrawNode::drawPass(Pass pass, GLenum mode) {
    Buffer& b = buffer(pass);
    // Checked again because clear may have run after the command was queued.
    if (b.count <= 0) return;
    if (b.dirty) {
        glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
        // Sending the full capacity gives the vbo a new store of that size, which is how growth in
        // ensureCapacity reaches GL.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(ColorTexVertex2D)) * b.capacity,
                     b.vertices.get(), GL_STREAM_DRAW);
        b.dirty = false;
    }
    if (_vaoInUse) {
        glstate::bindVertexArray(b.vao);
    } else {
        // Without vertex arrays the attribute state is shared with everything else that draws, so
        // it is set again for every pass. A location of 3, for example, adds bit 8 to the mask.
        uint32_t mask = glstate::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX;
        mask |= 1u << _cutCoordLocation;
        glstate::setVertexAttribMask(mask);
        glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
        setVertexPointers();
    }
    if (pass == Pass::LINES) glLineWidth(2.0f);
    glDrawArrays(mode, 0, b.count);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (_vaoInUse) glstate::bindVertexArray(0);

    if (Director* director = Director::getInstance()) {
        if (Renderer* renderer = director->getRenderer()) renderer->addDrawStats(1, b.count);
    }
}

// The only pass that applies the node's blend function and uses the node's own program.
void DrawNode::onDraw(const Mat4& transform, uint32_t /*flags*/) {
    GLProgram* program = getGLProgram();
    if (!program) return;
    program->use();
    program->setUniformsForBuiltins(transform);
    glstate::applyBlendFunc(_blendFunc.src, _blendFunc.dst);
    drawPass(Pass::TRIANGLES, GL_TRIANGLES);
}

// The program comes from the cache, so setting another one on the node does not affect points. It
// reads the point size from the texture coordinate, where drawPoint stores it.
void DrawNode::onDrawGLPoint(const Mat4& transform, uint32_t /*flags*/) {
    GLProgram* program =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE);
    if (!program) return;
    program->use();
    program->setUniformsForBuiltins(transform);
    drawPass(Pass::POINTS, GL_POINTS);
}

// Lines also ignore the node's own program and take theirs from the cache by name.
void DrawNode::onDrawGLLine(const Mat4& transform, uint32_t /*flags*/) {
    GLProgram* program =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR);
    if (!program) return;
    program->use();
    program->setUniformsForBuiltins(transform);
    drawPass(Pass::LINES, GL_LINES);
}

}  // namespace bolt
