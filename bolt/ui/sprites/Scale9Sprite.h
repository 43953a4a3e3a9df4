#pragma once

#include <cstdint>
#include <string>

#include "bolt/foundation/RefVector.h"
#include "bolt/foundation/math/Geometry.h"
#include "bolt/foundation/math/Vec2.h"
#include "bolt/renderer/BlendFunc.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scene/sprites/TextureProtocol.h"

namespace bolt {

class Renderer;
class Sprite;
class SpriteBatchNode;
class SpriteFrame;

namespace ui {

// One image stretched to any content size while its four corners keep their size. The cap insets
// cut the image into three columns by three rows of slice sprites: corners are never scaled, the
// top and bottom edges stretch horizontally, the left and right edges vertically and the centre
// both ways. Trimmed and rotated sheet frames are supported. With slicing off the whole image is
// drawn at its natural size. The slices and the whole image are not scene-graph children: this
// node visits, enters, exits and colours them itself. Main thread only.
class Scale9Sprite : public Node, public BlendProtocol {
public:
    // Key of the shared gray program in the program cache (made on the first setState(1)).
    static constexpr const char* GRAY_PROGRAM_KEY = "ShaderUIGrayScale";

    static Scale9Sprite* create();
    static Scale9Sprite* create(const std::string& file, const Rect& rect, const Rect& capInsets);
    static Scale9Sprite* create(const std::string& file, const Rect& rect);
    static Scale9Sprite* create(const Rect& capInsets, const std::string& file);
    static Scale9Sprite* create(const std::string& file);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame);
    static Scale9Sprite* createWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets);
    static Scale9Sprite* createWithSpriteFrameName(const std::string& spriteFrameName);

    ~Scale9Sprite() override;

    // ---- initialisers (each may run again on a live node to replace the image) ----
    // An empty node that draws nothing until an image is given.
    bool init() override;
    // A file that cannot be loaded leaves the node as it was and still answers true.
    virtual bool initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets);
    virtual bool initWithFile(const std::string& file, const Rect& rect);
    virtual bool initWithFile(const Rect& capInsets, const std::string& file);
    virtual bool initWithFile(const std::string& file);
    // False for a null frame.
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets);
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame);
    // False when the sprite-frame cache has no frame of that name.
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets);
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName);
    virtual bool init(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool init(Sprite* sprite, const Rect& rect, const Rect& capInsets);
    // True in every case; with a sprite the image is replaced through updateWithSprite.
    virtual bool init(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                      const Size& originalSize, const Rect& capInsets);
    // False for a null batch node.
    virtual bool initFromBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated,
                                   const Rect& capInsets);
    virtual bool initFromBatchNode(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets);

    // ---- image ----
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    virtual bool updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets);
    // Rebuilds every slice from the sprite's texture. False (with the old slices gone and the
    // stored geometry kept) when the sprite has no frame or there is no image at all.
    virtual bool updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                                  const Size& originalSize, const Rect& capInsets);
    // The content size becomes the frame's original size. A null frame changes nothing.
    virtual void setSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets = Rect::ZERO);

    // A new autoreleased node with this node's image and the given cap insets.
    Scale9Sprite* resizableSpriteWithCapInsets(const Rect& capInsets) const;

    // ---- cap insets (zero insets mean thirds of the original size) ----
    // Keeps the content size.
    void setCapInsets(const Rect& capInsets);
    Rect getCapInsets() const { return _capInsets; }
    void setInsetLeft(float value);
    float getInsetLeft() const { return _insetLeft; }
    void setInsetTop(float value);
    float getInsetTop() const { return _insetTop; }
    void setInsetRight(float value);
    float getInsetRight() const { return _insetRight; }
    void setInsetBottom(float value);
    float getInsetBottom() const { return _insetBottom; }

    void setPreferredSize(const Size& size);
    Size getPreferredSize() const { return _preferredSize; }
    Size getOriginalSize() const { return _originalSize; }

    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }

    // 0 draws normally, 1 in gray (luminance, alpha kept); other values hand out no program.
    void setState(int state);

    // The whole image; null while the node is empty.
    Sprite* getSprite() const { return _scale9Image; }

    virtual void setFlippedX(bool flippedX);
    virtual bool isFlippedX() const { return _flippedX; }
    virtual void setFlippedY(bool flippedY);
    virtual bool isFlippedY() const { return _flippedY; }

    // Lays the slices out and sorts them when a change asked for it; run before each visit.
    virtual void refreshBeforeVisit();

    // ---- node operations ----
    std::string getDescription() const override;
    void setScaleX(float scaleX) override;
    float getScaleX() const override;
    void setScaleY(float scaleY) override;
    float getScaleY() const override;
    void setScale(float scale) override;
    float getScale() const override;
    void setScale(float scaleX, float scaleY) override;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void setContentSize(const Size& contentSize) override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void onExitTransitionDidStart() override;
    void cleanup() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void setCameraMask(unsigned short mask, bool applyChildren = true) override;
    void disableCascadeOpacity() override;
    void disableCascadeColor() override;

    // ---- what the last slicing produced, for tools and tests ----
    // The slices that exist, sorted for drawing after the next visit (creation order before).
    const Vector<Node*>& getSlices() const { return _protectedChildren; }
    // Null where the slicing gave an empty rectangle.
    Sprite* getTopLeftSprite() const { return _topLeftSprite; }
    Sprite* getTopSprite() const { return _topSprite; }
    Sprite* getTopRightSprite() const { return _topRightSprite; }
    Sprite* getLeftSprite() const { return _leftSprite; }
    Sprite* getCenterSprite() const { return _centerSprite; }
    Sprite* getRightSprite() const { return _rightSprite; }
    Sprite* getBottomLeftSprite() const { return _bottomLeftSprite; }
    Sprite* getBottomSprite() const { return _bottomSprite; }
    Sprite* getBottomRightSprite() const { return _bottomRightSprite; }

protected:
    Scale9Sprite();

    // Cuts the whole image's texture into the slice sprites from the stored geometry.
    void buildSlices();
    // Places and scales the slices for the content size.
    void layoutSlices();
    // Exits running slices, then drops them (pointers and list).
    void releaseSlices();
    // Drops them without a word, as the destructor does: their handlers would run on a dying node.
    void dropSlices();
    // Each slice that exists, top-left to bottom-right.
    template <typename Fn>
    void forEachSlice(Fn fn) const;
    // The cap insets rebuilt from the four edge distances.
    void applyInsetsFromEdges();
    // The four edge distances from cap insets and the original size.
    void setEdgesFromCapInsets(const Rect& capInsets);

    bool _spritesGenerated = false;
    Rect _spriteRect;
    bool _spriteFrameRotated = false;
    Rect _capInsetsInternal;
    bool _positionsAreDirty = true;

    Sprite* _scale9Image = nullptr;
    Sprite* _topLeftSprite = nullptr;
    Sprite* _topSprite = nullptr;
    Sprite* _topRightSprite = nullptr;
    Sprite* _leftSprite = nullptr;
    Sprite* _centerSprite = nullptr;
    Sprite* _rightSprite = nullptr;
    Sprite* _bottomLeftSprite = nullptr;
    Sprite* _bottomSprite = nullptr;
    Sprite* _bottomRightSprite = nullptr;

    bool _scale9Enabled = true;
    BlendFunc _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;

    Size _topLeftSize;
    Size _centerSize;
    Size _bottomRightSize;
    Vec2 _centerOffset;

    Size _originalSize;
    Vec2 _offset;
    Size _preferredSize;
    Rect _capInsets;
    float _insetLeft = 0.0f;
    float _insetTop = 0.0f;
    float _insetRight = 0.0f;
    float _insetBottom = 0.0f;

    Vector<Node*> _protectedChildren;
    bool _reorderProtectedChildDirty = false;

    bool _flippedX = false;
    bool _flippedY = false;
};

template <typename Fn>
void Scale9Sprite::forEachSlice(Fn fn) const {
    Sprite* const slices[9] = {_topLeftSprite,    _topSprite,    _topRightSprite,
                               _leftSprite,       _centerSprite, _rightSprite,
                               _bottomLeftSprite, _bottomSprite, _bottomRightSprite};
    for (Sprite* slice : slices) {
        if (slice) fn(slice);
    }
}

}  // namespace ui
}  // namespace bolt
