// The sprite's side of batching: its slot in the batch node's atlas, the dirty marks that tell the
// batch node which quads to recompute, and children added or removed while batched.

#include <algorithm>

#include "bolt/foundation/Log.h"
#include "bolt/renderer/textures/TextureAtlas.h"
#include "bolt/scene/nodes/NodeRareState.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/scene/sprites/SpriteBatchNode.h"

namespace bolt {

void Sprite::setBatchNode(SpriteBatchNode* batchNode) {
    // A batch node drops a sprite from its list only when its own tree lets it go: one that still
    // listed a sprite handed elsewhere would go on naming it once that tree had freed it. Only a
    // sprite with a parent can be listed, so labels' and tile layers' loose sprites skip the search.
    if (_batchNode && _batchNode.get() != batchNode && _parent && _batchNode->listsSprite(this))
        _batchNode->removeSpriteFromAtlas(this);
    pointAtBatch(batchNode);
}

void Sprite::pointAtBatch(SpriteBatchNode* batchNode) {
    _batchNode = batchNode;
    // A slot index kept from before would point at another sprite's quad (a label moves one sprite
    // from letter to letter): whoever batches the sprite gives it its slot.
    _atlasIndex = INDEX_NOT_INITIALIZED;
    if (!batchNode) {
        _recursiveDirty = false;
        setDirty(false);
    } else {
        _transformToBatchIsIdentity = true;
    }
}

TextureAtlas* Sprite::getTextureAtlas() const {
    return _batchNode ? _batchNode->getTextureAtlas() : nullptr;
}

TextureAtlas* Sprite::slotAtlas() const {
    TextureAtlas* atlas = getTextureAtlas();
    if (!atlas || _atlasIndex < 0 || _atlasIndex >= atlas->getQuadCapacity()) return nullptr;
    return atlas;
}

Texture2D* Sprite::drawnTexture() const {
    if (!_batchNode) return _texture;
    TextureAtlas* atlas = getTextureAtlas();
    return atlas ? atlas->getTexture() : nullptr;
}

Mat4 Sprite::transformToBatch() const {
    if (_transformToBatchIsIdentity) return Mat4::IDENTITY;
    return _transformToBatchInRecord ? _rare->transformToBatch : cachedNodeToParentTransform();
}

// ---- dirty marks ----

void Sprite::markTransformChanged() {
    if (_recursiveDirty) return;
    _recursiveDirty = true;
    setDirty(true);
    if (!_children.empty()) markDirtyDeep(true);
}

void Sprite::markDirtyDeep(bool value) {
    _recursiveDirty = value;
    setDirty(value);
    for (Node* child : _children) {
        if (auto* sprite = dynamic_cast<Sprite*>(child)) sprite->markDirtyDeep(true);
    }
}

void Sprite::markReorderDirtyUpToBatch() {
    if (_reorderChildDirty) return;
    _reorderChildDirty = true;
    for (Node* node = _parent; node && node != _batchNode.get(); node = node->getParent()) {
        auto* sprite = dynamic_cast<Sprite*>(node);
        if (!sprite) break;  // only sprites sit between a batched sprite and its batch node
        sprite->markReorderDirtyUpToBatch();
    }
}

void Sprite::setScaleX(float scaleX) {
    Node::setScaleX(scaleX);
    markTransformChanged();
}

void Sprite::setScaleY(float scaleY) {
    Node::setScaleY(scaleY);
    markTransformChanged();
}

void Sprite::setScale(float scale) {
    Node::setScale(scale);
    markTransformChanged();
}

void Sprite::setScale(float scaleX, float scaleY) {
    Node::setScale(scaleX, scaleY);
    markTransformChanged();
}

void Sprite::setPosition(const Vec2& position) {
    Node::setPosition(position);
    markTransformChanged();
}

void Sprite::setPosition(float x, float y) {
    Node::setPosition(x, y);
    markTransformChanged();
}

void Sprite::setPositionZ(float positionZ) {
    Node::setPositionZ(positionZ);
    markTransformChanged();
}

void Sprite::setSkewX(float skewX) {
    Node::setSkewX(skewX);
    markTransformChanged();
}

void Sprite::setSkewY(float skewY) {
    Node::setSkewY(skewY);
    markTransformChanged();
}

void Sprite::setAnchorPoint(const Vec2& anchorPoint) {
    Node::setAnchorPoint(anchorPoint);
    markTransformChanged();
}

void Sprite::setVisible(bool visible) {
    Node::setVisible(visible);
    markTransformChanged();
}

void Sprite::setRotation(float rotation) {
    Node::setRotation(rotation);
    markTransformChanged();
}

void Sprite::setRotationSkewX(float rotationX) {
    Node::setRotationSkewX(rotationX);
    markTransformChanged();
}

void Sprite::setRotationSkewY(float rotationY) {
    Node::setRotationSkewY(rotationY);
    markTransformChanged();
}

// ---- quad in batch space ----

void Sprite::updateTransform() {
    if (isDirty()) {
        ColorTexQuad quad;
        Sprite* parentSprite = (_parent && _parent != _batchNode.get()) ? dynamic_cast<Sprite*>(_parent) : nullptr;
        if (!_visible || (parentSprite && parentSprite->_shouldBeHidden)) {
            quad.br.vertices = quad.tl.vertices = quad.tr.vertices = quad.bl.vertices = Vec3(0, 0, 0);
            _shouldBeHidden = true;
        } else {
            _shouldBeHidden = false;
            // Only a sprite under a sprite needs a matrix of its own; right under the batch node
            // the node-to-parent matrix is the transform into the batch's space.
            Mat4 toBatch;
            if (parentSprite) {
                toBatch = parentSprite->transformToBatch() * getNodeToParentTransform();
                rareState().transformToBatch = toBatch;
                _transformToBatchInRecord = true;
            } else {
                // Only the node defines the node-to-parent matrix, so what it answers is what it
                // cached: the sprite's children read it from there.
                toBatch = getNodeToParentTransform();
                _transformToBatchInRecord = false;
            }
            _transformToBatchIsIdentity = false;

            const float x1 = _offsetPosition.x;
            const float y1 = _offsetPosition.y;
            const float x2 = x1 + _rect.size.width;
            const float y2 = y1 + _rect.size.height;
            const float* m = toBatch.m;
            const float z = _positionZ;
            quad.bl.vertices = Vec3(x1 * m[0] + y1 * m[4] + m[12], x1 * m[1] + y1 * m[5] + m[13], z);
            quad.br.vertices = Vec3(x2 * m[0] + y1 * m[4] + m[12], x2 * m[1] + y1 * m[5] + m[13], z);
            quad.tl.vertices = Vec3(x1 * m[0] + y2 * m[4] + m[12], x1 * m[1] + y2 * m[5] + m[13], z);
            quad.tr.vertices = Vec3(x2 * m[0] + y2 * m[4] + m[12], x2 * m[1] + y2 * m[5] + m[13], z);
        }

        // A slot outside the atlas (one that failed to grow) is never written.
        if (TextureAtlas* atlas = slotAtlas()) {
            fillQuadLooks(quad);
            atlas->setQuadAt(quad, _atlasIndex);
        }
        _recursiveDirty = false;
        setDirty(false);
    }
    Node::updateTransform();
}

void Sprite::setLocalZOrder(int localZOrder) {
    const bool changed = localZOrder != _localZOrder;
    Node::setLocalZOrder(localZOrder);
    if (changed && _batchNode && _parent == _batchNode.get()) _batchNode->Node::reorderChild(this, localZOrder);
}

// ---- children while batched ----

bool Sprite::canAdoptWhileBatched(Node* child) const {
    // Refused before anything changes, so a refused child leaves tree and atlas as they were.
    if (!child || child->getParent()) return true;  // the node's addChild refuses it
    if (!dynamic_cast<Sprite*>(child)) {
        printLog("Sprite::addChild: a batched sprite takes only sprites as children");
        return false;
    }
    return _batchNode->reserveQuadsFor(child);
}

void Sprite::addChild(Node* child, int localZOrder, int tag) {
    if (_batchNode && !canAdoptWhileBatched(child)) return;
    const bool wasReorderDirty = _reorderChildDirty;
    Node::addChild(child, localZOrder, tag);
    if (!_batchNode || !child || child->getParent() != this) return;
    _batchNode->appendChild(static_cast<Sprite*>(child));
    if (!wasReorderDirty) {
        // The node's addChild raised our own mark; the ancestors up to the batch need it too.
        _reorderChildDirty = false;
        markReorderDirtyUpToBatch();
    }
}

void Sprite::addChild(Node* child, int localZOrder, const std::string& name) {
    if (_batchNode && !canAdoptWhileBatched(child)) return;
    const bool wasReorderDirty = _reorderChildDirty;
    Node::addChild(child, localZOrder, name);
    if (!_batchNode || !child || child->getParent() != this) return;
    _batchNode->appendChild(static_cast<Sprite*>(child));
    if (!wasReorderDirty) {
        _reorderChildDirty = false;
        markReorderDirtyUpToBatch();
    }
}

void Sprite::reorderChild(Node* child, int localZOrder) {
    if (!child) return;
    if (_batchNode && !_reorderChildDirty) {
        markReorderDirtyUpToBatch();
        _batchNode->reorderBatch(true);
    }
    Node::reorderChild(child, localZOrder);
}

void Sprite::removeChild(Node* child, bool cleanup) {
    if (!child || child->getParent() != this) return;
    if (_batchNode) {
        if (auto* sprite = dynamic_cast<Sprite*>(child)) _batchNode->removeSpriteFromAtlas(sprite);
    }
    Node::removeChild(child, cleanup);
}

void Sprite::removeAllChildrenWithCleanup(bool cleanup) {
    if (_batchNode) {
        // Copied: removing from the atlas does not touch our children, but stays safe if it did.
        const std::vector<Node*> children = _children;
        for (Node* child : children) {
            if (auto* sprite = dynamic_cast<Sprite*>(child)) _batchNode->removeSpriteFromAtlas(sprite);
        }
    }
    Node::removeAllChildrenWithCleanup(cleanup);
}

void Sprite::sortAllChildren() {
    if (!_reorderChildDirty) return;
    Node::sortAllChildren();
    if (_batchNode) {
        for (Node* child : _children) {
            if (child) child->sortAllChildren();
        }
    }
    _reorderChildDirty = false;
}

}  // namespace bolt
