#pragma once

#include <vector>

#include "bolt/foundation/math/Geometry.h"
#include "bolt/foundation/math/Vec2.h"
#include "bolt/text-and-drawing/grid-actions/GridAction.h"

namespace bolt {

// The tiled effects move whole tiles of a TiledGrid3D. Every update starts again from the tiles'
// original geometry, so an effect never drifts. Tiles are visited column by column (column in the
// outer loop, row in the inner one), which fixes the order in which random numbers are drawn.
// Random numbers come from the C library's rand, shared with every other user of it.

// Shakes every tile corner by a random whole number of points in -range .. range - 1 on every
// frame; z only with shake Z.
class ShakyTiles3D : public TiledGrid3DAction {
public:
    // Null for a range below 1 (the offsets are taken modulo twice the range).
    static ShakyTiles3D* create(float duration, const Size& gridSize, int range, bool shakeZ);

    bool initWithDuration(float duration, const Size& gridSize, int range, bool shakeZ);

    ShakyTiles3D* clone() const override;
    void update(float t) override;

protected:
    ShakyTiles3D() = default;

    int _randrange = 0;
    bool _shakeZ = false;
};

// Like ShakyTiles3D, but the tiles are scattered once, by the first update after creation, and
// stay where they landed.
class ShatteredTiles3D : public TiledGrid3DAction {
public:
    // Null for a range below 1.
    static ShatteredTiles3D* create(float duration, const Size& gridSize, int range, bool shatterZ);

    bool initWithDuration(float duration, const Size& gridSize, int range, bool shatterZ);

    ShatteredTiles3D* clone() const override;
    void update(float t) override;

protected:
    ShatteredTiles3D() = default;

    int _randrange = 0;
    bool _once = false;
    bool _shatterZ = false;
};

// Slides every tile to the place of another one, following a random permutation of the tiles
// drawn at start from the seed (a seed of all ones leaves the random generator unseeded).
class ShuffleTiles : public TiledGrid3DAction {
public:
    static ShuffleTiles* create(float duration, const Size& gridSize, unsigned int seed);

    bool initWithDuration(float duration, const Size& gridSize, unsigned int seed);

    // The offset, in whole tiles, from tile (column, row) to the place it moves to; zero before
    // the action has started or outside the grid.
    Size getDelta(const Size& pos) const;

    ShuffleTiles* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    ShuffleTiles() = default;

    struct Tile {
        Vec2 position;
        Vec2 startPosition;
        Size delta;
    };

    unsigned int _seed = 0;
    unsigned int _tilesCount = 0;
    std::vector<unsigned int> _tilesOrder;
    std::vector<Tile> _tiles;
};

// Turns tiles off one by one in a random order drawn at start from the seed: at progress t the
// first t x (tile count) tiles of the order are off, the others on.
class TurnOffTiles : public TiledGrid3DAction {
public:
    // Seed 0.
    static TurnOffTiles* create(float duration, const Size& gridSize);
    static TurnOffTiles* create(float duration, const Size& gridSize, unsigned int seed);

    bool initWithDuration(float duration, const Size& gridSize, unsigned int seed);

    // The original tile, or all twelve coordinates 0 (nothing drawn).
    void turnOnTile(const Vec2& pos);
    void turnOffTile(const Vec2& pos);

    TurnOffTiles* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    TurnOffTiles() = default;

    unsigned int _seed = 0;
    unsigned int _tilesCount = 0;
    std::vector<unsigned int> _tilesOrder;
};

// Lifts each tile as a whole on a sine wave running diagonally across the grid.
class WavesTiles3D : public TiledGrid3DAction {
public:
    static WavesTiles3D* create(float duration, const Size& gridSize, unsigned int waves, float amplitude);

    bool initWithDuration(float duration, const Size& gridSize, unsigned int waves, float amplitude);

    float getAmplitude() const { return _amplitude; }
    void setAmplitude(float amplitude) { _amplitude = amplitude; }
    float getAmplitudeRate() const { return _amplitudeRate; }
    void setAmplitudeRate(float amplitudeRate) { _amplitudeRate = amplitudeRate; }

    WavesTiles3D* clone() const override;
    void update(float t) override;

protected:
    WavesTiles3D() = default;

    unsigned int _waves = 0;
    float _amplitude = 0.0f;
    float _amplitudeRate = 1.0f;
};

// Makes the tiles jump in z, neighbours in opposite phase like the squares of a chessboard.
class JumpTiles3D : public TiledGrid3DAction {
public:
    static JumpTiles3D* create(float duration, const Size& gridSize, unsigned int numberOfJumps,
                               float amplitude);

    bool initWithDuration(float duration, const Size& gridSize, unsigned int numberOfJumps, float amplitude);

    float getAmplitude() const { return _amplitude; }
    void setAmplitude(float amplitude) { _amplitude = amplitude; }
    float getAmplitudeRate() const { return _amplitudeRate; }
    void setAmplitudeRate(float amplitudeRate) { _amplitudeRate = amplitudeRate; }

    JumpTiles3D* clone() const override;
    void update(float t) override;

protected:
    JumpTiles3D() = default;

    unsigned int _jumps = 0;
    float _amplitude = 0.0f;
    float _amplitudeRate = 1.0f;
};

// Slides the rows of a 1 x rows grid out of the window, even rows to the left and odd rows to the
// right, one window width by the end.
class SplitRows : public TiledGrid3DAction {
public:
    static SplitRows* create(float duration, unsigned int rows);

    bool initWithDuration(float duration, unsigned int rows);

    SplitRows* clone() const override;
    // Also takes the window's size in pixels from the director.
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    SplitRows() = default;

    unsigned int _rows = 0;
    Size _winSize;
};

// Slides the columns of a columns x 1 grid out of the window, even columns down and odd columns
// up, one window height by the end.
class SplitCols : public TiledGrid3DAction {
public:
    static SplitCols* create(float duration, unsigned int cols);

    bool initWithDuration(float duration, unsigned int cols);

    SplitCols* clone() const override;
    // Also takes the window's size in pixels from the director.
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    SplitCols() = default;

    unsigned int _cols = 0;
    Size _winSize;
};

}  // namespace bolt
