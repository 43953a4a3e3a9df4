#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bolt/renderer/BlendFunc.h"
#include "bolt/renderer/commands/BatchCommand.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scene/sprites/TextureProtocol.h"

namespace bolt {

class Sprite;
class Texture2D;
class TextureAtlas;

// Draws a whole tree of sprites that share one texture with one batch command. Every sprite of the
// tree keeps its quad in the batch node's atlas; the descendant at position i owns quad i, and the
// quads are kept in scene-graph order, which is the drawing order. Children must be sprites.
// The atlas holds at most TextureAtlas::MAX_QUADS quads: a child whose tree does not fit is refused
// with a log line. Main thread only.
class SpriteBatchNode : public Node, public TextureProtocol {
public:
    static constexpr ssize_t DEFAULT_CAPACITY = 29;

    // Null without a texture.
    static SpriteBatchNode* createWithTexture(Texture2D* texture, ssize_t capacity = DEFAULT_CAPACITY);
    // Null when the image cannot be loaded.
    static SpriteBatchNode* create(const std::string& fileImage, ssize_t capacity = DEFAULT_CAPACITY);

    ~SpriteBatchNode() override;

    bool init() override;
    // A capacity of 0 means the default.
    bool initWithTexture(Texture2D* texture, ssize_t capacity);
    bool initWithImageFile(const std::string& fileImage, ssize_t capacity);

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    void setTextureAtlas(TextureAtlas* textureAtlas);
    const std::vector<Sprite*>& getDescendants() const { return _descendants; }
    bool listsSprite(const Sprite* sprite) const;

    // Grows the atlas by about a third (never past its limit). False, with a log line, when it
    // cannot grow: the atlas is then as the failed resize left it.
    bool increaseAtlasCapacity();
    // Grows the atlas until it has room for the sprite and the sprites below it; false when the
    // atlas cannot hold them.
    bool reserveQuadsFor(Node* sprite);

    void removeChildAtIndex(ssize_t index, bool doCleanup);
    // Puts the sprite's tree at the end of the atlas. False when the atlas is full and cannot grow:
    // the sprite then stays self-rendering and gets no slot. False, with a log line, for a sprite
    // that is not below us through sprites alone, or that is listed already.
    bool appendChild(Sprite* sprite);
    void removeSpriteFromAtlas(Sprite* sprite);

    // Renumbers the atlas indices of the parent's tree in drawing order from index; the next free
    // index. Quads do not move.
    ssize_t rebuildIndexInOrder(Node* parent, ssize_t index);
    ssize_t highestAtlasIndexInChild(Sprite* sprite);
    ssize_t lowestAtlasIndexInChild(Sprite* sprite);
    // Where a sprite already added to its parent with that local Z order belongs in the atlas.
    ssize_t atlasIndexForChild(Sprite* sprite, int z);
    void reorderBatch(bool reorder) { _reorderChildDirty = reorder; }

    // For labels and tile layers that place a sprite over a slot themselves. The sprite is neither
    // a child nor a descendant afterwards.
    void insertQuadFromSprite(Sprite* sprite, ssize_t index);
    // Makes the sprite a child and descendant whose quad is already in the atlas at index z; the
    // sprite is batched by us from then on.
    SpriteBatchNode* addSpriteWithoutQuad(Sprite* sprite, int z, int tag);

    // ---- texture protocol ----
    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    // ---- node operations ----
    std::string getDescription() const override;
    using Node::addChild;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int localZOrder) override;
    void sortAllChildren() override;
    using Node::draw;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::visit;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    SpriteBatchNode() = default;

    // Gives the sprite (and its sprite children, in drawing order) the next atlas indices, swapping
    // quads whose slot changed.
    void reassignAtlasIndex(Sprite* sprite, ssize_t* index);
    void swapAtlasSlots(ssize_t oldIndex, ssize_t newIndex);
    void refreshBlendFunc();
    // Whether a child may join: a sprite whose tree fits in the atlas.
    bool canAdopt(Node* child);
    // Whether the sprite hangs below us through sprites alone.
    bool isInOwnTree(Sprite* sprite);

    TextureAtlas* _textureAtlas = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    BatchCommand _batchCommand;
    std::vector<Sprite*> _descendants;
};

}  // namespace bolt
