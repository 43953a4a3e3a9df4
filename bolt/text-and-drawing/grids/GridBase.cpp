/*
 * Captures a node's drawing in a texture and draws it back through a mesh supplied by a subclass.
 * Initialisation checks the grid size, takes hold of a texture, derives the cell step, creates the
 * grabber and finally asks the subclass for its points. For each frame, beforeDraw and afterDraw
 * must be called as a pair around the node's drawing, because the projection and the grabber's
 * saved GL state pass from one to the other through members.
 */
#include "bolt/text-and-drawing/grids/GridBase.h"

#include <cmath>
#include <cstdint>
#include <new>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/Utils.h"
#include "bolt/foundation/image/PixelFormat.h"
#include "bolt/foundation/math/Mat4.h"
#include "bolt/foundation/math/NumberCast.h"
#include "bolt/renderer/GL.h"
#include "bolt/renderer/GLStateCache.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/programs/GLProgramCache.h"
#include "bolt/renderer/textures/OffscreenTarget.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/text-and-drawing/grids/Grabber.h"

namespace bolt {

namespace grid_detail {

// The power-of-two side of the picture for a window side in pixels; a side past 2^30 (whose power
// of two an unsigned cannot hold) answers 2^31, which no GL takes.
uint64_t pictureSide(float windowSide) {
    // Written as a negated comparison so that NaN also takes this branch; converting it, or a
    // value too large, to unsigned would be undefined. Otherwise a side of 1000.5 is raised to
    // 1001 and becomes 1024.
    if (!(windowSide <= static_cast<float>(1u << 30))) return uint64_t(1) << 31;
    return nextPowerOfTwo(static_cast<unsigned>(std::ceil(windowSide)));
}

// Clears the texture attached to the grabber's frame buffer, leaving the bound frame buffer as it was.
void clearGrabbedTexture(const Grabber& grabber) {
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, grabber.getFrameBuffer());
    offscreen_target::clearToTransparent();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
}

}  // namespace grid_detail

// NaN fails the first comparisons, and the integer checks keep the casts in columns() and rows()
// defined.
bool GridBase::isUsableGridSize(const Size& gridSize) {
    return gridSize.width >= 1.0f && gridSize.height >= 1.0f && fitsInteger<int>(gridSize.width) &&
           fitsInteger<int>(gridSize.height);
}

GridBase* GridBase::create(const Size& gridSize) {
    GridBase* grid = new (std::nothrow) GridBase();
    if (grid && grid->initWithSize(gridSize)) {
        grid->autorelease();
        return grid;
    }
    // Deleting directly is right here, as the object has not been autoreleased; the destructor
    // gives up whatever initialisation had already taken.
    delete grid;
    return nullptr;
}

GridBase* GridBase::create(const Size& gridSize, Texture2D* texture, bool flipped) {
    GridBase* grid = new (std::nothrow) GridBase();
    if (grid && grid->initWithSize(gridSize, texture, flipped)) {
        grid->autorelease();
        return grid;
    }
    delete grid;
    return nullptr;
}

// The shader program is only borrowed from the cache, so it is not released.
GridBase::~GridBase() {
    if (_texture) _texture->release();
    if (_grabber) _grabber->release();
}

bool GridBase::initWithSize(const Size& gridSize) {
    // Refused before a window-sized texture is made for nothing.
    if (!isUsableGridSize(gridSize) || !fitsIndexRange(gridSize)) {
        printLog("GridBase: a %g x %g grid cannot be drawn", gridSize.width, gridSize.height);
        return false;
    }
    const Size window = Director::getInstance()->getWinSizeInPixels();
    if (!(window.width >= 1.0f && window.height >= 1.0f)) {
        printLog("GridBase: no texture for a %g x %g window", window.width, window.height);
        return false;
    }
    const uint64_t wide = grid_detail::pictureSide(window.width);
    const uint64_t high = grid_detail::pictureSide(window.height);
    // No pixels of ours: the texture is cleared through the grabber's frame buffer once attached,
    // which spares a zero-filled buffer as large as the texture.
    Texture2D* texture = offscreen_target::makeTexture(wide, high, PixelFormat::RGBA8888, window, "GridBase");
    if (!texture) return false;
    const bool made = initWithSize(gridSize, texture, false);
    texture->release();  // the grid holds it
    // Only a successful initialisation guarantees a grabber to clear through.
    if (made) grid_detail::clearGrabbedTexture(*_grabber);
    return made;
}

bool GridBase::initWithSize(const Size& gridSize, Texture2D* texture, bool flipped) {
    if (!texture) {
        printLog("GridBase: a grid needs a texture");
        return false;
    }
    if (!isUsableGridSize(gridSize) || !fitsIndexRange(gridSize)) {
        printLog("GridBase: a %g x %g grid cannot be drawn", gridSize.width, gridSize.height);
        return false;
    }
    _active = false;
    _reuseGrid = 0;
    _gridSize = gridSize;

    // Retaining before releasing matters when the same texture is passed again: the other order
    // could destroy it in between.
    texture->retain();
    if (_texture) _texture->release();
    _texture = texture;
    _isTextureFlipped = flipped;

    // A content size of 960 x 640 on a 15 x 10 grid gives a step of 64 x 64.
    const Size content = _texture->getContentSize();
    _step.x = content.width / _gridSize.width;
    _step.y = content.height / _gridSize.height;

    if (_grabber) _grabber->release();
    _grabber = new (std::nothrow) Grabber();
    if (!_grabber || !_grabber->getFrameBuffer()) {
        printLog("GridBase: no frame buffer for the grid");
        return false;
    }
    _grabber->attachTexture(_texture);

    GLProgramCache* programs = GLProgramCache::getInstance();
    _shaderProgram = programs ? programs->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE) : nullptr;
    // A virtual call that reads the texture, flip flag, grid size and step, so it has to follow
    // all of them. It also means initialisation must not run from a constructor, where the
    // subclass's version would not be reached.
    calculateVertexPoints();
    return true;
}

void GridBase::setActive(bool active) {
    _active = active;
    if (!active) {
        Director* director = Director::getInstance();
        director->setProjection(director->getProjection());
    }
}

void GridBase::setTextureFlipped(bool flipped) {
    if (_isTextureFlipped == flipped) return;
    _isTextureFlipped = flipped;
    calculateVertexPoints();
}

// Both matrices are loaded with identity first, so nothing of the previous camera remains and one
// unit equals one pixel, with the origin at the bottom left. The depth range is only -1 to 1.
void GridBase::set2DProjection() {
    Director* director = Director::getInstance();
    const Size size = director->getWinSizeInPixels();
    glViewport(0, 0, clampToInteger<GLsizei>(size.width), clampToInteger<GLsizei>(size.height));
    director->loadIdentityMatrix(Director::MatrixStackType::PROJECTION);
    Mat4 orthographic;
    Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, -1, 1, &orthographic);
    director->multiplyMatrix(Director::MatrixStackType::PROJECTION, orthographic);
    director->loadIdentityMatrix(Director::MatrixStackType::MODELVIEW);
}

// The director's projection is noted before set2DProjection replaces the matrices, so that
// afterDraw can ask for it again.
void GridBase::beforeDraw() {
    _directorProjection = Director::getInstance()->getProjection();
    set2DProjection();
    if (_grabber) _grabber->beginCapture();
}

// The capture ends first, so the blit goes to the frame buffer that was bound before and not into
// the texture being read. The projection is restored before the blit, so the mesh is seen through
// the director's projection, not the flat capture one.
void GridBase::afterDraw(Node* target) {
    if (_grabber) _grabber->endCapture();
    Director::getInstance()->setProjection(_directorProjection);
    glstate::bindTexture(_texture ? _texture->getName() : 0);
    beforeBlit();
    blit();
    afterBlit();
}

}  // namespace bolt
