#pragma once

#include <string>

#include "bolt/foundation/Clonable.h"
#include "bolt/foundation/Ref.h"
#include "bolt/foundation/math/Geometry.h"
#include "bolt/foundation/math/Vec2.h"

namespace bolt {

class Texture2D;

// One picture inside a texture: where it lies, whether it is stored turned by 90 degrees, how far
// its trimmed centre lies from the untrimmed one and how large it was before trimming. Every
// geometric value is kept in points and in pixels (pixels = points x the director's content
// scale factor), so sprites read whichever they need without converting.
class SpriteFrame : public Ref, public Clonable {
public:
    // Rectangle in points: not rotated, zero offset, original size = the rectangle's size.
    static SpriteFrame* create(const std::string& filename, const Rect& rect);
    // Every value in pixels.
    static SpriteFrame* create(const std::string& filename, const Rect& rect, bool rotated,
                               const Vec2& offset, const Size& originalSize);
    // Rectangle in points: not rotated, zero offset, original size = the rectangle's size.
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect);
    // Every value in pixels.
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated,
                                          const Vec2& offset, const Size& originalSize);

    bool initWithTexture(Texture2D* texture, const Rect& rect);
    bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                         const Size& originalSize);
    bool initWithImageFile(const std::string& filename, const Rect& rect);
    bool initWithImageFile(const std::string& filename, const Rect& rect, bool rotated, const Vec2& offset,
                           const Size& originalSize);

    ~SpriteFrame() override;

    const Rect& getRect() const { return _rect; }
    // Updates the pixel rectangle too.
    void setRect(const Rect& rect);
    const Rect& getRectInPixels() const { return _rectInPixels; }
    // Updates the point rectangle too.
    void setRectInPixels(const Rect& rectInPixels);

    bool isRotated() const { return _rotated; }
    void setRotated(bool rotated) { _rotated = rotated; }

    const Vec2& getOffset() const { return _offset; }
    // Updates the pixel offset too.
    void setOffset(const Vec2& offset);
    const Vec2& getOffsetInPixels() const { return _offsetInPixels; }
    // Updates the point offset too.
    void setOffsetInPixels(const Vec2& offsetInPixels);

    // The two original sizes are set independently: each setter changes only its own unit.
    const Size& getOriginalSize() const { return _originalSize; }
    void setOriginalSize(const Size& size) { _originalSize = size; }
    const Size& getOriginalSizeInPixels() const { return _originalSizeInPixels; }
    void setOriginalSizeInPixels(const Size& size) { _originalSizeInPixels = size; }

    // The texture set on the frame; else, for a frame made from a file name, the texture cache's
    // texture for that file (asked again on every call, never stored); else null.
    Texture2D* getTexture() const;
    // Retains the new texture and releases the old one.
    void setTexture(Texture2D* texture);
    const std::string& getTextureFilename() const { return _textureFilename; }

    // A new autoreleased frame with the same values and the same stored texture (a frame that only
    // knows its file name gives a copy that also loads it on demand).
    SpriteFrame* clone() const override;

protected:
    SpriteFrame() = default;
    void setGeometryInPixels(const Rect& rect, bool rotated, const Vec2& offset, const Size& originalSize);

    Vec2 _offset;
    Size _originalSize;
    Rect _rectInPixels;
    bool _rotated = false;
    Rect _rect;
    Vec2 _offsetInPixels;
    Size _originalSizeInPixels;
    Texture2D* _texture = nullptr;
    std::string _textureFilename;
};

}  // namespace bolt
