#pragma once

#include <cstdint>

#include "bolt/foundation/math/Color.h"
#include "bolt/foundation/math/Vec2.h"
#include "bolt/renderer/commands/CustomCommand.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/text-and-drawing/drawing/ColorTexVertex2D.h"

namespace bolt {

class Renderer;
class Sprite;

// Shows part of a sprite's image by a percentage: a clock-hand sweep around a midpoint (a triangle
// fan) or a bar growing from a midpoint (triangle strips). The sprite is only the source of the
// texture, rectangle, geometry, colour and blend function: it is retained but never added as a
// child. The few vertices are rebuilt when the percentage changes, not every frame.
class ProgressTimer : public Node {
public:
    enum class Type : int32_t { RADIAL = 0, BAR = 1 };

    // Null makes a timer without an image, which draws nothing until it is given a sprite.
    static ProgressTimer* create(Sprite* sprite);

    ~ProgressTimer() override;

    bool initFromSprite(Sprite* sprite);

    // Clamped to 0..100; the only setter that rebuilds the vertices.
    void setPercentage(float percentage);
    float getPercentage() const { return _percentage; }

    // Unit coordinates of the sprite, each clamped to 0..1. Kept for the next rebuild; a radial
    // rebuild that keeps its vertex count keeps the centre it was built with.
    void setMidpoint(const Vec2& midpoint);
    const Vec2& getMidpoint() const { return _midpoint; }

    // How much each axis of the bar grows with the percentage (0: that axis is always full).
    void setBarChangeRate(const Vec2& rate) { _barChangeRate = rate; }
    const Vec2& getBarChangeRate() const { return _barChangeRate; }

    // Changing the type, the sprite or the reverse flag (through setReverseProgress) drops the
    // vertices: nothing is drawn until the next percentage change.
    void setType(Type type);
    Type getType() const { return _type; }

    // Retained, never drawn: a sprite that holds the timer (an ancestor of it, or through other
    // strong links) is kept too, with a warning.
    void setSprite(Sprite* sprite);
    Sprite* getSprite() const { return _sprite; }

    // Radial: sweep counter-clockwise; bar: show the outside of the bar.
    void setReverseProgress(bool reverse);
    // The same flag without dropping the vertices; it takes effect at the next percentage change.
    void setReverseDirection(bool reverse) { _reverseDirection = reverse; }
    bool isReverseDirection() const { return _reverseDirection; }

    void setAnchorPoint(const Vec2& anchorPoint) override;

    // Colour and opacity are the sprite's.
    const Color3B& getColor() const override;
    void setColor(const Color3B& color) override;
    uint8_t getOpacity() const override;
    void setOpacity(uint8_t opacity) override;

    using Node::draw;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // The vertices as the last rebuild left them (null and 0 while there are none).
    const ColorTexVertex2D* getVertexData() const { return _vertexData; }
    int getVertexDataCount() const { return _vertexDataCount; }

    // Corner i (0..3) of the unit square in sweep order for the direction; (0, 0) for other i.
    static Vec2 boundaryTexCoord(int index, bool reverse);

protected:
    ProgressTimer();

    void updateColor() override;
    void updateProgress();
    void updateRadial();
    void updateBar();
    // The texture coordinate and position of a unit point of the sprite.
    Tex2F textureCoordFromAlphaPoint(const Vec2& alpha) const;
    Vec2 vertexFromAlphaPoint(const Vec2& alpha) const;
    void setVertexFromAlphaPoint(int index, const Vec2& alpha);
    void freeVertexData();
    void allocateVertexData(int count);

    void onDraw(Renderer* renderer, const Mat4& transform);

    Type _type = Type::RADIAL;
    Vec2 _midpoint;
    Vec2 _barChangeRate;
    float _percentage = 0.0f;
    Sprite* _sprite = nullptr;
    int _vertexDataCount = 0;
    ColorTexVertex2D* _vertexData = nullptr;
    CustomCommand _customCommand;
    bool _reverseDirection = false;
    // The direction the radial fan's fixed corners were laid for: they are only reused for it.
    bool _vertexDataReversed = false;
};

}  // namespace bolt
