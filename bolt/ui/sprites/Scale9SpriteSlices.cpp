// Cutting, placing, visiting and colouring the slices of a Scale9Sprite.

#include <algorithm>
#include <cmath>

#include "bolt/director/Director.h"
#include "bolt/director/script/ScriptEngineEvent.h"
#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/ui/sprites/Scale9Sprite.h"

namespace bolt {
namespace ui {

namespace {

// The part of `r` inside `bounds`; an empty overlap gives a zero width or height.
Rect clipTo(const Rect& r, const Rect& bounds) {
    // A strip (0, 0, 20, 10) clipped to bounds (5, 0, 80, 60) becomes (5, 0, 15, 10). When the two
    // do not meet, right - left turns negative and is held at zero, so buildSlices can skip the
    // piece by its size.
    const float left = std::max(r.origin.x, bounds.origin.x);
    const float bottom = std::max(r.origin.y, bounds.origin.y);
    const float right = std::min(r.origin.x + r.size.width, bounds.origin.x + bounds.size.width);
    const float top = std::min(r.origin.y + r.size.height, bounds.origin.y + bounds.size.height);
    return Rect(left, bottom, std::max(0.0f, right - left), std::max(0.0f, top - bottom));
}

}  // namespace

void Scale9Sprite::releaseSlices() {
    // Exit comes before the release, which may destroy the slice. Slices that are not running get
    // no call.
    forEachSlice([](Sprite* slice) {
        if (slice->isRunning()) slice->onExit();
    });
    dropSlices();
}

void Scale9Sprite::dropSlices() {
    Sprite** pointers[9] = {&_topLeftSprite,    &_topSprite,    &_topRightSprite,
                            &_leftSprite,       &_centerSprite, &_rightSprite,
                            &_bottomLeftSprite, &_bottomSprite, &_bottomRightSprite};
    for (Sprite** pointer : pointers) {
        if (*pointer) (*pointer)->release();
        *pointer = nullptr;
    }
    _protectedChildren.clear();
}

void Scale9Sprite::buildSlices() {
    // W and H are the untrimmed size, on which the insets are measured; sprite is the trimmed part
    // in the texture. With 100 x 100 untrimmed, 80 x 60 trimmed and offset (5, 0), trim is (5 +
    // 10, 0 + 20) = (15, 20).
    const float W = _originalSize.width;
    const float H = _originalSize.height;
    const Rect& sprite = _spriteRect;

    // Where the trimmed picture lies inside the untrimmed image.
    const Vec2 trim(std::ceil(_offset.x + (W - sprite.size.width) * 0.5f),
                    std::ceil(_offset.y + (H - sprite.size.height) * 0.5f));

    // Only the internal copy is filled in: 90 x 60 gives (30, 20, 30, 20), while getCapInsets()
    // still answers zero.
    if (_capInsetsInternal.equalsWithin(Rect::ZERO)) _capInsetsInternal = Rect(W / 3, H / 3, W / 3, H / 3);

    // The texture position of the untrimmed image's corner, which may lie outside the frame. With
    // trim (15, 20) and a frame at (200, 100) it is (185, 80), or (180, 85) when rotated, as the
    // trim's axes change places.
    const Vec2 origin = _spriteFrameRotated ? Vec2(sprite.origin.x - trim.y, sprite.origin.y - trim.x)
                                            : Vec2(sprite.origin.x - trim.x, sprite.origin.y - trim.y);

    // Three columns and rows in untrimmed coordinates: W = 90, L = 20 and CW = 40 give widths 20,
    // 40 and 30. Insets wider than the image make the last width negative, and that column gets no
    // slice.
    const float L = _capInsetsInternal.origin.x;
    const float T = _capInsetsInternal.origin.y;
    const float CW = _capInsetsInternal.size.width;
    const float CH = _capInsetsInternal.size.height;
    const float colX[3] = {0.0f, L, L + CW};
    const float colW[3] = {L, CW, W - (L + CW)};
    const float rowY[3] = {0.0f, T, T + CH};
    const float rowH[3] = {T, CH, H - (T + CH)};

    // Row 0 is the top row (texture y grows downwards); index = row * 3 + column.
    Rect rects[9];
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col)
            rects[row * 3 + col] = Rect(colX[col], rowY[row], colW[col], rowH[row]);
    }
    // Kept from before the clipping: layoutSlices needs the full sizes so that trimmed-away
    // margins still take up their room.
    Rect unclippedTopLeft = rects[0];
    Rect unclippedCentre = rects[4];
    Rect unclippedBottomRight = rects[8];

    if (!(L + CW > W && T + CH > H)) {
        const Rect trimmed(trim.x, trim.y, sprite.size.width, sprite.size.height);
        for (Rect& r : rects) r = clipTo(r, trimmed);
    }

    // Into texture coordinates; a rotated frame keeps the displayed size and turns the origin.
    const auto toTexture = [&](Rect& r) {
        // Texture x runs against image y here. With the numbers above, the trimmed area (15, 20,
        // 80, 60) and H = 100 go to (180 + 100 - 20 - 60, 85 + 15) = (200, 100), the frame's own
        // origin.
        if (_spriteFrameRotated) {
            r.origin = Vec2(origin.x + H - r.origin.y - r.size.height, origin.y + r.origin.x);
        } else {
            r.origin = Vec2(r.origin.x + origin.x, r.origin.y + origin.y);
        }
    };
    for (Rect& r : rects) toTexture(r);
    // The unclipped rectangles must move too, as _centerOffset compares one of them with the
    // clipped centre.
    toTexture(unclippedTopLeft);
    toTexture(unclippedCentre);
    toTexture(unclippedBottomRight);

    _topLeftSize = unclippedTopLeft.size;
    _centerSize = unclippedCentre.size;
    _bottomRightSize = unclippedBottomRight.size;

    // How far clipping moved the middle of the centre slice, unscaled and with y upwards. A centre
    // spanning 20 to 60, clipped to 30 to 60, moves from 40 to 45, so x is 5. Unrotated texture y
    // runs down, hence the reversed y term; in a rotated frame texture x already grows upwards.
    const Rect& c = rects[4];
    const Rect& u = unclippedCentre;
    if (_spriteFrameRotated) {
        _centerOffset = Vec2((c.origin.y + c.size.width / 2) - (u.origin.y + u.size.width / 2),
                             (c.origin.x + c.size.height / 2) - (u.origin.x + u.size.height / 2));
    } else {
        _centerOffset = Vec2((c.origin.x + c.size.width / 2) - (u.origin.x + u.size.width / 2),
                             (u.origin.y + u.size.height / 2) - (c.origin.y + c.size.height / 2));
    }

    Texture2D* texture = _scale9Image->getTexture();
    Sprite** pointers[9] = {&_topLeftSprite,    &_topSprite,    &_topRightSprite,
                            &_leftSprite,       &_centerSprite, &_rightSprite,
                            &_bottomLeftSprite, &_bottomSprite, &_bottomRightSprite};
    // Centre first, then the edges, then the corners: the drawing order of equal-Z slices.
    static constexpr int kCreationOrder[9] = {4, 1, 7, 3, 5, 0, 2, 6, 8};
    for (int index : kCreationOrder) {
        const Rect& r = rects[index];
        // Empty and negative pieces are skipped and their pointers stay null, as releaseSlices
        // left them.
        if (!(r.size.width > 0.0f && r.size.height > 0.0f)) continue;
        Sprite* slice = Sprite::createWithTexture(texture, r, _spriteFrameRotated);
        if (!slice) continue;
        // This reference belongs to the named pointer; dropSlices gives it back.
        slice->retain();
        *pointers[index] = slice;
        _protectedChildren.pushBack(slice);
        _reorderProtectedChildDirty = true;
        // Slices of a node on stage run with it, so that leaving the stage exits them in turn.
        if (_running) slice->onEnter();
    }
}

void Scale9Sprite::layoutSlices() {
    const Size& content = _contentSize;
    // Corners keep their size and the centre takes the rest. For content 200 x 100, a top-left
    // corner of 20 x 10, a bottom-right of 30 x 20 and a centre of 40 x 30, the gaps are 150 and
    // 70 and the scales 3.75 and about 2.33.
    const float gapW = content.width - _topLeftSize.width - _bottomRightSize.width;
    const float gapH = content.height - _topLeftSize.height - _bottomRightSize.height;
    // A centre of no width or height has no slice to stretch; its gap is still bridged so the
    // corners reach the node's edges.
    const float hs = _centerSize.width != 0.0f ? gapW / _centerSize.width : 0.0f;
    const float vs = _centerSize.height != 0.0f ? gapH / _centerSize.height : 0.0f;
    const float rw = _centerSize.width != 0.0f ? _centerSize.width * hs : gapW;
    const float rh = _centerSize.height != 0.0f ? _centerSize.height * vs : gapH;
    const float tlw = _topLeftSize.width;
    const float brh = _bottomRightSize.height;
    // The offset was measured on the unscaled centre, so it stretches along with it: 5 at scale
    // 3.75 shifts by 18.75.
    const float shiftX = hs * _centerOffset.x;
    const float shiftY = vs * _centerOffset.y;

    const auto place = [](Sprite* slice, const Vec2& anchor, const Vec2& position) {
        if (!slice) return;
        slice->setAnchorPoint(anchor);
        slice->setPosition(position);
    };
    // Each corner is anchored at its inner point, next to the centre, so clipping its outer margin
    // does not move it. With the numbers above, bottom-left hangs from (20, 20) and top-left
    // stands on (20, 90).
    place(_bottomLeftSprite, Vec2(1, 1), Vec2(tlw, brh));
    place(_bottomRightSprite, Vec2(0, 1), Vec2(tlw + rw, brh));
    place(_topLeftSprite, Vec2(1, 0), Vec2(tlw, brh + rh));
    place(_topRightSprite, Vec2(0, 0), Vec2(tlw + rw, brh + rh));
    // Edges take the centre's shift along the axis they stretch on, since clipping cut them by the
    // same amount.
    place(_leftSprite, Vec2(1, 0.5f), Vec2(tlw, brh + rh / 2 + shiftY));
    place(_rightSprite, Vec2(0, 0.5f), Vec2(tlw + rw, brh + rh / 2 + shiftY));
    place(_topSprite, Vec2(0.5f, 0), Vec2(tlw + rw / 2 + shiftX, brh + rh));
    place(_bottomSprite, Vec2(0.5f, 1), Vec2(tlw + rw / 2 + shiftX, brh));
    place(_centerSprite, Vec2(0.5f, 0.5f), Vec2(tlw + rw / 2 + shiftX, brh + rh / 2 + shiftY));

    if (_leftSprite) _leftSprite->setScaleY(vs);
    if (_rightSprite) _rightSprite->setScaleY(vs);
    if (_topSprite) _topSprite->setScaleX(hs);
    if (_bottomSprite) _bottomSprite->setScaleX(hs);
    if (_centerSprite) _centerSprite->setScale(hs, vs);
}

void Scale9Sprite::refreshBeforeVisit() {
    if (_positionsAreDirty) {
        layoutSlices();
        if (_scale9Image) {
            const Vec2& anchor = _scale9Image->getAnchorPoint();
            // Puts the image's anchor on the same fraction of the content size: anchor (0.5, 0.5)
            // in 200 x 100 gives (100, 50).
            _scale9Image->setPosition(_contentSize.width * anchor.x, _contentSize.height * anchor.y);
        }
        _positionsAreDirty = false;
    }
    if (_reorderProtectedChildDirty) {
        // Slices equal in Z order and arrival keep their creation order, since the sort is stable.
        std::stable_sort(_protectedChildren.begin(), _protectedChildren.end(), [](Node* a, Node* b) {
            if (a->getLocalZOrder() != b->getLocalZOrder()) return a->getLocalZOrder() < b->getLocalZOrder();
            return a->getOrderOfArrival() < b->getOrderOfArrival();
        });
        _reorderProtectedChildDirty = false;
    }
}

// Goes through children with negative Z, slices with negative Z, the node's own draw, the other
// slices, then the other children. Both lists must be sorted first: the first walk over each stops
// at Z of zero or more, and the second goes on from that index. With slicing off, the whole image
// takes the slices' place.
void Scale9Sprite::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;

    const uint32_t flags = computeVisitFlags(parentTransform, parentFlags);
    if (director()) {
        director()->pushMatrix(Director::MatrixStackType::MODELVIEW);
        director()->loadMatrix(Director::MatrixStackType::MODELVIEW, _modelViewTransform);
    }

    sortAllChildren();
    refreshBeforeVisit();

    // Children are walked by index: a visit may change the list.
    std::size_t child = 0;
    for (; child < _children.size(); ++child) {
        Node* node = _children[child];
        if (!node) continue;
        if (node->getLocalZOrder() >= 0) break;
        node->visit(renderer, _modelViewTransform, flags);
    }

    ssize_t slice = 0;
    if (_scale9Enabled) {
        for (; slice < _protectedChildren.size(); ++slice) {
            Node* node = _protectedChildren.at(slice);
            if (node->getLocalZOrder() >= 0) break;
            node->visit(renderer, _modelViewTransform, flags);
        }
    } else if (_scale9Image && _scale9Image->getLocalZOrder() < 0) {
        _scale9Image->visit(renderer, _modelViewTransform, flags);
    }

    if (passesCameraMask()) draw(renderer, _modelViewTransform, flags);

    if (_scale9Enabled) {
        for (; slice < _protectedChildren.size(); ++slice) {
            _protectedChildren.at(slice)->visit(renderer, _modelViewTransform, flags);
        }
    } else if (_scale9Image && _scale9Image->getLocalZOrder() >= 0) {
        _scale9Image->visit(renderer, _modelViewTransform, flags);
    }

    for (; child < _children.size(); ++child) {
        if (_children[child]) _children[child]->visit(renderer, _modelViewTransform, flags);
    }

    if (director()) director()->popMatrix(Director::MatrixStackType::MODELVIEW);
}

// ---- node overrides ----

void Scale9Sprite::setContentSize(const Size& contentSize) {
    Node::setContentSize(contentSize);
    // Only marks the layout; slices keep their old places until refreshBeforeVisit runs, however
    // often the size changes in between.
    _positionsAreDirty = true;
}

void Scale9Sprite::setAnchorPoint(const Vec2& anchorPoint) {
    Node::setAnchorPoint(anchorPoint);
    // The sliced layout is measured from the node's own origin and ignores the anchor. The whole
    // image has an anchor of its own, and refreshBeforeVisit derives its position from it.
    if (!_scale9Enabled && _scale9Image) {
        _scale9Image->setAnchorPoint(anchorPoint);
        _positionsAreDirty = true;
    }
}

// The slices are walked through the list by index, as a callback may change the node.
void Scale9Sprite::onEnter() {
    LifecycleHold hold(this);
    // When the script call answers true, neither Node::onEnter nor the slices' onEnter runs.
    if (_scriptType == 2 && ScriptEngineRegistry::sendNodeEventIfNotFromScript(this, kScriptNodeEnter))
        return;
    Node::onEnter();
    // Not under a node that a handler took off the stage meanwhile.
    if (hold.isReleased() || !_running) return;
    for (ssize_t i = 0; i < _protectedChildren.size(); ++i) _protectedChildren.at(i)->onEnter();
}

void Scale9Sprite::onEnterTransitionDidFinish() {
    LifecycleHold hold(this);
    Node::onEnterTransitionDidFinish();
    if (hold.isReleased()) return;
    for (ssize_t i = 0; i < _protectedChildren.size(); ++i) {
        _protectedChildren.at(i)->onEnterTransitionDidFinish();
    }
}

void Scale9Sprite::onExit() {
    LifecycleHold hold(this);
    Node::onExit();
    // Nor when a handler put it back on the stage meanwhile.
    if (_running) return;
    for (ssize_t i = 0; i < _protectedChildren.size(); ++i) _protectedChildren.at(i)->onExit();
}

void Scale9Sprite::onExitTransitionDidStart() {
    LifecycleHold hold(this);
    Node::onExitTransitionDidStart();
    for (ssize_t i = 0; i < _protectedChildren.size(); ++i) {
        _protectedChildren.at(i)->onExitTransitionDidStart();
    }
}

void Scale9Sprite::cleanup() {
    Node::cleanup();
    // The slices are not in _children, so they have to be told separately.
    for (ssize_t i = 0; i < _protectedChildren.size(); ++i) _protectedChildren.at(i)->cleanup();
}

void Scale9Sprite::setCameraMask(unsigned short mask, bool applyChildren) {
    Node::setCameraMask(mask, applyChildren);
    if (_scale9Image) _scale9Image->setCameraMask(mask, applyChildren);
    for (Node* slice : _protectedChildren) slice->setCameraMask(mask, true);
}

// ---- colour and opacity ----

void Scale9Sprite::updateDisplayedOpacity(uint8_t parentOpacity) {
    // Scales the node's own opacity by the parent's and drops the fraction: 128 under 128 gives
    // 64. The image and slices get the result whatever the cascade flag says; only the children
    // depend on it.
    _displayedOpacity = static_cast<uint8_t>(_realOpacity * parentOpacity / 255.0);
    updateColor();
    if (_scale9Image) _scale9Image->updateDisplayedOpacity(_displayedOpacity);
    for (Node* slice : _protectedChildren) slice->updateDisplayedOpacity(_displayedOpacity);
    if (!_cascadeOpacityEnabled) return;
    for (Node* child : _children) {
        if (child) child->updateDisplayedOpacity(_displayedOpacity);
    }
}

void Scale9Sprite::updateDisplayedColor(const Color3B& parentColor) {
    _displayedColor.r = static_cast<uint8_t>(_realColor.r * parentColor.r / 255.0);
    _displayedColor.g = static_cast<uint8_t>(_realColor.g * parentColor.g / 255.0);
    _displayedColor.b = static_cast<uint8_t>(_realColor.b * parentColor.b / 255.0);
    updateColor();
    if (_scale9Image) _scale9Image->updateDisplayedColor(_displayedColor);
    for (Node* slice : _protectedChildren) slice->updateDisplayedColor(_displayedColor);
    if (!_cascadeColorEnabled) return;
    for (Node* child : _children) {
        if (child) child->updateDisplayedColor(_displayedColor);
    }
}

void Scale9Sprite::disableCascadeColor() {
    // White is neutral in the product above, so the children, slices and whole image go back to
    // their own colours.
    const Color3B white(255, 255, 255);
    for (Node* child : _children) {
        if (child) child->updateDisplayedColor(white);
    }
    for (Node* slice : _protectedChildren) slice->updateDisplayedColor(white);
    if (_scale9Image) _scale9Image->updateDisplayedColor(white);
}

void Scale9Sprite::disableCascadeOpacity() {
    // The parent's share is taken out of this node's displayed opacity, and 255 leaves each child
    // and slice at its own.
    _displayedOpacity = _realOpacity;
    for (Node* child : _children) {
        if (child) child->updateDisplayedOpacity(255);
    }
    for (Node* slice : _protectedChildren) slice->updateDisplayedOpacity(255);
}

}  // namespace ui
}  // namespace bolt
