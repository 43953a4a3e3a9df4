/*
 * Collects a frame's render commands in queues and merges neighbours of equal material into few GL
 * draws. queueCommand adds to the queue on top of the group stack; drawAllQueues sorts the queues
 * and draws queue 0, from which group commands lead to the others. Quads and triangles are copied
 * into CPU stores, transformed there and uploaded as a batch, while meshes batch among themselves.
 * A change of kind draws what is pending first, so the screen keeps queue order. prepareBuffers
 * must have run, or a frame's commands are discarded undrawn.
 */
#include "bolt/renderer/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <utility>

#include "bolt/director/Configuration.h"
#include "bolt/director/Director.h"
#include "bolt/director/DirectorHooks.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/Ref.h"
#include "bolt/renderer/GLStateCache.h"
#include "bolt/renderer/Primitive.h"
#include "bolt/renderer/RendererSceneHooks.h"
#include "bolt/renderer/commands/BatchCommand.h"
#include "bolt/renderer/commands/CustomCommand.h"
#include "bolt/renderer/commands/GroupCommand.h"
#include "bolt/renderer/commands/MeshCommand.h"
#include "bolt/renderer/commands/PrimitiveCommand.h"
#include "bolt/renderer/commands/QuadCommand.h"
#include "bolt/renderer/commands/TrianglesCommand.h"
#include "sim/GLSurface.h"

namespace bolt {
namespace renderer_detail {

// Applies the model-view to positions in place: x, y, z of M × (x, y, z, 1), no division by w.
void transformPositions(ColorTexVertex* vertices, std::size_t count, const Mat4& modelView) {
    // The matrix is column-major, with the translation in elements 12 to 14. A scale of 2 and a
    // translation of 10 along x take 3 to 16. The old x, y and z are copied out first because each
    // result needs all three.
    const float* m = modelView.m;
    for (std::size_t i = 0; i < count; ++i) {
        Vec3& p = vertices[i].vertices;
        const float x = p.x, y = p.y, z = p.z;
        p.x = m[0] * x + m[4] * y + m[8] * z + m[12];
        p.y = m[1] * x + m[5] * y + m[9] * z + m[13];
        p.z = m[2] * x + m[6] * y + m[10] * z + m[14];
    }
}

}  // namespace renderer_detail

// A command and the quad it points to, kept side by side so that both live until the frame has
// been drawn.
struct Renderer::FrameQuad {
    QuadCommand command;
    ColorTexQuad quad;
};

// ---- construction ----

Renderer::Renderer()
    : _triVerts(new ColorTexVertex[VBO_SIZE]),
      _triIndices(new GLushort[INDEX_VBO_SIZE]),
      _quadVerts(new ColorTexVertex[VBO_SIZE]) {
    // Queue 0 is the main queue: it is made here, and its id is the bottom entry of the group
    // stack. _queueDrawing has one flag for each render queue and must grow together with
    // _renderGroups.
    _commandGroupStack.push_back(0);
    _renderGroups.emplace_back();
    _queueDrawing.push_back(false);
    _queuedTriangleCommands.reserve(BATCH_TRIANGLES_RESERVED_SIZE);
    _groupCommandManager = new (std::nothrow) GroupCommandManager(this);
}

Renderer::~Renderer() {
    // Nodes kept for commands that were never drawn go first: their group commands give their
    // queue ids back to the manager below.
    releaseHeldObjects();
    if (_groupCommandManager) {
        // Group commands that outlive the renderer keep the manager alive; it must not call back.
        _groupCommandManager->detachRenderer();
        _groupCommandManager->release();
    }
    // Without prepareBuffers no GL objects were made, so there is nothing to delete.
    if (!_glViewAssigned) return;
    glDeleteBuffers(2, _triBuffers);
    glDeleteBuffers(1, _quadBuffers);  // not the shared index buffer
    if (_vaoInUse) {
        const sim::GLExtensionFunctions* ext = gl::extensions();
        if (ext && ext->deleteVertexArrays) {
            ext->deleteVertexArrays(1, &_triVao);
            ext->deleteVertexArrays(1, &_quadVao);
        }
        // Deleting a bound vertex array makes GL fall back to array 0; this brings the state cache
        // back in line with that.
        glstate::bindVertexArray(0);
    }
}

void Renderer::prepareBuffers() {
    // The GL objects are made once; a second call would leak them.
    if (_glViewAssigned) return;
    // Decided once and remembered, because setup, upload, drawing and the destructor must all
    // follow the same path.
    _vaoInUse = gl::useVertexArrayObjects();
    if (_vaoInUse) {
        setupBuffersWithVAO();
    } else {
        setupBuffersWithoutVAO();
    }
    _glViewAssigned = true;
}

void Renderer::setupBuffersWithVAO() {
    const sim::GLExtensionFunctions* ext = gl::extensions();
    // buffers[1], the index buffer, is made and filled before: the vertex array only records it.
    const auto makePair = [&](GLuint& vao, GLuint* buffers, const ColorTexVertex* vertices) {
        ext->genVertexArrays(1, &vao);
        glstate::bindVertexArray(vao);
        glGenBuffers(1, buffers);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, sizeof(ColorTexVertex) * VBO_SIZE, vertices, GL_DYNAMIC_DRAW);
        // Enabled directly and not through setVertexAttribMask, which would unbind the vertex
        // array first. These enables are recorded in the vertex array, so the cache's mask goes on
        // describing the default state.
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glEnableVertexAttribArray(2);
        gl::setColorTexVertexLayout();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        // The vertex array is unbound before the element buffer. In the other order, binding
        // element buffer 0 would be recorded in the array and wipe out the index buffer just
        // attached.
        glstate::bindVertexArray(0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    };
    // Must come before makePair, which attaches the index buffer names it finds in slot 1 of each
    // pair.
    makeIndexBuffers();
    makePair(_triVao, _triBuffers, _triVerts.get());
    makePair(_quadVao, _quadBuffers, _quadVerts.get());
}

void Renderer::makeIndexBuffers() {
    // Borrowed from the shared quad pattern, so this renderer never deletes it and never writes to
    // it. Only the triangle index buffer made below is its own.
    _quadBuffers[1] = sharedQuadIndexBuffer();
    // With a vertex array bound, the element buffer binding below would become that array's.
    glstate::bindVertexArray(0);
    glGenBuffers(1, &_triBuffers[1]);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _triBuffers[1]);
    // This allocates the full size once; each triangle batch later overwrites the front of it with
    // its own indices.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(GLushort) * INDEX_VBO_SIZE, _triIndices.get(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void Renderer::setupBuffersWithoutVAO() {
    makeIndexBuffers();
    // Fills slot 0 of each pair, the vertex buffer. Slot 1 already holds the index buffer from
    // makeIndexBuffers.
    glGenBuffers(1, _triBuffers);
    glGenBuffers(1, _quadBuffers);
    glBindBuffer(GL_ARRAY_BUFFER, _triBuffers[0]);
    glBufferData(GL_ARRAY_BUFFER, sizeof(ColorTexVertex) * VBO_SIZE, _triVerts.get(), GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, _quadBuffers[0]);
    glBufferData(GL_ARRAY_BUFFER, sizeof(ColorTexVertex) * VBO_SIZE, _quadVerts.get(), GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// ---- queues ----

void Renderer::queueCommand(RenderCommand* command) {
    if (!command) return;
    // Only the pointer is stored, so the command has to stay alive until the frame has been drawn;
    // retainUntilDrawn can keep its owner alive that long.
    _renderGroups[_commandGroupStack.back()].add(command);
}

// Lends the caller one quad for this frame together with a command already queued for it. The
// caller fills the returned quad before drawing starts, since its vertices are copied only when
// the command is executed. Answers null, with nothing queued, when memory runs out.
ColorTexQuad* Renderer::queueFrameQuad(float globalZOrder, uint32_t textureName, GLProgramState* programState,
                                       const BlendFunc& blend, const Mat4& modelView, uint32_t flags) {
    // Blocks fill in order, so the used count gives both block and position. A new block is needed
    // only when all existing ones are full.
    const std::size_t block = _frameQuadsUsed / FRAME_QUAD_BLOCK;
    if (block == _frameQuadBlocks.size()) {
        std::unique_ptr<FrameQuad[]> fresh(new (std::nothrow) FrameQuad[FRAME_QUAD_BLOCK]);
        if (!fresh) {
            printLog("Renderer: out of memory for frame quads; a quad is not drawn");
            return nullptr;
        }
        // Growing the outer vector moves only the pointers to the blocks. Quads and commands
        // handed out earlier keep their addresses.
        _frameQuadBlocks.push_back(std::move(fresh));
    }
    FrameQuad& entry = _frameQuadBlocks[block][_frameQuadsUsed % FRAME_QUAD_BLOCK];
    ++_frameQuadsUsed;
    entry.command.init(globalZOrder, textureName, programState, blend, &entry.quad, 1, modelView, flags);
    queueCommand(&entry.command);
    return &entry.quad;
}

void Renderer::trimFrameQuads() {
    // Rounded up, so one quad more than a full block needs two blocks. _frameQuadBlocksNeeded
    // keeps the highest need seen in the current run of frames.
    const std::size_t needed = (_frameQuadsUsed + FRAME_QUAD_BLOCK - 1) / FRAME_QUAD_BLOCK;
    _frameQuadBlocksNeeded = std::max(_frameQuadBlocksNeeded, needed);
    // Once a frame needs every block held, the run starts over, so blocks are dropped only after a
    // whole run that never needed them all. With 10 blocks held and needs of 2, 3 and 2 over the
    // run, 3 remain.
    if (_frameQuadBlocks.size() <= _frameQuadBlocksNeeded) {
        _frameQuadFrames = 0;
        _frameQuadBlocksNeeded = 0;
        return;
    }
    if (++_frameQuadFrames < FRAME_QUAD_TRIM_FRAMES) return;
    // A scene that drew many sprites once does not keep their frame quads after it has gone.
    _frameQuadBlocks.resize(_frameQuadBlocksNeeded);
    _frameQuadFrames = 0;
    _frameQuadBlocksNeeded = 0;
}

// Each call adds one reference and one entry, so an object passed twice is also released twice.
void Renderer::retainUntilDrawn(Ref* object) {
    if (!object) return;
    object->retain();
    _heldUntilDrawn.push_back(object);
}

void Renderer::releaseHeldObjects() {
    // A release may destroy a node whose destructor reaches the renderer again: work on a copy.
    std::vector<Ref*> held;
    // Objects retained during these releases land in the now empty member list and wait for the
    // next round.
    held.swap(_heldUntilDrawn);
    for (Ref* object : held) object->release();
}

void Renderer::pushQueueGroup(int32_t queueId) {
    if (queueId < 0 || static_cast<std::size_t>(queueId) >= _renderGroups.size()) {
        printLog("Renderer: no render queue %d; commands stay in the current queue", queueId);
        // The current queue is pushed a second time instead of nothing, so that the caller's
        // matching popQueueGroup still removes its own entry.
        queueId = _commandGroupStack.back();
    }
    _commandGroupStack.push_back(queueId);
}

void Renderer::popQueueGroup() {
    // The main queue stays at the bottom whatever the callers do.
    if (_commandGroupStack.size() > 1) _commandGroupStack.pop_back();
}

// The id is the position in _renderGroups. Queue 0 exists from construction on, so the first id
// given out is 1.
int32_t Renderer::newRenderQueue() {
    _renderGroups.emplace_back();
    _queueDrawing.push_back(false);
    return static_cast<int32_t>(_renderGroups.size() - 1);
}

void Renderer::clearQueues() {
    for (RenderCommandQueue& queue : _renderGroups) queue.clear();
    _queuedTriangleCommands.clear();
    _queuedQuadCommands.clear();
    // Trimming reads _frameQuadsUsed and so must run before the reset to zero. It also comes after
    // the queues are emptied, because they hold pointers to commands inside the blocks it may
    // free.
    trimFrameQuads();
    _frameQuadsUsed = 0;
    _filledVertex = 0;
    _filledIndex = 0;
    _numberQuads = 0;
    _lastMaterialId = 0;
    _lastBatchedMeshCommand = nullptr;
}

// ---- frame ----

void Renderer::clearFrame() {
    // glClear respects the depth mask: with writing off, the depth buffer would keep the last
    // frame's values.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDepthMask(GL_FALSE);
}

void Renderer::setClearColor(const Color4F& color) {
    _clearColor = color;
    glClearColor(color.r, color.g, color.b, color.a);
}

void Renderer::setDepthTest(bool enable) {
    if (enable) {
        // Depth is cleared to 1, the farthest value, and GL_LEQUAL lets a fragment at equal depth
        // pass, so of two sprites at the same depth the later one is drawn on top.
        glClearDepthf(1.0f);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    _isDepthTestFor2D = enable;
}

void Renderer::drawAllQueues() {
    // A command's callback that asks for a nested draw would empty the queues under our feet.
    if (_isRendering) {
        printLog("Renderer: drawAllQueues called while drawing; ignored");
        return;
    }
    _isRendering = true;
    if (_glViewAssigned) {
        // All queues are sorted before the first draw, since a group command can lead into any of
        // them while queue 0 is running.
        for (RenderCommandQueue& queue : _renderGroups) queue.sortLists();
        drawQueue(0);
    }
    // Runs even when nothing could be drawn, so commands do not pile up from frame to frame. The
    // held objects go last: the queues no longer point at commands inside them, and _isRendering
    // is already false when their destructors run.
    clearQueues();
    _isRendering = false;
    releaseHeldObjects();
}

// 2D lists either test and write depth or do neither, depending on the last setDepthTest.
void Renderer::apply2DDepthState() const {
    if (_isDepthTestFor2D) {
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
    } else {
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
    }
}

void Renderer::drawQueue(int32_t queueId) {
    // Marks the queue as being drawn, which lets executeCommand notice a group that leads back
    // into it, directly or through other groups.
    _queueDrawing[queueId] = true;
    _renderGroups[queueId].saveRenderState();

    // Commands are reached by index on every step: a callback may queue commands or add queues,
    // which moves the vectors.
    const auto runList = [this, queueId](int group) {
        for (std::size_t i = 0; i < _renderGroups[queueId].getSubQueueSize(group); ++i) {
            executeCommand(_renderGroups[queueId].getSubQueue(group)[i]);
        }
        // Each list ends with a flush. Otherwise commands still batched would be drawn later,
        // under the depth state set for the next list.
        flush();
    };

    if (_renderGroups[queueId].getSubQueueSize(RenderCommandQueue::GLOBALZ_NEG) > 0) {
        apply2DDepthState();
        runList(RenderCommandQueue::GLOBALZ_NEG);
    }
    if (_renderGroups[queueId].getSubQueueSize(RenderCommandQueue::OPAQUE_3D) > 0) {
        glDepthMask(GL_TRUE);
        glEnable(GL_DEPTH_TEST);
        runList(RenderCommandQueue::OPAQUE_3D);
    }
    if (_renderGroups[queueId].getSubQueueSize(RenderCommandQueue::TRANSPARENT_3D) > 0) {
        glEnable(GL_DEPTH_TEST);
        // Transparent 3D objects are tested against the opaque ones but write no depth, so they do
        // not hide each other.
        glDepthMask(GL_FALSE);
        runList(RenderCommandQueue::TRANSPARENT_3D);
    }
    if (_renderGroups[queueId].getSubQueueSize(RenderCommandQueue::GLOBALZ_ZERO) > 0) {
        apply2DDepthState();
        runList(RenderCommandQueue::GLOBALZ_ZERO);
    }
    // The positive list draws with whatever depth state the lists before it left.
    if (_renderGroups[queueId].getSubQueueSize(RenderCommandQueue::GLOBALZ_POS) > 0) {
        runList(RenderCommandQueue::GLOBALZ_POS);
    }

    _renderGroups[queueId].restoreRenderState();
    _queueDrawing[queueId] = false;
}

void Renderer::executeCommand(RenderCommand* command) {
    switch (command->getType()) {
        case RenderCommand::Type::QUAD_COMMAND:
            executeQuadCommand(static_cast<QuadCommand*>(command));
            break;
        case RenderCommand::Type::TRIANGLES_COMMAND:
            executeTrianglesCommand(static_cast<TriangleBatchCommand*>(command));
            break;
        case RenderCommand::Type::MESH_COMMAND:
            executeMeshCommand(static_cast<MeshCommand*>(command));
            break;
        case RenderCommand::Type::GROUP_COMMAND: {
            // What was batched before the group was queued ahead of it and has to reach the screen
            // first. The custom, batch and primitive commands flush for the same reason.
            flush();
            const int32_t queueId = static_cast<GroupCommand*>(command)->getRenderQueueId();
            // Queue 0 is refused as well: it is the main queue and never belongs to a group.
            if (queueId <= 0 || static_cast<std::size_t>(queueId) >= _renderGroups.size()) {
                printLog("Renderer: group command without a render queue (%d); skipped", queueId);
            } else if (_queueDrawing[queueId]) {
                printLog("Renderer: group command %d contains itself; skipped", queueId);
            } else {
                drawQueue(queueId);
            }
            break;
        }
        case RenderCommand::Type::CUSTOM_COMMAND:
            flush();
            static_cast<CustomCommand*>(command)->runCallback();
            break;
        case RenderCommand::Type::BATCH_COMMAND:
            flush();
            static_cast<BatchCommand*>(command)->drawAtlas();
            break;
        case RenderCommand::Type::PRIMITIVE_COMMAND: {
            flush();
            auto* primitiveCommand = static_cast<PrimitiveCommand*>(command);
            // A primitive whose draw was refused does not count in the statistics.
            if (primitiveCommand->drawPrimitive())
                addDrawStats(1, primitiveCommand->getPrimitive()->getCount());
            break;
        }
        default:
            break;
    }
}

void Renderer::executeQuadCommand(QuadCommand* command) {
    // Ends a pending mesh batch, then draws pending triangles, so that these quads come after
    // both. Clearing the material id makes the next quad apply its material anew.
    flush3D();
    if (_filledIndex > 0) {
        drawTriangleBatch();
        _lastMaterialId = 0;
    }
    const ssize_t total = command->getQuadCount();
    if (total < 0 || (total > 0 && !command->getQuads())) {
        printLog("Renderer: quad command with %lld quads at %p refused", static_cast<long long>(total),
                 static_cast<void*>(command->getQuads()));
        return;
    }
    const bool skip = command->isSkipBatching();
    // A command that skips batching is drawn apart from its neighbours: what is pending goes out
    // before it, and the command itself at the end of this method.
    if (skip || _numberQuads + total > MAX_QUADS) drawQuadBatch();
    // A command larger than the store is drawn in store-sized pieces, never written past it.
    ssize_t done = 0;
    while (done < total) {
        // The room is worked out again for each piece. With room for 10 quads and 25 to draw, the
        // pieces hold 10, 10 and 5, with a draw each time the store is full.
        const int room = MAX_QUADS - _numberQuads;
        if (room == 0) {
            drawQuadBatch();
            continue;
        }
        const int piece = static_cast<int>(total - done < room ? total - done : room);
        appendQuads(command, static_cast<int32_t>(done), piece);
        done += piece;
    }
    if (skip) drawQuadBatch();
}

void Renderer::executeTrianglesCommand(TriangleBatchCommand* command) {
    flush3D();
    // Mirrors the quad path: pending quads are drawn before any triangles are stored.
    if (_numberQuads > 0) {
        drawQuadBatch();
        _lastMaterialId = 0;
    }
    const ssize_t vertexCount = command->getVertexCount();
    const ssize_t indexCount = command->getIndexCount();
    if (vertexCount < 0 || indexCount < 0 || vertexCount > VBO_SIZE || indexCount > INDEX_VBO_SIZE ||
        (vertexCount > 0 && !command->getVertices()) || (indexCount > 0 && !command->getIndices())) {
        // Arbitrary index lists cannot be split; a command larger than the stores is refused.
        printLog(
            "Renderer: triangles command with %lld vertices and %lld indices does not fit the stores "
            "(%d vertices, %d indices); refused",
            static_cast<long long>(vertexCount), static_cast<long long>(indexCount), VBO_SIZE,
            INDEX_VBO_SIZE);
        return;
    }
    const bool skip = command->isSkipBatching();
    if (skip || _filledVertex + vertexCount > VBO_SIZE || _filledIndex + indexCount > INDEX_VBO_SIZE) {
        drawTriangleBatch();
    }
    // A command refused here has written nothing, so the triangles already waiting in the stores
    // stay as they were.
    if (!appendTrianglesTransformed(command)) return;
    if (skip) drawTriangleBatch();
}

void Renderer::executeMeshCommand(MeshCommand* command) {
    flush2D();
    // A new batch starts when the command asks to stand alone, when no batch is open or when the
    // material differs. Otherwise the open batch's state still fits, and only the mesh itself is
    // drawn.
    if (command->isSkipBatching() || !_lastBatchedMeshCommand ||
        _lastBatchedMeshCommand->getMaterialId() != command->getMaterialId()) {
        flush3D();
        if (command->isSkipBatching()) {
            // _lastBatchedMeshCommand stays null after a mesh drawn alone, so the next mesh begins
            // a batch of its own.
            command->drawAlone();
        } else {
            command->beginBatch();
            command->drawInBatch();
            _lastBatchedMeshCommand = command;
        }
    } else {
        command->drawInBatch();
    }
    if (command->getGLProgramState()) addDrawStats(1, command->getIndexCount());
}

// ---- batches ----

void Renderer::flush() {
    flush2D();
    flush3D();
}

void Renderer::flush2D() {
    if (_numberQuads > 0) {
        drawQuadBatch();
        // Whatever runs between two batches may change program, textures or blending. With the id
        // at 0, the next command with a material applies it again instead of relying on old state.
        _lastMaterialId = 0;
    }
    if (_filledIndex > 0) {
        drawTriangleBatch();
        _lastMaterialId = 0;
    }
}

void Renderer::flush3D() {
    if (_lastBatchedMeshCommand) {
        // The command that began the batch also ends it, whichever meshes were drawn in between.
        _lastBatchedMeshCommand->endBatch();
        _lastBatchedMeshCommand = nullptr;
    }
}

void Renderer::appendQuads(QuadCommand* command, int32_t firstQuad, int32_t quadCount) {
    if (quadCount <= 0) return;
    ColorTexVertex* destination = _quadVerts.get() + static_cast<std::size_t>(_numberQuads) * 4;
    // The copy is transformed, never the command's own quads, so a command can be queued again in
    // a later frame without its transform being applied twice.
    std::memcpy(static_cast<void*>(destination), command->getQuads() + firstQuad,
                sizeof(ColorTexQuad) * quadCount);
    renderer_detail::transformPositions(destination, static_cast<std::size_t>(quadCount) * 4,
                                        command->getModelView());
    // Records the size of this piece, not of the whole command, because a large command may be
    // spread over several batches.
    _queuedQuadCommands.push_back(PendingQuads{command, quadCount});
    _numberQuads += quadCount;
}

bool Renderer::appendTrianglesTransformed(TriangleBatchCommand* command) {
    const int vertexCount = static_cast<int>(command->getVertexCount());
    const int indexCount = static_cast<int>(command->getIndexCount());
    const GLushort* indices = command->getIndices();
    // An index past the command's own vertices would reach into another command's (or unfilled)
    // vertices once rebased; such a command is refused before anything is written.
    GLushort largest = 0;
    for (int i = 0; i < indexCount; ++i) {
        if (indices[i] > largest) largest = indices[i];
    }
    if (indexCount > 0 && largest >= vertexCount) {
        printLog("Renderer: triangles command uses vertex %u of %d; refused", static_cast<unsigned>(largest),
                 vertexCount);
        return false;
    }
    ColorTexVertex* destination = _triVerts.get() + _filledVertex;
    if (vertexCount > 0) {
        std::memcpy(static_cast<void*>(destination), command->getVertices(),
                    sizeof(ColorTexVertex) * vertexCount);
        renderer_detail::transformPositions(destination, static_cast<std::size_t>(vertexCount),
                                            command->getModelView());
    }
    GLushort* indexDestination = _triIndices.get() + _filledIndex;
    const GLushort base = static_cast<GLushort>(_filledVertex);
    // The indices count from the command's own first vertex and are moved to its place in the
    // store: with 100 vertices stored before it, 0, 1, 2 become 100, 101, 102.
    for (int i = 0; i < indexCount; ++i) indexDestination[i] = static_cast<GLushort>(base + indices[i]);
    _queuedTriangleCommands.push_back(command);
    _filledVertex += vertexCount;
    _filledIndex += indexCount;
    return true;
}

// The stores' GL buffers got their full size in prepareBuffers; a batch writes its vertices over
// the front of that storage. Re-specifying (or orphaning) the storage for every batch made the
// software driver free and allocate a fresh copy each time, faulting its pages in again per draw.
void Renderer::uploadVertices(GLuint vao, GLuint vbo, const ColorTexVertex* vertices, int vertexCount) {
    const GLsizeiptr size = static_cast<GLsizeiptr>(sizeof(ColorTexVertex)) * vertexCount;
    if (_vaoInUse) {
        glstate::bindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        if (size > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, size, vertices);
        // The array buffer can be unbound before the draw, since the vertex array recorded it with
        // the attribute pointers.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        if (size > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, size, vertices);
        // This also unbinds any vertex array, so the layout set next goes to the default state.
        // That layout refers to the buffer bound now, which is why the buffer is bound first.
        glstate::setVertexAttribMask(glstate::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        gl::setColorTexVertexLayout();
    }
}

void Renderer::drawQuadBatch() {
    if (_numberQuads <= 0 || _queuedQuadCommands.empty()) return;
    uploadVertices(_quadVao, _quadBuffers[0], _quadVerts.get(), _numberQuads * 4);
    // With vertex arrays in use, the quad array is still bound here, so this binding goes into
    // that array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadBuffers[1]);

    GLsizei indexToDraw = 0;
    GLsizei startIndex = 0;
    const auto drawAccumulated = [&]() {
        if (indexToDraw <= 0) return;
        // Draws the run of indices gathered so far and moves the start past it. The offset is in
        // bytes, two for each index.
        glDrawElements(GL_TRIANGLES, indexToDraw, GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(static_cast<intptr_t>(startIndex) * sizeof(GLushort)));
        addDrawStats(1, indexToDraw);
        startIndex += indexToDraw;
        indexToDraw = 0;
    };
    for (const PendingQuads& pending : _queuedQuadCommands) {
        const uint32_t materialId = pending.command->getMaterialId();
        // Material 0 is never merged: such a command always applies its own material. Take 2 and 3
        // quads of material 7, then 1 quad of material 9: the first two add up to 12 + 18 = 30
        // indices, drawn together when 9 arrives, and the last 6 start at index 30, byte 60.
        if (materialId == 0 || materialId != _lastMaterialId) {
            // The earlier commands have to be drawn before the new material replaces theirs.
            drawAccumulated();
            pending.command->applyMaterial();
            _lastMaterialId = materialId;
        }
        indexToDraw += pending.quadCount * 6;
    }
    // The last run has no change of material after it to trigger its draw.
    drawAccumulated();

    if (_vaoInUse) {
        glstate::bindVertexArray(0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    _queuedQuadCommands.clear();
    _numberQuads = 0;
}

void Renderer::drawTriangleBatch() {
    if (_filledVertex <= 0 || _filledIndex <= 0 || _queuedTriangleCommands.empty()) return;
    uploadVertices(_triVao, _triBuffers[0], _triVerts.get(), _filledVertex);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _triBuffers[1]);
    // Unlike quads, whose indices follow a fixed pattern, triangles bring their own, so each batch
    // uploads them along with the vertices.
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(sizeof(GLushort)) * _filledIndex,
                    _triIndices.get());

    GLsizei indexToDraw = 0;
    GLsizei startIndex = 0;
    const auto drawAccumulated = [&]() {
        if (indexToDraw <= 0) return;
        glDrawElements(GL_TRIANGLES, indexToDraw, GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(static_cast<intptr_t>(startIndex) * sizeof(GLushort)));
        addDrawStats(1, indexToDraw);
        startIndex += indexToDraw;
        indexToDraw = 0;
    };
    // Runs of equal material are merged as in drawQuadBatch, but each command adds its own index
    // count.
    for (TriangleBatchCommand* command : _queuedTriangleCommands) {
        const uint32_t materialId = command->getMaterialId();
        if (materialId == 0 || materialId != _lastMaterialId) {
            drawAccumulated();
            command->applyMaterial();
            _lastMaterialId = materialId;
        }
        indexToDraw += static_cast<GLsizei>(command->getIndexCount());
    }
    drawAccumulated();

    if (_vaoInUse) {
        glstate::bindVertexArray(0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    _queuedTriangleCommands.clear();
    _filledVertex = 0;
    _filledIndex = 0;
}

// ---- culling ----

bool Renderer::isInsideView(const Mat4& transform, const Size& size) const {
    const RendererSceneHooks& hooks = rendererSceneHooks();
    // Without the scene library's help there is no telling cameras apart: nothing is culled.
    if (!hooks.getVisitingCamera || !hooks.getDefaultCamera) return true;
    Director* director = Director::getInstance();
    if (!director) return true;
    Scene* scene = director->getRunningScene();
    // The test below measures against the window, which says nothing about what another camera
    // sees, so nothing is culled for one.
    if (scene && hooks.getVisitingCamera() != hooks.getDefaultCamera(scene)) return true;

    const Size& winSize = director->getWinSize();
    const float hw = winSize.width / 2.0f;
    const float hh = winSize.height / 2.0f;
    const float sx = size.width / 2.0f;
    const float sy = size.height / 2.0f;
    const float* m = transform.m;
    // The node's centre after the transform; dx and dy are its distance from the centre of the
    // window.
    const float vx = m[0] * sx + m[4] * sy + m[12];
    const float vy = m[1] * sx + m[5] * sy + m[13];
    const float dx = vx - hw;
    const float dy = vy - hh;
    // Half the width and height of the upright box around the transformed node: the larger reach
    // of its two diagonals, which also covers rotation. A 100 by 50 node turned by 90 degrees
    // gives 25 and 50.
    const float ex = std::max(std::fabs(sx * m[0] + sy * m[4]), std::fabs(sx * m[0] - sy * m[4]));
    const float ey = std::max(std::fabs(sx * m[1] + sy * m[5]), std::fabs(sx * m[1] - sy * m[5]));
    // In a window 960 wide, an unrotated node 100 wide at x -40 has its centre at 10: 470 - 50 =
    // 420 is below 480, so it is drawn. At x -100 the result is exactly 480, and a node that only
    // touches the edge counts as outside.
    return std::fabs(dx) - ex < hw && std::fabs(dy) - ey < hh;
}

// ---- director table ----

void Renderer::installDirectorHooks() {
    // The director reaches the renderer through this table of functions. create may answer null
    // when memory runs out, and what it makes is to be deleted through destroy.
    RendererHooks hooks;
    hooks.create = []() -> Renderer* { return new (std::nothrow) Renderer(); };
    hooks.destroy = [](Renderer* renderer) { delete renderer; };
    hooks.prepareBuffers = [](Renderer* renderer) { renderer->prepareBuffers(); };
    hooks.clearFrame = [](Renderer* renderer) { renderer->clearFrame(); };
    hooks.drawAllQueues = [](Renderer* renderer) { renderer->drawAllQueues(); };
    hooks.resetDrawCounters = [](Renderer* renderer) { renderer->resetDrawStats(); };
    hooks.getDrawnBatches = [](const Renderer* renderer) {
        return static_cast<unsigned long>(renderer->getDrawCallCount());
    };
    hooks.getDrawnVertices = [](const Renderer* renderer) {
        return static_cast<unsigned long>(renderer->getDrawnVertexCount());
    };
    hooks.setDepthTest = [](Renderer* renderer, bool on) { renderer->setDepthTest(on); };
    hooks.setClearColor = [](Renderer* renderer, const Color4F& color) { renderer->setClearColor(color); };
    hooks.setBlendFunc = [](uint32_t source, uint32_t destination) {
        glstate::applyBlendFunc(source, destination);
    };
    installRendererHooks(hooks);
    // The reset ends by forgetting the cached GL state: a restarted engine must not skip binds.
    registerDirectorResetStep(DirectorResetSlot::GLStateCache, [] { glstate::resetCache(); });
}

}  // namespace bolt
