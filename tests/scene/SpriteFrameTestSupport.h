#pragma once

// What the sprite-frame, sheet, animation and animate tests share: a director with a real texture
// cache on the headless surface, a fresh bundle folder per test into which the tests write tiny
// PNGs and property lists, and builders for sheet and animation dictionaries.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/Value.h"
#include "bolt/foundation/files/Plist.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/renderer/textures/TextureCache.h"
#include "bolt/scene/nodes/SceneHooksInstall.h"
#include "bolt/scene/sprites/AnimationCache.h"
#include "bolt/scene/sprites/SpriteFrameCache.h"
#include "tests/foundation/FileTestFolders.h"
#include "tests/foundation/image/ImageFixtures.h"
#include "tests/renderer/RendererTestSupport.h"
#include "tests/scene/SceneTestSupport.h"

namespace bolt {
namespace sprite_frame_test {

// The director makes its texture cache when it is made, from this table: installed before main
// so that whichever test makes the director first, it comes with one.
inline const bool kTextureCacheTableInstalled = [] {
    TextureCache::installDirectorHooks();
    return true;
}();

inline ValueVector strings(const std::vector<std::string>& texts) {
    ValueVector out;
    for (const auto& text : texts) out.push_back(Value(text));
    return out;
}

// A sheet dictionary of the given format with the frames as given.
inline ValueMap sheet(int format, const ValueMap& frames, const std::string& textureFileName = "") {
    ValueMap metadata;
    metadata["format"] = Value(format);
    if (!textureFileName.empty()) metadata["textureFileName"] = Value(textureFileName);
    ValueMap root;
    root["frames"] = Value(frames);
    root["metadata"] = Value(metadata);
    return root;
}

// A format 2 frame dictionary.
inline ValueMap frame2(const std::string& rect, bool rotated = false, const std::string& offset = "{0,0}",
                       const std::string& sourceSize = "{0,0}") {
    ValueMap frame;
    frame["frame"] = Value(rect);
    frame["rotated"] = Value(rotated);
    frame["offset"] = Value(offset);
    frame["sourceSize"] = Value(sourceSize);
    return frame;
}

class FrameFilesTest : public renderer_test::RenderingTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(kTextureCacheTableInstalled);
        ASSERT_NE(scene_test::director(), nullptr);
        RenderingTest::SetUp();
        if (HasFatalFailure()) return;
        installSceneGraphHooks();
        textures = director->getTextureCache();
        ASSERT_NE(textures, nullptr);
        SpriteFrameCache::destroyInstance();
        AnimationCache::destroyInstance();
        frames = SpriteFrameCache::getInstance();
        ASSERT_NE(frames, nullptr);
    }
    void TearDown() override {
        AnimationCache::destroyInstance();
        SpriteFrameCache::destroyInstance();
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        if (textures) textures->removeAllTextures();
        RenderingTest::TearDown();
    }

    // Writes a width x height PNG into the bundle; returns its full path.
    std::string writePng(const std::string& relative, int width = 64, int height = 64) {
        const auto bytes =
            image_fixtures::encodeRgbaPng(width, height, image_fixtures::patternRgba(width, height));
        return file_test_folders::TempFolders::write(folders.bundle + relative,
                                                     std::string(bytes.begin(), bytes.end()));
    }
    std::string writePlist(const std::string& relative, const ValueMap& dictionary) {
        return file_test_folders::TempFolders::write(folders.bundle + relative,
                                                     plist::serializeMap(dictionary));
    }
    std::string writeText(const std::string& relative, const std::string& text) {
        return file_test_folders::TempFolders::write(folders.bundle + relative, text);
    }
    // The texture the cache holds for a bundle file, loading it when needed.
    Texture2D* textureOf(const std::string& relative) { return textures->addImage(relative); }

    file_test_folders::TempFolders folders;
    TextureCache* textures = nullptr;
    SpriteFrameCache* frames = nullptr;
};

}  // namespace sprite_frame_test
}  // namespace bolt
