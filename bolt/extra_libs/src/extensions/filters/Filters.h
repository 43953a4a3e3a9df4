#pragma once

#include <string>

#include "bolt/extra_libs/src/extensions/filters/Filter.h"
#include "bolt/foundation/math/Color.h"
#include "bolt/foundation/math/Vec2.h"

namespace bolt {
namespace extension {

// The built-in filters. Each is a program key, a pair of shader sources, its parameters and the rule
// that turns them into uniform values. Filters whose parameters depend on the sprite compute them
// again in every initSprite. No filter reports errors: a clamped parameter is stored clamped.

class SepiaFilter : public Filter {
public:
    static SepiaFilter* create();
    // The number is ignored; the program is built.
    static SepiaFilter* create(float param);
    void setParameter();

protected:
    SepiaFilter();
    GLProgram* createProgram() override;
    void bindAttributes(GLProgram* program) override;
};

class GrayFilter : public Filter {
public:
    // Every form builds the program.
    static GrayFilter* create();
    static GrayFilter* create(const Color4F& weights);
    static GrayFilter* create(float r, float g, float b, float a);
    void setParameter(const Color4F& weights);
    void setParameter(float r, float g, float b, float a);
    const Color4F& getWeights() const { return _weights; }

protected:
    GrayFilter();
    GLProgram* createProgram() override;
    void bindAttributes(GLProgram* program) override;
    void applyUniforms(GLProgram* program) override;

    Color4F _weights{0.299f, 0.587f, 0.114f, 0.0f};
};

// The one-number colour adjustments: setParameter clamps (or converts) and builds.
class ExposureFilter : public SingleFloatParamFilter {
public:
    static ExposureFilter* create();
    static ExposureFilter* create(float exposure);
    // Clamped to [-10, 10].
    void setParameter(float exposure) override;

protected:
    ExposureFilter();
    GLProgram* createProgram() override;
    void bindAttributes(GLProgram* program) override;
    void applyUniforms(GLProgram* program) override;
};

class ContrastFilter : public SingleFloatParamFilter {
public:
    static ContrastFilter* create();
    static ContrastFilter* create(float contrast);
    // Clamped to [0, 4].
    void setParameter(float contrast) override;

protected:
    ContrastFilter();
    GLProgram* createProgram() override;
    void bindAttributes(GLProgram* program) override;
    void applyUniforms(GLProgram* program) override;
};

class GammaFilter : public SingleFloatParamFilter {
public:
    static GammaFilter* create();
    static GammaFilter* create(float gamma);
    // Clamped to [0, 3].
    void setParameter(float gamma) override;

protected:
    GammaFilter();
    GLProgram* createProgram() override;
    void bindAttributes(GLProgram* program) override;
    void applyUniforms(GLProgram* program) override;
};

class SaturationFilter : public SingleFloatParamFilter {
public:
    static SaturationFilter* create();
    static SaturationFilter* create(float saturation);
    // Clamped to [0, 2].
    void setParameter(float saturation) override;

protected:
    SaturationFilter();
    GLProgram* createProgram() override;
    void bindAttributes(GLProgram* program) override;
    void applyUniforms(GLProgram* program) override;
};

class BrightnessFilter : public SingleFloatParamFilter {
public:
    static BrightnessFilter* create();
    static BrightnessFilter* create(float brightness);
    // Clamped to [-1, 1].
    void setParameter(float brightness) override;

protected:
    BrightnessFilter();
    GLProgram* createProgram() override;
    void bindAttributes(GLProgram* program) override;
    void applyUniforms(GLProgram* program) override;
};

class HueFilter : public SingleFloatParamFilter {
public:
    static HueFilter* create();
    static HueFilter* create(float degrees);
    // Stores the remainder of degrees / 360 (keeping the sign) in radians.
    void setParameter(float degrees) override;

protected:
    HueFilter();
    GLProgram* createProgram() override;
    void bindAttributes(GLProgram* program) override;
    void applyUniforms(GLProgram* program) override;
};

// The blurs keep their radius beside the unused single parameter.
class BlurBaseFilter : public SingleFloatParamFilter {
public:
    // Stores the blur radius and builds.
    void setParameter(float radius) override;
    float getBlurRadius() const { return _blurRadius; }

protected:
    BlurBaseFilter() = default;
    void bindAttributes(GLProgram* program) override;
    void applyUniforms(GLProgram* program) override;

    float _blurRadius = 0.1f;
};

class HBlurFilter : public BlurBaseFilter {
public:
    static HBlurFilter* create();
    static HBlurFilter* create(float radius);

protected:
    HBlurFilter();
    GLProgram* createProgram() override;
};

class VBlurFilter : public BlurBaseFilter {
public:
    static VBlurFilter* create();
    static VBlurFilter* create(float radius);

protected:
    VBlurFilter();
    GLProgram* createProgram() override;
};

// Nine taps a step of radius / resolution apart; the resolution is 1024 once set up on a sprite.
class GaussianHBlurFilter : public BlurBaseFilter {
public:
    static GaussianHBlurFilter* create();
    static GaussianHBlurFilter* create(float radius);
    void initSprite(FilteredSprite* sprite) override;
    float getResolution() const { return _resolution; }

protected:
    GaussianHBlurFilter();
    GLProgram* createProgram() override;
    void applyUniforms(GLProgram* program) override;

    float _resolution = 800.0f;
};

class GaussianVBlurFilter : public BlurBaseFilter {
public:
    static GaussianVBlurFilter* create();
    static GaussianVBlurFilter* create(float radius);
    void initSprite(FilteredSprite* sprite) override;
    float getResolution() const { return _resolution; }

protected:
    GaussianVBlurFilter();
    GLProgram* createProgram() override;
    void applyUniforms(GLProgram* program) override;

    float _resolution = 800.0f;
};

class ZoomBlurFilter : public Filter {
public:
    static ZoomBlurFilter* create();
    static ZoomBlurFilter* create(float blurSize, float centerX, float centerY);
    void setParameter(float blurSize, float centerX, float centerY);

protected:
    ZoomBlurFilter();
    GLProgram* createProgram() override;
    void bindAttributes(GLProgram* program) override;
    void applyUniforms(GLProgram* program) override;

    float _blurSize = 1.0f;
    float _centerX = 0.5f;
    float _centerY = 0.5f;
};

// Blurs along a direction (degrees from the sprite's x axis towards its y axis); each of the four
// steps either way is blur size / the sprite's width long.
class MotionBlurFilter : public Filter {
public:
    static MotionBlurFilter* create();
    static MotionBlurFilter* create(float blurSize, float angle);
    // A negative size becomes 0. The step is computed when the filter is set up on a sprite.
    void setParameter(float blurSize, float angle);
    void initSprite(FilteredSprite* sprite) override;
    const Vec2& getTexelStep() const { return _texelStep; }

protected:
    MotionBlurFilter();
    GLProgram* createProgram() override;
    void bindAttributes(GLProgram* program) override;
    void applyUniforms(GLProgram* program) override;

    float _blurSize = 1.0f;
    float _angle = 0.0f;
    Vec2 _texelStep;
};

// Either fixed neighbour distances (sharpness, width factor, height factor) or an amount in points
// that becomes distances from the sprite's size when set up on it.
class SharpenFilter : public Filter {
public:
    static SharpenFilter* create();
    static SharpenFilter* create(float sharpness, float widthFactor, float heightFactor);
    static SharpenFilter* create(float sharpness, int amount);
    void setParameter(float sharpness, float widthFactor, float heightFactor);
    void setParameter(float sharpness, int amount);
    void initSprite(FilteredSprite* sprite) override;
    float getWidthFactor() const { return _widthFactor; }
    float getHeightFactor() const { return _heightFactor; }

protected:
    SharpenFilter();
    GLProgram* createProgram() override;
    void bindAttributes(GLProgram* program) override;
    void applyUniforms(GLProgram* program) override;

    float _sharpness = 0.0f;
    float _widthFactor = 0.0f;
    float _heightFactor = 0.0f;
    int32_t _amount = 0;
};

// A vignette over a sepia tone, placed by the fragment's window position against a 480 x 320 frame.
class DropShadowFilter : public Filter {
public:
    static DropShadowFilter* create();
    // Does nothing: the filter has no parameters.
    void setParameter();
    void initSprite(FilteredSprite* sprite) override;
    const Vec2& getResolution() const { return _resolution; }

protected:
    DropShadowFilter();
    GLProgram* createProgram() override;
    void bindAttributes(GLProgram* program) override;
    void applyUniforms(GLProgram* program) override;

    Vec2 _resolution;
};

// Mixes a dirt image over the sprite by a mask image's alpha ("dirt.png", "mask10.png"); without
// those images it shows the sprite as it is.
class TestFilter : public Filter {
public:
    static TestFilter* create();
    void setParameter();
    void initSprite(FilteredSprite* sprite) override;

protected:
    TestFilter();
    GLProgram* createProgram() override;
    void bindAttributes(GLProgram* program) override;
    void applyUniforms(GLProgram* program) override;

    Vec2 _resolution;
    // The sprite's own texture, which stands in for missing images (mixing it with itself).
    unsigned int _spriteTexture = 0;
};

// Not a shader: it gives the sprite a new texture, the sprite's image with each pixel multiplied by
// the mask's alpha there. The mask is a sprite frame by default, an image file when so flagged.
class MaskFilter : public Filter {
public:
    static MaskFilter* create();
    // The mask is the image file of that name.
    static MaskFilter* create(const std::string& maskImage);
    // The mask is the sprite frame of that name.
    static MaskFilter* createWithSpriteFrameName(const std::string& maskFrame);
    void setParameter(const std::string& maskName);
    // True: the name is a sprite frame; false: an image file.
    void setIsSpriteFrame(bool isSpriteFrame);
    bool isSpriteFrame() const { return _isSpriteFrame; }
    const std::string& getMaskName() const { return _maskName; }
    // Replaces the sprite's texture; a missing mask or a sprite without a texture changes nothing.
    void initSprite(FilteredSprite* sprite) override;

protected:
    MaskFilter();

    std::string _maskName;
    bool _isSpriteFrame = false;
};

class RGBFilter : public Filter {
public:
    static RGBFilter* create();
    static RGBFilter* create(float red, float green, float blue);
    void setParameter(float red, float green, float blue);

protected:
    RGBFilter();
    GLProgram* createProgram() override;
    void bindAttributes(GLProgram* program) override;
    void applyUniforms(GLProgram* program) override;

    float _red = 1.0f;
    float _green = 1.0f;
    float _blue = 1.0f;
};

class HazeFilter : public Filter {
public:
    static HazeFilter* create();
    static HazeFilter* create(float hazeDistance, float slope);
    // Both clamped to [-0.5, 0.5].
    void setParameter(float hazeDistance, float slope);
    float getHazeDistance() const { return _hazeDistance; }
    float getSlope() const { return _slope; }

protected:
    HazeFilter();
    GLProgram* createProgram() override;
    void bindAttributes(GLProgram* program) override;
    void applyUniforms(GLProgram* program) override;

    float _hazeDistance = 0.0f;
    float _slope = 0.0f;
};

}  // namespace extension
}  // namespace bolt
