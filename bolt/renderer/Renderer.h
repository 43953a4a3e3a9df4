#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "bolt/foundation/math/Color.h"
#include "bolt/foundation/math/Geometry.h"
#include "bolt/foundation/math/Mat4.h"
#include "bolt/renderer/ColorTexVertex.h"
#include "bolt/renderer/GL.h"
#include "bolt/renderer/QuadIndices.h"
#include "bolt/renderer/commands/RenderQueue.h"

namespace bolt {

class Ref;
class RenderCommand;
class QuadCommand;
class TriangleBatchCommand;
class MeshCommand;
class GroupCommandManager;
class GLProgramState;
struct BlendFunc;

// The engine's one drawing back end. Visited nodes queue render commands; drawAllQueues sorts them
// by global Z, runs them in that order, and merges runs of quad (and triangle) commands that share
// a material into one glDrawElements each, after transforming their vertices on the CPU into one
// shared buffer. Mesh commands of one material share their GL set-up. Then every command is
// forgotten. Main thread only; not copyable.
class Renderer {
public:
    // Both vertex stores hold 65536 vertices, the most 16-bit indices can address; the index stores
    // hold six indices for each of the 16384 quads that fill a vertex store.
    static constexpr int VBO_SIZE = 65536;
    static constexpr int INDEX_VBO_SIZE = VBO_SIZE * 6 / 4;
    static constexpr int MAX_QUADS = VBO_SIZE / 4;
    static_assert(MAX_QUADS <= kMaxIndexedQuads, "the quad store draws with the shared quad index buffer");
    static constexpr int BATCH_TRIANGLES_RESERVED_SIZE = 64;
    // Frame quads are stored in blocks of this many; blocks that no frame needed for
    // FRAME_QUAD_TRIM_FRAMES frames in a row go back to the heap.
    static constexpr std::size_t FRAME_QUAD_BLOCK = 1024;
    static constexpr int FRAME_QUAD_TRIM_FRAMES = 300;

    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Fills the quad index pattern and creates the GL buffers; needs a current GL context. Until it
    // has run, queued commands are dropped unseen.
    void prepareBuffers();
    bool isGLViewAttached() const { return _glViewAssigned; }

    // Files the command into the queue on top of the queue-group stack.
    void queueCommand(RenderCommand* command);
    // Queues a one-quad command that the renderer keeps until the queues are emptied, and answers
    // its quad for the caller to fill now: for a node that builds its quad from its own state each
    // frame rather than keeping a copy of it. The model-view must stay alive until the frame is
    // drawn, as for any quad command. Null (nothing queued) when memory runs out.
    ColorTexQuad* queueFrameQuad(float globalZOrder, uint32_t textureName, GLProgramState* programState,
                                 const BlendFunc& blend, const Mat4& modelView, uint32_t flags);
    // Keeps the object (retained) until the queues have been drawn and emptied: a node that queues
    // commands outside its own visit, or may be released before the frame is drawn, stays alive
    // while the renderer holds pointers to its commands.
    void retainUntilDrawn(Ref* object);
    void pushQueueGroup(int32_t queueId);
    void popQueueGroup();
    // A new empty render queue; its id. Used by the group-id manager.
    int32_t newRenderQueue();
    std::size_t getRenderQueueCount() const { return _renderGroups.size(); }
    const RenderCommandQueue& getRenderQueue(int32_t queueId) const { return _renderGroups[queueId]; }

    // Sorts and draws queue 0 (other queues through their group commands), then empties all queues.
    void drawAllQueues();
    bool isRendering() const { return _isRendering; }

    // Clears colour and depth (depth writes on for the clear, off afterwards).
    void clearFrame();
    void setClearColor(const Color4F& color);
    const Color4F& getClearColor() const { return _clearColor; }
    // Depth testing for the 2D lists (negative and zero global Z).
    void setDepthTest(bool enable);
    bool getDepthTest() const { return _isDepthTestFor2D; }

    // Culling test for 2D nodes: whether a node of that content size under that model-view shows
    // on screen. Always true while a camera other than the running scene's default one is visited.
    bool isInsideView(const Mat4& transform, const Size& size) const;

    // Every draw adds one call and its index count.
    int64_t getDrawCallCount() const { return _drawnBatches; }
    int64_t getDrawnVertexCount() const { return _drawnVertices; }
    void resetDrawStats() {
        _drawnBatches = 0;
        _drawnVertices = 0;
    }
    void addDrawStats(int64_t drawCalls, int64_t vertices) {
        _drawnBatches += drawCalls;
        _drawnVertices += vertices;
    }

    GroupCommandManager* getGroupCommandManager() const { return _groupCommandManager; }
    // Frame quads the renderer holds storage for.
    std::size_t getFrameQuadCapacity() const { return _frameQuadBlocks.size() * FRAME_QUAD_BLOCK; }

    // Fills the director's renderer table, through which the director creates, prepares, clears,
    // draws and destroys its renderer.
    static void installDirectorHooks();

private:
    struct FrameQuad;
    struct PendingQuads {
        QuadCommand* command;
        int32_t quadCount;  // quads of this command in the current batch (a large command is split)
    };

    void clearQueues();
    void releaseHeldObjects();
    void drawQueue(int32_t queueId);
    void executeCommand(RenderCommand* command);
    void executeQuadCommand(QuadCommand* command);
    void executeTrianglesCommand(TriangleBatchCommand* command);
    void executeMeshCommand(MeshCommand* command);
    void apply2DDepthState() const;

    void flush();
    void flush2D();
    void flush3D();

    void appendQuads(QuadCommand* command, int32_t firstQuad, int32_t quadCount);
    bool appendTrianglesTransformed(TriangleBatchCommand* command);
    void drawQuadBatch();
    void drawTriangleBatch();
    void uploadVertices(GLuint vao, GLuint vbo, const ColorTexVertex* vertices, int vertexCount);

    // The triangle store's index buffer, and the context's shared quad index buffer.
    void makeIndexBuffers();
    void setupBuffersWithVAO();
    void setupBuffersWithoutVAO();

    Color4F _clearColor{0.0f, 0.0f, 0.0f, 1.0f};
    std::vector<int32_t> _commandGroupStack;
    std::vector<RenderCommandQueue> _renderGroups;
    std::vector<bool> _queueDrawing;  // guards against a group that (indirectly) contains itself
    std::vector<Ref*> _heldUntilDrawn;  // retained

    uint32_t _lastMaterialId = 0;
    MeshCommand* _lastBatchedMeshCommand = nullptr;
    std::vector<TriangleBatchCommand*> _queuedTriangleCommands;
    std::vector<PendingQuads> _queuedQuadCommands;

    // Frame quads in blocks that never move (queued commands point into them); the blocks stay
    // for the next frames, so a steady frame allocates nothing.
    void trimFrameQuads();
    std::vector<std::unique_ptr<FrameQuad[]>> _frameQuadBlocks;
    std::size_t _frameQuadsUsed = 0;
    std::size_t _frameQuadBlocksNeeded = 0;  // the most any frame of the current run needed
    int _frameQuadFrames = 0;

    std::unique_ptr<ColorTexVertex[]> _triVerts;
    std::unique_ptr<GLushort[]> _triIndices;
    GLuint _triVao = 0;
    GLuint _triBuffers[2] = {0, 0};
    int _filledVertex = 0;
    int _filledIndex = 0;

    std::unique_ptr<ColorTexVertex[]> _quadVerts;
    GLuint _quadVao = 0;
    GLuint _quadBuffers[2] = {0, 0};  // vertices, and the context's shared quad index buffer
    int _numberQuads = 0;

    bool _glViewAssigned = false;
    bool _vaoInUse = false;  // decided once the buffers are made
    int64_t _drawnBatches = 0;
    int64_t _drawnVertices = 0;
    bool _isRendering = false;
    bool _isDepthTestFor2D = false;

    GroupCommandManager* _groupCommandManager = nullptr;
};

}  // namespace bolt
