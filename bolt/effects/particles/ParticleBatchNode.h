#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "bolt/renderer/BlendFunc.h"
#include "bolt/renderer/commands/BatchCommand.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scene/sprites/TextureProtocol.h"

namespace bolt {

class ParticleSystem;
class Texture2D;
class TextureAtlas;

// Draws several quad particle systems that share one texture and one blend function with one batch
// command. Child k owns the quads [atlas index, atlas index + total particles) of the atlas, the
// ranges following the children, which are kept sorted by local Z order as they arrive. Children
// write their quads straight into the atlas; the batch node never visits them.
// The atlas holds at most TextureAtlas::MAX_QUADS quads: a child that would not fit is refused
// with a log line. Main thread only.
class ParticleBatchNode : public Node, public TextureProtocol {
public:
    static constexpr int DEFAULT_CAPACITY = 500;

    static ParticleBatchNode* createWithTexture(Texture2D* texture, int capacity = DEFAULT_CAPACITY);
    static ParticleBatchNode* create(const std::string& fileImage, int capacity = DEFAULT_CAPACITY);

    ~ParticleBatchNode() override;

    bool initWithTexture(Texture2D* texture, int capacity);
    bool initWithFile(const std::string& fileImage, int capacity);

    // Children must be quad particle systems drawing with the atlas texture (or none).
    using Node::addChild;
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    void insertChild(ParticleSystem* system, int index);
    void removeChild(Node* child, bool cleanup) override;
    void removeChildAtIndex(int index, bool doCleanup);
    void removeAllChildrenWithCleanup(bool doCleanup) override;
    void reorderChild(Node* child, int zOrder) override;

    // Collapses atlas quad `particleIndex` to a point, so a dead particle shows nothing.
    void disableParticle(int particleIndex);

    // Grows the atlas (to exactly what is needed) so that it takes `extraQuads` more quads; false
    // when it cannot, the atlas then unchanged.
    bool reserveQuads(int extraQuads);
    // The child's capacity changed from `oldTotal`: the range the atlas held for it is cut out and
    // inserted again at the new size, zeroed, and the children after it are renumbered. Nothing
    // happens unless `oldTotal` is what the atlas holds for the child (what the others leave).
    void resizeSystemRange(ParticleSystem* system, int oldTotal);

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;
    using Node::visit;

    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    void setTextureAtlas(TextureAtlas* atlas);

    std::string getDescription() const override;

protected:
    ParticleBatchNode() = default;

private:
    template <typename SetLabel>
    void addSystemChild(Node* child, int zOrder, SetLabel setLabel);
    // Index of the first child whose Z order is greater than z (the count when none).
    int findInsertIndexForZ(int z) const;
    // Child k's atlas index = the total particles of the children before it.
    void updateAllAtlasIndexes();
    // The child's place among the children, -1 when it is not one.
    int positionOf(const Node* child) const;
    // Where the range of the child at `position` starts: the quads of the children before it. The
    // ranges are found from the children, never from a system's atlas index, which scripts can set.
    int64_t rangeStart(int position) const;
    // Takes [start, start + amount) out of the atlas (cut to the quads it holds), zeroing the end.
    void removeRange(int64_t start, int64_t amount);
    // A new atlas taken while there are children: it gets their ranges, zeroed.
    void restoreChildRanges();

    TextureAtlas* _textureAtlas = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    BatchCommand _batchCommand;
};

}  // namespace bolt
