#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "bolt/foundation/WeakRef.h"
#include "bolt/foundation/math/Geometry.h"
#include "bolt/foundation/math/Mat4.h"
#include "bolt/foundation/math/Vec2.h"
#include "bolt/renderer/BlendFunc.h"
#include "bolt/renderer/ColorTexVertex.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scene/sprites/TextureProtocol.h"

namespace bolt {

class SpriteBatchNode;
class SpriteFrame;
class Texture2D;
class TextureAtlas;

// A node that shows one rectangle of a texture as a coloured quad. The sprite keeps what makes its
// quad (texture coordinates, colour, rectangle) rather than the quad itself: on its own it writes
// its quad into a command the renderer holds for the frame (the renderer merges neighbours of one
// material into one draw); inside a SpriteBatchNode its quad lives only in the batch node's atlas,
// written by updateTransform. Main thread only.
class Sprite : public Node, public TextureProtocol {
public:
    // The atlas index of a sprite that has no slot.
    static constexpr ssize_t INDEX_NOT_INITIALIZED = -1;
    // Key of the shared 2x2 white texture that stands in when a sprite is given none.
    static constexpr const char* WHITE_TEXTURE_KEY = "/bt_2x2_white_image";

    static Sprite* create();
    static Sprite* create(const std::string& filename);
    static Sprite* create(const std::string& filename, const Rect& rect);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    static Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame);
    // Null, with a warning naming the frame (once per name), when the sprite-frame cache lacks it.
    static Sprite* createWithSpriteFrameName(const std::string& spriteFrameName);

    ~Sprite() override;

    // ---- batching ----
    virtual SpriteBatchNode* getBatchNode() const { return _batchNode.get(); }
    // Null makes the sprite self-rendering again (no slot, vertices back in its own space). A batch
    // node clears the atlas index: the caller gives the sprite its slot next. A batch node whose
    // list holds the sprite (and its sprites below) takes it off first.
    virtual void setBatchNode(SpriteBatchNode* batchNode);

    // ---- texture and rectangle ----
    // A file that cannot be loaded leaves the white texture and a zero rectangle.
    virtual void setTexture(const std::string& filename);
    // Null gives the shared white texture. Ignored while batched: the atlas's texture is drawn.
    void setTexture(Texture2D* texture) override;
    Texture2D* getTexture() const override { return _texture; }
    virtual void setTextureRect(const Rect& rect);
    virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    virtual void setVertexRect(const Rect& rect) { _rect = rect; }

    // ---- frames ----
    // An unknown name changes nothing; it is warned about as by createWithSpriteFrameName.
    virtual void setSpriteFrame(const std::string& spriteFrameName);
    virtual void setSpriteFrame(SpriteFrame* spriteFrame);
    virtual void legacySetDisplayFrame(SpriteFrame* spriteFrame) { setSpriteFrame(spriteFrame); }
    virtual bool isFrameDisplayed(SpriteFrame* frame) const;
    // A new autoreleased frame describing what the sprite shows now (not the frame last given).
    virtual SpriteFrame* getSpriteFrame() const;
    virtual SpriteFrame* legacyGetDisplayFrame() const { return getSpriteFrame(); }
    // An unknown animation or an index past its last frame changes nothing.
    virtual void setDisplayFrameWithAnimationName(const std::string& animationName, ssize_t frameIndex);

    // ---- batched state ----
    virtual bool isDirty() const { return _dirty; }
    virtual void setDirty(bool dirty) { _dirty = dirty; }

    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    // ---- initialisers ----
    bool init() override;
    virtual bool initWithTexture(Texture2D* texture);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame);
    // False for an unknown name, without a warning: subclasses answer that their own way.
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName);
    virtual bool initWithFile(const std::string& filename);
    virtual bool initWithFile(const std::string& filename, const Rect& rect);

    // Texture coordinates of the quad from a rectangle in points, with rotation and flips applied,
    // against the texture the sprite draws with (the atlas's while batched).
    virtual void applyTextureRectToQuad(const Rect& rect);
    // Blend function and opacity-modifies-RGB from the texture's premultiplied-alpha flag.
    virtual void refreshBlendFunc();
    virtual void markReorderDirtyUpToBatch();
    virtual void markDirtyDeep(bool value);

    // ---- node operations ----
    std::string getDescription() const override;

    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    void setPosition(const Vec2& position) override;
    void setPosition(float x, float y) override;
    void setPositionZ(float positionZ) override;
    void setSkewX(float skewX) override;
    void setSkewY(float skewY) override;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void setVisible(bool visible) override;
    void setRotation(float rotation) override;
    void setRotationSkewX(float rotationX) override;
    void setRotationSkewY(float rotationY) override;

    // The node's setter stores the new order before it tells the parent, so a batch node would see
    // no change and keep the old quad order; the batch is told here instead.
    void setLocalZOrder(int localZOrder) override;

    using Node::addChild;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int localZOrder) override;
    void sortAllChildren() override;

    using Node::draw;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void updateTransform() override;

    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }

    // ---- plain accessors ----
    ssize_t getAtlasIndex() const { return _atlasIndex; }
    void setAtlasIndex(ssize_t atlasIndex) { _atlasIndex = static_cast<int32_t>(atlasIndex); }
    // The batch node's atlas, null when not batched.
    TextureAtlas* getTextureAtlas() const;
    const Vec2& getOffsetPosition() const { return _offsetPosition; }
    const Rect& getTextureRect() const { return _rect; }
    bool isTextureRectRotated() const { return _rectRotated; }
    void setFlippedX(bool flippedX);
    bool isFlippedX() const { return _flippedX; }
    void setFlippedY(bool flippedY);
    bool isFlippedY() const { return _flippedY; }
    // The quad as it is now: texture coordinates and colours from the sprite's state, vertices in
    // its own space when self-rendering, or as its atlas slot holds them when batched (zero when it
    // has no slot).
    ColorTexQuad getQuad() const;
    // Whether the last culling test found the sprite on screen.
    bool isInsideBounds() const { return _insideBounds; }

protected:
    Sprite();

    void updateColor() override;
    // The quad's texture coordinates and colours from the sprite's state; the vertices untouched.
    void fillQuadLooks(ColorTexQuad& quad) const;
    // The self-rendering quad's vertices from the offset position and the rectangle.
    void fillLocalVertices(ColorTexQuad& quad) const;
    // The atlas that holds the sprite's slot (at the atlas index), null when the sprite has none
    // (or one the atlas failed to grow to): no quad is written then.
    TextureAtlas* slotAtlas() const;
    // The texture the quad is drawn with: the atlas's while batched.
    Texture2D* drawnTexture() const;
    // A setter changed the placement: mark this sprite and its sprite children for updateTransform.
    void markTransformChanged();
    // Adopting a child while batched needs room in the batch node's atlas for the child's tree.
    bool canAdoptWhileBatched(Node* child) const;
    // The transform into the batch node's space as the last updateTransform computed it.
    Mat4 transformToBatch() const;

    // What a frame reads first: the flags, the texture and the quad it draws or copies to the atlas.
    bool _dirty : 1;
    bool _recursiveDirty : 1;
    bool _shouldBeHidden : 1;
    bool _rectRotated : 1;
    bool _opacityModifyRGB : 1;
    bool _flippedX : 1;
    bool _flippedY : 1;
    bool _insideBounds : 1;
    // Where transformToBatch() is: identity since joining a batch, in the record (a sprite under a
    // sprite), or else the cached node-to-parent matrix (a sprite right under its batch node).
    bool _transformToBatchIsIdentity : 1;
    bool _transformToBatchInRecord : 1;
    // How the texture coordinates' edges map to the corners, as of the last
    // applyTextureRectToQuad (a quarter turn swaps the axes).
    bool _texCoordsRotated : 1;

    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    // An atlas holds at most TextureAtlas::MAX_QUADS quads; 32 bits fill the hole after the blend.
    int32_t _atlasIndex = INDEX_NOT_INITIALIZED;
    Texture2D* _texture = nullptr;
    // Weak: a script can point a sprite at a batch node that is not its ancestor and frees it first.
    WeakRef<SpriteBatchNode> _batchNode;
    Rect _rect;
    Vec2 _offsetPosition;
    Vec2 _unflippedOffsetPositionFromCenter;
    // The quad's texture coordinates as edges (flips applied) and its colour (opacity applied):
    // 20 bytes instead of a 96-byte quad that a batched sprite would only duplicate.
    float _texLeft = 0.0f;
    float _texRight = 0.0f;
    float _texTop = 0.0f;
    float _texBottom = 0.0f;
    Color4B _quadColor{0, 0, 0, 0};

private:
    friend class SpriteBatchNode;
    // The batch node's own bookkeeping: points at the batch node without touching any list.
    void pointAtBatch(SpriteBatchNode* batchNode);
    // The batch node does not visit its children, so it brings their bodies' transforms in itself.
    void syncPhysicsForBatch(const Mat4& parentTransform, uint32_t parentFlags) {
        syncFromPhysicsBody(parentTransform, parentFlags);
    }
};

}  // namespace bolt
