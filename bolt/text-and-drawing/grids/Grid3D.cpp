/*
 * Builds a picture's mesh, lets callers displace its points and draws it as indexed triangles.
 * calculateVertexPoints fills the arrays from the texture, step and grid size; vertexIndex turns a
 * (column, row) position into an offset for reads and writes; blit hands the current points to GL,
 * with beforeBlit and afterBlit around it. Points exist twice: storeVertex changes only the
 * current copy, and reuse turns that copy into the new original.
 */
#include "bolt/text-and-drawing/grids/Grid3D.h"

#include <cmath>
#include <new>

#include "bolt/foundation/Log.h"
#include "bolt/renderer/GLStateCache.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/textures/Texture2D.h"

namespace bolt {

namespace grid3d_detail {
// 16-bit indices address at most this many points.
constexpr double kMaxPoints = 65536.0;
}  // namespace grid3d_detail

Grid3D* Grid3D::create(const Size& gridSize) {
    Grid3D* grid = new (std::nothrow) Grid3D();
    if (grid && grid->initWithSize(gridSize)) {
        grid->autorelease();
        return grid;
    }
    delete grid;
    return nullptr;
}

Grid3D* Grid3D::create(const Size& gridSize, Texture2D* texture, bool flipped) {
    Grid3D* grid = new (std::nothrow) Grid3D();
    if (grid && grid->initWithSize(gridSize, texture, flipped)) {
        grid->autorelease();
        return grid;
    }
    delete grid;
    return nullptr;
}

Grid3D::~Grid3D() = default;

// The largest index is one less than the point count: 255 x 255 cells need 256 x 256 = 65536
// points and just fit, while 256 x 255 cells need 65792 and do not. Doubles keep the product from
// overflowing for sides near the int limit.
bool Grid3D::canHoldGridSize(const Size& gridSize) {
    if (!isUsableGridSize(gridSize)) return false;
    const double columns = std::floor(gridSize.width);
    const double rows = std::floor(gridSize.height);
    return (columns + 1) * (rows + 1) <= grid3d_detail::kMaxPoints;
}

bool Grid3D::fitsIndexRange(const Size& gridSize) const {
    return canHoldGridSize(gridSize);
}

// Runs at the end of initialisation and again when the flip flag changes; a rebuild discards
// stored deformations, because both point copies are replaced. Everything is emptied first, so
// after an early return blit draws nothing and vertexIndex refuses all positions.
void Grid3D::calculateVertexPoints() {
    _vertices.clear();
    _originalVertices.clear();
    _texCoordinates.clear();
    _indices.clear();
    _meshColumns = 0;
    _meshRows = 0;
    if (!_texture || _gridSize.width < 1.0f || _gridSize.height < 1.0f || !fitsIndexRange(_gridSize)) {
        printLog("Grid3D: no mesh for a %g x %g grid", _gridSize.width, _gridSize.height);
        return;
    }

    const int w = columns();
    const int h = rows();
    const float width = static_cast<float>(_texture->getPixelsWide());
    const float height = static_cast<float>(_texture->getPixelsHigh());
    // The picture may fill only part of the texture, so flipping mirrors about the content height,
    // while the division uses the full height. With content 768 high in a 1024 texture, y = 0
    // reads 768 / 1024 = 0.75 when flipped and 0 otherwise.
    const float imageH = _texture->getContentSizeInPixels().height;
    const std::size_t points = static_cast<std::size_t>(w + 1) * static_cast<std::size_t>(h + 1);

    _vertices.assign(points * 3, 0.0f);
    _texCoordinates.assign(points * 2, 0.0f);
    _indices.assign(static_cast<std::size_t>(w) * h * 6, 0);

    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            // Cells are numbered row by row, points column by column. In a 3 x 2 grid, cell (1, 1)
            // is number 1 x 3 + 1 = 4, so its indices start at 24, and its corners a, b, c, d are
            // points 4, 7, 8 and 5. The size check above keeps the narrowing casts below from
            // losing bits.
            const int cell = y * w + x;
            const float x1 = static_cast<float>(x) * _step.x;
            const float x2 = x1 + _step.x;
            const float y1 = static_cast<float>(y) * _step.y;
            const float y2 = y1 + _step.y;

            const GLushort a = static_cast<GLushort>(x * (h + 1) + y);
            const GLushort b = static_cast<GLushort>((x + 1) * (h + 1) + y);
            const GLushort c = static_cast<GLushort>((x + 1) * (h + 1) + (y + 1));
            const GLushort d = static_cast<GLushort>(x * (h + 1) + (y + 1));

            // Two triangles that share the diagonal b-d and wind the same way.
            const GLushort cellIndices[6] = {a, b, d, b, c, d};
            for (int i = 0; i < 6; ++i) _indices[static_cast<std::size_t>(cell) * 6 + i] = cellIndices[i];

            const GLushort corners[4] = {a, b, c, d};
            const float xs[4] = {x1, x2, x2, x1};
            const float ys[4] = {y1, y1, y2, y2};
            // Neighbouring cells write the same shared points again; their values agree up to
            // float rounding, so the visiting order does not matter.
            for (int i = 0; i < 4; ++i) {
                GLfloat* vertex = &_vertices[static_cast<std::size_t>(corners[i]) * 3];
                vertex[0] = xs[i];
                vertex[1] = ys[i];
                vertex[2] = 0.0f;
                GLfloat* tex = &_texCoordinates[static_cast<std::size_t>(corners[i]) * 2];
                tex[0] = xs[i] / width;
                // A flipped texture holds the picture upside down: read it from the top down.
                tex[1] = (_isTextureFlipped ? imageH - ys[i] : ys[i]) / height;
            }
        }
    }
    _originalVertices = _vertices;
    _meshColumns = w;
    _meshRows = h;
}

// Checks against the size the mesh was built with, since setGridSize can change _gridSize without
// a rebuild. With 2 rows, (1, 2) gives (1 x 3 + 2) x 3 = 15. Truncation comes after the
// multiplication, so a fractional row could land in the middle of a point's three floats; hence
// the whole-number rule. A NaN component fails the comparisons and counts as outside.
long Grid3D::vertexIndex(const Vec2& position, const char* operation) const {
    const bool inside = position.x >= 0.0f && position.y >= 0.0f &&
                        position.x <= static_cast<float>(_meshColumns) &&
                        position.y <= static_cast<float>(_meshRows) && !_vertices.empty();
    if (inside) {
        const long index =
            static_cast<long>((position.x * static_cast<float>(_meshRows + 1) + position.y) * 3.0f);
        if (index >= 0 && static_cast<std::size_t>(index) + 3 <= _vertices.size()) return index;
    }
    printLog("Grid3D::%s: (%g, %g) is outside the %d x %d grid", operation, position.x, position.y,
             _meshColumns, _meshRows);
    return -1;
}

Vec3 Grid3D::vertexAt(const Vec2& position) const {
    const long index = vertexIndex(position, "vertexAt");
    if (index < 0) return Vec3(0, 0, 0);
    return Vec3(_vertices[index], _vertices[index + 1], _vertices[index + 2]);
}

Vec3 Grid3D::originalVertexAt(const Vec2& position) const {
    const long index = vertexIndex(position, "originalVertexAt");
    if (index < 0) return Vec3(0, 0, 0);
    return Vec3(_originalVertices[index], _originalVertices[index + 1], _originalVertices[index + 2]);
}

void Grid3D::storeVertex(const Vec2& position, const Vec3& vertex) {
    const long index = vertexIndex(position, "storeVertex");
    if (index < 0) return;
    _vertices[index] = vertex.x;
    _vertices[index + 1] = vertex.y;
    _vertices[index + 2] = vertex.z;
}

// GL writes depth only with both the test enabled and the mask on, so both are saved and set. The
// need flag must keep its value until afterBlit, or the saved state is not put back.
void Grid3D::beforeBlit() {
    if (!_needDepthTestForBlit) return;
    _oldDepthTestValue = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    GLboolean depthWrite = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    _oldDepthWriteValue = depthWrite == GL_TRUE;
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
}

void Grid3D::afterBlit() {
    if (!_needDepthTestForBlit) return;
    if (_oldDepthTestValue) {
        glEnable(GL_DEPTH_TEST);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(_oldDepthWriteValue ? GL_TRUE : GL_FALSE);
}

void Grid3D::blit() {
    if (_indices.empty() || !_shaderProgram) return;
    glstate::setVertexAttribMask(glstate::VERTEX_ATTRIB_FLAG_POSITION |
                                 glstate::VERTEX_ATTRIB_FLAG_TEX_COORD);
    _shaderProgram->use();
    _shaderProgram->setUniformsForBuiltins();

    // Client-side arrays: the renderer's buffers must not be bound while these are read.
    glstate::bindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // With no buffer bound, the last argument is a plain memory address that GL reads during
    // glDrawElements, so the vectors must not be resized in between.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, _vertices.data());
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0,
                          _texCoordinates.data());
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(_indices.size()), GL_UNSIGNED_SHORT, _indices.data());
}

// Each call uses up one count set by setReuseGrid and makes the present deformed shape the
// starting point for whatever reads the original vertices next.
void Grid3D::reuse() {
    if (_reuseGrid <= 0) return;
    _originalVertices = _vertices;
    --_reuseGrid;
}

}  // namespace bolt
