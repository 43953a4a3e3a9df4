#pragma once

#include "bolt/foundation/math/Geometry.h"
#include "bolt/foundation/math/Vec2.h"
#include "bolt/text-and-drawing/grid-actions/GridAction.h"

namespace bolt {

// Fades the picture out tile by tile from the top-right corner: each update asks testFunc how far
// the front has gone past tile (column, row). 0 turns the tile off, 1 or more leaves it whole, and
// anything between shrinks it (transformTile) by that much. The subclasses change the direction.
class FadeOutTRTiles : public TiledGrid3DAction {
public:
    static FadeOutTRTiles* create(float duration, const Size& gridSize);

    // ((column + row) / (W + H) x t)^6, 1 at t = 0.
    virtual float testFunc(const Size& pos, float time);
    // The original tile, or all twelve coordinates 0 (nothing drawn).
    void turnOnTile(const Vec2& pos);
    void turnOffTile(const Vec2& pos);
    // Shrinks the tile toward its centre by half a step times (1 - distance) on each side.
    virtual void transformTile(const Vec2& pos, float distance);

    FadeOutTRTiles* clone() const override;
    void update(float t) override;

protected:
    FadeOutTRTiles() = default;
};

// Fades out from the bottom-left corner.
class FadeOutBLTiles : public FadeOutTRTiles {
public:
    static FadeOutBLTiles* create(float duration, const Size& gridSize);

    // ((W + H) x (1 - t) / (column + row))^6, 1 for tile (0, 0).
    float testFunc(const Size& pos, float time) override;

    FadeOutBLTiles* clone() const override;

protected:
    FadeOutBLTiles() = default;
};

// Fades out upwards, row by row from the bottom.
class FadeOutUpTiles : public FadeOutTRTiles {
public:
    static FadeOutUpTiles* create(float duration, const Size& gridSize);

    // (row / (H x t))^6, 1 at t = 0.
    float testFunc(const Size& pos, float time) override;
    // Shrinks the tile toward its middle row only (y), by half a step times (1 - distance).
    void transformTile(const Vec2& pos, float distance) override;

    FadeOutUpTiles* clone() const override;

protected:
    FadeOutUpTiles() = default;
};

// Fades out downwards, row by row from the top.
class FadeOutDownTiles : public FadeOutUpTiles {
public:
    static FadeOutDownTiles* create(float duration, const Size& gridSize);

    // (H x (1 - t) / row)^6, 1 for row 0.
    float testFunc(const Size& pos, float time) override;

    FadeOutDownTiles* clone() const override;

protected:
    FadeOutDownTiles() = default;
};

}  // namespace bolt
