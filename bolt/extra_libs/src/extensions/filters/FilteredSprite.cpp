/*
 * Draws sprites through filters in two ways. The single-filter sprite takes over its filter's
 * program state and draws its own quad with it. The multi-filter sprite draws its source through
 * one filter per frame into a render texture, reads each result back as the input of the next
 * pass, and finally takes the last result as its own texture. Both start from setFilters, which
 * stores the list and calls applyFilters; in the multi-filter sprite that only prepares the run,
 * and the scheduled update carries it out.
 */
#include "bolt/extra_libs/src/extensions/filters/FilteredSprite.h"

#include <new>

#include "bolt/director/Director.h"
#include "bolt/foundation/image/Image.h"
#include "bolt/foundation/math/NumberCast.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/programs/GLProgramCache.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/renderer/textures/TextureCache.h"
#include "bolt/scene/sprites/SpriteFrame.h"
#include "bolt/scene/sprites/SpriteFrameCache.h"
#include "bolt/text-and-drawing/effects/RenderTexture.h"

namespace bolt {
namespace extension {

namespace {

// Allocated, initialised by `init`, autoreleased; null (and destroyed) when the initialiser fails.
template <typename T, typename Init>
T* createInitialised(T* sprite, Init init) {
    if (!sprite) return nullptr;
    if (!init(sprite)) {
        // Nothing has been autoreleased at this point, so the object is deleted directly and no
        // pool is left holding it.
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

// A frame a script named for the sprite to show: a name the cache does not hold is warned about.
SpriteFrame* frameNamed(const std::string& name) {
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    return frames ? frames->spriteFrameByNameOrWarn("FilteredSprite", name) : nullptr;
}

}  // namespace

// ---- FilteredSprite ----

Filter* FilteredSprite::getFilter(unsigned int index) {
    if (_filters.empty() || index >= static_cast<std::size_t>(_filters.size())) return nullptr;
    return _filters.at(static_cast<ssize_t>(index));
}

// Changing the list through this reference doesn't call applyFilters, so the change has no effect
// on the program or the passes by itself; setFilters does both.
Vector<Filter*>& FilteredSprite::getFilters() {
    return _filters;
}

// The result of applyFilters is dropped. For the single-filter sprite an empty list therefore
// leaves the previous program state in place; clearFilter is what restores the plain one.
void FilteredSprite::setFilters(const Vector<Filter*>& filters) {
    _filters = filters;
    applyFilters();
}

void FilteredSprite::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // The filtered quad is a 2D quad even under a 3D camera: drawn as the sprite draws, without the
    // flag that would queue it as 3D (the transform flag still renews the culling test).
    Sprite::draw(renderer, transform, flags & ~static_cast<uint32_t>(FLAGS_RENDER_AS_3D));
}

// ---- FilteredSpriteWithOne ----

FilteredSpriteWithOne* FilteredSpriteWithOne::create() {
    return createInitialised(new (std::nothrow) FilteredSpriteWithOne(),
                             [](FilteredSpriteWithOne* s) { return s->init(); });
}

FilteredSpriteWithOne* FilteredSpriteWithOne::create(const std::string& filename) {
    return createInitialised(new (std::nothrow) FilteredSpriteWithOne(),
                             [&](FilteredSpriteWithOne* s) { return s->initWithFile(filename); });
}

FilteredSpriteWithOne* FilteredSpriteWithOne::create(const std::string& filename, const Rect& rect) {
    return createInitialised(new (std::nothrow) FilteredSpriteWithOne(),
                             [&](FilteredSpriteWithOne* s) { return s->initWithFile(filename, rect); });
}

FilteredSpriteWithOne* FilteredSpriteWithOne::createWithTexture(Texture2D* texture) {
    return createInitialised(new (std::nothrow) FilteredSpriteWithOne(),
                             [&](FilteredSpriteWithOne* s) { return s->initWithTexture(texture); });
}

FilteredSpriteWithOne* FilteredSpriteWithOne::createWithTexture(Texture2D* texture, const Rect& rect) {
    return createInitialised(new (std::nothrow) FilteredSpriteWithOne(),
                             [&](FilteredSpriteWithOne* s) { return s->initWithTexture(texture, rect); });
}

FilteredSpriteWithOne* FilteredSpriteWithOne::createWithSpriteFrame(SpriteFrame* spriteFrame) {
    if (!spriteFrame) return nullptr;
    return createInitialised(new (std::nothrow) FilteredSpriteWithOne(),
                             [&](FilteredSpriteWithOne* s) { return s->initWithSpriteFrame(spriteFrame); });
}

FilteredSpriteWithOne* FilteredSpriteWithOne::createWithSpriteFrameName(const std::string& spriteFrameName) {
    // An unknown name gives a null frame, which createWithSpriteFrame turns into a null sprite.
    return createWithSpriteFrame(frameNamed(spriteFrameName));
}

Filter* FilteredSpriteWithOne::getFilter(unsigned int /*index*/) {
    return _filters.empty() ? nullptr : _filters.front();
}

// Null is ignored and keeps the current filter; removing it takes clearFilter.
void FilteredSpriteWithOne::setFilter(Filter* filter) {
    if (!filter) return;
    Vector<Filter*> one;
    one.pushBack(filter);
    _filters = one;
    applyFilters();
}

void FilteredSpriteWithOne::clearFilter() {
    _filters.clear();
    GLProgramCache* cache = GLProgramCache::getInstance();
    // The plain program is the one without the model-view, since the quad's vertices reach it
    // already in world space.
    if (cache) setGLProgram(cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
}

void FilteredSpriteWithOne::drawCurrentFilter() {
    if (_filters.size() == 1) _filters.front()->draw();
}

// Only the first filter counts, even if setFilters stored several. initSprite has to come first
// because it builds the state read on the next line. If the program could not be built, the sprite
// keeps its current state, and the result is still true.
bool FilteredSpriteWithOne::applyFilters() {
    if (_filters.empty()) return false;
    Filter* filter = _filters.front();
    filter->initSprite(this);
    if (filter->getGLProgramState()) setGLProgramState(filter->getGLProgramState());
    return true;
}

// ---- FilteredSpriteWithMulti ----

FilteredSpriteWithMulti::~FilteredSpriteWithMulti() {
    if (_sourceTexture) _sourceTexture->release();
    if (_sourceFrame) _sourceFrame->release();
    if (_passSprite) _passSprite->release();
    if (_renderTexture) _renderTexture->release();
}

FilteredSpriteWithMulti* FilteredSpriteWithMulti::create() {
    return createInitialised(new (std::nothrow) FilteredSpriteWithMulti(), [](FilteredSpriteWithMulti* s) {
        if (!s->init()) return false;
        // The passes advance only in update, so a sprite that isn't scheduled would never show a
        // filtered picture.
        s->scheduleUpdate();
        return true;
    });
}

FilteredSpriteWithMulti* FilteredSpriteWithMulti::create(const std::string& filename) {
    Director* director = Director::getInstance();
    TextureCache* cache = director ? director->getTextureCache() : nullptr;
    Texture2D* texture = cache ? cache->addImage(filename) : nullptr;
    // A file that cannot be loaded gives null before any sprite is made.
    if (!texture) return nullptr;
    return createWithTexture(texture);
}

FilteredSpriteWithMulti* FilteredSpriteWithMulti::create(const std::string& filename, const Rect& rect) {
    Director* director = Director::getInstance();
    TextureCache* cache = director ? director->getTextureCache() : nullptr;
    Texture2D* texture = cache ? cache->addImage(filename) : nullptr;
    if (!texture) return nullptr;
    return createWithTexture(texture, rect);
}

FilteredSpriteWithMulti* FilteredSpriteWithMulti::createWithTexture(Texture2D* texture) {
    if (!texture) return nullptr;
    const Size size = texture->getContentSize();
    return createWithTexture(texture, Rect(0.0f, 0.0f, size.width, size.height));
}

// Only stores the source. The sprite gets a texture of its own later, from clearFilter or from the
// end of a run in update.
FilteredSpriteWithMulti* FilteredSpriteWithMulti::createWithTexture(Texture2D* texture, const Rect& rect) {
    if (!texture) return nullptr;
    FilteredSpriteWithMulti* sprite = create();
    if (!sprite) return nullptr;
    sprite->setTSTexture(texture);
    sprite->setTSRect(rect);
    return sprite;
}

FilteredSpriteWithMulti* FilteredSpriteWithMulti::createWithSpriteFrame(SpriteFrame* spriteFrame) {
    if (!spriteFrame) return nullptr;
    FilteredSpriteWithMulti* sprite = create();
    if (!sprite) return nullptr;
    sprite->setTSFrame(spriteFrame);
    return sprite;
}

FilteredSpriteWithMulti* FilteredSpriteWithMulti::createWithSpriteFrameName(
    const std::string& spriteFrameName) {
    return createWithSpriteFrame(frameNamed(spriteFrameName));
}

void FilteredSpriteWithMulti::setTSTexture(Texture2D* texture) {
    // The new texture is retained before the old one is released, so passing the texture already
    // held cannot destroy it in between.
    if (texture) texture->retain();
    if (_sourceTexture) _sourceTexture->release();
    _sourceTexture = texture;
}

// When both a texture and a frame are set, the texture is used: applyFilters, clearFilter and
// update all look at it first.
void FilteredSpriteWithMulti::setTSFrame(SpriteFrame* frame) {
    if (frame) frame->retain();
    if (_sourceFrame) _sourceFrame->release();
    _sourceFrame = frame;
}

// Does nothing in this class; filters arrive through setFilters, even a single one.
void FilteredSpriteWithMulti::setFilter(Filter* /*filter*/) {}

void FilteredSpriteWithMulti::drawCurrentFilter() {}

void FilteredSpriteWithMulti::clearFilter() {
    _filters.clear();
    if (_sourceTexture) {
        initWithTexture(_sourceTexture, _sourceRect);
    } else if (_sourceFrame) {
        initWithSpriteFrame(_sourceFrame);
    }
}

// Prepares a run without drawing: a target the size of the source, 100 by 50 for a frame of that
// size, and the pass index back at 0. Without a source, or when the target cannot be made, it
// returns false and leaves an earlier target and index as they were.
bool FilteredSpriteWithMulti::applyFilters() {
    Size size;
    if (_sourceTexture) {
        size = _sourceTexture->getContentSize();
    } else if (_sourceFrame) {
        size = _sourceFrame->getRect().size;
    } else {
        return false;
    }
    RenderTexture* target =
        RenderTexture::create(clampToInteger<int>(size.width), clampToInteger<int>(size.height));
    if (!target) return false;
    if (_renderTexture) _renderTexture->release();
    _renderTexture = target;
    _renderTexture->retain();
    _passIndex = 0;
    return true;
}

// Copies the target's pixels into an image and from there into a new texture, so the target can be
// drawn over while its old content serves as input. The image is released whether or not the
// texture was made, and null means that some step failed.
Texture2D* FilteredSpriteWithMulti::readBackTexture() {
    if (!_renderTexture) return nullptr;
    Image* image = _renderTexture->newImage(true);
    if (!image) return nullptr;
    Texture2D* texture = new (std::nothrow) Texture2D();
    const bool made = texture && texture->initWithImage(image);
    image->release();
    if (!made) {
        if (texture) texture->release();
        return nullptr;
    }
    texture->autorelease();
    return texture;
}

// Runs as a small state machine on _passIndex: negative is idle, an index within the list draws
// that filter's pass, and the list's size ends the run. Two filters take three updates: draw the
// first, read it and draw the second, read that and show it.
void FilteredSpriteWithMulti::update(float /*delta*/) {
    if (_passIndex < 0 || !_renderTexture) return;
    if (_passIndex < _filters.size()) {
        Filter* filter = _filters.at(_passIndex);
        FilteredSpriteWithOne* pass = nullptr;
        if (_passIndex == 0) {
            pass = _sourceTexture ? FilteredSpriteWithOne::createWithTexture(_sourceTexture)
                                  : FilteredSpriteWithOne::createWithSpriteFrame(_sourceFrame);
        } else {
            // Read now, before this frame's commands run: the previous frame's pass.
            Texture2D* previous = readBackTexture();
            if (previous) pass = FilteredSpriteWithOne::createWithTexture(previous);
        }
        if (_passSprite) _passSprite->release();
        _passSprite = pass;
        // Counted before the null test, so a pass that could not be made is skipped and the next
        // update goes on with the following filter.
        ++_passIndex;
        if (!pass) return;
        // Held until a later update replaces it, because the commands queued below are carried out
        // after this method has returned.
        pass->retain();
        pass->setFilter(filter);
        // A sprite is anchored at its centre by default, which at position (0, 0) would put most
        // of it outside the target.
        pass->setAnchorPoint(Vec2(0.0f, 0.0f));
        // The pass is drawn when the frame renders, later than this update.
        Director* director = Director::getInstance();
        if (director && director->getRenderer()) director->getRenderer()->retainUntilDrawn(_renderTexture);
        _renderTexture->begin();
        pass->visit();
        _renderTexture->end();
        return;
    }
    // Set first, so the run ends here even when the read-back fails; the sprite then keeps the
    // picture it had.
    _passIndex = -1;
    Texture2D* result = readBackTexture();
    if (result) initWithTexture(result);
    if (_passSprite) {
        _passSprite->release();
        _passSprite = nullptr;
    }
}

}  // namespace extension
}  // namespace bolt
