#pragma once

#include <string>

#include "bolt/foundation/math/Color.h"
#include "bolt/foundation/math/Vec2.h"
#include "bolt/foundation/math/Vec3.h"
#include "bolt/renderer/commands/CustomCommand.h"
#include "bolt/scene/layers/Layer.h"
#include "bolt/scene/sprites/TextureProtocol.h"

namespace bolt {

// A layer that fills its content rectangle with one colour (times its opacity). Its corners are
// transformed on the CPU, so its program applies only the projection.
class LayerColor : public Layer, public BlendProtocol {
public:
    // Transparent black over the window.
    static LayerColor* create();
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);

    ~LayerColor() override;

    std::string getDescription() const override;
    bool init() override;
    virtual bool initWithColor(const Color4B& color, float width, float height);
    bool initWithColor(const Color4B& color);

    void setContentSize(const Size& size) override;
    void changeWidthAndHeight(float width, float height);
    void changeWidth(float width);
    void changeHeight(float height);

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }

    // Node space corners 0 (0, 0), 1 (w, 0), 2 (0, h), 3 (w, h), their colours, and the corners
    // after the model-view transform of the last draw.
    const Vec2* getCornerPositions() const { return _squareVertices; }
    const Color4F* getCornerColors() const { return _squareColors; }
    const Vec3* getTransformedCorners() const { return _noMVPVertices; }

protected:
    LayerColor();

    void updateColor() override;
    void onDraw(Renderer* renderer, const Mat4& transform, uint32_t flags);

    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    Vec2 _squareVertices[4];
    Color4F _squareColors[4];
    CustomCommand _customCommand;
    Vec3 _noMVPVertices[4];
};

// A colour layer with a linear two-colour gradient along a direction vector: the start colour
// (the node's colour) at the vector's tail, the end colour at its head.
class LayerGradient : public LayerColor {
public:
    // Opaque black to opaque black.
    static LayerGradient* create();
    static LayerGradient* create(const Color4B& start, const Color4B& end);
    static LayerGradient* create(const Color4B& start, const Color4B& end, const Vec2& vector);

    ~LayerGradient() override;

    std::string getDescription() const override;
    bool init() override;
    using LayerColor::initWithColor;
    bool initWithColor(const Color4B& start, const Color4B& end);
    bool initWithColor(const Color4B& start, const Color4B& end, const Vec2& vector);

    void setStartColor(const Color3B& color) { setColor(color); }
    const Color3B& getStartColor() const { return _realColor; }
    void setEndColor(const Color3B& color);
    const Color3B& getEndColor() const { return _endColor; }
    void setStartOpacity(uint8_t opacity);
    uint8_t getStartOpacity() const { return _startOpacity; }
    void setEndOpacity(uint8_t opacity);
    uint8_t getEndOpacity() const { return _endOpacity; }
    void setVector(const Vec2& vector);
    const Vec2& getVector() const { return _alongVector; }
    // With compression the pure colours are reached at the corners furthest along any direction;
    // without it only along exact diagonals.
    void setCompressedInterpolation(bool compress);
    bool isCompressedInterpolation() const { return _compressedInterpolation; }

protected:
    LayerGradient();

    void updateColor() override;

    Color3B _endColor = Color3B(0, 0, 0);
    uint8_t _startOpacity = 255;
    uint8_t _endOpacity = 255;
    Vec2 _alongVector = Vec2(0.0f, -1.0f);
    bool _compressedInterpolation = true;
};

}  // namespace bolt
