#pragma once

#include <vector>

#include "bolt/foundation/math/Vec3.h"
#include "bolt/renderer/GL.h"
#include "bolt/text-and-drawing/grids/GridBase.h"

namespace bolt {

// A grid drawn as one mesh of (columns + 1) x (rows + 1) shared vertices, so the picture bends
// without tearing. Vertex (column, row) sits at index (column x (rows + 1) + row) x 3 of the
// vertex arrays; the effects read the original vertices and store deformed current ones.
class Grid3D : public GridBase {
public:
    static Grid3D* create(const Size& gridSize);
    static Grid3D* create(const Size& gridSize, Texture2D* texture, bool flipped);
    // Whether a mesh of this size can be made: a usable grid size whose (columns + 1) x (rows + 1)
    // points fit 16-bit indices.
    static bool canHoldGridSize(const Size& gridSize);

    ~Grid3D() override;

    // Positions are (column, row) with whole-number components inside 0..columns x 0..rows of the
    // mesh; outside it, reads give the zero vector and writes are ignored (with a log line).
    Vec3 vertexAt(const Vec2& position) const;
    Vec3 originalVertexAt(const Vec2& position) const;
    void storeVertex(const Vec2& position, const Vec3& vertex);

    bool getNeedDepthTestForBlit() const { return _needDepthTestForBlit; }
    void setNeedDepthTestForBlit(bool need) { _needDepthTestForBlit = need; }

    // The mesh as built: three floats per point, two per texture coordinate, six indices per cell.
    const std::vector<GLfloat>& getVertices() const { return _vertices; }
    const std::vector<GLfloat>& getOriginalVertices() const { return _originalVertices; }
    const std::vector<GLfloat>& getTexCoordinates() const { return _texCoordinates; }
    const std::vector<GLushort>& getIndices() const { return _indices; }

    void beforeBlit() override;
    void afterBlit() override;
    void blit() override;
    void reuse() override;
    void calculateVertexPoints() override;

protected:
    Grid3D() = default;

    bool fitsIndexRange(const Size& gridSize) const override;
    // The first of the three floats of the vertex at the position, or -1 outside the mesh.
    long vertexIndex(const Vec2& position, const char* operation) const;

    std::vector<GLfloat> _texCoordinates;
    std::vector<GLfloat> _vertices;
    std::vector<GLfloat> _originalVertices;
    std::vector<GLushort> _indices;
    bool _needDepthTestForBlit = false;
    bool _oldDepthTestValue = false;
    bool _oldDepthWriteValue = false;
    // The columns and rows the arrays were built for.
    int _meshColumns = 0;
    int _meshRows = 0;
};

}  // namespace bolt
