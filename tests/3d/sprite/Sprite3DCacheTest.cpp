/*
 * Checks that Sprite3D reads a model file once and that later sprites of the same path reuse the
 * buffers held by Sprite3DCache. The tests write models to a temporary folder, create sprites from
 * them directly or asynchronously, and compare buffer names and cache entries. Asynchronous
 * results arrive only while scheduler frames run, so those tests have to pump frames themselves.
 * The cache is a single shared instance, which the fixture destroys around each test.
 */
#include "bolt/3d/sprite/Sprite3DCache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "bolt/3d/mesh/Mesh.h"
#include "bolt/3d/sprite/Sprite3D.h"
#include "bolt/director/Director.h"
#include "bolt/director/Scheduler.h"
#include "tests/3d/ThreeDTestSupport.h"
#include "tests/foundation/FileTestFolders.h"

namespace bolt {
namespace sprite3d_cache_tests {

using file_test_folders::TempFolders;

// A unit square in the z = 0 plane facing +z, as two triangles.
const char* const kSquareObj =
    "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\n"
    "vn 0 0 1\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\n"
    "f 1//1 2//2 3//3\nf 1//1 3//3 4//4\n";

// GoogleTest builds a new fixture object for each test, so each one also gets its own TempFolders.
class Sprite3DCacheTest : public three_d_test::ThreeDTest {
protected:
    void SetUp() override {
        ThreeDTest::SetUp();
        // An entry left by an earlier test under the same path, such as "square.obj", would answer
        // in place of the file written here.
        Sprite3DCache::destroyInstance();
    }
    void TearDown() override {
        // The cache goes first, while what ThreeDTest set up is still in place for the buffers its
        // entries hold.
        Sprite3DCache::destroyInstance();
        ThreeDTest::TearDown();
    }

    // Returns the full path, which is needed to delete the file; sprites are created by the bare
    // name.
    std::string write(const std::string& name, const std::string& contents = kSquareObj) {
        return TempFolders::write(folders.bundle + name, contents);
    }

    // Runs frames until the condition holds; false when it has not after ten seconds.
    bool runFramesUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The condition is tested before the clock and before a frame, so nothing runs if it
        // already holds.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            // Finished loads are delivered from here; sleeping alone would never bring a callback.
            director->getScheduler()->runFrame(1.0f / 60);
            std::this_thread::yield();
        }
        return true;
    }

    TempFolders folders;
};

TEST_F(Sprite3DCacheTest, AModelIsReadOnceAndItsSpritesShareItsBuffers) {
    const std::string full = write("square.obj");
    Sprite3D* first = Sprite3D::create("square.obj");
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->getMeshCount(), 1);
    EXPECT_NE(Sprite3DCache::getInstance()->findEntry("square.obj"), nullptr);
    EXPECT_EQ(Sprite3DCache::getInstance()->findEntry(full), nullptr);  // keyed by the path as given

    // With the file gone, the second creation can succeed only from the cache.
    std::remove(full.c_str());  // a second sprite needs no file
    Sprite3D* second = Sprite3D::create("square.obj");
    ASSERT_NE(second, nullptr);
    // Equal buffer names mean the sprites draw from the same buffers, not from equal copies.
    EXPECT_EQ(second->getMesh()->getVertexBufferName(), first->getMesh()->getVertexBufferName());
    EXPECT_EQ(second->getMesh()->getIndexBufferName(), first->getMesh()->getIndexBufferName());

    // Dropping the entry leaves built sprites alone; the model is then read again.
    Sprite3DCache::getInstance()->removeSprite3DData("unknown.obj");
    // Removing an unknown path just before this must do no harm. After this call the path has no
    // entry and its file is already deleted, so creating the sprite fails, which shows that the
    // second sprite did come from the entry.
    Sprite3DCache::getInstance()->removeSprite3DData("square.obj");
    EXPECT_NE(second->getMesh()->getVertexBufferName(), 0u);
    EXPECT_EQ(Sprite3D::create("square.obj"), nullptr);
}

TEST_F(Sprite3DCacheTest, TheFileKindComesFromTheExtensionInAnyCaseAndFailuresAreNotCached) {
    write("upper.OBJ");
    // This holds the same valid square as upper.OBJ, so its refusal can only come from the
    // extension. broken.c3b is the reverse: a known extension with unusable contents.
    write("model.fbx");
    write("broken.c3b", "not a model");
    struct Case {
        const char* path;
        bool made;
    };
    for (const Case& c : {Case{"upper.OBJ", true}, Case{"model.fbx", false}, Case{"missing.obj", false},
                          Case{"broken.c3b", false}, Case{"obj", false}}) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Sprite3D::create(c.path) != nullptr, c.made);
        // An entry exists exactly when a sprite was made, so a failed path can be tried again
        // later.
        EXPECT_EQ(Sprite3DCache::getInstance()->findEntry(c.path) != nullptr, c.made);
    }
}

TEST_F(Sprite3DCacheTest, AnAsyncLoadBuildsOnTheMainThreadAndCachesOnlyTheFirstOfAPath) {
    write("square.obj");
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<Sprite3D*> answers;
    int answered = 0;
    // The list and the counter need no lock, because the callback is expected on the main thread,
    // the one that also reads them. They are captured by reference and must outlive the pending
    // loads.
    auto callback = [&](Sprite3D* sprite, void* param) {
        EXPECT_EQ(std::this_thread::get_id(), mainThread);
        EXPECT_EQ(param, &answers);
        // Keeps the sprite alive beyond the callback; the loop at the end gives this reference
        // back.
        if (sprite) sprite->retain();
        answers.push_back(sprite);
        ++answered;
    };
    Sprite3D::createAsync("square.obj", callback, &answers);
    Sprite3D::createAsync("square.obj", callback, &answers);
    Sprite3D::createAsync("missing.obj", callback, &answers);
    // No frame has run yet, so even the missing file must not have been answered from inside
    // createAsync.
    EXPECT_EQ(answered, 0);
    // Answers are expected in the order of the requests, which the fixed indices below rely on.
    ASSERT_TRUE(runFramesUntil([&] { return answered == 3; }));
    ASSERT_NE(answers[0], nullptr);
    ASSERT_NE(answers[1], nullptr);
    EXPECT_EQ(answers[2], nullptr);  // never an empty sprite
    EXPECT_EQ(Sprite3DCache::getInstance()->findEntry("missing.obj"), nullptr);
    // Both files were read; the first completion's data is the cached one.
    EXPECT_NE(answers[1]->getMesh()->getVertexBufferName(), answers[0]->getMesh()->getVertexBufferName());
    Sprite3DCache::ModelEntry* entry = Sprite3DCache::getInstance()->findEntry("square.obj");
    ASSERT_NE(entry, nullptr);
    // The second completion must not replace the entry, so the cached vertex data is still that of
    // the first sprite.
    EXPECT_EQ(entry->vertexDatas.at(0), answers[0]->getMesh()->getMeshVertexData());

    // A cached model is answered at once.
    Sprite3D::createAsync("square.obj", std::string(), callback, &answers);
    // No frame runs between the request and this check, so the callback was called before
    // createAsync returned.
    EXPECT_EQ(answered, 4);
    ASSERT_NE(answers[3], nullptr);
    EXPECT_EQ(answers[3]->getMesh()->getVertexBufferName(), answers[0]->getMesh()->getVertexBufferName());
    for (Sprite3D* sprite : answers) {
        // The answer for missing.obj is null and was never retained.
        if (sprite) sprite->release();
    }
}

}  // namespace sprite3d_cache_tests
}  // namespace bolt
