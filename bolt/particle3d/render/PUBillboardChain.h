#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bolt/foundation/math/Mat4.h"
#include "bolt/foundation/math/Quaternion.h"
#include "bolt/foundation/math/Vec3.h"
#include "bolt/foundation/math/Vec4.h"
#include "bolt/particle3d/render/PURender.h"

namespace bolt {

class GLProgramState;
class IndexBuffer;
class MeshCommand;
class ParticleSystem3D;
class Renderer;
class Texture2D;
class VertexBuffer;

// Chains of connected quads turned towards the camera: each chain is a ring of element slots (a
// point with a width, a coordinate along the chain and a colour), new elements entering at the head
// and the oldest dropping off the tail without moving data. The geometry behind the ribbon trail
// and the beam render. Owned by whoever makes it; one mesh command per chain object and frame.
class PUBillboardChain {
public:
    struct ChainPoint {
        ChainPoint() = default;
        ChainPoint(const Vec3& pos, float w, float coord, const Vec4& col, const Quaternion& orient)
            : position(pos), width(w), texCoord(coord), colour(col), orientation(orient) {}

        Vec3 position{0.0f, 0.0f, 0.0f};
        float width = 0.0f;
        float texCoord = 0.0f;
        Vec4 colour{0.0f, 0.0f, 0.0f, 0.0f};
        Quaternion orientation;  // carried, not drawn
    };
    using Element = ChainPoint;

    struct ChainRange {
        size_t start = 0;
        size_t head = SEGMENT_EMPTY;
        size_t tail = SEGMENT_EMPTY;
    };

    enum TexCoordDirection : int32_t { TCD_U = 0, TCD_V = 1 };

    static constexpr size_t SEGMENT_EMPTY = static_cast<size_t>(-1);
    // Two vertices a slot, numbered with 16 bits: the slots of all chains together stay within
    // this; chains past it are not made.
    static constexpr size_t kMaxSlots = 32768;

    PUBillboardChain(const std::string& name, const std::string& textureFile = "", size_t maxElements = 20,
                     size_t numberOfChains = 1, bool useTextureCoords = true, bool useColours = true,
                     bool dynamic = true);
    virtual ~PUBillboardChain();
    PUBillboardChain(const PUBillboardChain&) = delete;
    PUBillboardChain& operator=(const PUBillboardChain&) = delete;

    // Empties every chain. A chain needs at least one slot: 0 is refused.
    virtual void setMaxElements(size_t maxElements);
    size_t getMaxElements() const { return _maxElementsPerChain; }
    // Empties every chain; as many as fit kMaxSlots with the present slot count are made.
    virtual void setChainCount(size_t numChains);
    size_t getChainCount() const { return _chainCount; }
    void setUseTextureCoords(bool use);
    bool getUseTextureCoords() const { return _useTexCoords; }
    void setTexCoordDirection(TexCoordDirection direction);
    TexCoordDirection getTexCoordDirection() const { return _texCoordDirection; }
    void setOtherTexCoordRange(float start, float end);
    const float* getOtherTexCoordRange() const { return _otherTexCoordRange; }
    void setUseVertexColours(bool use);
    bool getUseVertexColours() const { return _useVertexColour; }
    void setDynamic(bool dynamic);
    bool isDynamic() const { return _dynamic; }

    // Element operations; a chain index past the chains does nothing (or gives a default element).
    // The new element becomes the head; a full ring drops its oldest.
    void addElement(size_t chainIndex, const Element& element);
    // Drops the oldest element.
    void removeElement(size_t chainIndex);
    // Element 0 is the newest.
    void updateElement(size_t chainIndex, size_t elementIndex, const Element& element);
    const Element& getElement(size_t chainIndex, size_t elementIndex) const;
    // 0 for an empty chain.
    size_t getElementCount(size_t chainIndex) const;
    virtual void clearChain(size_t chainIndex);
    void clearAllChains();

    void setDepthTest(bool isDepthTest);
    void setDepthWrite(bool isDepthWrite);

    // Rebuilds what changed since the last draw and queues the chains' mesh command.
    void render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* particleSystem);

    MeshCommand* getMeshCommand() const { return _meshCommand; }
    Texture2D* getTexture() const { return _texture; }
    const std::vector<PUParticle3DEntityRender::Vertex>& getVertices() const { return _vertices; }
    const std::vector<uint16_t>& getIndices() const { return _indices; }
    // Indices the latest rebuild wrote: what the command draws.
    size_t getIndexCount() const { return _indexCount; }

protected:
    void setupChainContainers();
    void setupBuffers();
    // Rebuilds the vertices after a change of the elements or of their placement in the world, the
    // strips turned towards the eye.
    void updateVertexBuffer(const Mat4& placement, const Vec3& eye);
    Vec3 placed(const Vec3& position) const {
        Vec3 world;
        _placement.transformVector(position.x, position.y, position.z, 1.0f, &world);
        return world;
    }
    void updateIndexBuffer();
    size_t slotOf(const ChainRange& segment, size_t elementIndex) const {
        const size_t head = segment.head == SEGMENT_EMPTY ? 0 : segment.head;
        return segment.start + (head + elementIndex) % _maxElementsPerChain;
    }

    size_t _maxElementsPerChain;
    size_t _chainCount;  // as many of the requested as fit kMaxSlots
    size_t _chainsRequested = 0;
    bool _useTexCoords;
    bool _useVertexColour;
    bool _dynamic;
    bool _buffersNeedRecreating = true;
    bool _indexContentDirty = true;
    bool _vertexContentDirty = true;
    TexCoordDirection _texCoordDirection = TCD_U;
    float _otherTexCoordRange[2] = {0.0f, 1.0f};
    std::vector<Element> _chainElementList;
    std::vector<ChainRange> _chainSegmentList;

    MeshCommand* _meshCommand = nullptr;
    Texture2D* _texture = nullptr;  // kept by the texture cache
    GLProgramState* _programState = nullptr;
    IndexBuffer* _indexBuffer = nullptr;
    VertexBuffer* _vertexBuffer = nullptr;
    std::vector<PUParticle3DEntityRender::Vertex> _vertices;
    std::vector<uint16_t> _indices;
    size_t _indexCount = 0;
    Mat4 _placement;  // of the latest rebuild
};

}  // namespace bolt
