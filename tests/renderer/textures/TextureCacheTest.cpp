#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "bolt/director/DirectorHooks.h"
#include "bolt/director/Scheduler.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/image/GpuCapabilities.h"
#include "bolt/foundation/image/Image.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/renderer/textures/TextureCache.h"
#include "tests/foundation/FileTestFolders.h"
#include "tests/foundation/image/ImageFixtures.h"
#include "tests/renderer/RendererTestSupport.h"

namespace texture_cache_test {

using bolt::Image;
using bolt::LogCapture;
using bolt::PixelFormat;
using bolt::Texture2D;
using bolt::TextureCache;
using bolt::file_test_folders::TempFolders;
using Bytes = std::vector<unsigned char>;

std::string pngFile(int width, int height) {
    const Bytes bytes =
        bolt::image_fixtures::encodeRgbaPng(width, height, bolt::image_fixtures::patternRgba(width, height));
    return std::string(bytes.begin(), bytes.end());
}

// A 4 x 4 DXT1 file: decodable, but its compressed format has no texture upload.
std::string dxt1File() {
    std::string file(128 + 8, '\0');
    std::memcpy(&file[0], "DDS ", 4);
    file[4] = 124;
    file[12] = 4;  // height
    file[16] = 4;  // width
    file[28] = 1;  // levels
    std::memcpy(&file[84], "DXT1", 4);
    return file;
}

// Records every answer of an asynchronous load, in arrival order.
struct Answers {
    std::vector<std::string> names;
    std::vector<Texture2D*> textures;

    TextureCache::LoadCallback callbackFor(const std::string& name) {
        return [this, name](Texture2D* texture) {
            names.push_back(name);
            textures.push_back(texture);
        };
    }
};

// A real cache on the shared headless context, with its files in a fresh bundle folder.
class TextureCacheTest : public bolt::renderer_test::RenderingTest {
protected:
    void SetUp() override {
        RenderingTest::SetUp();
        if (HasFatalFailure()) return;
        cache = new TextureCache();
    }
    void TearDown() override {
        cache->waitForQuit();
        cache->release();
        RenderingTest::TearDown();
    }

    std::string write(const std::string& relative, const std::string& contents) {
        return TempFolders::write(folders.bundle + relative, contents);
    }

    // Runs frames until the condition holds; false when it has not after ten seconds.
    bool runFramesUntil(const std::function<bool()>& done, int* frames = nullptr) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            director->getScheduler()->runFrame(1.0f / 60);
            if (frames) ++*frames;
            std::this_thread::yield();
        }
        return true;
    }

    // Waits, without running frames, until the loader has produced this many results.
    bool waitForResults(std::size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (cache->getWaitingResultCount() < count) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::yield();
        }
        return true;
    }

    TempFolders folders;
    TextureCache* cache = nullptr;
};

// ---- synchronous loads ----

TEST_F(TextureCacheTest, AFileIsLoadedOnceUnderItsFullPath) {
    const std::string full = write("img/a.png", pngFile(2, 2));
    Texture2D* texture = cache->addImage("img/a.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelsWide(), 2);
    // Held by the cache alone: nothing was autoreleased or retained for the caller.
    EXPECT_EQ(texture->getReferenceCount(), 1u);
    EXPECT_EQ(cache->addImage("img/a.png"), texture);
    EXPECT_EQ(cache->addImage(full), texture);
    // Another relative name that resolves to the same file.
    bolt::FileUtils::getInstance()->addSearchPath(folders.bundle + "img/");
    EXPECT_EQ(cache->addImage("a.png"), texture);
    EXPECT_EQ(cache->getTextureForKey("img/a.png"), texture);
    EXPECT_EQ(cache->getTextureForKey(full), texture);
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 1>");
}

// Each failure is one line, on standard error: a missing file as it was named (an absolute name,
// which a model's texture is, without the search), one that is there and cannot be read by the
// reader, one that was read and is no image as not decoded, with why (a sound given as an image is
// named as a sound).
TEST_F(TextureCacheTest, FilesThatCannotBecomeTexturesAreNotCached) {
    const std::string corrupt = write("corrupt.png", "\x89PNG\r\n\x1a\n this is not a png");
    const std::string empty = write("empty.png", "");
    const std::string sound =
        write("ding.png", std::string("RIFF\x24\x08\x00\x00WAVEfmt ", 16) + std::string(64, '\0'));
    write("broken.dds", dxt1File());
    const std::string fifo = TempFolders::makeFifo(folders.bundle + "pipe.png");
    bolt::GpuCapabilities gpu = bolt::gpuCapabilities();
    gpu.hasS3TC = true;  // the DXT1 data then stays compressed, in a format textures cannot take
    bolt::ScopedGpuCapabilities scoped(gpu);
    struct Case {
        std::string name;
        std::string warning;  // how the one warning line starts; none checked when empty
    };
    const Case cases[] = {
        {"missing.png", "warning: TextureCache: cannot find \"missing.png\" in any search path\n"},
        {folders.documents + "avatar.png",
         "warning: TextureCache: cannot find \"" + folders.documents + "avatar.png\"\n"},
        {"corrupt.png", "warning: TextureCache: cannot decode \"" + corrupt + "\": PNG error: "},
        {"empty.png", "warning: TextureCache: cannot decode \"" + empty + "\": it is empty\n"},
        {"ding.png",
         "warning: TextureCache: cannot decode \"" + sound + "\": it is a WAV sound, not an image\n"},
        {"pipe.png", "warning: FileUtils: \"" + fifo + "\" is not a regular file\n"},
        {"broken.dds", ""},
        {"", "warning: TextureCache: no file name given\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_TRUE(TempFolders::returnsPromptly(fifo, [&] { EXPECT_EQ(cache->addImage(c.name), nullptr); }));
        EXPECT_EQ(cache->getTextureForKey(c.name), nullptr);
        if (c.warning.empty()) continue;
        const std::string text = log.text();
        EXPECT_EQ(text.rfind(c.warning, 0), 0u) << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    }
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 0>");
}

TEST_F(TextureCacheTest, AnImageIsStoredUnderItsKeyOnlyWhenItUploads) {
    Image* empty = new Image();  // no pixels: the upload fails
    EXPECT_EQ(cache->addImage(empty, "key"), nullptr);
    EXPECT_EQ(cache->getTextureForKey("key"), nullptr);
    EXPECT_EQ(cache->addImage(nullptr, "key"), nullptr);
    empty->release();

    Image* image = new Image();
    const Bytes pixels = bolt::image_fixtures::patternRgba(2, 1);
    ASSERT_TRUE(image->initWithRawData(pixels.data(), ssize_t(pixels.size()), 2, 1, 8));
    Texture2D* texture = cache->addImage(image, "key");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(cache->addImage(image, "key"), texture);
    EXPECT_EQ(cache->getTextureForKey("key"), texture);
    image->release();
    // Retained by the cache and autoreleased: after the frame only the cache holds it.
    bolt::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(texture->getReferenceCount(), 1u);
}

TEST_F(TextureCacheTest, RemovalsDropOnlyWhatTheyName) {
    write("a.png", pngFile(1, 1));
    write("b.png", pngFile(1, 1));
    write("c.png", pngFile(1, 1));
    Texture2D* a = cache->addImage("a.png");
    Texture2D* b = cache->addImage("b.png");
    Texture2D* c = cache->addImage("c.png");
    ASSERT_TRUE(a && b && c);

    a->retain();  // as a sprite would
    cache->removeUnusedTextures();
    EXPECT_EQ(cache->getTextureForKey("a.png"), a);
    EXPECT_EQ(cache->getTextureForKey("b.png"), nullptr);
    EXPECT_EQ(a->getReferenceCount(), 2u);

    cache->removeTextureForKey("c.png");  // relative key, stored under the full path
    EXPECT_EQ(cache->getTextureForKey("c.png"), nullptr);
    cache->removeTexture(nullptr);
    cache->removeTexture(a);
    EXPECT_EQ(cache->getTextureForKey("a.png"), nullptr);
    EXPECT_EQ(a->getReferenceCount(), 1u);
    a->release();

    ASSERT_NE(cache->addImage("a.png"), nullptr);
    cache->removeAllTextures();
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 0>");
}

TEST_F(TextureCacheTest, ReloadDecodesAgainIntoTheSameTexture) {
    const std::string full = write("r.png", pngFile(2, 2));
    Texture2D* texture = cache->addImage("r.png");
    ASSERT_NE(texture, nullptr);
    write("r.png", pngFile(4, 2));
    EXPECT_TRUE(cache->reloadTexture("r.png"));
    EXPECT_EQ(cache->getTextureForKey(full), texture);
    EXPECT_EQ(texture->getPixelsWide(), 4);

    write("s.png", pngFile(1, 1));
    EXPECT_TRUE(cache->reloadTexture("s.png"));  // not cached yet: loaded
    EXPECT_NE(cache->getTextureForKey("s.png"), nullptr);
    EXPECT_FALSE(cache->reloadTexture("missing.png"));
    write("r.png", "garbage");
    EXPECT_FALSE(cache->reloadTexture("r.png"));
    EXPECT_EQ(texture->getPixelsWide(), 4);
}

TEST_F(TextureCacheTest, CachedTextureInfoReportsMemoryPerTexture) {
    const std::string full = write("big.png", pngFile(32, 32));
    Texture2D* texture = cache->addImage("big.png");
    ASSERT_NE(texture, nullptr);
    const std::string want = "\"" + full + "\" rc=1 id=" + std::to_string(texture->getName()) +
                             " 32 x 32 @ 32 bpp => 4 KB\n"
                             "TextureCache dumpDebugInfo: 1 textures, for 4 KB (0.00 MB)\n";
    EXPECT_EQ(cache->getCachedTextureInfo(), want);
}

TEST_F(TextureCacheTest, DirectorHooksMakePurgeAndDestroyTheCache) {
    const bolt::TextureCacheHooks saved = bolt::textureCacheHooks();
    const PixelFormat savedFormat = Texture2D::getDefaultAlphaPixelFormat();
    TextureCache::installDirectorHooks();
    const bolt::TextureCacheHooks& hooks = bolt::textureCacheHooks();
    ASSERT_TRUE(hooks.create && hooks.destroy && hooks.removeUnusedTextures && hooks.getCachedTextureInfo &&
                hooks.setDefaultPixelFormat);

    hooks.setDefaultPixelFormat(PixelFormat::RGBA4444);
    EXPECT_EQ(Texture2D::getDefaultAlphaPixelFormat(), PixelFormat::RGBA4444);
    Texture2D::setDefaultAlphaPixelFormat(savedFormat);

    write("h.png", pngFile(1, 1));
    TextureCache* made = hooks.create();
    ASSERT_NE(made, nullptr);
    ASSERT_NE(made->addImage("h.png"), nullptr);
    EXPECT_NE(hooks.getCachedTextureInfo(made).find("1 textures"), std::string::npos);
    hooks.removeUnusedTextures(made);
    EXPECT_EQ(made->getTextureForKey("h.png"), nullptr);
    // Destroyed with a request in flight: the loader is joined and nothing is answered later.
    bool answered = false;
    made->addImageAsync("h.png", [&answered](Texture2D*) { answered = true; });
    hooks.destroy(made);
    for (int i = 0; i < 3; ++i) director->getScheduler()->runFrame(1.0f / 60);
    EXPECT_FALSE(answered);
    bolt::installTextureCacheHooks(saved);
}

// ---- asynchronous loads ----

TEST_F(TextureCacheTest, ACachedFileIsAnsweredBeforeAddImageAsyncReturns) {
    write("c.png", pngFile(1, 1));
    Texture2D* texture = cache->addImage("c.png");
    ASSERT_NE(texture, nullptr);
    Answers answers;
    cache->addImageAsync("c.png", answers.callbackFor("c"));
    ASSERT_EQ(answers.textures.size(), 1u);
    EXPECT_EQ(answers.textures[0], texture);
    cache->addImageAsync("c.png", nullptr);  // no callback: nothing to call, nothing to crash
}

TEST_F(TextureCacheTest, RequestsCompleteInRequestOrderAtMostOnePerFrame) {
    const char* names[] = {"q/1.png", "q/2.png", "q/3.png"};
    for (const char* name : names) write(name, pngFile(2, 1));
    Answers answers;
    for (const char* name : names) cache->addImageAsync(name, answers.callbackFor(name));
    EXPECT_TRUE(answers.names.empty());  // nothing is answered inside the request

    std::size_t previous = 0;
    ASSERT_TRUE(runFramesUntil([&] {
        EXPECT_LE(answers.names.size(), previous + 1) << "two answers in one frame";
        previous = answers.names.size();
        return answers.names.size() == 3;
    }));
    EXPECT_EQ(answers.names, std::vector<std::string>(std::begin(names), std::end(names)));
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_NE(answers.textures[i], nullptr);
        EXPECT_EQ(cache->getTextureForKey(names[i]), answers.textures[i]);
    }
    // Retained by the cache and autoreleased for the frame.
    bolt::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(answers.textures[0]->getReferenceCount(), 1u);
}

TEST_F(TextureCacheTest, TwoRequestsForOneFileShareOneTexture) {
    write("same.png", pngFile(2, 2));
    Answers answers;
    cache->addImageAsync("same.png", answers.callbackFor("first"));
    cache->addImageAsync("same.png", answers.callbackFor("second"));
    ASSERT_TRUE(runFramesUntil([&] { return answers.names.size() == 2; }));
    ASSERT_NE(answers.textures[0], nullptr);
    EXPECT_EQ(answers.textures[0], answers.textures[1]);
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 1>");
}

TEST_F(TextureCacheTest, FilesThatCannotBeLoadedAreAnsweredWithNull) {
    write("corrupt.png", "not an image at all");
    write("broken.dds", dxt1File());
    bolt::GpuCapabilities gpu = bolt::gpuCapabilities();
    gpu.hasS3TC = true;  // decodes on the loader, then fails to upload on the main thread
    bolt::ScopedGpuCapabilities scoped(gpu);
    sim::Paths::makeDirectories(folders.bundle + "folder.png/");
    const std::string fifo = TempFolders::makeFifo(folders.bundle + "pipe.png");
    const std::string names[] = {
        "missing.png",        "corrupt.png", "broken.dds", "", folders.bundle + "folder.png",
        "/no/such/dir/x.png", "pipe.png"};
    Answers answers;
    LogCapture log;
    for (const std::string& name : names) cache->addImageAsync(name, answers.callbackFor(name));
    const bool answered = runFramesUntil([&] { return answers.names.size() == std::size(names); });
    // A loader thread still waiting on the FIFO would keep the cache from ever shutting down.
    if (!answered) TempFolders::releaseFifo(fifo);
    ASSERT_TRUE(answered);
    for (std::size_t i = 0; i < std::size(names); ++i) {
        EXPECT_EQ(answers.textures[i], nullptr) << names[i];
    }
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 0>");
    // Missing files are named as they were asked for, the rest by what went wrong.
    for (const std::string& line :
         {std::string("warning: TextureCache: cannot find \"missing.png\" in any search path\n"),
          std::string("warning: TextureCache: cannot find \"/no/such/dir/x.png\"\n"),
          std::string("warning: TextureCache: no file name given\n"),
          "warning: TextureCache: cannot decode \"" + folders.bundle + "corrupt.png\": ",
          "warning: FileUtils: \"" + folders.bundle + "folder.png\" is not a regular file\n",
          "warning: FileUtils: \"" + fifo + "\" is not a regular file\n"}) {
        EXPECT_TRUE(log.contains(line)) << line << "in\n" << log.text();
    }

    // The completion step is gone and a later request is still served.
    write("fine.png", pngFile(1, 1));
    cache->addImageAsync("fine.png", answers.callbackFor("fine"));
    ASSERT_TRUE(runFramesUntil([&] { return answers.names.size() == std::size(names) + 1; }));
    EXPECT_NE(answers.textures.back(), nullptr);
}

TEST_F(TextureCacheTest, UnboundResultsStillBecomeTexturesButAreNotAnswered) {
    for (const char* name : {"u/a.png", "u/b.png", "u/c.png", "u/d.png", "u/e.png"})
        write(name, pngFile(1, 1));
    Answers answers;
    for (const char* name : {"u/a.png", "u/b.png", "u/c.png"})
        cache->addImageAsync(name, answers.callbackFor(name));
    ASSERT_TRUE(waitForResults(3));
    cache->unbindImageAsync("u/b.png");
    ASSERT_TRUE(runFramesUntil([&] { return cache->getTextureForKey("u/c.png") != nullptr; }));
    EXPECT_EQ(answers.names, (std::vector<std::string>{"u/a.png", "u/c.png"}));
    EXPECT_NE(cache->getTextureForKey("u/b.png"), nullptr);

    for (const char* name : {"u/d.png", "u/e.png"}) cache->addImageAsync(name, answers.callbackFor(name));
    ASSERT_TRUE(waitForResults(2));
    cache->unbindAllImageAsync();
    ASSERT_TRUE(runFramesUntil([&] { return cache->getTextureForKey("u/e.png") != nullptr; }));
    EXPECT_EQ(answers.names.size(), 2u);
}

TEST_F(TextureCacheTest, QuitDropsWaitingResultsAndALaterRequestStartsAgain) {
    write("w/a.png", pngFile(1, 1));
    write("w/b.png", pngFile(1, 1));
    Answers answers;
    cache->addImageAsync("w/a.png", answers.callbackFor("a"));
    ASSERT_TRUE(waitForResults(1));
    cache->waitForQuit();
    for (int i = 0; i < 3; ++i) director->getScheduler()->runFrame(1.0f / 60);
    EXPECT_TRUE(answers.names.empty());

    cache->addImageAsync("w/b.png", answers.callbackFor("b"));
    ASSERT_TRUE(runFramesUntil([&] { return !answers.names.empty(); }));
    EXPECT_EQ(answers.names, std::vector<std::string>{"b"});
    EXPECT_NE(answers.textures[0], nullptr);
}

TEST_F(TextureCacheTest, ReleasingTheCacheWithRequestsInFlightIsSafe) {
    for (const char* name : {"f/1.png", "f/2.png", "f/3.png"}) write(name, pngFile(8, 8));
    auto* doomed = new TextureCache();
    bool answered = false;
    for (const char* name : {"f/1.png", "f/2.png", "f/3.png"}) {
        doomed->addImageAsync(name, [&answered](Texture2D*) { answered = true; });
    }
    doomed->release();
    // The completion step must be gone with its cache.
    for (int i = 0; i < 3; ++i) director->getScheduler()->runFrame(1.0f / 60);
    EXPECT_FALSE(answered);
}

TEST_F(TextureCacheTest, ARequestSkippedAsCachedIsStillAnsweredWhenThePurgeCameFirst) {
    write("p.png", pngFile(2, 2));
    Answers answers;
    cache->addImageAsync("p.png", answers.callbackFor("first"));
    ASSERT_TRUE(waitForResults(1));
    // The first result is still waiting, so the loader does not decode the file again.
    cache->addImageAsync("p.png", answers.callbackFor("second"));
    ASSERT_TRUE(waitForResults(2));

    ASSERT_TRUE(runFramesUntil([&] { return !answers.names.empty(); }));
    ASSERT_EQ(answers.names.size(), 1u);
    ASSERT_NE(answers.textures[0], nullptr);
    // A memory warning between the two frames purges the texture nobody uses any more.
    bolt::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    cache->removeUnusedTextures();
    ASSERT_EQ(cache->getTextureForKey("p.png"), nullptr);

    ASSERT_TRUE(runFramesUntil([&] { return answers.names.size() == 2; }));
    ASSERT_NE(answers.textures[1], nullptr) << "a loadable file was answered with null";
    EXPECT_EQ(answers.textures[1]->getPixelsWide(), 2);
    EXPECT_EQ(cache->getTextureForKey("p.png"), answers.textures[1]);
}

// The loader looks the texture map up while the main thread fills, purges and empties it.
TEST_F(TextureCacheTest, TheMainThreadMayChangeTheMapWhileTheLoaderWorks) {
    constexpr int kFiles = 6;
    constexpr int kRequests = 60;
    std::vector<std::string> names;
    for (int i = 0; i < kFiles; ++i) {
        names.push_back("m/" + std::to_string(i) + ".png");
        write(names.back(), pngFile(2, 2));
    }
    Answers answers;
    for (int r = 0; r < kRequests; ++r) {
        cache->addImageAsync(names[r % kFiles], answers.callbackFor(names[r % kFiles]));
        if (r % 3 == 0) {
            EXPECT_NE(cache->addImage(names[(r + 1) % kFiles]), nullptr);
        }
        if (r % 4 == 0) cache->removeUnusedTextures();
        if (r % 7 == 0) cache->removeAllTextures();
        director->getScheduler()->runFrame(1.0f / 60);
        if (r % 5 == 0) bolt::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    }
    // Requests answered at once (already cached) count too: each request is answered exactly once.
    ASSERT_TRUE(runFramesUntil([&] { return answers.names.size() == std::size_t(kRequests); }));
    for (int i = 0; i < 3; ++i) director->getScheduler()->runFrame(1.0f / 60);
    EXPECT_EQ(answers.names.size(), std::size_t(kRequests));
    for (std::size_t i = 0; i < answers.textures.size(); ++i)
        EXPECT_NE(answers.textures[i], nullptr) << answers.names[i];
}

}  // namespace texture_cache_test
