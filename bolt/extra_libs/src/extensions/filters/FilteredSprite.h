#pragma once

#include <cstdint>
#include <string>

#include "bolt/extra_libs/src/extensions/filters/Filter.h"
#include "bolt/foundation/RefVector.h"
#include "bolt/foundation/math/Geometry.h"
#include "bolt/scene/sprites/Sprite.h"

namespace bolt {

class RenderTexture;
class SpriteFrame;
class Texture2D;

namespace extension {

// A sprite that shows its image through filters. It keeps the filters it is given (retained) and
// draws its quad as a plain 2D quad whatever the camera. Main thread only.
class FilteredSprite : public Sprite {
public:
    // Null when the index is past the list.
    virtual Filter* getFilter(unsigned int index = 0);
    virtual void setFilter(Filter* filter) = 0;
    virtual Vector<Filter*>& getFilters();
    // Replaces the list (the elements retained), then applies it.
    virtual void setFilters(const Vector<Filter*>& filters);
    virtual void clearFilter() = 0;
    virtual void drawCurrentFilter() = 0;
    virtual bool applyFilters() = 0;

    using Sprite::draw;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    FilteredSprite() = default;

    Vector<Filter*> _filters;
};

// Applies one filter live: the quad is drawn with the filter's program state every frame, so a
// parameter change shows at once. Only the first filter of a list is used.
class FilteredSpriteWithOne : public FilteredSprite {
public:
    static FilteredSpriteWithOne* create();
    static FilteredSpriteWithOne* create(const std::string& filename);
    static FilteredSpriteWithOne* create(const std::string& filename, const Rect& rect);
    static FilteredSpriteWithOne* createWithTexture(Texture2D* texture);
    static FilteredSpriteWithOne* createWithTexture(Texture2D* texture, const Rect& rect);
    // Null for a null frame, and when the frame cannot initialise a sprite.
    static FilteredSpriteWithOne* createWithSpriteFrame(SpriteFrame* spriteFrame);
    static FilteredSpriteWithOne* createWithSpriteFrameName(const std::string& spriteFrameName);

    // The first filter, whatever the index.
    Filter* getFilter(unsigned int index = 0) override;
    // The list becomes this filter alone; null changes nothing.
    void setFilter(Filter* filter) override;
    // Back to the sprite's usual program.
    void clearFilter() override;
    void drawCurrentFilter() override;
    // Sets the first filter up for this sprite and draws with its program state; false without one.
    bool applyFilters() override;

protected:
    FilteredSpriteWithOne() = default;
};

// Applies a chain of filters once, one pass a frame into a render texture, each pass filtering
// the previous one's result; then shows the result as its own texture. The source is never
// changed, and clearFilter shows it again. Its per-frame update drives the passes, so it takes no
// script update handler.
class FilteredSpriteWithMulti : public FilteredSprite {
public:
    static FilteredSpriteWithMulti* create();
    static FilteredSpriteWithMulti* create(const std::string& filename);
    static FilteredSpriteWithMulti* create(const std::string& filename, const Rect& rect);
    static FilteredSpriteWithMulti* createWithTexture(Texture2D* texture);
    static FilteredSpriteWithMulti* createWithTexture(Texture2D* texture, const Rect& rect);
    // Null for a null frame.
    static FilteredSpriteWithMulti* createWithSpriteFrame(SpriteFrame* spriteFrame);
    static FilteredSpriteWithMulti* createWithSpriteFrameName(const std::string& spriteFrameName);

    ~FilteredSpriteWithMulti() override;

    Texture2D* getTSTexture() const { return _sourceTexture; }
    void setTSTexture(Texture2D* texture);
    SpriteFrame* getTSFrame() const { return _sourceFrame; }
    void setTSFrame(SpriteFrame* frame);
    const Rect& getTSRect() const { return _sourceRect; }
    void setTSRect(const Rect& rect) { _sourceRect = rect; }

    void setFilter(Filter* filter) override;
    // Shows the unfiltered source again.
    void clearFilter() override;
    void drawCurrentFilter() override;
    // Prepares the passes (a fresh render texture the size of the whole source); false without a
    // source.
    bool applyFilters() override;
    // Renders the next pass, or collects the last one.
    void update(float delta) override;

    // The pass rendered next; -1 while idle.
    int getPassIndex() const { return _passIndex; }

protected:
    FilteredSpriteWithMulti() = default;
    // The rendered passes as a new texture (autoreleased); null when it cannot be read back.
    Texture2D* readBackTexture();

    Texture2D* _sourceTexture = nullptr;
    SpriteFrame* _sourceFrame = nullptr;
    Rect _sourceRect;
    FilteredSpriteWithOne* _passSprite = nullptr;
    RenderTexture* _renderTexture = nullptr;
    int32_t _passIndex = -1;
};

}  // namespace extension
}  // namespace bolt
