/*
 * Turns image files and decoded images into textures and keeps each in a map that owns one
 * reference to it. A request first looks for its key; on a miss the file is decoded, uploaded and
 * stored under its full path. Single removals go through eraseTexture, which drops the map entry
 * before the reference. The main thread locks the mutex to change the map but looks keys up
 * without it, because the loader thread only reads. The director reaches the cache through the
 * table filled in installDirectorHooks.
 */
#include "bolt/renderer/textures/TextureCache.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include "bolt/director/DirectorHooks.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/image/Image.h"
#include "bolt/renderer/textures/Texture2D.h"

namespace bolt {

namespace texture_cache_detail {

// Gives an empty string when there is no FileUtils instance.
std::string fullPathOf(const std::string& path) {
    FileUtils* files = FileUtils::getInstance();
    return files ? files->fullPathForFilename(path) : std::string();
}

// The image in the file at fullPath, or null. A file that is there and cannot be read has been
// named by FileUtils as it refused it; one that was read and is no image is named here, with why.
Image* decodeFile(FileUtils* files, const std::string& fullPath, const char* when) {
    // The smart pointer frees the file's bytes on each way out, including a failed decode. On
    // success the caller owns the image's creation reference and must release it. The text in when
    // goes straight after the file name in the warning, so it brings its own leading space.
    ssize_t size = 0;
    std::unique_ptr<unsigned char, decltype(&std::free)> bytes(files->getFileData(fullPath, "rb", &size),
                                                               &std::free);
    if (!bytes) return nullptr;
    auto* image = new (std::nothrow) Image();
    if (!image) return nullptr;
    if (!image->initWithImageData(bytes.get(), size)) {
        BOLT_LOG_WARN("TextureCache: cannot decode \"%s\"%s: %s", fullPath.c_str(), when,
                      image->getDecodeError().c_str());
        image->release();
        return nullptr;
    }
    return image;
}

}  // namespace texture_cache_detail

TextureCache::TextureCache() {
    _textures.max_load_factor(1.0f);
}

TextureCache::~TextureCache() {
    // A joinable thread object must never be destroyed, and the step must not outlive its target.
    waitForQuit();
    // Only the cache's reference goes; a texture retained elsewhere lives on.
    for (auto& entry : _textures) entry.second->release();
    _textures.clear();
}

std::string TextureCache::getDescription() const {
    char buffer[96];
    std::snprintf(buffer, sizeof(buffer), "<TextureCache | Number of textures = %d>", int(_textures.size()));
    return buffer;
}

// Takes over a reference the caller already holds, without retaining again. The key must not be in
// the map yet: emplace leaves an existing entry alone, and the new texture would then have no
// owner.
void TextureCache::storeTexture(const std::string& key, Texture2D* texture) {
    std::lock_guard<std::mutex> lock(_texturesMutex);
    _textures.emplace(key, texture);
}

// The pointer is copied out first because erasing invalidates the iterator. Releasing outside the
// lock means the loader never waits while a texture is destroyed.
void TextureCache::eraseTexture(std::unordered_map<std::string, Texture2D*>::iterator entry) {
    Texture2D* texture = entry->second;
    {
        std::lock_guard<std::mutex> lock(_texturesMutex);
        _textures.erase(entry);
    }
    texture->release();
}

// The result is borrowed from the cache. A newly loaded texture has a count of 1, so
// removeUnusedTextures drops it unless the caller has retained it by then.
Texture2D* TextureCache::addImage(const std::string& path) {
    FileUtils* files = FileUtils::getInstance();
    if (!files) return nullptr;
    // A texture stored under a key answers for it even when no file has that name (any more).
    const std::string cachedPath = files->fullPathForFilename(path);
    if (!cachedPath.empty()) {
        auto found = _textures.find(cachedPath);
        if (found != _textures.end()) return found->second;
    }
    // An absolute name, a model's texture among them, is not searched for: it is there or missing.
    const std::string fullPath = files->fullPathOrWarn("TextureCache", path);
    if (fullPath.empty()) return nullptr;

    Image* image = texture_cache_detail::decodeFile(files, fullPath, "");
    if (!image) return nullptr;
    auto* texture = new (std::nothrow) Texture2D();
    if (texture && texture->initWithImage(image)) {
        // The creation reference becomes the cache's.
        storeTexture(fullPath, texture);
    } else {
        if (texture) texture->release();
        texture = nullptr;
        printLog("TextureCache: cannot make a texture of \"%s\"", fullPath.c_str());
    }
    // The image is only the source of the upload, so it is released whether or not the texture was
    // made.
    image->release();
    return texture;
}

// The key is looked up before the image is examined, so an existing entry wins and the image
// passed in is ignored, even a null one.
Texture2D* TextureCache::addImage(Image* image, const std::string& key) {
    auto found = _textures.find(key);
    if (found != _textures.end()) return found->second;
    if (!image) {
        printLog("TextureCache: no image to store under \"%s\"", key.c_str());
        return nullptr;
    }
    auto* texture = new (std::nothrow) Texture2D();
    if (!texture) return nullptr;
    // A texture that failed to upload has no pixels: caching it would hand out an empty texture
    // under this key for ever.
    if (!texture->initWithImage(image)) {
        texture->release();
        printLog("TextureCache: cannot make a texture of the image for \"%s\"", key.c_str());
        return nullptr;
    }
    storeTexture(key, texture);
    // The extra reference is handed to autorelease, so for now the count is above 1 and
    // removeUnusedTextures passes the texture over even if the caller has not retained it yet.
    texture->retain();
    texture->autorelease();
    return texture;
}

// The raw key comes first because decoded images are stored under names that need not be files;
// the full path then finds textures loaded by a shorter name.
Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    auto found = _textures.find(key);
    if (found == _textures.end()) found = _textures.find(texture_cache_detail::fullPathOf(key));
    return found == _textures.end() ? nullptr : found->second;
}

// The new pixels go into the Texture2D already cached, so those who hold it need not fetch another
// pointer. A file not in the cache takes the normal addImage route.
bool TextureCache::reloadTexture(const std::string& fileName) {
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files ? files->fullPathOrWarn("TextureCache", fileName) : std::string();
    if (fullPath.empty()) return false;
    auto found = _textures.find(fullPath);
    if (found == _textures.end()) return addImage(fullPath) != nullptr;

    Image* image = texture_cache_detail::decodeFile(files, fullPath, " again");
    if (!image) return false;
    const bool ok = found->second->initWithImage(image);
    image->release();
    return ok;
}

// Swapping empties the map in one short locked step; the releases, which may destroy textures,
// then run without the lock.
void TextureCache::removeAllTextures() {
    std::unordered_map<std::string, Texture2D*> old;
    {
        std::lock_guard<std::mutex> lock(_texturesMutex);
        old.swap(_textures);
    }
    for (auto& entry : old) entry.second->release();
}

void TextureCache::removeUnusedTextures() {
    for (auto it = _textures.begin(); it != _textures.end();) {
        // A count of 1 is the cache's own reference, so nobody else holds the texture.
        if (it->second->getReferenceCount() == 1) {
            // The loop moves on before the erase, since unordered_map invalidates only the
            // iterator of the erased entry.
            auto doomed = it++;
            eraseTexture(doomed);
        } else {
            ++it;
        }
    }
}

// The map is keyed by name, so finding a texture by pointer means walking the entries. The walk
// must end after the erase, because its iterator is no longer valid.
void TextureCache::removeTexture(Texture2D* texture) {
    if (!texture) return;
    for (auto it = _textures.begin(); it != _textures.end(); ++it) {
        if (it->second == texture) {
            eraseTexture(it);
            return;
        }
    }
}

void TextureCache::removeTextureForKey(const std::string& key) {
    auto found = _textures.find(key);
    if (found == _textures.end()) found = _textures.find(texture_cache_detail::fullPathOf(key));
    if (found != _textures.end()) eraseTexture(found);
}

// A 1024 x 1024 texture at 32 bits per pixel counts as 4194304 bytes, shown as 4096 KB. The sum
// covers pixel sizes only, not the Texture2D objects or the map.
std::string TextureCache::getCachedTextureInfo() const {
    std::string info;
    uint64_t totalBytes = 0;
    char line[4096];
    for (const auto& entry : _textures) {
        const Texture2D* texture = entry.second;
        const unsigned int bpp = texture->getBitsPerPixelForFormat();
        // 64-bit so that the largest textures are not reported wrapped around.
        const uint64_t bytes =
            uint64_t(unsigned(texture->getPixelsWide())) * unsigned(texture->getPixelsHigh()) * bpp / 8;
        totalBytes += bytes;
        // snprintf cuts a line that exceeds the buffer, so a very long key costs the end of its
        // line rather than overrunning memory.
        std::snprintf(line, sizeof(line), "\"%s\" rc=%lu id=%lu %lu x %lu @ %ld bpp => %lu KB\n",
                      entry.first.c_str(), static_cast<unsigned long>(texture->getReferenceCount()),
                      static_cast<unsigned long>(texture->getName()),
                      static_cast<unsigned long>(texture->getPixelsWide()),
                      static_cast<unsigned long>(texture->getPixelsHigh()), static_cast<long>(bpp),
                      static_cast<unsigned long>(bytes / 1024));
        info += line;
    }
    std::snprintf(line, sizeof(line), "TextureCache dumpDebugInfo: %ld textures, for %lu KB (%.2f MB)\n",
                  static_cast<long>(_textures.size()), static_cast<unsigned long>(totalBytes / 1024),
                  static_cast<double>(float(totalBytes) / (1024.0f * 1024.0f)));
    info += line;
    return info;
}

// The callbacks that take a cache accept null, so the director can call them when it has none.
void TextureCache::installDirectorHooks() {
    TextureCacheHooks hooks;
    hooks.create = []() -> TextureCache* { return new (std::nothrow) TextureCache(); };
    hooks.destroy = [](TextureCache* cache) {
        if (!cache) return;
        // Releasing may not destroy the cache if someone else still holds it, so the loader is
        // stopped explicitly first.
        cache->waitForQuit();
        cache->release();
    };
    hooks.removeUnusedTextures = [](TextureCache* cache) {
        if (cache) cache->removeUnusedTextures();
    };
    hooks.getCachedTextureInfo = [](TextureCache* cache) {
        return cache ? cache->getCachedTextureInfo() : std::string();
    };
    hooks.setDefaultPixelFormat = [](PixelFormat format) { Texture2D::setDefaultAlphaPixelFormat(format); };
    installTextureCacheHooks(hooks);
}

}  // namespace bolt
