/*
 * Keeps rings of element slots in one shared array and turns them into triangles facing the
 * camera. Edits only move ring ends or overwrite slots and raise dirty flags; the buffers wait for
 * render, which places the elements in the world, rebuilds the flagged vertices and indices and
 * queues a single mesh command. Slot i owns vertices 2i and 2i + 1, and both rebuilds rely on that
 * numbering. Changing the slot or chain count empties the chains, and a chain shows nothing until
 * it holds two elements.
 */
#include "bolt/particle3d/render/PUBillboardChain.h"

#include <algorithm>

#include "bolt/foundation/math/Mat4.h"
#include "bolt/particle3d/core/ParticleSystem3D.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/renderer/VertexBuffer.h"
#include "bolt/renderer/commands/MeshCommand.h"
#include "bolt/renderer/programs/GLProgramState.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/scene/nodes/Camera.h"

namespace bolt {

namespace billboard_chain_detail {

// White at the origin: what a vertex holds until a rebuild writes it, and the colour it keeps when
// vertex colours are off.
const PUParticle3DEntityRender::Vertex kDefaultVertex{Vec3(0, 0, 0), Vec2(0, 0), Vec4(1, 1, 1, 1)};
// Handed out by reference for a chain index out of range, so it has to outlive the call.
const PUBillboardChain::Element kDefaultElement;

// Draw as a 3D command: sorted by the visiting camera's depth of the transform.
constexpr uint32_t kMeshCommand3D = 8;

}  // namespace billboard_chain_detail

// The slot count is raised to at least 1 because setupChainContainers divides by it. No buffers
// are made here: the dirty flags start out true, so the first render creates and fills them.
PUBillboardChain::PUBillboardChain(const std::string& /*name*/, const std::string& textureFile,
                                   size_t maxElements, size_t numberOfChains, bool useTextureCoords,
                                   bool useColours, bool dynamic)
    : _maxElementsPerChain(std::max<size_t>(maxElements, 1)),
      _chainCount(numberOfChains),
      _chainsRequested(numberOfChains),
      _useTexCoords(useTextureCoords),
      _useVertexColour(useColours),
      _dynamic(dynamic) {
    setupChainContainers();
    _programState = createParticleProgramState(textureFile, &_texture);
    _meshCommand = new MeshCommand();
    _meshCommand->setTransparency(true);
    _meshCommand->enableDepthTest(true);
    _meshCommand->forceDepthWrite(false);
    _meshCommand->setCulledFace(GL_BACK);
    _meshCommand->enableFaceCulling(true);
}

// The command is deleted with the chain, so a chain has to outlive the drawing of the frame it was
// queued for.
PUBillboardChain::~PUBillboardChain() {
    delete _meshCommand;
    if (_programState) _programState->release();
    if (_vertexBuffer) _vertexBuffer->release();
    if (_indexBuffer) _indexBuffer->release();
}

void PUBillboardChain::setupChainContainers() {
    // With 20 slots a chain, 32768 / 20 leaves room for 1638 chains; a request for 2000 gets 1638.
    // More than 32768 slots a chain leaves no chain at all.
    _chainCount = std::min(_chainsRequested, kMaxSlots / _maxElementsPerChain);
    _chainElementList.resize(_chainCount * _maxElementsPerChain);
    _chainSegmentList.resize(_chainCount);
    for (size_t i = 0; i < _chainCount; ++i) {
        ChainRange& segment = _chainSegmentList[i];
        // start is a position in the shared array, while head and tail count from it: with 20
        // slots, chain 2 starts at 40 and its head 5 is slot 45.
        segment.start = i * _maxElementsPerChain;
        segment.head = segment.tail = SEGMENT_EMPTY;
    }
}

// The chain count is worked out again from the number requested, not from the number last made, so
// chains lost to a large slot count come back with a smaller one: of 2000 requested, 20 slots
// allow 1638 and 10 slots allow all 2000.
void PUBillboardChain::setMaxElements(size_t maxElements) {
    if (maxElements == 0) return;
    _maxElementsPerChain = maxElements;
    setupChainContainers();
    // Recreating the buffers wipes both arrays, so the content flags have to go up together with
    // the first one.
    _buffersNeedRecreating = _indexContentDirty = _vertexContentDirty = true;
}

void PUBillboardChain::setChainCount(size_t numChains) {
    _chainsRequested = numChains;
    setupChainContainers();
    _buffersNeedRecreating = _indexContentDirty = _vertexContentDirty = true;
}

void PUBillboardChain::setUseTextureCoords(bool use) {
    _useTexCoords = use;
    _buffersNeedRecreating = _indexContentDirty = _vertexContentDirty = true;
}

// Coordinates live in the vertices alone, so the indices stay valid.
void PUBillboardChain::setTexCoordDirection(TexCoordDirection direction) {
    _texCoordDirection = direction;
    _vertexContentDirty = true;
}

void PUBillboardChain::setOtherTexCoordRange(float start, float end) {
    _otherTexCoordRange[0] = start;
    _otherTexCoordRange[1] = end;
    _vertexContentDirty = true;
}

void PUBillboardChain::setUseVertexColours(bool use) {
    _useVertexColour = use;
    _buffersNeedRecreating = _indexContentDirty = _vertexContentDirty = true;
}

void PUBillboardChain::setDynamic(bool dynamic) {
    _dynamic = dynamic;
    _buffersNeedRecreating = _indexContentDirty = _vertexContentDirty = true;
}

// The head walks downwards through the ring, so reading upwards from head to tail goes from newest
// to oldest. With 4 slots the elements land in 3, 2, 1, 0; the fifth wraps to 3, meets the tail
// there and pushes the tail back to 2.
void PUBillboardChain::addElement(size_t chainIndex, const Element& element) {
    if (chainIndex >= _chainCount) return;
    ChainRange& segment = _chainSegmentList[chainIndex];
    if (segment.head == SEGMENT_EMPTY) {
        segment.tail = _maxElementsPerChain - 1;
        segment.head = segment.tail;
    } else {
        segment.head = segment.head == 0 ? _maxElementsPerChain - 1 : segment.head - 1;
        // A full ring loses its oldest element.
        if (segment.head == segment.tail)
            segment.tail = segment.tail == 0 ? _maxElementsPerChain - 1 : segment.tail - 1;
    }
    _chainElementList[segment.start + segment.head] = element;
    _indexContentDirty = _vertexContentDirty = true;
}

void PUBillboardChain::removeElement(size_t chainIndex) {
    if (chainIndex >= _chainCount) return;
    ChainRange& segment = _chainSegmentList[chainIndex];
    if (segment.head == SEGMENT_EMPTY) return;
    // Equal ends mean one element, not none, so taking the last one needs the empty marker.
    if (segment.head == segment.tail) {
        segment.head = segment.tail = SEGMENT_EMPTY;
    } else {
        segment.tail = segment.tail == 0 ? _maxElementsPerChain - 1 : segment.tail - 1;
    }
    _indexContentDirty = _vertexContentDirty = true;
}

// Only the vertices are flagged, as the connections between slots don't change. An elementIndex
// beyond the ring wraps round, and on an empty chain the value is stored but the chain stays
// empty.
void PUBillboardChain::updateElement(size_t chainIndex, size_t elementIndex, const Element& element) {
    if (chainIndex >= _chainCount) return;
    _chainElementList[slotOf(_chainSegmentList[chainIndex], elementIndex)] = element;
    _vertexContentDirty = true;
}

// The index isn't checked against the element count: past the tail, or on an empty chain, this
// gives whatever the slot last held.
const PUBillboardChain::Element& PUBillboardChain::getElement(size_t chainIndex, size_t elementIndex) const {
    if (chainIndex >= _chainCount) return billboard_chain_detail::kDefaultElement;
    return _chainElementList[slotOf(_chainSegmentList[chainIndex], elementIndex)];
}

size_t PUBillboardChain::getElementCount(size_t chainIndex) const {
    if (chainIndex >= _chainCount) return 0;
    const ChainRange& segment = _chainSegmentList[chainIndex];
    if (segment.head == SEGMENT_EMPTY) return 0;
    // A ring whose tail lies below its head has wrapped: with 4 slots, head 3 and tail 1, 1 - 3 +
    // 1 + 4 gives 3, for slots 3, 0 and 1. The unsigned subtraction wraps too, and adding the slot
    // count brings it back.
    return segment.tail < segment.head ? segment.tail - segment.head + 1 + _maxElementsPerChain
                                       : segment.tail - segment.head + 1;
}

void PUBillboardChain::clearChain(size_t chainIndex) {
    if (chainIndex >= _chainCount) return;
    ChainRange& segment = _chainSegmentList[chainIndex];
    segment.head = segment.tail = SEGMENT_EMPTY;
    _indexContentDirty = _vertexContentDirty = true;
}

// Goes through the virtual clearChain, so an override takes part for each chain.
void PUBillboardChain::clearAllChains() {
    for (size_t i = 0; i < _chainCount; ++i) clearChain(i);
}

void PUBillboardChain::setDepthTest(bool isDepthTest) {
    _meshCommand->enableDepthTest(isDepthTest);
}

void PUBillboardChain::setDepthWrite(bool isDepthWrite) {
    _meshCommand->forceDepthWrite(isDepthWrite);
}

// Runs at the start of both rebuilds, but only the first call after a change of layout does any
// work. With no slots both buffers stay null, which render checks before drawing.
void PUBillboardChain::setupBuffers() {
    if (!_buffersNeedRecreating) return;
    if (_vertexBuffer) _vertexBuffer->release();
    if (_indexBuffer) _indexBuffer->release();
    _vertexBuffer = nullptr;
    _indexBuffer = nullptr;
    const size_t slots = _chainElementList.size();
    _vertices.assign(slots * 2, billboard_chain_detail::kDefaultVertex);
    // Six indices a slot is always enough, since n elements are joined by n - 1 quads.
    _indices.assign(slots * 6, 0);
    _indexCount = 0;
    if (slots > 0) {
        _vertexBuffer = VertexBuffer::create(static_cast<int32_t>(sizeof(PUParticle3DEntityRender::Vertex)),
                                             static_cast<int32_t>(slots * 2), GL_STATIC_DRAW);
        _indexBuffer = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16,
                                           static_cast<int32_t>(slots * 6), GL_STATIC_DRAW);
        // These references are given back on the next recreation or in the destructor.
        if (_vertexBuffer) _vertexBuffer->retain();
        if (_indexBuffer) _indexBuffer->retain();
    }
    _buffersNeedRecreating = false;
}

void PUBillboardChain::updateVertexBuffer(const Mat4& placement, const Vec3& eye) {
    setupBuffers();
    // placed() reads _placement, so it has to be stored before the loop below. A moved transform
    // forces a rebuild because the vertices hold world positions.
    if (placement != _placement) {
        _placement = placement;
        _vertexContentDirty = true;
    }
    if (!_vertexContentDirty) return;
    // Clears what removed elements left behind, and gives the defaults to colours and coordinates
    // that are switched off.
    std::fill(_vertices.begin(), _vertices.end(), billboard_chain_detail::kDefaultVertex);
    for (const ChainRange& segment : _chainSegmentList) {
        // A single element has no direction to build a strip along.
        if (segment.head == SEGMENT_EMPTY || segment.head == segment.tail) continue;
        const size_t lastOffset = segment.tail + 1 == _maxElementsPerChain ? 0 : segment.tail + 1;
        size_t previous = segment.head;
        // The exit test sits at the end of the body: in a full ring the slot after the tail is the
        // head itself, and a test at the top would stop before the first element.
        for (size_t e = segment.head;; e = e + 1 == _maxElementsPerChain ? 0 : e + 1) {
            const size_t next = e + 1 == _maxElementsPerChain ? 0 : e + 1;
            const Element& element = _chainElementList[segment.start + e];
            const Vec3 position = placed(element.position);
            Vec3 tangent;
            // The ends have one neighbour each and use the line to it; an element between takes
            // the line from its newer to its older neighbour, which smooths the bend where two
            // quads meet.
            if (e == segment.head) {
                tangent = placed(_chainElementList[segment.start + next].position) - position;
            } else if (e == segment.tail) {
                tangent = position - placed(_chainElementList[segment.start + previous].position);
            } else {
                tangent = placed(_chainElementList[segment.start + next].position) -
                          placed(_chainElementList[segment.start + previous].position);
            }
            Vec3 side;
            // Perpendicular to both the strip and the line of sight, so the width shows in full to
            // the eye. A width of 2 puts the two vertices one unit either side of the element.
            Vec3::crossStatic(tangent, eye - position, &side);
            side.normalize();
            side *= element.width * 0.5f;
            const size_t base = (segment.start + e) * 2;
            PUParticle3DEntityRender::Vertex& left = _vertices[base];
            PUParticle3DEntityRender::Vertex& right = _vertices[base + 1];
            left.position = position - side;
            right.position = position + side;
            if (_useVertexColour) left.color = right.color = element.colour;
            if (_useTexCoords) {
                // The element's own coordinate runs along the chain on the chosen axis, and the
                // other range spans the width.
                if (_texCoordDirection == TCD_U) {
                    left.uv = Vec2(element.texCoord, _otherTexCoordRange[0]);
                    right.uv = Vec2(element.texCoord, _otherTexCoordRange[1]);
                } else {
                    left.uv = Vec2(_otherTexCoordRange[0], element.texCoord);
                    right.uv = Vec2(_otherTexCoordRange[1], element.texCoord);
                }
            }
            previous = e;
            if (next == lastOffset) break;
        }
    }
    if (_vertexBuffer)
        _vertexBuffer->uploadVertices(_vertices.data(), static_cast<int32_t>(_vertices.size()), 0);
    _vertexContentDirty = false;
}

// Writes the quads of all chains one after another, without gaps, so the command can draw a single
// run of _indexCount indices.
void PUBillboardChain::updateIndexBuffer() {
    setupBuffers();
    if (!_indexContentDirty) return;
    size_t position = 0;
    for (const ChainRange& segment : _chainSegmentList) {
        if (segment.head == SEGMENT_EMPTY || segment.head == segment.tail) continue;
        // Stops at the tail, so a full ring isn't closed into a loop.
        for (size_t e = segment.head; e != segment.tail;) {
            const size_t next = e + 1 == _maxElementsPerChain ? 0 : e + 1;
            // The slot limit keeps this within 16 bits: the last slot, 32767, has vertices 65534
            // and 65535.
            const auto a = static_cast<uint16_t>((segment.start + e) * 2);
            const auto b = static_cast<uint16_t>((segment.start + next) * 2);
            // Slots 0 and 1 give 0, 1, 2 and 1, 3, 2: both triangles wind the same way, which
            // matters because back faces are culled.
            const uint16_t quad[6] = {a,
                                      static_cast<uint16_t>(a + 1),
                                      b,
                                      static_cast<uint16_t>(a + 1),
                                      static_cast<uint16_t>(b + 1),
                                      b};
            std::copy(quad, quad + 6, _indices.begin() + static_cast<std::ptrdiff_t>(position));
            position += 6;
            e = next;
        }
    }
    _indexCount = position;
    if (_indexBuffer && position > 0)
        _indexBuffer->uploadIndices(_indices.data(), static_cast<int32_t>(position), 0);
    _indexContentDirty = false;
}

void PUBillboardChain::render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* particleSystem) {
    if (_chainCount == 0) return;
    // The particle program draws world positions: the elements, kept in the space of the transform
    // (beams relative to their system, ribbons to their nodes' container), are placed in the world
    // here, and the strips turn towards the camera there.
    Camera* camera = Camera::getVisitingCamera();
    const Mat4 cameraMatrix = camera ? camera->getNodeToWorldTransform() : Mat4::IDENTITY;
    // Both rebuilds come before the check below, since they create the buffers and set the index
    // count it looks at.
    updateVertexBuffer(transform, Vec3(cameraMatrix.m[12], cameraMatrix.m[13], cameraMatrix.m[14]));
    updateIndexBuffer();
    if (_indexCount == 0 || !_vertexBuffer || !_indexBuffer || !_programState || !particleSystem) return;
    // The vertices already contain the transform; here it serves the sorting by depth.
    _meshCommand->init(0.0f, _texture ? _texture->getName() : 0, _programState,
                       particleSystem->getBlendFunc(), _vertexBuffer->getBufferName(),
                       _indexBuffer->getBufferName(), GL_TRIANGLES, GL_UNSIGNED_SHORT,
                       static_cast<ssize_t>(_indexCount), transform, billboard_chain_detail::kMeshCommand3D);
    _meshCommand->setTransparency(true);
    renderer->queueCommand(_meshCommand);
}

}  // namespace bolt
