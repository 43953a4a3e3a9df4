/*
 * Draws a tree of sprites with one command by keeping their quads in a single atlas. For sprites
 * added through addChild, the descendant list and the atlas run in parallel: a sprite's atlas
 * index is its place in both. Adding appends at the end and marks the order dirty; visit then
 * sorts, swaps slots into draw order, lets the children update their quads and queues the command.
 * Removal closes the gap in the list and the atlas before the node lets go of the sprite, since
 * the list holds plain pointers.
 */
#include "bolt/scene/sprites/SpriteBatchNode.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <utility>

#include "bolt/director/Director.h"
#include "bolt/foundation/Log.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/programs/GLProgramState.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/renderer/textures/TextureAtlas.h"
#include "bolt/renderer/textures/TextureCache.h"
#include "bolt/scene/sprites/Sprite.h"

namespace bolt {

namespace sprite_batch_detail {

// Sprites in the tree below (and including) the node, stopping at anything that is not a sprite:
// those subtrees never get quads.
ssize_t spriteTreeSize(Node* node) {
    // Null casts to null and counts zero. A sprite with two sprite children and one plain node
    // that holds a further sprite counts 3, not 4.
    auto* sprite = dynamic_cast<Sprite*>(node);
    if (!sprite) return 0;
    ssize_t count = 1;
    for (Node* child : sprite->getChildren()) count += spriteTreeSize(child);
    return count;
}

}  // namespace sprite_batch_detail

// ---- creation ----

SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture2D* texture, ssize_t capacity) {
    // Null when the texture is null or the atlas cannot be made; otherwise the batch node comes
    // back autoreleased.
    auto* batch = new (std::nothrow) SpriteBatchNode();
    if (batch && batch->initWithTexture(texture, capacity)) {
        batch->autorelease();
        return batch;
    }
    delete batch;
    return nullptr;
}

SpriteBatchNode* SpriteBatchNode::create(const std::string& fileImage, ssize_t capacity) {
    auto* batch = new (std::nothrow) SpriteBatchNode();
    if (batch && batch->initWithImageFile(fileImage, capacity)) {
        batch->autorelease();
        return batch;
    }
    delete batch;
    return nullptr;
}

SpriteBatchNode::~SpriteBatchNode() {
    // Sprites that outlive us must not point at the atlas we are about to free.
    for (Sprite* sprite : _descendants) {
        // A sprite that has since moved to another batch node is left alone. pointAtBatch is used
        // because setBatchNode would take the sprite off the list this loop is walking.
        if (sprite && sprite->getBatchNode() == this) sprite->pointAtBatch(nullptr);
    }
    if (_textureAtlas) _textureAtlas->release();
    _textureAtlas = nullptr;
}

bool SpriteBatchNode::init() {
    auto* texture = new (std::nothrow) Texture2D();
    if (!texture) return false;
    texture->autorelease();
    // Starts with an empty texture so that the node has an atlas from the beginning; the capacity
    // of 0 turns into the default one.
    return initWithTexture(texture, 0);
}

bool SpriteBatchNode::initWithImageFile(const std::string& fileImage, ssize_t capacity) {
    Director* director = Director::getInstance();
    TextureCache* cache = director ? director->getTextureCache() : nullptr;
    Texture2D* texture = cache ? cache->addImage(fileImage) : nullptr;
    // A failed load passes null on, and initWithTexture turns that into false.
    return initWithTexture(texture, capacity);
}

bool SpriteBatchNode::initWithTexture(Texture2D* texture, ssize_t capacity) {
    if (!texture) return false;
    _blendFunc = texture->hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED
                                                  : BlendFunc::ALPHA_NON_PREMULTIPLIED;

    auto* atlas = new (std::nothrow) TextureAtlas();
    if (!atlas) return false;
    // Zero asks for the default capacity, so this must come before the atlas is prepared.
    if (capacity == 0) capacity = DEFAULT_CAPACITY;
    // The new atlas is complete before the old one is released, so a failure here leaves the old
    // atlas in place.
    if (!atlas->prepareForTexture(texture, capacity)) {
        atlas->release();
        return false;
    }
    if (_textureAtlas) _textureAtlas->release();
    _textureAtlas = atlas;

    refreshBlendFunc();
    _children.reserve(static_cast<std::size_t>(capacity));
    _descendants.reserve(static_cast<std::size_t>(capacity));
    // Differs from the program a sprite sets for itself: the quads here are in the batch node's
    // space, and the node's transform travels with the command.
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    return true;
}

// ---- texture ----

Texture2D* SpriteBatchNode::getTexture() const {
    // The atlas owns the choice of texture; this node keeps no pointer of its own that could
    // disagree with it.
    return _textureAtlas ? _textureAtlas->getTexture() : nullptr;
}

void SpriteBatchNode::setTexture(Texture2D* texture) {
    if (!_textureAtlas) return;
    // The sprites' texture coordinates are not recomputed, so a texture with another size or
    // layout needs new rectangles on the sprites.
    _textureAtlas->setTexture(texture);
    refreshBlendFunc();
}

// Replaces a blend function set by hand, so a custom one must be set again after each texture
// change.
void SpriteBatchNode::refreshBlendFunc() {
    Texture2D* texture = getTexture();
    if (texture && texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        setOpacityModifyRGB(true);
    } else {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        setOpacityModifyRGB(false);
    }
}

// Sprites already listed keep their indexes, so the given atlas must hold their quads in the same
// order. It is retained before the old one is released.
void SpriteBatchNode::setTextureAtlas(TextureAtlas* textureAtlas) {
    if (textureAtlas == _textureAtlas) return;
    if (textureAtlas) textureAtlas->retain();
    if (_textureAtlas) _textureAtlas->release();
    _textureAtlas = textureAtlas;
}

// ---- capacity ----

bool SpriteBatchNode::increaseAtlasCapacity() {
    if (!_textureAtlas) return false;
    // Grows by about a third: 29 becomes 30 * 4 / 3 = 40. The added one matters for small atlases:
    // 0, 1 and 2 become 1, 2 and 4, where a plain 4 / 3 would leave them unchanged.
    const int64_t capacity = _textureAtlas->getQuadCapacity();
    // Past the limit the atlas would refuse the whole step, although the room up to it is usable.
    const int64_t grown = std::min<int64_t>((capacity + 1) * 4 / 3, TextureAtlas::MAX_QUADS);
    // At the limit the step gains nothing. Reporting failure then is what ends the growing loops
    // in the callers.
    if (grown <= capacity || !_textureAtlas->setCapacity(grown)) {
        printLog("SpriteBatchNode: cannot grow the atlas from %lld quads", static_cast<long long>(capacity));
        return false;
    }
    return true;
}

bool SpriteBatchNode::reserveQuadsFor(Node* sprite) {
    if (!_textureAtlas) return false;
    // Counts the whole sprite tree in advance, so a child is refused before any part of it has
    // been added. With 28 quads in an atlas of 29 and a tree of 5, 33 are needed and one step to
    // 40 is enough.
    const int64_t needed = _textureAtlas->getQuadCount() + sprite_batch_detail::spriteTreeSize(sprite);
    while (_textureAtlas->getQuadCapacity() < needed) {
        if (!increaseAtlasCapacity()) return false;
    }
    return true;
}

// ---- atlas membership ----

bool SpriteBatchNode::listsSprite(const Sprite* sprite) const {
    return sprite && std::find(_descendants.begin(), _descendants.end(), sprite) != _descendants.end();
}

// Starts at the parent, so a sprite must already be attached when this is asked; that is why
// addChild calls the node's addChild before appendChild.
bool SpriteBatchNode::isInOwnTree(Sprite* sprite) {
    // Only sprites stand between a sprite we batch and us: anything else draws itself.
    for (Node* node = sprite->getParent(); node; node = node->getParent()) {
        if (node == this) return true;
        if (!dynamic_cast<Sprite*>(node)) return false;
    }
    return false;
}

bool SpriteBatchNode::appendChild(Sprite* sprite) {
    if (!sprite || !_textureAtlas) return false;
    // Only our tree's removals take a sprite off the list: one from another tree (or listed twice)
    // would stay listed after its own parent let it go and freed it.
    if (!isInOwnTree(sprite) || listsSprite(sprite)) {
        printLog("SpriteBatchNode::appendChild: the sprite is not a new sprite of the batch node's tree");
        return false;
    }
    // The quad goes to the end whatever its Z order; the next sortAllChildren moves it to its
    // proper slot.
    _reorderChildDirty = true;
    // addChild has already reserved the room through canAdopt; this covers callers that did not.
    if (_textureAtlas->getQuadCount() >= _textureAtlas->getQuadCapacity() && !increaseAtlasCapacity()) {
        printLog("SpriteBatchNode: no room in the atlas for another sprite");
        return false;
    }
    // Must come before getQuad below, which would otherwise return vertices in the sprite's own
    // space rather than the batch node's.
    sprite->pointAtBatch(this);
    sprite->setDirty(true);

    _descendants.push_back(sprite);
    const ssize_t index = static_cast<ssize_t>(_descendants.size()) - 1;
    // Its looks now; the vertices follow in its first updateTransform.
    _textureAtlas->insertQuadAt(sprite->getQuad(), index);
    sprite->setAtlasIndex(index);

    // Sprite children are appended after their parent for now, even those of negative Z; sorting
    // corrects that. Other nodes are skipped together with everything below them.
    for (Node* child : sprite->getChildren()) {
        if (auto* childSprite = dynamic_cast<Sprite*>(child)) {
            if (!appendChild(childSprite)) return false;
        }
    }
    return true;
}

// Undoes appendChild for a sprite and the sprites below it. It has to run while the children are
// still attached and before the node's own removal, which may free the sprite.
void SpriteBatchNode::removeSpriteFromAtlas(Sprite* sprite) {
    // Only our own sprites: another batch node's slots are not ours to move.
    if (!sprite || sprite->getBatchNode() != this) return;
    const ssize_t index = sprite->getAtlasIndex();
    // A sprite without a slot has index -1 and leaves the atlas untouched.
    if (_textureAtlas && index >= 0 && index < _textureAtlas->getQuadCount())
        _textureAtlas->removeQuadAt(index);
    sprite->pointAtBatch(nullptr);

    auto it = std::find(_descendants.begin(), _descendants.end(), sprite);
    if (it != _descendants.end()) {
        // Follows the atlas as it closes the gap: with slot 2 of 5 removed, the sprites at 3 and 4
        // become 2 and 3.
        for (auto later = it + 1; later != _descendants.end(); ++later) {
            (*later)->setAtlasIndex((*later)->getAtlasIndex() - 1);
        }
        _descendants.erase(it);
    }

    // The children come last, when the loop above has already corrected their indexes, so each one
    // removes the right slot.
    for (Node* child : sprite->getChildren()) {
        if (auto* childSprite = dynamic_cast<Sprite*>(child)) removeSpriteFromAtlas(childSprite);
    }
}

// Gives the sprite a quad without making it a child or listing it. Later insertions and removals
// therefore do not renumber it, and its index is the caller's to keep right.
void SpriteBatchNode::insertQuadFromSprite(Sprite* sprite, ssize_t index) {
    if (!sprite || !_textureAtlas || index < 0) return;
    // Grows until the index fits and one slot is free. A full atlas of 29 with index 50 goes to 40
    // and then to 54.
    while (index >= _textureAtlas->getQuadCapacity() ||
           _textureAtlas->getQuadCount() == _textureAtlas->getQuadCapacity()) {
        if (!increaseAtlasCapacity()) {
            printLog("SpriteBatchNode: no room in the atlas for a quad at %lld",
                     static_cast<long long>(index));
            return;
        }
    }
    // Joining a batch node clears the atlas index, so the index is set only afterwards.
    sprite->setBatchNode(this);
    _textureAtlas->insertQuadAt(sprite->getQuad(), index);
    sprite->setAtlasIndex(index);
    // Marked dirty so that the updateTransform below writes the vertices at once, not at the next
    // draw.
    sprite->setDirty(true);
    sprite->updateTransform();
}

// Here z serves as both the atlas index and the Z order. No quad is inserted: the slot at that
// index is expected to be filled separately. The batch node itself is returned even when the
// sprite is refused.
SpriteBatchNode* SpriteBatchNode::addSpriteWithoutQuad(Sprite* sprite, int z, int tag) {
    // Checked first so that the descendants never list a sprite that is not in the tree.
    if (!sprite || sprite->getParent()) {
        printLog("SpriteBatchNode::addSpriteWithoutQuad: the sprite is missing or already has a parent");
        return this;
    }
    // Listed, it is ours: only then do our removals take it off the list again.
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(z);
    // Keeps the list ordered by atlas index: with indexes 0, 2 and 5, a sprite given 3 goes in
    // before 5. The others keep their numbers.
    auto it = std::find_if(_descendants.begin(), _descendants.end(),
                           [z](const Sprite* d) { return d->getAtlasIndex() >= z; });
    _descendants.insert(it, sprite);
    // Calls the node's version directly because our own addChild would append a quad.
    Node::addChild(sprite, z, tag);
    reorderBatch(false);
    return this;
}

// ---- children ----

bool SpriteBatchNode::canAdopt(Node* child) {
    if (!child || child->getParent()) return true;  // the node's addChild refuses it
    if (!dynamic_cast<Sprite*>(child)) {
        printLog("SpriteBatchNode::addChild: only sprites can be children of a batch node");
        return false;
    }
    // Room is made before the child is attached, so a refusal leaves the tree as it was.
    if (!reserveQuadsFor(child)) {
        printLog("SpriteBatchNode::addChild: the atlas cannot hold %lld more quads",
                 static_cast<long long>(sprite_batch_detail::spriteTreeSize(child)));
        return false;
    }
    return true;
}

void SpriteBatchNode::addChild(Node* child, int localZOrder, int tag) {
    if (!canAdopt(child)) return;
    Node::addChild(child, localZOrder, tag);
    // The parent test catches a child the node refused. One that was already ours passes it, but
    // appendChild turns it away as listed. The cast holds because canAdopt lets only sprites
    // become children.
    if (child && child->getParent() == this) appendChild(static_cast<Sprite*>(child));
}

void SpriteBatchNode::addChild(Node* child, int localZOrder, const std::string& name) {
    if (!canAdopt(child)) return;
    Node::addChild(child, localZOrder, name);
    if (child && child->getParent() == this) appendChild(static_cast<Sprite*>(child));
}

void SpriteBatchNode::removeChild(Node* child, bool cleanup) {
    if (!child || child->getParent() != this) return;
    // The atlas goes first: once the node has removed the child, the sprite may be gone.
    if (auto* sprite = dynamic_cast<Sprite*>(child)) removeSpriteFromAtlas(sprite);
    Node::removeChild(child, cleanup);
}

void SpriteBatchNode::removeChildAtIndex(ssize_t index, bool doCleanup) {
    if (index < 0 || static_cast<std::size_t>(index) >= _children.size()) return;
    // Goes through removeChild so that the quad and the list entry leave with the child.
    removeChild(_children[static_cast<std::size_t>(index)], doCleanup);
}

void SpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup) {
    // Detached before the node's removal can free the sprites. Nothing is taken off the list one
    // by one: the list and the atlas are emptied whole below, which avoids shifting every later
    // slot for each sprite.
    for (Sprite* sprite : _descendants) {
        if (sprite) sprite->pointAtBatch(nullptr);
    }
    Node::removeAllChildrenWithCleanup(cleanup);
    _descendants.clear();
    if (_textureAtlas) _textureAtlas->clearQuads();
}

void SpriteBatchNode::reorderChild(Node* child, int localZOrder) {
    // An unchanged Z order returns early, sparing a sort of the whole tree.
    if (!child || localZOrder == child->getLocalZOrder()) return;
    Node::reorderChild(child, localZOrder);
}

// ---- order of the quads ----

void SpriteBatchNode::sortAllChildren() {
    if (!_reorderChildDirty) return;
    Node::sortAllChildren();
    if (!_children.empty()) {
        // Each child sorts its own children first, because reassignAtlasIndex expects the negative
        // Z ones at the front.
        for (Node* child : _children) {
            if (child) child->sortAllChildren();
        }
        // One counter runs through the whole tree, so the slots come out consecutive and in draw
        // order.
        ssize_t index = 0;
        for (Node* child : _children) {
            if (auto* sprite = dynamic_cast<Sprite*>(child)) reassignAtlasIndex(sprite, &index);
        }
    }
    _reorderChildDirty = false;
}

// Walks a sprite's tree in draw order and gives out slots. With the counter at 4 and children of Z
// -1 and 2, the first child gets 4, the sprite 5 and the second child 6.
void SpriteBatchNode::reassignAtlasIndex(Sprite* sprite, ssize_t* index) {
    const auto place = [this, sprite, index] {
        // The old index is kept because the swap needs to know where the quad still lies. Slots
        // below the counter are already final; the swap brings this quad in from a later one.
        const ssize_t oldIndex = sprite->getAtlasIndex();
        sprite->setAtlasIndex(*index);
        sprite->setOrderOfArrival(0);
        if (oldIndex != *index) swapAtlasSlots(oldIndex, *index);
        ++*index;
    };

    const std::vector<Node*>& children = sprite->getChildren();
    if (children.empty()) {
        place();
        return;
    }
    // The sprite's quad goes after its children of negative Z and before the others.
    bool placed = false;
    // The children are sorted, so a first child of zero or more means that none are negative and
    // the sprite comes first.
    if (children.front() && children.front()->getLocalZOrder() >= 0) {
        place();
        placed = true;
    }
    for (Node* child : children) {
        if (!child) continue;
        if (!placed && child->getLocalZOrder() >= 0) {
            place();
            placed = true;
        }
        if (auto* childSprite = dynamic_cast<Sprite*>(child)) reassignAtlasIndex(childSprite, index);
    }
    // Every child was negative, so the sprite draws on top of them all.
    if (!placed) place();
}

void SpriteBatchNode::swapAtlasSlots(ssize_t oldIndex, ssize_t newIndex) {
    // Only slots that exist in both the list and the atlas can be swapped; an index of -1 or one
    // past either end is left alone.
    const ssize_t slots =
        std::min<ssize_t>(static_cast<ssize_t>(_descendants.size()), _textureAtlas->getQuadCount());
    if (oldIndex < 0 || newIndex < 0 || oldIndex >= slots || newIndex >= slots) return;
    ColorTexQuad* quads = _textureAtlas->editQuads();
    std::swap(quads[oldIndex], quads[newIndex]);
    // Done before the list entries are swapped, while this place still holds the sprite being
    // displaced. If a sprite moves from 3 to 1, the one at 1 is told 3, and its own turn comes
    // later in the walk.
    _descendants[static_cast<std::size_t>(newIndex)]->setAtlasIndex(oldIndex);
    std::swap(_descendants[static_cast<std::size_t>(oldIndex)],
              _descendants[static_cast<std::size_t>(newIndex)]);
}

// Only numbers the sprites, from index upwards, and returns the next free number; neither quads
// nor list entries move. The children are passed over twice, by the sign of their Z order, so
// negative ones need not come first in the list.
ssize_t SpriteBatchNode::rebuildIndexInOrder(Node* parent, ssize_t index) {
    // A script can start the count anywhere: only where an atlas can have a slot.
    if (!parent || index < 0 || index > TextureAtlas::MAX_QUADS) return index;
    const std::vector<Node*>& children = parent->getChildren();
    for (Node* child : children) {
        if (child && child->getLocalZOrder() < 0) index = rebuildIndexInOrder(child, index);
    }
    // The batch node has no quad of its own and so takes no number.
    if (parent != this) {
        if (auto* sprite = dynamic_cast<Sprite*>(parent)) {
            sprite->setAtlasIndex(index);
            ++index;
        }
    }
    for (Node* child : children) {
        if (child && child->getLocalZOrder() >= 0) index = rebuildIndexInOrder(child, index);
    }
    return index;
}

// Follows the last child downwards, so the children must already be in Z order. A last child that
// is not a sprite ends the descent at its parent.
ssize_t SpriteBatchNode::highestAtlasIndexInChild(Sprite* sprite) {
    if (!sprite) return 0;
    const std::vector<Node*>& children = sprite->getChildren();
    auto* last = children.empty() ? nullptr : dynamic_cast<Sprite*>(children.back());
    return last ? highestAtlasIndexInChild(last) : sprite->getAtlasIndex();
}

// The mirror of highestAtlasIndexInChild, following the first child; it needs the same sorted
// order.
ssize_t SpriteBatchNode::lowestAtlasIndexInChild(Sprite* sprite) {
    if (!sprite) return 0;
    const std::vector<Node*>& children = sprite->getChildren();
    auto* first = children.empty() ? nullptr : dynamic_cast<Sprite*>(children.front());
    return first ? lowestAtlasIndexInChild(first) : sprite->getAtlasIndex();
}

// Works out the slot a sprite should take from its neighbours. The sprite must already be among
// its parent's children, or the answer is 0.
ssize_t SpriteBatchNode::atlasIndexForChild(Sprite* sprite, int z) {
    if (!sprite || !sprite->getParent()) return 0;
    Node* parent = sprite->getParent();
    const std::vector<Node*>& siblings = parent->getChildren();
    auto it = std::find(siblings.begin(), siblings.end(), sprite);
    if (it == siblings.end()) return 0;
    const auto position = static_cast<std::size_t>(it - siblings.begin());
    auto* previous = position > 0 ? dynamic_cast<Sprite*>(siblings[position - 1]) : nullptr;

    // Directly under the batch node, the first child takes slot 0 and a later one follows the tree
    // of the sprite before it.
    if (parent == this) return position == 0 ? 0 : highestAtlasIndexInChild(previous) + 1;

    auto* parentSprite = dynamic_cast<Sprite*>(parent);
    if (!parentSprite) return 0;
    // For a parent at 5, a first child of negative Z takes 5, the parent's own place, and goes
    // beneath it; any other first child takes 6.
    if (position == 0) return z < 0 ? parentSprite->getAtlasIndex() : parentSprite->getAtlasIndex() + 1;
    // Siblings on the same side of the parent follow one another. Otherwise this is the first
    // child drawn above the parent, and it goes directly after it.
    if (previous && ((previous->getLocalZOrder() < 0) == (z < 0)))
        return highestAtlasIndexInChild(previous) + 1;
    return parentSprite->getAtlasIndex() + 1;
}

// ---- drawing ----

void SpriteBatchNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible || !passesCameraMask()) return;
    // Sorting comes before draw because the command draws the quads in atlas order. A hidden batch
    // node returns above, so its sort waits until it is shown.
    sortAllChildren();
    const uint32_t flags = computeVisitFlags(parentTransform, parentFlags);
    if (director()) {
        director()->pushMatrix(Director::MatrixStackType::MODELVIEW);
        director()->loadMatrix(Director::MatrixStackType::MODELVIEW, _modelViewTransform);
    }
    // The children's quads are drawn by the batch command; they are not visited.
    draw(renderer, _modelViewTransform, flags);
    // Matches the push above under the same condition, so the matrix stack stays balanced.
    if (director()) director()->popMatrix(Director::MatrixStackType::MODELVIEW);
}

void SpriteBatchNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // An empty atlas queues no command, and the children are not updated either.
    if (!renderer || !_textureAtlas || _textureAtlas->getQuadCount() == 0) return;
    for (Node* child : _children) {
        if (!child) continue;
        if (child->getPhysicsBody()) {
            // The body's movement must be in before updateTransform, or the quad would show the
            // position from before this frame's sync.
            if (auto* sprite = dynamic_cast<Sprite*>(child)) sprite->syncPhysicsForBatch(transform, flags);
        }
        child->updateTransform();
    }
    // The command is a member because the renderer is handed its address, so it has to outlive
    // this call. It is set up after the children have brought their quads up to date.
    _batchCommand.init(_globalZOrder, getGLProgram(), _blendFunc, _textureAtlas, transform, flags);
    renderer->queueCommand(&_batchCommand);
}

std::string SpriteBatchNode::getDescription() const {
    char buffer[64];
    // The text needs at most 37 characters, even with the longest 32-bit tag, so it fits the
    // buffer.
    std::snprintf(buffer, sizeof(buffer), "<SpriteBatchNode | tag = %d>", _tag);
    return buffer;
}

}  // namespace bolt
