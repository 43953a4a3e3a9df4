/*
 * Defines the image filters as small classes that pair a shader program with the numbers it reads.
 * For a shader filter, a setter stores the parameters in members, createProgram compiles the
 * sources, and applyUniforms copies the members into _programState, doing nothing while there is
 * no state. Where a uniform depends on the sprite or is fixed per setup, initSprite works it out
 * first and only then hands over to Filter::initSprite. Some setters prepare the program
 * themselves, while motion blur and sharpen leave that to initSprite. MaskFilter takes another
 * path: it has no program here, and instead composes a new texture off screen and gives it to the
 * sprite.
 */
#include "bolt/extra_libs/src/extensions/filters/Filters.h"

#include <cmath>

#include "bolt/director/Director.h"
#include "bolt/extra_libs/src/extensions/filters/FilterShaders.h"
#include "bolt/extra_libs/src/extensions/filters/FilterSupport.h"
#include "bolt/extra_libs/src/extensions/filters/FilteredSprite.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/programs/GLProgramState.h"
#include "bolt/renderer/shaders/Shaders2D.h"
#include "bolt/foundation/math/NumberCast.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/renderer/textures/TextureCache.h"
#include "bolt/text-and-drawing/effects/RenderTexture.h"

namespace bolt {
namespace extension {

using filter_support::autoreleased;
using filter_support::clampParameter;
namespace src = filter_shaders;

namespace {

// Kept in double so that the degree conversions below are worked out in double and narrowed to
// float once, at the end.
constexpr double kFilterPi = 3.14159265358979323846;

// The vertex source comes first. The colour filters share the stock vertex shader and differ in
// the fragment source; the plain blurs, motion blur and sharpen bring a vertex shader of their
// own.
GLProgram* programFrom(const char* vertexSource, const char* fragmentSource) {
    return GLProgram::createWithByteArrays(vertexSource, fragmentSource);
}

}  // namespace

// ---- SepiaFilter ----

SepiaFilter::SepiaFilter() {
    _programKey = "btFilterShader_sepia";
}

// The nothrow new can yield null, which is why the creators that go on to set parameters test the
// result first. The program is not prepared here; setParameter does that.
SepiaFilter* SepiaFilter::create() {
    return autoreleased(new (std::nothrow) SepiaFilter());
}

// The number is ignored. What this overload adds to create() is that the program is prepared
// before the filter is returned.
SepiaFilter* SepiaFilter::create(float /*param*/) {
    SepiaFilter* filter = create();
    if (filter) filter->setParameter();
    return filter;
}

// Sepia has no value to store, so setting it up comes down to preparing the program.
void SepiaFilter::setParameter() {
    ensureProgram();
}

GLProgram* SepiaFilter::createProgram() {
    return programFrom(shaders::positionTextureColorNoMVPVert, src::sepiaFrag);
}

void SepiaFilter::bindAttributes(GLProgram* program) {
    bindStandardAttributes(program, true);
}

// ---- GrayFilter ----

GrayFilter::GrayFilter() {
    _programKey = "btFilterShader_gray";
}

// Unlike the plain create() of the other filters here, this one prepares the program at once, so
// the filter starts with its initial weights and no setParameter call is needed.
GrayFilter* GrayFilter::create() {
    GrayFilter* filter = autoreleased(new (std::nothrow) GrayFilter());
    if (filter) filter->ensureProgram();
    return filter;
}

GrayFilter* GrayFilter::create(const Color4F& weights) {
    GrayFilter* filter = autoreleased(new (std::nothrow) GrayFilter());
    if (filter) filter->setParameter(weights);
    return filter;
}

GrayFilter* GrayFilter::create(float r, float g, float b, float a) {
    return create(Color4F(r, g, b, a));
}

// The weights are taken as given, without a clamp. They are stored before ensureProgram, so
// whatever that call goes on to run already sees the new values.
void GrayFilter::setParameter(const Color4F& weights) {
    _weights = weights;
    ensureProgram();
}

void GrayFilter::setParameter(float r, float g, float b, float a) {
    setParameter(Color4F(r, g, b, a));
}

GLProgram* GrayFilter::createProgram() {
    return programFrom(shaders::positionTextureColorNoMVPVert, src::grayFrag);
}

void GrayFilter::bindAttributes(GLProgram* program) {
    bindStandardAttributes(program, true);
}

// Without a program state the weights simply stay in the member, and the next call that finds a
// state sends them. They travel as one vec4 in the order r, g, b, a, which the shader's
// u_grayParam has to match.
void GrayFilter::applyUniforms(GLProgram* /*program*/) {
    if (!_programState) return;
    _programState->setUniformVec4("u_grayParam", Vec4(_weights.r, _weights.g, _weights.b, _weights.a));
}

// ---- the one-number colour adjustments ----

// They differ only in key, fragment source, uniform name and clamp.
#define BT_SINGLE_PARAM_FILTER(Class, key, fragment, uniform, initial, lower, upper) \
    Class::Class() {                                                                 \
        _programKey = key;                                                           \
        _param = initial;                                                            \
    }                                                                                \
    Class* Class::create() {                                                         \
        return autoreleased(new (std::nothrow) Class());                             \
    }                                                                                \
    Class* Class::create(float value) {                                              \
        Class* filter = create();                                                    \
        if (filter) filter->setParameter(value);                                     \
        return filter;                                                               \
    }                                                                                \
    void Class::setParameter(float value) {                                          \
        SingleFloatParamFilter::setParameter(clampParameter(value, lower, upper));   \
    }                                                                                \
    GLProgram* Class::createProgram() {                                              \
        return programFrom(shaders::positionTextureColorNoMVPVert, fragment);        \
    }                                                                                \
    void Class::bindAttributes(GLProgram* program) {                                 \
        bindStandardAttributes(program, false);                                      \
    }                                                                                \
    void Class::applyUniforms(GLProgram* /*program*/) {                              \
        if (_programState) _programState->setUniformFloat(uniform, _param);          \
    }

// The last three arguments are the initial value and the clamp bounds. Plain create() never goes
// through the clamp, so an initial value has to lie inside its own range, as 1 does in 0 to 4 for
// contrast. A contrast of 9 is stored as 4. The generated setParameter names
// SingleFloatParamFilter explicitly when it passes the clamped value on; without that qualifier it
// would call itself without end.
BT_SINGLE_PARAM_FILTER(ExposureFilter, "btFilterShader_exposure", src::exposureFrag, "u_exposure", 0.0f,
                       -10.0f, 10.0f)
BT_SINGLE_PARAM_FILTER(ContrastFilter, "btFilterShader_contrast", src::contrastFrag, "u_contrast", 1.0f, 0.0f,
                       4.0f)
BT_SINGLE_PARAM_FILTER(GammaFilter, "btFilterShader_gamma", src::gammaFrag, "u_gamma", 1.0f, 0.0f, 3.0f)
BT_SINGLE_PARAM_FILTER(SaturationFilter, "btFilterShader_saturation", src::saturationFrag, "u_saturation",
                       1.0f, 0.0f, 2.0f)
BT_SINGLE_PARAM_FILTER(BrightnessFilter, "btFilterShader_brightness", src::brightnessFrag, "u_brightness",
                       0.0f, -1.0f, 1.0f)
#undef BT_SINGLE_PARAM_FILTER

HueFilter::HueFilter() {
    _programKey = "btFilterShader_hue";
}

HueFilter* HueFilter::create() {
    return autoreleased(new (std::nothrow) HueFilter());
}

HueFilter* HueFilter::create(float degrees) {
    HueFilter* filter = create();
    if (filter) filter->setParameter(degrees);
    return filter;
}

// Takes degrees but stores radians in _param, which is what applyUniforms sends as u_hueAdjust.
void HueFilter::setParameter(float degrees) {
    // fmod drops whole turns and keeps the sign, so the angle stays strictly between -360 and 360.
    // For example 450 becomes 90 and is stored as about 1.571, while -450 becomes -90 and is
    // stored as about -1.571.
    const float turn = std::fmod(degrees, 360.0f);
    SingleFloatParamFilter::setParameter(static_cast<float>(turn * kFilterPi / 180.0));
}

GLProgram* HueFilter::createProgram() {
    return programFrom(shaders::positionTextureColorNoMVPVert, src::hueFrag);
}

void HueFilter::bindAttributes(GLProgram* program) {
    bindStandardAttributes(program, false);
}

void HueFilter::applyUniforms(GLProgram* /*program*/) {
    if (_programState) _programState->setUniformFloat("u_hueAdjust", _param);
}

// ---- blurs ----

void BlurBaseFilter::setParameter(float radius) {
    _blurRadius = radius;
    ensureProgram();
}

void BlurBaseFilter::bindAttributes(GLProgram* program) {
    bindStandardAttributes(program, true);
}

// Sends the part the blurs have in common. A blur with further uniforms overrides this and must
// still call it, or its radius never reaches the program state.
void BlurBaseFilter::applyUniforms(GLProgram* /*program*/) {
    if (_programState) _programState->setUniformFloat("u_radius", _blurRadius);
}

// A static creator has to return its own class, so the base class cannot supply one for all the
// blurs. The radius version goes through the inherited setParameter, which also prepares the
// program; the plain version does neither.
#define BT_BLUR_CREATORS(Class)                          \
    Class* Class::create() {                             \
        return autoreleased(new (std::nothrow) Class()); \
    }                                                    \
    Class* Class::create(float radius) {                 \
        Class* filter = create();                        \
        if (filter) filter->setParameter(radius);        \
        return filter;                                   \
    }

BT_BLUR_CREATORS(HBlurFilter)
BT_BLUR_CREATORS(VBlurFilter)
BT_BLUR_CREATORS(GaussianHBlurFilter)
BT_BLUR_CREATORS(GaussianVBlurFilter)
#undef BT_BLUR_CREATORS

HBlurFilter::HBlurFilter() {
    _programKey = "btFilterShader_hblur";
}
// The horizontal and vertical blurs share blurFrag, so their direction comes from the vertex
// shader alone. A change to blurFrag therefore affects both.
GLProgram* HBlurFilter::createProgram() {
    return programFrom(src::hBlurVert, src::blurFrag);
}

VBlurFilter::VBlurFilter() {
    _programKey = "btFilterShader_vblur";
}
GLProgram* VBlurFilter::createProgram() {
    return programFrom(src::vBlurVert, src::blurFrag);
}

GaussianHBlurFilter::GaussianHBlurFilter() {
    _programKey = "btFilterShader_gaussian_hblur";
}

// The reverse of the plain blurs: the vertex shader is the stock one and the direction lies in the
// fragment shader, so a change to one Gaussian direction has to be repeated in the other's source.
GLProgram* GaussianHBlurFilter::createProgram() {
    return programFrom(shaders::positionTextureColorNoMVPVert, src::gaussianHBlurFrag);
}

// The resolution is a constant, whatever the size of the sprite. It is set before the base call so
// that any uniforms sent from there already carry it.
void GaussianHBlurFilter::initSprite(FilteredSprite* sprite) {
    _resolution = 1024.0f;
    Filter::initSprite(sprite);
}

// The base call sends u_radius and this adds u_resolution; the shader needs both.
void GaussianHBlurFilter::applyUniforms(GLProgram* program) {
    BlurBaseFilter::applyUniforms(program);
    if (_programState) _programState->setUniformFloat("u_resolution", _resolution);
}

GaussianVBlurFilter::GaussianVBlurFilter() {
    _programKey = "btFilterShader_gaussian_vblur";
}

GLProgram* GaussianVBlurFilter::createProgram() {
    return programFrom(shaders::positionTextureColorNoMVPVert, src::gaussianVBlurFrag);
}

// Same order as in the horizontal filter: the resolution first, then the base setup.
void GaussianVBlurFilter::initSprite(FilteredSprite* sprite) {
    _resolution = 1024.0f;
    Filter::initSprite(sprite);
}

void GaussianVBlurFilter::applyUniforms(GLProgram* program) {
    BlurBaseFilter::applyUniforms(program);
    if (_programState) _programState->setUniformFloat("u_resolution", _resolution);
}

// ---- ZoomBlurFilter ----

ZoomBlurFilter::ZoomBlurFilter() {
    _programKey = "btFilterShader_zoom_blur";
}

ZoomBlurFilter* ZoomBlurFilter::create() {
    return autoreleased(new (std::nothrow) ZoomBlurFilter());
}

ZoomBlurFilter* ZoomBlurFilter::create(float blurSize, float centerX, float centerY) {
    ZoomBlurFilter* filter = create();
    if (filter) filter->setParameter(blurSize, centerX, centerY);
    return filter;
}

// All three values are stored unclamped, then the program is prepared; the centre's two
// coordinates are later sent together as one vec2.
void ZoomBlurFilter::setParameter(float blurSize, float centerX, float centerY) {
    _blurSize = blurSize;
    _centerX = centerX;
    _centerY = centerY;
    ensureProgram();
}

GLProgram* ZoomBlurFilter::createProgram() {
    return programFrom(shaders::positionTextureColorNoMVPVert, src::zoomBlurFrag);
}

void ZoomBlurFilter::bindAttributes(GLProgram* program) {
    bindStandardAttributes(program, false);
}

void ZoomBlurFilter::applyUniforms(GLProgram* /*program*/) {
    if (!_programState) return;
    _programState->setUniformFloat("u_blurSize", _blurSize);
    _programState->setUniformVec2("u_blurCenter", Vec2(_centerX, _centerY));
}

// ---- MotionBlurFilter ----

MotionBlurFilter::MotionBlurFilter() {
    _programKey = "btFilterShader_motion_blur";
}

MotionBlurFilter* MotionBlurFilter::create() {
    return autoreleased(new (std::nothrow) MotionBlurFilter());
}

MotionBlurFilter* MotionBlurFilter::create(float blurSize, float angle) {
    MotionBlurFilter* filter = create();
    if (filter) filter->setParameter(blurSize, angle);
    return filter;
}

// A negative size counts as 0, which gives a zero step and so no blur. The shader never sees these
// two values directly: initSprite turns them into _texelStep, so they should be set before the
// filter is applied. The program is left to initSprite as well.
void MotionBlurFilter::setParameter(float blurSize, float angle) {
    _blurSize = blurSize < 0.0f ? 0.0f : blurSize;
    _angle = angle;
}

void MotionBlurFilter::initSprite(FilteredSprite* sprite) {
    // A null sprite is treated like one of zero width, which leads to the zero step below.
    const double width = sprite ? sprite->getContentSize().width : 0.0;
    const double theta = _angle * kFilterPi / 180.0;
    // Both steps are measured against the width, so that the blur is as long either way.
    if (width != 0.0) {
        // Turns a length and an angle into a step in fractions of the width. With size 5, angle 30
        // and width 100, x is 5 * 0.866 / 100, about 0.043, and y is 5 * 0.5 / 100 = 0.025.
        _texelStep = Vec2(static_cast<float>(_blurSize * std::cos(theta) / width),
                          static_cast<float>(_blurSize * std::sin(theta) / width));
    } else {
        // The step is cleared rather than left alone, so that a filter used on another sprite
        // before does not carry that sprite's step over.
        _texelStep = Vec2(0.0f, 0.0f);
    }
    // setParameter does not prepare the program for this filter, so it has to happen here, before
    // the base setup.
    ensureProgram();
    Filter::initSprite(sprite);
}

GLProgram* MotionBlurFilter::createProgram() {
    return programFrom(src::motionBlurVert, src::motionBlurFrag);
}

void MotionBlurFilter::bindAttributes(GLProgram* program) {
    bindStandardAttributes(program, false);
}

// Only the finished step is sent; size and angle have no uniform of their own.
void MotionBlurFilter::applyUniforms(GLProgram* /*program*/) {
    if (_programState) _programState->setUniformVec2("u_directionalTexelStep", _texelStep);
}

// ---- SharpenFilter ----

SharpenFilter::SharpenFilter() {
    _programKey = "btFilterShader_sharpen";
}

SharpenFilter* SharpenFilter::create() {
    return autoreleased(new (std::nothrow) SharpenFilter());
}

SharpenFilter* SharpenFilter::create(float sharpness, float widthFactor, float heightFactor) {
    SharpenFilter* filter = create();
    if (filter) filter->setParameter(sharpness, widthFactor, heightFactor);
    return filter;
}

SharpenFilter* SharpenFilter::create(float sharpness, int amount) {
    SharpenFilter* filter = create();
    if (filter) filter->setParameter(sharpness, amount);
    return filter;
}

// Sets the factors directly, for use with an _amount of 0. Nothing is prepared yet; initSprite
// does that.
void SharpenFilter::setParameter(float sharpness, float widthFactor, float heightFactor) {
    _sharpness = sharpness;
    _widthFactor = widthFactor;
    _heightFactor = heightFactor;
}

// A nonzero amount makes initSprite derive both factors from the sprite's size. With 0 the factors
// already held are used as they are.
void SharpenFilter::setParameter(float sharpness, int amount) {
    _sharpness = sharpness;
    _amount = amount;
}

void SharpenFilter::initSprite(FilteredSprite* sprite) {
    // An amount of 2 on a sprite of 200 by 100 gives a width factor of 0.01 and a height factor of
    // 0.02. The two sides are tested separately, so a sprite empty in one direction still gets the
    // other factor. The factors belong to this sprite's size and are worked out again for the next
    // one.
    if (_amount != 0 && sprite) {
        const Size& size = sprite->getContentSize();
        // An empty sprite keeps the factors it had rather than dividing by zero.
        if (size.width > 0.0f) _widthFactor = static_cast<float>(_amount) / size.width;
        if (size.height > 0.0f) _heightFactor = static_cast<float>(_amount) / size.height;
    }
    ensureProgram();
    Filter::initSprite(sprite);
}

GLProgram* SharpenFilter::createProgram() {
    return programFrom(src::sharpenVert, src::sharpenFrag);
}

void SharpenFilter::bindAttributes(GLProgram* program) {
    bindStandardAttributes(program, true);
}

void SharpenFilter::applyUniforms(GLProgram* /*program*/) {
    if (!_programState) return;
    _programState->setUniformFloat("u_sharpness", _sharpness);
    _programState->setUniformFloat("u_widthFactor", _widthFactor);
    _programState->setUniformFloat("u_heightFactor", _heightFactor);
}

// ---- DropShadowFilter ----

DropShadowFilter::DropShadowFilter() {
    _programKey = "btFilterShader_drop_shadow";
}

DropShadowFilter* DropShadowFilter::create() {
    return autoreleased(new (std::nothrow) DropShadowFilter());
}

// There is nothing to tune. The one uniform, the resolution, is filled in by initSprite.
void DropShadowFilter::setParameter() {}

void DropShadowFilter::initSprite(FilteredSprite* sprite) {
    _resolution = Vec2(480.0f, 320.0f);
    // The shader divides by the resolution: it must reach the program state.
    Filter::initSprite(sprite);
}

GLProgram* DropShadowFilter::createProgram() {
    return programFrom(shaders::positionTextureColorNoMVPVert, src::dropShadowFrag);
}

void DropShadowFilter::bindAttributes(GLProgram* program) {
    bindStandardAttributes(program, true);
}

void DropShadowFilter::applyUniforms(GLProgram* /*program*/) {
    if (_programState) _programState->setUniformVec2("u_resolution", _resolution);
}

// ---- TestFilter ----

TestFilter::TestFilter() {
    _programKey = "btFilterShader_test";
}

TestFilter* TestFilter::create() {
    return autoreleased(new (std::nothrow) TestFilter());
}

void TestFilter::setParameter() {}

// Besides the fixed resolution, this notes the GL name of the sprite's own texture, or 0 without
// one, as the fallback for applyUniforms. It is a plain number and keeps no texture alive, and it
// follows a change of the sprite's texture only when initSprite runs again.
void TestFilter::initSprite(FilteredSprite* sprite) {
    _resolution = Vec2(480.0f, 320.0f);
    Texture2D* own = sprite ? sprite->getTexture() : nullptr;
    _spriteTexture = own ? own->getName() : 0;
    Filter::initSprite(sprite);
}

GLProgram* TestFilter::createProgram() {
    return programFrom(shaders::positionTextureColorNoMVPVert, src::testFrag);
}

void TestFilter::bindAttributes(GLProgram* program) {
    bindStandardAttributes(program, true);
}

// The two images are looked up through the texture cache on each call and not held in members. A
// null director or cache ends in the same fallback as a missing image.
void TestFilter::applyUniforms(GLProgram* /*program*/) {
    if (!_programState) return;
    Director* director = Director::getInstance();
    TextureCache* cache = director ? director->getTextureCache() : nullptr;
    Texture2D* mask = cache ? cache->addImage("mask10.png") : nullptr;
    Texture2D* dirt = cache ? cache->addImage("dirt.png") : nullptr;
    // Without either image both samplers read the sprite itself, so the mix changes nothing.
    if (!mask || !dirt) {
        _programState->setUniformTexture("u_texture1", static_cast<GLuint>(_spriteTexture));
        _programState->setUniformTexture("u_mask", static_cast<GLuint>(_spriteTexture));
        return;
    }
    mask->setAntiAliasTexParameters();
    dirt->setAntiAliasTexParameters();
    // The state binds each to its own unit when the quad is drawn.
    _programState->setUniformTexture("u_texture1", dirt);
    _programState->setUniformTexture("u_mask", mask);
}

// ---- MaskFilter ----

MaskFilter::MaskFilter() = default;

MaskFilter* MaskFilter::create() {
    return autoreleased(new (std::nothrow) MaskFilter());
}

// Both setters only store, so their order does not matter. The image is not loaded before
// initSprite, and a bad name shows up there and not here.
MaskFilter* MaskFilter::create(const std::string& maskImage) {
    MaskFilter* filter = create();
    if (filter) {
        filter->setParameter(maskImage);
        filter->setIsSpriteFrame(false);
    }
    return filter;
}

MaskFilter* MaskFilter::createWithSpriteFrameName(const std::string& maskFrame) {
    MaskFilter* filter = create();
    if (filter) {
        filter->setParameter(maskFrame);
        filter->setIsSpriteFrame(true);
    }
    return filter;
}

// With an empty name initSprite returns at once and the sprite keeps its picture.
void MaskFilter::setParameter(const std::string& maskName) {
    _maskName = maskName;
}

void MaskFilter::setIsSpriteFrame(bool isSpriteFrame) {
    _isSpriteFrame = isSpriteFrame;
}

// Draws the mask and the sprite's image into a render texture, blended so that the mask's alpha
// cuts the image, then makes the result the sprite's texture. Filter::initSprite is not called,
// since no program is involved. Every early return comes before the sprite is touched, so a
// failure leaves it showing what it did. Each run starts from the sprite's current texture, which
// an earlier run may have replaced.
void MaskFilter::initSprite(FilteredSprite* sprite) {
    if (!sprite || _maskName.empty()) return;
    Texture2D* image = sprite->getTexture();
    if (!image) return;
    Sprite* mask = _isSpriteFrame ? Sprite::createWithSpriteFrameName(_maskName) : Sprite::create(_maskName);
    // The rect and the rotation flag are passed on so that a sprite cut from a larger sheet
    // contributes only its own part, the right way round.
    Sprite* content =
        Sprite::createWithTexture(image, sprite->getTextureRect(), sprite->isTextureRectRotated());
    if (!mask || !content) return;
    // The image decides the size of the target. The mask is not scaled to fit: it is drawn at its
    // own size from the same corner, so a mask meant to cover the whole image should be as large
    // as the image.
    const Size size = content->getContentSize();
    RenderTexture* target =
        RenderTexture::create(clampToInteger<int>(size.width), clampToInteger<int>(size.height));
    Director* director = Director::getInstance();
    Renderer* renderer = director ? director->getRenderer() : nullptr;
    if (!target || !renderer) return;

    // Both are drawn upside down, so that the target's texture (whose first row is the bottom one)
    // shows upright on the sprite.
    for (Sprite* part : {mask, content}) {
        // Puts the lower left corner of both parts on the target's origin, so that they line up
        // and fill it. With a centre anchor at the same position only a quarter of the image would
        // fall inside.
        part->setAnchorPoint(Vec2(0.0f, 0.0f));
        part->setPosition(Vec2(0.0f, 0.0f));
        part->setFlippedY(true);
    }
    // The mask writes its alpha into the target; the image is then scaled by it.
    mask->setBlendFunc(BlendFunc{GL_ONE, GL_ZERO});
    // The image's colour is multiplied by the alpha already in the target, and the old colour is
    // dropped. Where the mask left an alpha of 0.5, an image pixel of (0.8, 0.4, 0.2, 1) becomes
    // (0.4, 0.2, 0.1, 0.5); where it left 0, the pixel vanishes.
    content->setBlendFunc(BlendFunc{GL_DST_ALPHA, GL_ZERO});

    // The drawing runs when the frame is rendered: everything it points at stays until then.
    renderer->retainUntilDrawn(target);
    renderer->retainUntilDrawn(mask);
    renderer->retainUntilDrawn(content);
    // The visits must lie between begin and end to land in the target. The mask goes first because
    // the image's blend reads the alpha it leaves; in the other order the mask would overwrite the
    // image.
    target->begin();
    mask->visit();
    content->visit();
    target->end();

    // The texture is handed over now although its pixels are only drawn when the frame is
    // rendered.
    Texture2D* composed = target->getSprite() ? target->getSprite()->getTexture() : nullptr;
    if (!composed) return;
    sprite->setTexture(composed);
    // The old rect referred to the old texture. A sprite cut from a sheet at (300, 40) with a size
    // of 64 by 64 now has a texture holding just that piece, so its rect has to start at (0, 0).
    sprite->setTextureRect(Rect(0.0f, 0.0f, size.width, size.height));
}

// ---- RGBFilter ----

RGBFilter::RGBFilter() {
    _programKey = "btFilterShader_rgb";
}

RGBFilter* RGBFilter::create() {
    return autoreleased(new (std::nothrow) RGBFilter());
}

RGBFilter* RGBFilter::create(float red, float green, float blue) {
    RGBFilter* filter = create();
    if (filter) filter->setParameter(red, green, blue);
    return filter;
}

// The three adjustments are stored without limits; a caller who needs a range has to keep to it.
void RGBFilter::setParameter(float red, float green, float blue) {
    _red = red;
    _green = green;
    _blue = blue;
    ensureProgram();
}

GLProgram* RGBFilter::createProgram() {
    return programFrom(shaders::positionTextureColorNoMVPVert, src::rgbFrag);
}

void RGBFilter::bindAttributes(GLProgram* program) {
    bindStandardAttributes(program, false);
}

void RGBFilter::applyUniforms(GLProgram* /*program*/) {
    if (!_programState) return;
    _programState->setUniformFloat("u_redAdj", _red);
    _programState->setUniformFloat("u_greenAdj", _green);
    _programState->setUniformFloat("u_blueAdj", _blue);
}

// ---- HazeFilter ----

HazeFilter::HazeFilter() {
    _programKey = "btFilterShader_haze";
}

HazeFilter* HazeFilter::create() {
    return autoreleased(new (std::nothrow) HazeFilter());
}

HazeFilter* HazeFilter::create(float hazeDistance, float slope) {
    HazeFilter* filter = create();
    if (filter) filter->setParameter(hazeDistance, slope);
    return filter;
}

// Both values are held to -0.5 to 0.5 before they are stored, so a distance of 0.8 becomes 0.5 and
// a slope of -0.7 becomes -0.5. The shader thus sees no larger value set through here.
void HazeFilter::setParameter(float hazeDistance, float slope) {
    _hazeDistance = clampParameter(hazeDistance, -0.5f, 0.5f);
    _slope = clampParameter(slope, -0.5f, 0.5f);
    ensureProgram();
}

GLProgram* HazeFilter::createProgram() {
    return programFrom(shaders::positionTextureColorNoMVPVert, src::hazeFrag);
}

void HazeFilter::bindAttributes(GLProgram* program) {
    bindStandardAttributes(program, false);
}

void HazeFilter::applyUniforms(GLProgram* /*program*/) {
    if (!_programState) return;
    _programState->setUniformFloat("u_hazeDistance", _hazeDistance);
    _programState->setUniformFloat("u_slope", _slope);
}

}  // namespace extension
}  // namespace bolt
