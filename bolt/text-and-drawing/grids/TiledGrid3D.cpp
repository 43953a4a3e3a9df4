/*
 * Cuts a texture into a mesh of tiles that share no corners and draws that mesh with the shader
 * program. calculateVertexPoints fills four parallel arrays from the texture and the step size.
 * tileAt, originalTileAt and storeTile then reach one tile's twelve floats through the checked
 * offset that tileIndex returns. Writes go to the live vertices only, which blit draws, while the
 * original vertices stay as the undeformed reference until reuse overwrites them. The mesh has to
 * be built before tiles are read or stored, because the bounds come from the columns and rows
 * recorded by the build.
 */
#include "bolt/text-and-drawing/grids/TiledGrid3D.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>

#include "bolt/director/Director.h"
#include "bolt/foundation/Log.h"
#include "bolt/renderer/GLStateCache.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/textures/Texture2D.h"

namespace bolt {

namespace tiled_grid_detail {
// 16-bit indices address at most this many corners, four per tile.
constexpr double kMaxCorners = 65536.0;
}  // namespace tiled_grid_detail

// Allocation without exceptions means a null grid is possible, and a failed init falls through to
// the same delete, which accepts null. A successful grid is autoreleased, so a caller that keeps
// it must retain it.
TiledGrid3D* TiledGrid3D::create(const Size& gridSize) {
    TiledGrid3D* grid = new (std::nothrow) TiledGrid3D();
    if (grid && grid->initWithSize(gridSize)) {
        grid->autorelease();
        return grid;
    }
    delete grid;
    return nullptr;
}

TiledGrid3D* TiledGrid3D::create(const Size& gridSize, Texture2D* texture, bool flipped) {
    TiledGrid3D* grid = new (std::nothrow) TiledGrid3D();
    if (grid && grid->initWithSize(gridSize, texture, flipped)) {
        grid->autorelease();
        return grid;
    }
    delete grid;
    return nullptr;
}

TiledGrid3D::~TiledGrid3D() = default;

// Works in double so that a huge size cannot overflow before it is compared. Fractions are dropped
// first, as only whole tiles count. For example 128 x 128 needs 65536 corners and fits, while 128
// x 129 needs 66048 and does not.
bool TiledGrid3D::canHoldGridSize(const Size& gridSize) {
    if (!isUsableGridSize(gridSize)) return false;
    const double columns = std::floor(gridSize.width);
    const double rows = std::floor(gridSize.height);
    return columns * rows * 4 <= tiled_grid_detail::kMaxCorners;
}

// The virtual form of the static check, so calculateVertexPoints applies the same limit that
// callers can test before creating a grid.
bool TiledGrid3D::fitsIndexRange(const Size& gridSize) const {
    return canHoldGridSize(gridSize);
}

// Everything is cleared before the checks, so a refused build leaves an empty mesh: tileIndex then
// rejects each position and blit returns at once.
void TiledGrid3D::calculateVertexPoints() {
    _vertices.clear();
    _originalVertices.clear();
    _texCoordinates.clear();
    _indices.clear();
    _meshColumns = 0;
    _meshRows = 0;
    if (!_texture || _gridSize.width < 1.0f || _gridSize.height < 1.0f || !fitsIndexRange(_gridSize)) {
        printLog("TiledGrid3D: no mesh for a %g x %g grid", _gridSize.width, _gridSize.height);
        return;
    }

    const int w = columns();
    const int h = rows();
    const float width = static_cast<float>(_texture->getPixelsWide());
    const float height = static_cast<float>(_texture->getPixelsHigh());
    const float imageH = _texture->getContentSizeInPixels().height;
    const std::size_t tiles = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);

    _vertices.assign(tiles * 12, 0.0f);
    _texCoordinates.assign(tiles * 8, 0.0f);
    _indices.assign(tiles * 6, 0);

    // Columns are the outer loop and rows the inner one, which gives tile number x * h + y.
    // tileIndex computes its offset from this same order, so the two must change together.
    std::size_t tile = 0;
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y, ++tile) {
            const float x1 = static_cast<float>(x) * _step.x;
            const float x2 = x1 + _step.x;
            float y1 = static_cast<float>(y) * _step.y;
            float y2 = y1 + _step.y;

            GLfloat* vertex = &_vertices[tile * 12];
            // Corners go in as bottom left, bottom right, top left, top right, matching the member
            // order of TileQuad that quadAt and storeTile rely on.
            const GLfloat corners[12] = {x1, y1, 0, x2, y1, 0, x1, y2, 0, x2, y2, 0};
            std::memcpy(vertex, corners, sizeof(corners));

            // A flipped texture holds the picture upside down; the positions stay as they are.
            if (_isTextureFlipped) {
                // Mirrors against the picture's own height, not the texture's, which may be
                // larger. With a picture 100 high in a texture 128 high, a tile from 0 to 25
                // samples from 100 down to 75, and only then is divided by 128.
                y1 = imageH - y1;
                y2 = imageH - y2;
            }
            GLfloat* tex = &_texCoordinates[tile * 8];
            const GLfloat coordinates[8] = {x1 / width, y1 / height, x2 / width, y1 / height,
                                            x1 / width, y2 / height, x2 / width, y2 / height};
            std::memcpy(tex, coordinates, sizeof(coordinates));
        }
    }
    // Two triangles per tile, sharing the diagonal from bottom right to top left. Tile 1 starts at
    // corner 4 and gives 4, 5, 6 and 5, 6, 7. The size check above keeps the last corner at 65535
    // or less, so the narrowing casts lose nothing.
    for (std::size_t q = 0; q < tiles; ++q) {
        const GLushort first = static_cast<GLushort>(q * 4);
        const GLushort quadIndices[6] = {first,
                                         static_cast<GLushort>(first + 1),
                                         static_cast<GLushort>(first + 2),
                                         static_cast<GLushort>(first + 1),
                                         static_cast<GLushort>(first + 2),
                                         static_cast<GLushort>(first + 3)};
        std::memcpy(&_indices[q * 6], quadIndices, sizeof(quadIndices));
    }
    _originalVertices = _vertices;
    // Recorded last and kept apart from _gridSize, so bounds checks follow the arrays that really
    // exist.
    _meshColumns = w;
    _meshRows = h;
}

// Turns a position into an offset in floats. In a grid of 4 columns and 3 rows, tile (2, 1) gives
// (3 * 2 + 1) * 12 = 84, out of 144 floats. A component that is not a number fails the comparisons
// and counts as outside. The operation name is used only in the log line.
long TiledGrid3D::tileIndex(const Vec2& position, const char* operation) const {
    const bool inside = position.x >= 0.0f && position.y >= 0.0f &&
                        position.x < static_cast<float>(_meshColumns) &&
                        position.y < static_cast<float>(_meshRows) && !_vertices.empty();
    if (inside) {
        const long index =
            static_cast<long>((static_cast<float>(_meshRows) * position.x + position.y) * 12.0f);
        if (index >= 0 && static_cast<std::size_t>(index) + 12 <= _vertices.size()) return index;
    }
    printLog("TiledGrid3D::%s: (%g, %g) is outside the %d x %d grid", operation, position.x, position.y,
             _meshColumns, _meshRows);
    return -1;
}

// The index must come from tileIndex, which checks it against _vertices. It is also valid for the
// original vertices, since these are only ever filled as a full copy of _vertices.
TileQuad TiledGrid3D::quadAt(const std::vector<GLfloat>& floats, long index) {
    if (index < 0) return TileQuad();  // all zero
    const GLfloat* corner = &floats[static_cast<std::size_t>(index)];
    return TileQuad{Vec3(corner), Vec3(corner + 3), Vec3(corner + 6), Vec3(corner + 9)};
}

TileQuad TiledGrid3D::tileAt(const Vec2& position) const {
    return quadAt(_vertices, tileIndex(position, "tileAt"));
}

TileQuad TiledGrid3D::originalTileAt(const Vec2& position) const {
    return quadAt(_originalVertices, tileIndex(position, "originalTileAt"));
}

void TiledGrid3D::storeTile(const Vec2& position, const TileQuad& quad) {
    const long index = tileIndex(position, "storeTile");
    if (index < 0) return;
    GLfloat* corner = &_vertices[static_cast<std::size_t>(index)];
    for (const Vec3* v : {&quad.bl, &quad.br, &quad.tl, &quad.tr}) {
        corner[0] = v->x;
        corner[1] = v->y;
        corner[2] = v->z;
        corner += 3;
    }
}

// Does nothing for an empty mesh or without a program.
void TiledGrid3D::blit() {
    if (_indices.empty() || !_shaderProgram) return;
    glstate::setVertexAttribMask(glstate::VERTEX_ATTRIB_FLAG_POSITION |
                                 glstate::VERTEX_ATTRIB_FLAG_TEX_COORD);
    _shaderProgram->use();
    _shaderProgram->setUniformsForBuiltins();

    // Client-side arrays: the renderer's buffers must not be bound while these are read.
    glstate::bindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // A stride of 0 means tightly packed values. The pointers lead straight into the vectors, so
    // these must not be resized before the draw call has read them.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, _vertices.data());
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0,
                          _texCoordinates.data());
    const auto indexCount = static_cast<GLsizei>(_indices.size());
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, _indices.data());
    if (Renderer* renderer = Director::getInstance()->getRenderer()) renderer->addDrawStats(1, indexCount);
}

// Makes the current deformed shape the new reference, so whatever reads the original tiles next
// continues from it. Each call uses up one of the requested reuses.
void TiledGrid3D::reuse() {
    if (_reuseGrid <= 0) return;
    _originalVertices = _vertices;
    --_reuseGrid;
}

}  // namespace bolt
