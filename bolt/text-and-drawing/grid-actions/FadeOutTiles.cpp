/*
 * Works out, for four tile-fading effects, how much of each tile is left at a given time and
 * writes that into the target's tiled grid. The base update loops over the tiles and calls
 * testFunc and transformTile virtually, so a subclass supplies only its own front and, for the
 * vertical fades, its own way of shrinking. Results are built from the original tiles, so updates
 * do not depend on one another and time may run either way.
 */
#include "bolt/text-and-drawing/grid-actions/FadeOutTiles.h"

#include <cmath>
#include <new>

namespace bolt {

FadeOutTRTiles* FadeOutTRTiles::create(float duration, const Size& gridSize) {
    return createInitialised(new (std::nothrow) FadeOutTRTiles(), duration, gridSize);
}

FadeOutTRTiles* FadeOutTRTiles::clone() const {
    return FadeOutTRTiles::create(_duration, _gridSize);
}

float FadeOutTRTiles::testFunc(const Size& pos, float time) {
    const Vec2 n = Vec2(_gridSize.width, _gridSize.height) * time;
    // At time 0 the division below would be by zero; 1 leaves the tile whole.
    if ((n.x + n.y) == 0.0f) return 1.0f;
    // On a 4 x 4 grid at time 0.5 the divisor is 4: tile (1, 1) gives (2 / 4)^6, about 0.016, and
    // tile (2, 2) gives 1. Tile (0, 0) gives 0, so it is the first to go.
    return std::pow((pos.width + pos.height) / (n.x + n.y), 6.0f);
}

void FadeOutTRTiles::turnOnTile(const Vec2& pos) {
    storeTile(pos, originalTileAt(pos));
}

void FadeOutTRTiles::turnOffTile(const Vec2& pos) {
    storeTile(pos, TileQuad());
}

void FadeOutTRTiles::transformTile(const Vec2& pos, float distance) {
    TiledGrid3D* grid = targetTiledGrid();
    if (!grid) return;
    TileQuad quad = originalTileAt(pos);
    // With a step of 32 and a distance of 0.5, each side moves in by 8.
    const Vec2 a = grid->getStep() * 0.5f * (1.0f - distance);
    quad.bl.x += a.x;
    quad.bl.y += a.y;
    quad.br.x -= a.x;
    quad.br.y += a.y;
    quad.tl.x += a.x;
    quad.tl.y -= a.y;
    quad.tr.x -= a.x;
    quad.tr.y -= a.y;
    storeTile(pos, quad);
}

void FadeOutTRTiles::update(float t) {
    for (int i = 0; i < gridColumns(); ++i) {
        for (int j = 0; j < gridRows(); ++j) {
            const Vec2 pos(static_cast<float>(i), static_cast<float>(j));
            const float distance = testFunc(Size(pos.x, pos.y), t);
            if (distance == 0.0f) {
                turnOffTile(pos);
            } else if (distance < 1.0f) {
                transformTile(pos, distance);
            } else {
                // Stored even if the tile was whole before, because time running backwards has to
                // bring back shrunken tiles.
                turnOnTile(pos);
            }
        }
    }
}

FadeOutBLTiles* FadeOutBLTiles::create(float duration, const Size& gridSize) {
    return createInitialised(new (std::nothrow) FadeOutBLTiles(), duration, gridSize);
}

FadeOutBLTiles* FadeOutBLTiles::clone() const {
    return FadeOutBLTiles::create(_duration, _gridSize);
}

float FadeOutBLTiles::testFunc(const Size& pos, float time) {
    const Vec2 n = Vec2(_gridSize.width, _gridSize.height) * (1.0f - time);
    // Tile (0, 0) would divide by zero; it counts as whole at any time.
    if ((pos.width + pos.height) == 0.0f) return 1.0f;
    return std::pow((n.x + n.y) / (pos.width + pos.height), 6.0f);
}

FadeOutUpTiles* FadeOutUpTiles::create(float duration, const Size& gridSize) {
    return createInitialised(new (std::nothrow) FadeOutUpTiles(), duration, gridSize);
}

FadeOutUpTiles* FadeOutUpTiles::clone() const {
    return FadeOutUpTiles::create(_duration, _gridSize);
}

float FadeOutUpTiles::testFunc(const Size& pos, float time) {
    const Vec2 n = Vec2(_gridSize.width, _gridSize.height) * time;
    if (n.y == 0.0f) return 1.0f;
    return std::pow(pos.height / n.y, 6.0f);
}

// Only y moves, so the tiles close into full-width strips; FadeOutDownTiles inherits this.
void FadeOutUpTiles::transformTile(const Vec2& pos, float distance) {
    TiledGrid3D* grid = targetTiledGrid();
    if (!grid) return;
    TileQuad quad = originalTileAt(pos);
    const float a = grid->getStep().y * 0.5f * (1.0f - distance);
    quad.bl.y += a;
    quad.br.y += a;
    quad.tl.y -= a;
    quad.tr.y -= a;
    storeTile(pos, quad);
}

FadeOutDownTiles* FadeOutDownTiles::create(float duration, const Size& gridSize) {
    return createInitialised(new (std::nothrow) FadeOutDownTiles(), duration, gridSize);
}

FadeOutDownTiles* FadeOutDownTiles::clone() const {
    return FadeOutDownTiles::create(_duration, _gridSize);
}

float FadeOutDownTiles::testFunc(const Size& pos, float time) {
    const Vec2 n = Vec2(_gridSize.width, _gridSize.height) * (1.0f - time);
    if (pos.height == 0.0f) return 1.0f;
    return std::pow(n.y / pos.height, 6.0f);
}

}  // namespace bolt
