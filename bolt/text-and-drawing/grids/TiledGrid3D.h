#pragma once

#include <vector>

#include "bolt/foundation/math/Vec3.h"
#include "bolt/renderer/GL.h"
#include "bolt/text-and-drawing/grids/GridBase.h"

namespace bolt {

// The four corners of one tile of a tiled grid, as twelve floats in this order.
struct TileQuad {
    Vec3 bl;
    Vec3 br;
    Vec3 tl;
    Vec3 tr;
};

// A grid drawn as columns x rows separate quads, so tiles can move apart, shrink or vanish. Tile
// (column, row) is tile number column x rows + row: twelve floats at index
// (rows x column + row) x 12 of the vertex arrays.
class TiledGrid3D : public GridBase {
public:
    static TiledGrid3D* create(const Size& gridSize);
    static TiledGrid3D* create(const Size& gridSize, Texture2D* texture, bool flipped);
    // Whether tiles of this size can be made: a usable grid size whose columns x rows x 4 corners
    // fit 16-bit indices.
    static bool canHoldGridSize(const Size& gridSize);

    ~TiledGrid3D() override;

    // Positions are (column, row) with whole-number components inside 0..columns - 1 x
    // 0..rows - 1; outside, reads give an all-zero quad and writes are ignored (with a log line).
    TileQuad tileAt(const Vec2& position) const;
    TileQuad originalTileAt(const Vec2& position) const;
    void storeTile(const Vec2& position, const TileQuad& quad);

    // The mesh as built: twelve floats per tile, eight texture coordinates, six indices.
    const std::vector<GLfloat>& getVertices() const { return _vertices; }
    const std::vector<GLfloat>& getOriginalVertices() const { return _originalVertices; }
    const std::vector<GLfloat>& getTexCoordinates() const { return _texCoordinates; }
    const std::vector<GLushort>& getIndices() const { return _indices; }

    void blit() override;
    void reuse() override;
    void calculateVertexPoints() override;

protected:
    TiledGrid3D() = default;

    bool fitsIndexRange(const Size& gridSize) const override;
    // The first float of the tile at the position, or -1 outside the mesh.
    long tileIndex(const Vec2& position, const char* operation) const;
    static TileQuad quadAt(const std::vector<GLfloat>& floats, long index);

    std::vector<GLfloat> _texCoordinates;
    std::vector<GLfloat> _vertices;
    std::vector<GLfloat> _originalVertices;
    std::vector<GLushort> _indices;
    // The columns and rows the arrays were built for.
    int _meshColumns = 0;
    int _meshRows = 0;
};

}  // namespace bolt
