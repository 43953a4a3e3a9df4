#pragma once

#include <cstdint>

#include "bolt/director/Director.h"
#include "bolt/foundation/Ref.h"
#include "bolt/foundation/math/Geometry.h"
#include "bolt/foundation/math/Vec2.h"

namespace bolt {

class GLProgram;
class Grabber;
class Node;
class Texture2D;

// What the grid effects draw through: an off-screen texture the size of the window (in pixels,
// rounded up to powers of two), the frame buffer that captures a node's picture into it, and a
// mesh (made by the subclasses) through which the picture is drawn back. The grid size is
// columns x rows; the step is the size of one cell, the texture's content size over the grid size.
//
// Drawing, at render time: beforeDraw switches to a 2D projection of the texture and starts the
// capture; what is drawn until afterDraw lands in the texture; afterDraw restores the projection
// and blits the texture through the mesh. Main thread only.
class GridBase : public Ref {
public:
    // A plain grid without a mesh of its own; null when it cannot be made.
    static GridBase* create(const Size& gridSize);
    static GridBase* create(const Size& gridSize, Texture2D* texture, bool flipped);

    // Whether a grid size has at least one whole column and row and its columns and rows count
    // as ints; what every grid asks before anything is sized from it.
    static bool isUsableGridSize(const Size& gridSize);

    ~GridBase() override;

    // With a new transparent texture the window's size in pixels. False when the window has no
    // size or the pixels cannot be allocated.
    bool initWithSize(const Size& gridSize);
    // With the given texture (retained). False for a grid size that is not at least 1 x 1, one
    // whose mesh would not fit 16-bit indices, or when no frame buffer can be made.
    bool initWithSize(const Size& gridSize, Texture2D* texture, bool flipped);

    bool isActive() const { return _active; }
    // Deactivating re-applies the director's current projection, which the grid replaced.
    void setActive(bool active);

    int getReuseGrid() const { return _reuseGrid; }
    void setReuseGrid(int reuseGrid) { _reuseGrid = reuseGrid; }

    const Size& getGridSize() const { return _gridSize; }
    // Only stores the size: the mesh keeps the size it was built with.
    void setGridSize(const Size& gridSize) { _gridSize = gridSize; }

    const Vec2& getStep() const { return _step; }
    void setStep(const Vec2& step) { _step = step; }

    bool isTextureFlipped() const { return _isTextureFlipped; }
    // Rebuilds the mesh when the flag changes.
    void setTextureFlipped(bool flipped);

    Texture2D* getTexture() const { return _texture; }
    Grabber* getGrabber() const { return _grabber; }
    GLProgram* getGLProgram() const { return _shaderProgram; }

    // Viewport and an orthographic projection of the window in pixels, identity model-view.
    void set2DProjection();
    void beforeDraw();
    void afterDraw(Node* target);

    virtual void beforeBlit() {}
    virtual void afterBlit() {}
    virtual void blit() {}
    virtual void reuse() {}
    virtual void calculateVertexPoints() {}

protected:
    GridBase() = default;

    // Whether a mesh of this grid size can be drawn with 16-bit indices; the plain grid has none.
    virtual bool fitsIndexRange(const Size& gridSize) const { return true; }

    // The whole columns and rows of the grid size (what the mesh loops over).
    int columns() const { return static_cast<int>(_gridSize.width); }
    int rows() const { return static_cast<int>(_gridSize.height); }

    bool _active = false;
    int32_t _reuseGrid = 0;
    Size _gridSize;
    Texture2D* _texture = nullptr;
    Vec2 _step;
    Grabber* _grabber = nullptr;
    bool _isTextureFlipped = false;
    GLProgram* _shaderProgram = nullptr;
    Director::Projection _directorProjection = Director::Projection::_2D;
};

}  // namespace bolt
