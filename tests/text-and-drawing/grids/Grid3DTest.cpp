#include <gtest/gtest.h>

#include <vector>

#include "bolt/director/Configuration.h"
#include "bolt/director/Director.h"
#include "bolt/director/DirectorHooks.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/Log.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/textures/OffscreenTarget.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/text-and-drawing/grids/Grabber.h"
#include "bolt/text-and-drawing/grids/Grid3D.h"
#include "bolt/text-and-drawing/grids/TiledGrid3D.h"
#include "tests/text-and-drawing/grids/GridsTestSupport.h"

namespace bolt {
namespace {

using Grid3DTest = grids_test::GridsTest;

// The director's window in pixels, as a script's design size would set it, while the override
// lives; nothing is drawn, the GL is only handed viewports of that size.
class WindowOverride {
public:
    explicit WindowOverride(Director* director) : _director(director), _saved(glViewHooks()) {
        GLViewHooks hooks = _saved;
        hooks.getDesignResolutionSize = [](const GLView*) { return window(); };
        hooks.setViewPortInPoints = [](GLView*, float, float, float, float) {};
        installGLViewHooks(hooks);
    }
    ~WindowOverride() {
        installGLViewHooks(_saved);
        _director->onDesignResolutionChanged(_director->getOpenGLView());
    }
    void set(const Size& pixels) {
        window() = pixels;
        _director->onDesignResolutionChanged(_director->getOpenGLView());
    }

private:
    static Size& window() {
        static Size size;
        return size;
    }
    Director* _director;
    GLViewHooks _saved;
};

TEST_F(Grid3DTest, CreateSizesTheTextureToTheWindowInPowersOfTwo) {
    Grid3D* grid = Grid3D::create(Size(2, 2));
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(grid->getTexture(), nullptr);
    EXPECT_EQ(grid->getTexture()->getPixelsWide(), 1024);
    EXPECT_EQ(grid->getTexture()->getPixelsHigh(), 1024);
    // The texture's content is its whole power-of-two size, so the grid covers all of it.
    EXPECT_EQ(grid->getTexture()->getContentSizeInPixels(), Size(1024, 1024));
    EXPECT_EQ(grid->getStep(), Vec2(512, 512));
    EXPECT_EQ(grid->getGridSize(), Size(2, 2));
    EXPECT_FALSE(grid->isActive());
    EXPECT_EQ(grid->getReuseGrid(), 0);
    EXPECT_FALSE(grid->isTextureFlipped());
    EXPECT_FALSE(grid->getNeedDepthTestForBlit());
    ASSERT_NE(grid->getGrabber(), nullptr);
    EXPECT_NE(grid->getGrabber()->getFrameBuffer(), 0u);
    ASSERT_NE(grid->getGLProgram(), nullptr);
}

TEST_F(Grid3DTest, SizesThatCannotBeDrawnAreRefused) {
    struct Case {
        Size size;
        bool made;
    };
    // 16-bit indices reach 65,536 points: 255 x 255 cells have exactly that many.
    const Case cases[] = {{Size(1, 1), true},     {Size(255, 255), true}, {Size(256, 255), false},
                          {Size(0, 4), false},    {Size(4, -1), false},   {Size(0.5f, 2), false},
                          {Size(300, 300), false}};
    for (const Case& c : cases) {
        Grid3D* grid = Grid3D::create(c.size);
        EXPECT_EQ(grid != nullptr, c.made) << c.size.width << " x " << c.size.height;
    }
    EXPECT_EQ(Grid3D::create(Size(2, 2), nullptr, false), nullptr);
}

// A grid's picture is the window in pixels rounded up to powers of two: a window whose picture
// would be past the GL's largest side, or more than 8192 x 8192 RGBA, makes no grid of either kind.
TEST_F(Grid3DTest, AWindowWhosePictureTheDeviceCannotHoldMakesNoGrid) {
    WindowOverride window(director);
    const int maxSide = Configuration::getInstance()->maxTextureSize();
    const struct {
        Size window;
        bool made;
    } cases[] = {
        {Size(4096, 2048), true},                            // 4096 x 2048
        {Size(8193, 4100), false},                           // 16384 x 8192: 512 MiB
        {Size(static_cast<float>(maxSide) + 1, 16), false},  // a side past the GL's
        {Size(3e9f, 16), false},                             // no power of two an int holds
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.width << " x " << c.window.height);
        window.set(c.window);
        ASSERT_EQ(director->getWinSizeInPixels(), c.window);
        LogCapture log;
        EXPECT_EQ(Grid3D::create(Size(2, 2)) != nullptr, c.made);
        EXPECT_EQ(TiledGrid3D::create(Size(2, 2)) != nullptr, c.made);
        if (!c.made) EXPECT_TRUE(log.contains("GridBase:")) << log.text();
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    }
}

// On the largest windows the game runs in (a 3x phone's 2688 x 1242 pixels) each grid's picture is
// 4096 x 2048, 32 MiB: the pictures alive have room for 48 of them, a table of cards flipping at
// once. Past the budget a grid is refused with a warning.
TEST_F(Grid3DTest, FortyEightWindowSizedGridsFitTogether) {
    WindowOverride window(director);
    window.set(Size(2688, 1242));
    const uint64_t before = offscreen_target::bytesTaken();
    Grid3D* first = Grid3D::create(Size(1, 1));
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->getTexture()->getPixelsWide(), 4096);
    ASSERT_EQ(first->getTexture()->getPixelsHigh(), 2048);
    const uint64_t picture = offscreen_target::bytesTaken() - before;
    ASSERT_EQ(picture, uint64_t(32) << 20);

    // The other cards' pictures, held without making 46 textures of 32 MiB in the GL.
    struct Held {
        uint64_t bytes;
        bool taken;
        explicit Held(uint64_t b) : bytes(b), taken(offscreen_target::take(b, "test")) {}
        ~Held() {
            if (taken) offscreen_target::giveBack(bytes);
        }
    };
    const Held others(46 * picture);
    ASSERT_TRUE(others.taken);
    EXPECT_NE(Grid3D::create(Size(1, 1)), nullptr) << "the 48th card's grid";

    const Held rest(offscreen_target::kMaxTotalBytes - offscreen_target::bytesTaken());
    ASSERT_TRUE(rest.taken);
    LogCapture log;
    EXPECT_EQ(Grid3D::create(Size(1, 1)), nullptr);
    EXPECT_TRUE(log.contains("warning: GridBase: the pictures alive take")) << log.text();
}

TEST_F(Grid3DTest, MeshOfATwoByTwoGrid) {
    Grid3D* grid = Grid3D::create(Size(2, 2));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->getVertices().size(), 9u * 3);
    EXPECT_EQ(grid->getTexCoordinates().size(), 9u * 2);
    ASSERT_EQ(grid->getIndices().size(), 24u);
    // Cell (x 1, y 0) is cell number 1.
    const std::vector<GLushort> cell(grid->getIndices().begin() + 6, grid->getIndices().begin() + 12);
    EXPECT_EQ(cell, (std::vector<GLushort>{3, 6, 4, 6, 7, 4}));
    EXPECT_EQ(grid->getOriginalVertices(), grid->getVertices());

    // Point (column, row) is at (column x step, row x step); texture coordinates are its pixels
    // over the 1024 x 1024 texture.
    for (int column = 0; column <= 2; ++column) {
        for (int row = 0; row <= 2; ++row) {
            const Vec3 v = grid->vertexAt(Vec2(column, row));
            EXPECT_EQ(v, Vec3(512.0f * column, 512.0f * row, 0)) << column << ", " << row;
            const std::size_t point = static_cast<std::size_t>(column * 3 + row);
            EXPECT_FLOAT_EQ(grid->getTexCoordinates()[point * 2], 0.5f * column);
            EXPECT_FLOAT_EQ(grid->getTexCoordinates()[point * 2 + 1], 0.5f * row);
        }
    }
}

TEST_F(Grid3DTest, FlippedTextureReadsFromTheTopOfTheContentDown) {
    Grid3D* grid = Grid3D::create(Size(2, 2));
    ASSERT_NE(grid, nullptr);
    const std::vector<GLfloat> positions = grid->getVertices();
    grid->setTextureFlipped(true);
    EXPECT_TRUE(grid->isTextureFlipped());
    EXPECT_EQ(grid->getVertices(), positions);
    for (int row = 0; row <= 2; ++row) {
        const std::size_t point = static_cast<std::size_t>(3 + row);  // column 1
        EXPECT_FLOAT_EQ(grid->getTexCoordinates()[point * 2], 0.5f);
        EXPECT_FLOAT_EQ(grid->getTexCoordinates()[point * 2 + 1], (1024.0f - 512.0f * row) / 1024.0f);
    }

    Grid3D* made = Grid3D::create(Size(2, 2), grid->getTexture(), true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getTexCoordinates(), grid->getTexCoordinates());
}

TEST_F(Grid3DTest, FlipRebuildsTheMeshOnlyWhenItChanges) {
    Grid3D* grid = Grid3D::create(Size(2, 2));
    ASSERT_NE(grid, nullptr);
    grid->storeVertex(Vec2(1, 1), Vec3(5, 6, 7));
    grid->setTextureFlipped(false);
    EXPECT_EQ(grid->vertexAt(Vec2(1, 1)), Vec3(5, 6, 7));
    grid->setTextureFlipped(true);
    EXPECT_EQ(grid->vertexAt(Vec2(1, 1)), Vec3(512, 512, 0));
}

TEST_F(Grid3DTest, StoreVertexChangesOnlyTheCurrentVertex) {
    Grid3D* grid = Grid3D::create(Size(4, 2));
    ASSERT_NE(grid, nullptr);
    grid->storeVertex(Vec2(2, 1), Vec3(1, 2, 3));
    EXPECT_EQ(grid->vertexAt(Vec2(2, 1)), Vec3(1, 2, 3));
    EXPECT_EQ(grid->originalVertexAt(Vec2(2, 1)), Vec3(512, 512, 0));
    // Index (2 x 3 + 1) x 3 of the arrays.
    EXPECT_EQ(grid->getVertices()[21], 1.0f);
    EXPECT_EQ(grid->getVertices()[23], 3.0f);
    EXPECT_EQ(grid->vertexAt(Vec2(4, 2)), Vec3(1024, 1024, 0));
}

TEST_F(Grid3DTest, PositionsOutsideTheMeshAreNotReadOrWritten) {
    Grid3D* grid = Grid3D::create(Size(2, 2));
    ASSERT_NE(grid, nullptr);
    const std::vector<GLfloat> before = grid->getVertices();
    for (const Vec2& outside : {Vec2(3, 0), Vec2(0, 3), Vec2(-1, 0), Vec2(0, -0.5f), Vec2(2, 2.5f)}) {
        grid->storeVertex(outside, Vec3(9, 9, 9));
        EXPECT_EQ(grid->originalVertexAt(outside), Vec3(0, 0, 0));
        EXPECT_EQ(grid->vertexAt(outside), Vec3(0, 0, 0));
    }
    EXPECT_EQ(grid->getVertices(), before);

    // A grid size changed after the mesh was built does not move the mesh's bounds.
    grid->setGridSize(Size(10, 10));
    grid->storeVertex(Vec2(9, 9), Vec3(9, 9, 9));
    EXPECT_EQ(grid->getVertices(), before);
}

TEST_F(Grid3DTest, ReuseCopiesTheCurrentVerticesOncePerCount) {
    Grid3D* grid = Grid3D::create(Size(2, 2));
    ASSERT_NE(grid, nullptr);
    const Vec3 undeformed = grid->originalVertexAt(Vec2(1, 1));

    grid->storeVertex(Vec2(1, 1), Vec3(1, 1, 1));
    grid->reuse();  // count 0: nothing
    EXPECT_EQ(grid->originalVertexAt(Vec2(1, 1)), undeformed);

    grid->setReuseGrid(2);
    grid->reuse();
    EXPECT_EQ(grid->originalVertexAt(Vec2(1, 1)), Vec3(1, 1, 1));
    EXPECT_EQ(grid->getReuseGrid(), 1);
    grid->storeVertex(Vec2(1, 1), Vec3(2, 2, 2));
    grid->reuse();
    EXPECT_EQ(grid->originalVertexAt(Vec2(1, 1)), Vec3(2, 2, 2));
    EXPECT_EQ(grid->getReuseGrid(), 0);
    grid->storeVertex(Vec2(1, 1), Vec3(3, 3, 3));
    grid->reuse();
    EXPECT_EQ(grid->originalVertexAt(Vec2(1, 1)), Vec3(2, 2, 2));
    EXPECT_EQ(grid->getReuseGrid(), 0);
}

TEST_F(Grid3DTest, DepthTestForBlitIsRestoredAfterTheBlit) {
    Grid3D* grid = Grid3D::create(Size(1, 1));
    ASSERT_NE(grid, nullptr);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);

    grid->beforeBlit();  // not asked for: untouched
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));

    grid->setNeedDepthTestForBlit(true);
    grid->beforeBlit();
    GLboolean writes = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(writes, GL_TRUE);
    grid->afterBlit();
    glGetBooleanv(GL_DEPTH_WRITEMASK, &writes);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(writes, GL_FALSE);
}

}  // namespace
}  // namespace bolt
