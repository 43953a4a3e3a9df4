/*
 * Connects the skeletal runtime to the engine through one hooks object whose methods forward to
 * the free functions here. A page's rendererObject carries its texture: creation retains it, and
 * disposal releases it and clears the pointer, so a second disposal does nothing. File bytes are
 * copied into memory from the runtime's own allocator, which lets the runtime free them.
 */
#include "bolt/editor-support/spine/RuntimeHooks.h"

#include <cstring>

#include "bolt/director/Director.h"
#include "bolt/foundation/Data.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/renderer/textures/TextureCache.h"
#include "sim/spine/Atlas.h"
#include "sim/spine/Extension.h"

namespace spine {

void createAtlasPageTexture(spAtlasPage* page, const char* path) {
    if (!page || !path) return;
    bolt::Director* director = bolt::Director::getInstance();
    bolt::TextureCache* cache = director ? director->getTextureCache() : nullptr;
    bolt::Texture2D* texture = cache ? cache->addImage(path) : nullptr;
    if (!texture) return;
    texture->retain();
    page->rendererObject = texture;
    page->width = texture->getPixelsWide();
    page->height = texture->getPixelsHigh();
}

void disposeAtlasPageTexture(spAtlasPage* page) {
    if (!page || !page->rendererObject) return;
    static_cast<bolt::Texture2D*>(page->rendererObject)->release();
    page->rendererObject = nullptr;
}

char* readWholeFile(const char* path, int* length) {
    if (length) *length = 0;
    if (!path || !length) return nullptr;
    bolt::FileUtils* files = bolt::FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(path);
    if (fullPath.empty()) return nullptr;
    // Skeletons and atlases can arrive by hot update: a file beyond the runtime's limit is not read.
    const long size = files->getFileSize(fullPath);
    if (size <= 0 || size > SP_MAX_FILE_BYTES) return nullptr;
    const bolt::Data data = files->getDataFromFile(fullPath);
    // The bytes actually read are checked again, since this size, not the earlier one, drives the
    // allocation, the copy and the narrowing to int.
    if (data.isNull() || data.getSize() > SP_MAX_FILE_BYTES) return nullptr;
    // No terminating zero is added, so the reader must go by the length.
    char* bytes = SP_MALLOC(char, static_cast<std::size_t>(data.getSize()));
    if (!bytes) return nullptr;
    std::memcpy(bytes, data.getBytes(), static_cast<std::size_t>(data.getSize()));
    *length = static_cast<int>(data.getSize());
    return bytes;
}

namespace {

class EngineHooks : public spHostHooks {
public:
    // The spine:: prefix is required: inside the class the bare name means this method, which
    // would call itself without end.
    void createAtlasPageTexture(spAtlasPage* page, const char* path) override {
        spine::createAtlasPageTexture(page, path);
    }
    void disposeAtlasPageTexture(spAtlasPage* page) override { spine::disposeAtlasPageTexture(page); }
    char* readWholeFile(const char* path, int* length) override { return spine::readWholeFile(path, length); }
};

}  // namespace

void installRuntimeHooks() {
    // Static, because the runtime is given a pointer that must stay valid after this function
    // returns.
    static EngineHooks hooks;
    if (spGetHostHooks() != &hooks) spSetHostHooks(&hooks);
}

}  // namespace spine
