/*
 * Moves, shakes, hides or lifts the separate tiles of a tiled grid as time runs from 0 to 1. The
 * updates take a tile's original corners, change them and store the result, so offsets do not pile
 * up from one update to the next. ShuffleTiles and TurnOffTiles draw a random tile order at start,
 * and SplitRows and SplitCols read the window size there, so these four must be started before
 * they are updated. The random effects share the C library's generator, which makes the number and
 * order of draws part of the result.
 */
#include "bolt/text-and-drawing/grid-actions/TiledGridActions.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <utility>

#include "bolt/director/ContentScale.h"
#include "bolt/director/Director.h"
#include "bolt/foundation/math/NumberCast.h"

namespace bolt {

namespace tiled_actions_detail {

constexpr float kPi = 3.1415927f;
// A seed with all 32 bits set means "do not reseed the generator".
constexpr unsigned int kNoSeed = 0xFFFFFFFFu;

// Adds (rand() mod 2 x range) - range to the corners' x, then y, then (with shakeZ) z, in the
// corner order bl, br, tl, tr within each coordinate.
void shakeTile(TileQuad& quad, int range, bool shakeZ) {
    // The span is taken in 64 bits so that the largest ranges do not overflow.
    const long long span = 2LL * range;
    // The lower bound can occur, the upper one cannot: with range 3 the span is 6, the remainder
    // is 0 to 5 and the offset is -3 to 2.
    const auto offset = [range, span]() { return static_cast<float>(std::rand() % span - range); };
    Vec3* corners[4] = {&quad.bl, &quad.br, &quad.tl, &quad.tr};
    // One loop per coordinate fixes which draw goes to which corner; merging the loops would
    // change the picture a given seed produces.
    for (Vec3* c : corners) c->x += offset();
    for (Vec3* c : corners) c->y += offset();
    if (shakeZ) {
        for (Vec3* c : corners) c->z += offset();
    }
}

// The offsets are taken modulo twice the range: below 1 there is no span to draw from.
bool validRange(int range) {
    return range >= 1;
}

// The random order of the tiles both ShuffleTiles and TurnOffTiles draw at start.
std::vector<unsigned int> shuffledOrder(unsigned int seed, unsigned int count) {
    // Any other seed, 0 included, restarts the process-wide generator, so the same seed and count
    // give the same order again, and later rand() users are affected too.
    if (seed != kNoSeed) std::srand(seed);
    std::vector<unsigned int> order(count);
    for (unsigned int k = 0; k < count; ++k) order[k] = k;
    // A shuffle from the end: slot i swaps with a random slot from 0 to i and is then final. With
    // 4 tiles, slot 3 picks from 0 to 3, then slot 2 from 0 to 2. The last pass swaps slot 0 with
    // itself but still uses up one draw. The index is signed so that a count of 0 starts at -1 and
    // skips the loop.
    for (long i = static_cast<long>(count) - 1; i >= 0; --i) {
        const long j = std::rand() % (i + 1);
        std::swap(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(j)]);
    }
    return order;
}

unsigned int tileCount(const Size& gridSize) {
    const float count = gridSize.width * gridSize.height;
    // Written so that NaN fails the comparison and also gives 0 tiles.
    return count >= 1.0f ? static_cast<unsigned int>(count) : 0u;
}

// The window size multiplied by the content scale factor; the split effects use it as the full
// distance to travel.
Size windowSizeInPixels() {
    return Director::getInstance()->getWinSize() * usableContentScaleFactor();
}

// Every corner moved by the same offset.
void moveTile(TileQuad& quad, float dx, float dy, float dz) {
    for (Vec3* c : {&quad.bl, &quad.br, &quad.tl, &quad.tr}) {
        c->x += dx;
        c->y += dy;
        c->z += dz;
    }
}

}  // namespace tiled_actions_detail

// ---------------------------------------------------------------------------------------- ShakyTiles3D

ShakyTiles3D* ShakyTiles3D::create(float duration, const Size& gridSize, int range, bool shakeZ) {
    return createInitialised(new (std::nothrow) ShakyTiles3D(), duration, gridSize, range, shakeZ);
}

bool ShakyTiles3D::initWithDuration(float duration, const Size& gridSize, int range, bool shakeZ) {
    // Tested first, because shakeTile takes a remainder by twice the range and a range of 0 would
    // divide by zero. A refusal makes create return null.
    if (!tiled_actions_detail::validRange(range)) return false;
    if (!TiledGrid3DAction::initWithDuration(duration, gridSize)) return false;
    _randrange = range;
    _shakeZ = shakeZ;
    return true;
}

ShakyTiles3D* ShakyTiles3D::clone() const {
    return ShakyTiles3D::create(_duration, _gridSize, _randrange, _shakeZ);
}

// The time is not used: each update draws fresh offsets around the original corners, so the tiles
// jitter within the range and do not drift away.
void ShakyTiles3D::update(float t) {
    for (int i = 0; i < gridColumns(); ++i) {
        for (int j = 0; j < gridRows(); ++j) {
            const Vec2 pos(static_cast<float>(i), static_cast<float>(j));
            TileQuad quad = originalTileAt(pos);
            tiled_actions_detail::shakeTile(quad, _randrange, _shakeZ);
            storeTile(pos, quad);
        }
    }
}

// ------------------------------------------------------------------------------------ ShatteredTiles3D

ShatteredTiles3D* ShatteredTiles3D::create(float duration, const Size& gridSize, int range, bool shatterZ) {
    return createInitialised(new (std::nothrow) ShatteredTiles3D(), duration, gridSize, range, shatterZ);
}

bool ShatteredTiles3D::initWithDuration(float duration, const Size& gridSize, int range, bool shatterZ) {
    if (!tiled_actions_detail::validRange(range)) return false;
    if (!TiledGrid3DAction::initWithDuration(duration, gridSize)) return false;
    // Cleared here, so a newly made clone shatters on its own first update.
    _once = false;
    _randrange = range;
    _shatterZ = shatterZ;
    return true;
}

ShatteredTiles3D* ShatteredTiles3D::clone() const {
    return ShatteredTiles3D::create(_duration, _gridSize, _randrange, _shatterZ);
}

void ShatteredTiles3D::update(float t) {
    // Only the first update moves the tiles. Later ones return at once, which keeps the shattered
    // picture still and draws no more random numbers.
    if (_once) return;
    for (int i = 0; i < gridColumns(); ++i) {
        for (int j = 0; j < gridRows(); ++j) {
            const Vec2 pos(static_cast<float>(i), static_cast<float>(j));
            TileQuad quad = originalTileAt(pos);
            tiled_actions_detail::shakeTile(quad, _randrange, _shatterZ);
            storeTile(pos, quad);
        }
    }
    _once = true;
}

// ---------------------------------------------------------------------------------------- ShuffleTiles

ShuffleTiles* ShuffleTiles::create(float duration, const Size& gridSize, unsigned int seed) {
    return createInitialised(new (std::nothrow) ShuffleTiles(), duration, gridSize, seed);
}

bool ShuffleTiles::initWithDuration(float duration, const Size& gridSize, unsigned int seed) {
    if (!TiledGrid3DAction::initWithDuration(duration, gridSize)) return false;
    _seed = seed;
    return true;
}

ShuffleTiles* ShuffleTiles::clone() const {
    return ShuffleTiles::create(_duration, _gridSize, _seed);
}

// Gives how many columns and rows the tile at a cell has to travel. Cells are numbered column by
// column, and the shuffled order holds the number of the target cell. With 2 rows, cell (0, 1) has
// index 1; if the order holds 4 there, the target is column 4 / 2 = 2, row 4 % 2 = 0, and the
// delta is (2, -1).
Size ShuffleTiles::getDelta(const Size& pos) const {
    const auto rows = static_cast<unsigned int>(gridRows());
    // A cell outside the grid (NaN or past the counter's range included) has no delta.
    if (rows == 0 || pos.width < 0.0f || pos.height < 0.0f || !fitsInteger<unsigned int>(pos.width) ||
        !fitsInteger<unsigned int>(pos.height)) {
        return Size();
    }
    const auto column = static_cast<unsigned int>(pos.width);
    const auto row = static_cast<unsigned int>(pos.height);
    const unsigned long index = static_cast<unsigned long>(column) * rows + row;
    // The row needs its own test: with 2 rows, row 2 of column 0 would give index 2, which is a
    // valid index but belongs to cell (1, 0).
    if (row >= rows || index >= _tilesOrder.size()) return Size();
    const unsigned int n = _tilesOrder[index];
    const unsigned int targetColumn = n / rows;
    const unsigned int targetRow = n % rows;
    // The unsigned difference wraps when the target lies before the cell; going through int turns
    // it back into a negative number. Row 0 minus row 1 becomes -1 instead of about 4.29 billion.
    return Size(static_cast<float>(static_cast<int>(targetColumn - column)),
                static_cast<float>(static_cast<int>(targetRow - row)));
}

void ShuffleTiles::startWithTarget(Node* target) {
    TiledGrid3DAction::startWithTarget(target);
    _tilesCount = tiled_actions_detail::tileCount(_gridSize);
    // Must come before the loop below, because getDelta reads this order.
    _tilesOrder = tiled_actions_detail::shuffledOrder(_seed, _tilesCount);

    // A second start begins with an empty list; otherwise the old tiles would stay in front and
    // update would use their deltas.
    _tiles.clear();
    _tiles.reserve(_tilesCount);
    // Rows run inside columns, the same numbering as in getDelta; update walks the list with one
    // counter and depends on it.
    for (int i = 0; i < gridColumns(); ++i) {
        for (int j = 0; j < gridRows(); ++j) {
            Tile tile;
            tile.position = tile.startPosition = Vec2(static_cast<float>(i), static_cast<float>(j));
            tile.delta = getDelta(Size(static_cast<float>(i), static_cast<float>(j)));
            _tiles.push_back(tile);
        }
    }
}

void ShuffleTiles::update(float t) {
    TiledGrid3D* grid = targetTiledGrid();
    if (!grid) return;
    const Vec2 step = grid->getStep();
    std::size_t k = 0;
    for (int i = 0; i < gridColumns(); ++i) {
        // The size test covers an update made before any start, when the list is still empty.
        for (int j = 0; j < gridRows() && k < _tiles.size(); ++j, ++k) {
            Tile& tile = _tiles[k];
            // From here on position holds the offset travelled, in tiles, and no longer the cell.
            // A delta of (2, -1) at time 0.5 gives (1, -0.5), which with a step of 32 moves the
            // tile by 32 and -16.
            tile.position = Vec2(tile.delta.width, tile.delta.height) * t;
            const Vec2 pos(static_cast<float>(i), static_cast<float>(j));
            TileQuad quad = originalTileAt(pos);
            // Whole pixels, truncated toward zero, so a finished shuffle lands on the tile grid.
            const float dx = static_cast<float>(clampToInteger<int>(tile.position.x * step.x));
            const float dy = static_cast<float>(clampToInteger<int>(tile.position.y * step.y));
            tiled_actions_detail::moveTile(quad, dx, dy, 0.0f);
            storeTile(pos, quad);
        }
    }
}

// ---------------------------------------------------------------------------------------- TurnOffTiles

TurnOffTiles* TurnOffTiles::create(float duration, const Size& gridSize) {
    // Uses seed 0, which does reseed the generator, so without a seed argument the tiles go off in
    // the same order on each run.
    return createInitialised(new (std::nothrow) TurnOffTiles(), duration, gridSize, 0u);
}

TurnOffTiles* TurnOffTiles::create(float duration, const Size& gridSize, unsigned int seed) {
    return createInitialised(new (std::nothrow) TurnOffTiles(), duration, gridSize, seed);
}

bool TurnOffTiles::initWithDuration(float duration, const Size& gridSize, unsigned int seed) {
    if (!TiledGrid3DAction::initWithDuration(duration, gridSize)) return false;
    _seed = seed;
    return true;
}

TurnOffTiles* TurnOffTiles::clone() const {
    return TurnOffTiles::create(_duration, _gridSize, _seed);
}

void TurnOffTiles::turnOnTile(const Vec2& pos) {
    storeTile(pos, originalTileAt(pos));
}

void TurnOffTiles::turnOffTile(const Vec2& pos) {
    // A default quad puts the four corners on one point, so the tile covers no area.
    storeTile(pos, TileQuad());
}

void TurnOffTiles::startWithTarget(Node* target) {
    TiledGrid3DAction::startWithTarget(target);
    _tilesCount = tiled_actions_detail::tileCount(_gridSize);
    // Drawn once per start and then kept: update hides a growing front part of this order, so a
    // hidden tile stays hidden while time moves forward.
    _tilesOrder = tiled_actions_detail::shuffledOrder(_seed, _tilesCount);
}

void TurnOffTiles::update(float t) {
    const unsigned int rows = static_cast<unsigned int>(gridRows());
    if (rows == 0) return;
    // The number of tiles that are off by now: 4 of 16 at time 0.25, all 16 at time 1.
    const auto l = clampToInteger<unsigned int>(t * static_cast<float>(_tilesCount));
    for (unsigned int k = 0; k < _tilesCount && k < _tilesOrder.size(); ++k) {
        const unsigned int n = _tilesOrder[k];
        // Turns a tile number back into its cell, counting column by column: with 3 rows, number 7
        // is column 2 (7 / 3 cut to a whole number) and row 1.
        const Vec2 pos(
            static_cast<float>(static_cast<unsigned int>(static_cast<float>(n) / _gridSize.height)),
            static_cast<float>(n % rows));
        if (k < l) {
            turnOffTile(pos);
        } else {
            // Tiles not yet reached are written back as well, so they reappear when time runs
            // backwards.
            turnOnTile(pos);
        }
    }
}

// ---------------------------------------------------------------------------------------- WavesTiles3D

WavesTiles3D* WavesTiles3D::create(float duration, const Size& gridSize, unsigned int waves,
                                   float amplitude) {
    return createInitialised(new (std::nothrow) WavesTiles3D(), duration, gridSize, waves, amplitude);
}

bool WavesTiles3D::initWithDuration(float duration, const Size& gridSize, unsigned int waves,
                                    float amplitude) {
    if (!TiledGrid3DAction::initWithDuration(duration, gridSize)) return false;
    _waves = waves;
    _amplitude = amplitude;
    // A plain factor on the amplitude in update; 1 gives the full height. clone does not pass it
    // on, so a copy starts at 1 again.
    _amplitudeRate = 1.0f;
    return true;
}

WavesTiles3D* WavesTiles3D::clone() const {
    return WavesTiles3D::create(_duration, _gridSize, _waves, _amplitude);
}

void WavesTiles3D::update(float t) {
    for (int i = 0; i < gridColumns(); ++i) {
        for (int j = 0; j < gridRows(); ++j) {
            const Vec2 pos(static_cast<float>(i), static_cast<float>(j));
            TileQuad quad = originalTileAt(pos);
            // Time drives the given number of full cycles over the whole duration, and the
            // bottom-left corner shifts the phase by 0.01 per unit of x + y. Tiles whose x + y
            // differ by about 628 therefore move together, and the wave appears to run diagonally.
            const float z = std::sin(t * tiled_actions_detail::kPi * static_cast<float>(_waves) * 2.0f +
                                     (quad.bl.y + quad.bl.x) * 0.01f) *
                            _amplitude * _amplitudeRate;
            // All four corners get the same height, so a tile rises and sinks flat instead of
            // bending. The value replaces the original z.
            quad.bl.z = quad.br.z = quad.tl.z = quad.tr.z = z;
            storeTile(pos, quad);
        }
    }
}

// ----------------------------------------------------------------------------------------- JumpTiles3D

JumpTiles3D* JumpTiles3D::create(float duration, const Size& gridSize, unsigned int numberOfJumps,
                                 float amplitude) {
    return createInitialised(new (std::nothrow) JumpTiles3D(), duration, gridSize, numberOfJumps, amplitude);
}

bool JumpTiles3D::initWithDuration(float duration, const Size& gridSize, unsigned int numberOfJumps,
                                   float amplitude) {
    if (!TiledGrid3DAction::initWithDuration(duration, gridSize)) return false;
    _jumps = numberOfJumps;
    _amplitude = amplitude;
    _amplitudeRate = 1.0f;
    return true;
}

JumpTiles3D* JumpTiles3D::clone() const {
    return JumpTiles3D::create(_duration, _gridSize, _jumps, _amplitude);
}

void JumpTiles3D::update(float t) {
    const float jumps = static_cast<float>(_jumps);
    const float sinz = std::sin(tiled_actions_detail::kPi * t * jumps * 2.0f) * _amplitude * _amplitudeRate;
    // Half a cycle ahead of sinz, hence its opposite: with 1 jump at time 0.25, sinz is +amplitude
    // and sinz2 is -amplitude.
    const float sinz2 =
        std::sin(tiled_actions_detail::kPi * (t * jumps * 2.0f + 1.0f)) * _amplitude * _amplitudeRate;
    for (int i = 0; i < gridColumns(); ++i) {
        for (int j = 0; j < gridRows(); ++j) {
            const Vec2 pos(static_cast<float>(i), static_cast<float>(j));
            TileQuad quad = originalTileAt(pos);
            // Neighbouring tiles differ in the parity of column + row, so they move in opposite
            // directions like the fields of a chessboard. At time 1 both sines are back near 0 and
            // the tiles lie at their original height.
            tiled_actions_detail::moveTile(quad, 0.0f, 0.0f, (i + j) % 2 == 0 ? sinz : sinz2);
            storeTile(pos, quad);
        }
    }
}

// ------------------------------------------------------------------------------------------- SplitRows

SplitRows* SplitRows::create(float duration, unsigned int rows) {
    return createInitialised(new (std::nothrow) SplitRows(), duration, rows);
}

bool SplitRows::initWithDuration(float duration, unsigned int rows) {
    // One column with the given number of rows. A count of 0 is refused by the grid size check, so
    // create returns null for it.
    if (!TiledGrid3DAction::initWithDuration(duration, Size(1.0f, static_cast<float>(rows)))) return false;
    _rows = rows;
    return true;
}

SplitRows* SplitRows::clone() const {
    return SplitRows::create(_duration, _rows);
}

void SplitRows::startWithTarget(Node* target) {
    TiledGrid3DAction::startWithTarget(target);
    // Read once per start, so a window resized during the effect does not change the distance.
    _winSize = tiled_actions_detail::windowSizeInPixels();
}

void SplitRows::update(float t) {
    for (int j = 0; j < gridRows(); ++j) {
        const Vec2 pos(0.0f, static_cast<float>(j));
        TileQuad quad = originalTileAt(pos);
        // Even rows go left and odd rows right. With a window width of 800, they are 400 away at
        // time 0.5 and a full window width away at time 1.
        const float direction = j % 2 == 0 ? -1.0f : 1.0f;
        tiled_actions_detail::moveTile(quad, direction * _winSize.width * t, 0.0f, 0.0f);
        storeTile(pos, quad);
    }
}

// ------------------------------------------------------------------------------------------- SplitCols

SplitCols* SplitCols::create(float duration, unsigned int cols) {
    return createInitialised(new (std::nothrow) SplitCols(), duration, cols);
}

bool SplitCols::initWithDuration(float duration, unsigned int cols) {
    // The counterpart of SplitRows: one row with the given number of columns, and 0 columns
    // refused in the same way.
    if (!TiledGrid3DAction::initWithDuration(duration, Size(static_cast<float>(cols), 1.0f))) return false;
    _cols = cols;
    return true;
}

SplitCols* SplitCols::clone() const {
    return SplitCols::create(_duration, _cols);
}

void SplitCols::startWithTarget(Node* target) {
    TiledGrid3DAction::startWithTarget(target);
    _winSize = tiled_actions_detail::windowSizeInPixels();
}

void SplitCols::update(float t) {
    for (int i = 0; i < gridColumns(); ++i) {
        const Vec2 pos(static_cast<float>(i), 0.0f);
        TileQuad quad = originalTileAt(pos);
        // Even columns move toward lower y and odd ones toward higher y, by the full window height
        // at time 1.
        const float direction = i % 2 == 0 ? -1.0f : 1.0f;
        tiled_actions_detail::moveTile(quad, 0.0f, direction * _winSize.height * t, 0.0f);
        storeTile(pos, quad);
    }
}

}  // namespace bolt
