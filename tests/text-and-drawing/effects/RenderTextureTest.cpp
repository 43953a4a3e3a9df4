#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bolt/director/Configuration.h"
#include "bolt/director/Director.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/image/Image.h"
#include "bolt/renderer/GL.h"
#include "bolt/renderer/commands/CustomCommand.h"
#include "bolt/renderer/textures/OffscreenTarget.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/text-and-drawing/effects/RenderTexture.h"
#include "bolt/text-and-drawing/grids/Grid3D.h"
#include "tests/text-and-drawing/effects/EffectsTestSupport.h"

namespace bolt {
namespace {

using effects_test::EffectsTest;
using effects_test::LitBox;

struct RenderTextureSave {
    RenderTexture* node = nullptr;
    std::string path;
    bool written = false;
};

// A 64 x 32 render texture and a red 16 x 16 square to draw into it, saving into a fresh folder.
class RenderTextureTest : public EffectsTest {
protected:
    void SetUp() override {
        EffectsTest::SetUp();
        if (HasFatalFailure()) return;
        char pattern[] = "/tmp/bolt-rendertextureXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        FileUtils::getInstance()->setWritablePath(folder + "/");
    }
    void TearDown() override {
        FileUtils::getInstance()->setWritablePath("");
        std::string command = "rm -rf '" + folder + "'";
        if (!folder.empty()) {
            EXPECT_EQ(std::system(command.c_str()), 0);
        }
        EffectsTest::TearDown();
    }

    Sprite* square(const Color3B& color, float x, float y, float size = 16) {
        Sprite* s = Sprite::createWithTexture(white);
        EXPECT_NE(s, nullptr);
        s->setTextureRect(Rect(0, 0, size, size));
        s->setColor(color);
        s->setAnchorPoint(Vec2(0, 0));
        s->setPosition(x, y);
        return s;
    }

    // One frame: clears the texture to the colour, draws the nodes into it, and runs the queues.
    void drawInto(RenderTexture* rt, const Color4F& clear, const std::vector<Node*>& nodes) {
        renderer->clearFrame();
        rt->beginWithClear(clear.r, clear.g, clear.b, clear.a);
        for (Node* node : nodes) node->visit(renderer, Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
        rt->end();
        renderer->drawAllQueues();
    }

    // The pixel at (x, y) of an RGBA8888 or RGB888 image, rows as stored.
    static Color4B pixel(const Image& image, int x, int y) {
        const int bytes = image.getBitPerPixel() / 8;
        const unsigned char* p =
            image.getData() + (static_cast<std::size_t>(y) * image.getWidth() + x) * bytes;
        return Color4B(p[0], p[1], p[2], bytes == 4 ? p[3] : 255);
    }

    static void expectNear(const Color4B& got, const Color4B& want, int tolerance = 8) {
        EXPECT_NEAR(got.r, want.r, tolerance);
        EXPECT_NEAR(got.g, want.g, tolerance);
        EXPECT_NEAR(got.b, want.b, tolerance);
        EXPECT_NEAR(got.a, want.a, tolerance);
    }

    std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string folder;
};

const Color4B kTextureRed(255, 0, 0, 255);
const Color4B kTextureBlue(0, 0, 255, 255);
const Color4B kTextureClear(0, 0, 0, 0);

TEST_F(RenderTextureTest, CreateSizesTheTextureInPixels) {
    RenderTexture* rt = RenderTexture::create(64, 32);
    ASSERT_NE(rt, nullptr);
    EXPECT_NE(rt->getFrameBuffer(), 0u);
    EXPECT_EQ(rt->getDepthRenderBuffer(), 0u);
    ASSERT_NE(rt->getSprite(), nullptr);
    EXPECT_EQ(rt->getSprite()->getParent(), rt);
    EXPECT_EQ(rt->getSprite()->getTexture()->getPixelsWide(), 64);

    const float oldScale = director->getContentScaleFactor();
    director->setContentScaleFactor(2);
    RenderTexture* doubled = RenderTexture::create(100, 50);
    director->setContentScaleFactor(oldScale);
    ASSERT_NE(doubled, nullptr);
    EXPECT_EQ(doubled->getSprite()->getTexture()->getPixelsWide(), 200);
    EXPECT_EQ(doubled->getSprite()->getTexture()->getPixelsHigh(), 100);
    EXPECT_EQ(doubled->getFullRect().size, Size(100, 50));
    EXPECT_EQ(doubled->getFullViewport().size, Size(200, 100));

    EXPECT_EQ(RenderTexture::create(0, 10), nullptr);
    EXPECT_EQ(RenderTexture::create(10, -1), nullptr);
}

// The GL keeps a render texture (with a depth buffer at times) and a read-back copies it twice, so
// one past what a GLES2 device holds is refused before anything is made: a side past the GL's
// largest texture, or more than 8192 x 8192 RGBA, counted in pixels after the content scale.
TEST_F(RenderTextureTest, TexturesPastWhatTheDeviceHoldsAreRefused) {
    const int maxSide = Configuration::getInstance()->maxTextureSize();
    ASSERT_GT(maxSide, 8192);
    const struct {
        float scale;
        int wide, high;
        bool made;
    } cases[] = {
        {1, maxSide, 1, true},  {1, maxSide + 1, 1, false}, {1, 1, maxSide + 1, false},
        {1, 8193, 8192, false}, {1, 8192, 8193, false},     {2, 4097, 4096, false},
        {8, 1100, 1100, false}, {8, 100, 50, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wide << " x " << c.high << " points at scale " << c.scale);
        director->setContentScaleFactor(c.scale);
        LogCapture log;
        RenderTexture* rt = RenderTexture::create(c.wide, c.high);
        director->setContentScaleFactor(1);
        EXPECT_EQ(rt != nullptr, c.made);
        if (!c.made) EXPECT_TRUE(log.contains("RenderTexture:")) << log.text();
        if (rt) EXPECT_EQ(rt->getSprite()->getTexture()->getPixelsWide(), static_cast<int>(c.wide * c.scale));
    }

    // A script's factor of 15 is refused, so a window-sized picture stays at the factor it had.
    director->setContentScaleFactor(15);
    RenderTexture* window = RenderTexture::create(960, 640);
    director->setContentScaleFactor(1);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getSprite()->getTexture()->getPixelsWide(), 960);
    EXPECT_EQ(window->getSprite()->getTexture()->getPixelsHigh(), 640);
}

// The pictures alive take at most kMaxTotalBytes together, each counted until its texture goes: a
// texture that outlives its render texture (in a sprite, a transition, a script) still counts.
// Past the budget a new render texture or grid is refused; what fits in it is made.
TEST_F(RenderTextureTest, ThePicturesAliveShareOneBudget) {
    const uint64_t small = 64 * 32 * 4;
    const uint64_t before = offscreen_target::bytesTaken();
    RenderTexture* rt = RenderTexture::create(64, 32);
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(offscreen_target::bytesTaken(), before + small);
    Texture2D* texture = rt->getSprite()->getTexture();
    texture->retain();
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();  // the render texture goes
    EXPECT_EQ(offscreen_target::bytesTaken(), before + small);
    texture->release();
    EXPECT_EQ(offscreen_target::bytesTaken(), before);

    // All but one small picture's room is held elsewhere.
    struct Held {
        uint64_t bytes;
        ~Held() { offscreen_target::giveBack(bytes); }
    } held{offscreen_target::kMaxTotalBytes - before - small};
    ASSERT_TRUE(offscreen_target::take(held.bytes, "test"));
    LogCapture log;
    EXPECT_EQ(RenderTexture::create(64, 33), nullptr);
    EXPECT_EQ(Grid3D::create(Size(2, 2)), nullptr);
    // Warnings, on standard error.
    EXPECT_TRUE(log.contains("warning: RenderTexture: the pictures alive take")) << log.text();
    EXPECT_TRUE(log.contains("warning: GridBase: the pictures alive take")) << log.text();
    EXPECT_NE(RenderTexture::create(64, 32), nullptr);
    EXPECT_EQ(offscreen_target::bytesTaken(), offscreen_target::kMaxTotalBytes);
    EXPECT_EQ(RenderTexture::create(1, 1), nullptr);
}

// A new texture is cleared through its frame buffer rather than from a buffer of zeros; the scissor
// test, colour mask and clear colour that the clear has to set aside are as they were afterwards.
TEST_F(RenderTextureTest, MakingATextureKeepsTheClearState) {
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
    glEnable(GL_SCISSOR_TEST);
    RenderTexture* rt = RenderTexture::create(64, 32);
    GLfloat color[4] = {0, 0, 0, 0};
    GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, color);
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    const GLboolean scissored = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 1);

    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(std::vector<GLfloat>(color, color + 4), (std::vector<GLfloat>{0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(std::vector<GLboolean>(mask, mask + 4),
              (std::vector<GLboolean>{GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE}));
    EXPECT_EQ(scissored, GL_TRUE);
}

TEST_F(RenderTextureTest, BeginVisitEndDrawsIntoTheTextureNotTheScreen) {
    RenderTexture* rt = RenderTexture::create(64, 32);
    ASSERT_NE(rt, nullptr);
    drawInto(rt, Color4F(0, 0, 0, 0), {square(Color3B(255, 0, 0), 8, 2)});

    // Nothing reached the screen.
    EXPECT_TRUE(findBox([](const Color4B& p) { return p.r > 128; }).empty());

    Image* bottomUp = rt->newImage(false);
    Image* topDown = rt->newImage();
    ASSERT_NE(bottomUp, nullptr);
    ASSERT_NE(topDown, nullptr);
    ASSERT_EQ(bottomUp->getWidth(), 64);
    ASSERT_EQ(bottomUp->getHeight(), 32);
    // GL rows bottom first: the square covers columns 8..23 and rows 2..17.
    expectNear(pixel(*bottomUp, 8, 2), kTextureRed);
    expectNear(pixel(*bottomUp, 23, 17), kTextureRed);
    expectNear(pixel(*bottomUp, 24, 2), kTextureClear);
    expectNear(pixel(*bottomUp, 10, 18), kTextureClear);
    expectNear(pixel(*bottomUp, 40, 20), kTextureClear);  // untouched: transparent
    // Flipped, the square covers rows 14..29 from the top.
    expectNear(pixel(*topDown, 8, 29), kTextureRed);
    expectNear(pixel(*topDown, 8, 14), kTextureRed);
    expectNear(pixel(*topDown, 8, 2), kTextureClear);
    expectNear(pixel(*topDown, 8, 30), kTextureClear);
    bottomUp->release();
    topDown->release();
}

TEST_F(RenderTextureTest, TheTextureDrawnOnScreenShowsWhatWasDrawnUpright) {
    RenderTexture* rt = RenderTexture::create(64, 32);
    ASSERT_NE(rt, nullptr);
    rt->setPosition(200, 100);  // the sprite is centred on the node: it covers 168..231 x 84..115
    Sprite* red = square(Color3B(255, 0, 0), 8, 8);
    renderer->clearFrame();
    rt->beginWithClear(0, 0, 1, 1);
    red->visit(renderer, Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
    rt->end();
    rt->visit(renderer, Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
    renderer->drawAllQueues();

    const LitBox blue = findBox([](const Color4B& p) { return p.b > 200 && p.r < 50; });
    const LitBox redBox = findBox([](const Color4B& p) { return p.r > 200 && p.b < 50; });
    ASSERT_FALSE(blue.empty());
    ASSERT_FALSE(redBox.empty());
    EXPECT_NEAR(blue.left, 168, 1);
    EXPECT_NEAR(blue.right, 231, 1);
    EXPECT_NEAR(blue.bottom, 84, 1);
    EXPECT_NEAR(blue.top, 115, 1);
    // The square stays at the bottom left of the shown texture.
    EXPECT_NEAR(redBox.left, 176, 1);
    EXPECT_NEAR(redBox.right, 191, 1);
    EXPECT_NEAR(redBox.bottom, 92, 1);
    EXPECT_NEAR(redBox.top, 107, 1);
}

TEST_F(RenderTextureTest, OtherChildrenReachTheTextureOnlyThroughAutoDraw) {
    RenderTexture* rt = RenderTexture::create(64, 32);
    ASSERT_NE(rt, nullptr);
    // The shown texture covers 0..63 x 0..31; children are drawn under the node's transform, so
    // this one lands at (8, 8) of the texture.
    rt->setPosition(32, 16);
    rt->addChild(square(Color3B(0, 255, 0), -24, -8));
    rt->clear(0, 0, 0, 0);
    render(rt);
    EXPECT_TRUE(findBox([](const Color4B& p) { return p.g > 128; }).empty());

    rt->setAutoDraw(true);
    rt->setClearColor(Color4F(0, 0, 1, 1));
    rt->setClearFlags(GL_COLOR_BUFFER_BIT);
    render(rt);  // the child is drawn into the texture, and the texture shows one frame later
    render(rt);
    const LitBox green = findBox([](const Color4B& p) { return p.g > 200 && p.b < 50; });
    const LitBox blue = findBox([](const Color4B& p) { return p.b > 200 && p.g < 50; });
    ASSERT_FALSE(green.empty());
    ASSERT_FALSE(blue.empty());
    EXPECT_NEAR(green.left, 8, 1);
    EXPECT_NEAR(green.bottom, 8, 1);
    EXPECT_EQ(green.right - green.left, 15);
    EXPECT_NEAR(blue.left, 0, 1);
    EXPECT_NEAR(blue.top, 31, 1);
}

TEST_F(RenderTextureTest, ClearsColourDepthAndStencilOfItsOwnBuffers) {
    RenderTexture* rt = RenderTexture::create(64, 32, PixelFormat::RGBA8888, 0x88F0);
    ASSERT_NE(rt, nullptr);
    ASSERT_NE(rt->getDepthRenderBuffer(), 0u);
    Sprite* red = square(Color3B(255, 0, 0), 0, 0, 64);

    struct Case {
        const char* what;
        float depth;
        int stencil;
        bool useDepth;
        bool redShows;
    };
    // The square is drawn only where the cleared stencil equals 5, or where the cleared depth
    // lies beyond the square's depth (0.5 under the 2D projection).
    const Case cases[] = {
        {"stencil matches", 1, 5, false, true},
        {"stencil differs", 1, 3, false, false},
        {"depth far", 1, 5, true, true},
        {"depth near", 0.25f, 5, true, false},
    };
    GLint depthFunc = GL_LESS;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    CustomCommand enable;
    CustomCommand disable;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        renderer->clearFrame();
        rt->beginWithClear(0, 0, 1, 1, c.depth, c.stencil);
        enable.init(0);
        enable.func = [&c] {
            glEnable(GL_STENCIL_TEST);
            glStencilFunc(GL_EQUAL, 5, 0xFF);
            glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
            if (c.useDepth) {
                glEnable(GL_DEPTH_TEST);
                glDepthFunc(GL_LESS);
            }
        };
        renderer->queueCommand(&enable);
        red->visit(renderer, Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
        disable.init(0);
        disable.func = [depthFunc] {
            glDisable(GL_STENCIL_TEST);
            glDisable(GL_DEPTH_TEST);
            glDepthFunc(static_cast<GLenum>(depthFunc));
        };
        renderer->queueCommand(&disable);
        rt->end();
        renderer->drawAllQueues();

        Image* image = rt->newImage();
        ASSERT_NE(image, nullptr);
        expectNear(pixel(*image, 32, 16), c.redShows ? kTextureRed : kTextureBlue);
        image->release();
    }

    // clearStencil acts at once on the frame buffer bound now.
    GLint screen = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &screen);
    glBindFramebuffer(GL_FRAMEBUFFER, rt->getFrameBuffer());
    rt->clearStencil(9);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_EQUAL, 9, 0xFF);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(screen));
    renderer->clearFrame();
    rt->begin();
    red->visit(renderer, Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
    rt->end();
    renderer->drawAllQueues();
    glDisable(GL_STENCIL_TEST);
    Image* image = rt->newImage();
    ASSERT_NE(image, nullptr);
    expectNear(pixel(*image, 32, 16), kTextureRed);
    image->release();
}

TEST_F(RenderTextureTest, SavesPngAndJpegThatReadBack) {
    RenderTexture* rt = RenderTexture::create(64, 32);
    ASSERT_NE(rt, nullptr);
    drawInto(rt, Color4F(0, 0, 0, 0), {square(Color3B(255, 0, 0), 8, 8)});

    std::vector<RenderTextureSave> answers;
    const auto record = [&answers](RenderTexture* node, const std::string& path, bool written) {
        answers.push_back({node, path, written});
    };
    EXPECT_TRUE(rt->saveToFile("Shot.PNG", true, record));
    EXPECT_TRUE(rt->saveToFile("shot.jpg", true, record));
    EXPECT_TRUE(rt->saveToFile("shot", true, record));
    EXPECT_TRUE(rt->saveToFile("named.jpg", Image::Format::PNG, true, record));
    EXPECT_TRUE(answers.empty());  // nothing is written before the queues run
    renderer->clearFrame();
    renderer->drawAllQueues();

    struct Expected {
        const char* name;
        Image::Format type;
        bool alpha;
    };
    const Expected expected[] = {
        {"Shot.PNG", Image::Format::PNG, true},
        {"shot.jpg", Image::Format::JPG, false},
        {"shot", Image::Format::JPG, false},
        {"named.jpg", Image::Format::PNG, true},  // the format asked for wins over the name
    };
    ASSERT_EQ(answers.size(), 4u);
    for (std::size_t i = 0; i < answers.size(); ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(answers[i].node, rt);
        EXPECT_EQ(answers[i].path, folder + "/" + e.name);
        EXPECT_TRUE(answers[i].written);

        const std::string bytes = readFile(answers[i].path);
        EXPECT_EQ(Image::detectFormat(reinterpret_cast<const unsigned char*>(bytes.data()),
                                      static_cast<ssize_t>(bytes.size())),
                  e.type);
        Image image;
        ASSERT_TRUE(image.initWithImageData(reinterpret_cast<const unsigned char*>(bytes.data()),
                                            static_cast<ssize_t>(bytes.size())));
        ASSERT_EQ(image.getWidth(), 64);
        ASSERT_EQ(image.getHeight(), 32);
        EXPECT_EQ(image.hasAlpha(), e.alpha);
        const int tolerance = e.type == Image::Format::JPG ? 40 : 2;
        // Top-down rows: the square is at rows 8..23 from the top too (it is centred vertically).
        expectNear(pixel(image, 15, 31 - 15), kTextureRed, tolerance);
        const Color4B outside = pixel(image, 50, 5);
        EXPECT_LT(outside.r, 40);
        if (e.alpha) {
            EXPECT_EQ(outside.a, 0);
        }
    }
}

TEST_F(RenderTextureTest, RefusesNamesOutsideTheWritableFolderAndUnsupportedFormats) {
    RenderTexture* rt = RenderTexture::create(16, 16);
    ASSERT_NE(rt, nullptr);
    int calls = 0;
    const auto count = [&calls](RenderTexture*, const std::string&, bool) { ++calls; };
    const char* refused[] = {"",
                             "../escape.png",
                             "sub/../../escape.png",
                             "..",
                             "sub/..\\..\\escape.png",
                             "/tmp/escape.png",
                             "\\escape.png"};
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(rt->saveToFile(name, true, count));
    }
    EXPECT_FALSE(rt->saveToFile("shot.tiff", Image::Format::TIFF, true, count));
    renderer->clearFrame();
    renderer->drawAllQueues();
    EXPECT_EQ(calls, 0);
    struct stat info;
    EXPECT_NE(stat((folder + "/../escape.png").c_str(), &info), 0);
    EXPECT_NE(stat("/tmp/escape.png", &info), 0);

    // Names with dots that are not a ".." segment stay allowed.
    EXPECT_TRUE(rt->saveToFile("..shot.png", true, count));
    EXPECT_TRUE(rt->saveToFile("a..b.jpg", true, count));
    renderer->clearFrame();
    renderer->drawAllQueues();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(stat((folder + "/..shot.png").c_str(), &info), 0);
}

TEST_F(RenderTextureTest, TheCallbackHearsWhenTheFileCouldNotBeWritten) {
    RenderTexture* rt = RenderTexture::create(16, 16);
    ASSERT_NE(rt, nullptr);
    std::vector<RenderTextureSave> answers;
    const auto record = [&answers](RenderTexture* node, const std::string& path, bool written) {
        answers.push_back({node, path, written});
    };
    // A folder stands where the file would go: the save is queued and cannot be written.
    ASSERT_EQ(mkdir((folder + "/taken.png").c_str(), 0700), 0);
    EXPECT_TRUE(rt->saveToFile("taken.png", true, record));
    EXPECT_TRUE(rt->saveToFile("fine.png", true, record));
    EXPECT_TRUE(rt->saveToFile("no-callback.png"));
    renderer->clearFrame();
    renderer->drawAllQueues();
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].path, folder + "/taken.png");
    EXPECT_FALSE(answers[0].written);
    EXPECT_EQ(answers[1].path, folder + "/fine.png");
    EXPECT_TRUE(answers[1].written);
    struct stat info;
    EXPECT_EQ(stat((folder + "/no-callback.png").c_str(), &info), 0);
}

TEST_F(RenderTextureTest, ASaveIntoAFolderThatIsNotThereIsRefusedAtOnce) {
    RenderTexture* rt = RenderTexture::create(16, 16);
    ASSERT_NE(rt, nullptr);
    int calls = 0;
    const auto count = [&calls](RenderTexture*, const std::string&, bool) { ++calls; };
    EXPECT_FALSE(rt->saveToFile("no_such_dir/x.png", true, count));
    EXPECT_FALSE(rt->saveToFile("no_such_dir/deeper/x.jpg", Image::Format::JPG, true, count));
    ASSERT_EQ(mkdir((folder + "/shots").c_str(), 0700), 0);
    EXPECT_TRUE(rt->saveToFile("shots/x.png", true, count));
    renderer->clearFrame();
    renderer->drawAllQueues();
    EXPECT_EQ(calls, 1);
    struct stat info;
    EXPECT_EQ(stat((folder + "/shots/x.png").c_str(), &info), 0);
}

// Counts its destruction, to show when the renderer lets go of it.
class TrackedRenderTexture : public RenderTexture {
public:
    static TrackedRenderTexture* create(int width, int height, bool* destroyed) {
        auto* node = new TrackedRenderTexture();
        if (!node->initWithWidthAndHeight(width, height, PixelFormat::RGBA8888)) {
            delete node;
            return nullptr;
        }
        node->_destroyed = destroyed;
        node->autorelease();
        return node;
    }
    ~TrackedRenderTexture() override {
        if (_destroyed) *_destroyed = true;
    }

private:
    bool* _destroyed = nullptr;
};

// The node's commands are its own members: released (by its last owner) before the frame is drawn,
// it stays alive until the renderer has run them, and goes then.
TEST_F(RenderTextureTest, ANodeReleasedBeforeTheFrameIsDrawnLivesUntilItsCommandsRan) {
    bool destroyed = false;
    TrackedRenderTexture* rt = TrackedRenderTexture::create(32, 32, &destroyed);
    ASSERT_NE(rt, nullptr);
    rt->retain();
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_FALSE(destroyed);

    std::vector<RenderTextureSave> answers;
    const auto record = [&answers](RenderTexture* node, const std::string& path, bool written) {
        answers.push_back({node, path, written});
    };
    renderer->clearFrame();
    // Outside any visit: a clear drawn into the texture, then a save of it.
    rt->beginWithClear(1, 0, 0, 1);
    rt->end();
    EXPECT_TRUE(rt->saveToFile("gone.png", true, record));
    rt->release();
    EXPECT_FALSE(destroyed);

    renderer->drawAllQueues();
    EXPECT_TRUE(destroyed);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].written);
    Image image;
    const std::string bytes = readFile(folder + "/gone.png");
    ASSERT_TRUE(image.initWithImageData(reinterpret_cast<const unsigned char*>(bytes.data()),
                                        static_cast<ssize_t>(bytes.size())));
    expectNear(pixel(image, 16, 16), Color4B(255, 0, 0, 255), 2);

    // A frame that queues nothing of the node's holds nothing back.
    renderer->clearFrame();
    renderer->drawAllQueues();
}

}  // namespace
}  // namespace bolt
