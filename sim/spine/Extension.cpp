/*
 * Holds the process-wide allocator and host hooks through which the runtime gets memory, textures
 * and files. Both start with built-in defaults and return to them when cleared, so neither is ever
 * left unset.
 */
#include "sim/spine/Extension.h"

#include <cstdio>
#include <cstdlib>

#include "sim/spine/Atlas.h"

namespace {

void* defaultAllocate(std::size_t size, const char*, int) {
    return size == 0 ? nullptr : std::malloc(size);
}
void defaultRelease(void* pointer) {
    std::free(pointer);
}

spAllocator g_allocator{defaultAllocate, defaultRelease};

// Without a host: no textures, files straight from the file system.
class FileSystemHooks : public spHostHooks {
public:
    // Leaves the page untouched, so it keeps its declared size and a null rendererObject.
    void createAtlasPageTexture(spAtlasPage*, const char*) override {}
    void disposeAtlasPageTexture(spAtlasPage* page) override { page->rendererObject = nullptr; }
    char* readWholeFile(const char* path, int* length) override {
        *length = 0;
        std::FILE* file = std::fopen(path, "rb");
        if (!file) return nullptr;
        char* buffer = nullptr;
        if (std::fseek(file, 0, SEEK_END) == 0) {
            long size = std::ftell(file);
            // Rejects empty files and a failed ftell (-1) along with oversized ones; the upper
            // limit also makes the later cast to int lossless.
            if (size > 0 && size <= SP_MAX_FILE_BYTES && std::fseek(file, 0, SEEK_SET) == 0) {
                buffer = SP_MALLOC(char, static_cast<std::size_t>(size));
                if (buffer && std::fread(buffer, 1, static_cast<std::size_t>(size), file) ==
                                  static_cast<std::size_t>(size)) {
                    *length = static_cast<int>(size);
                } else {
                    // A short read counts as failure: the partial buffer is released and length
                    // stays 0.
                    spFree(buffer);
                    buffer = nullptr;
                }
            }
        }
        std::fclose(file);
        return buffer;
    }
};

FileSystemHooks g_fileSystemHooks;
spHostHooks* g_hooks = &g_fileSystemHooks;

}  // namespace

void* spMalloc(std::size_t size, const char* file, int line) {
    return g_allocator.allocate(size, file, line);
}

void spFree(void* pointer) {
    // A host's release function therefore never receives null.
    if (pointer) g_allocator.release(pointer);
}

void spSetAllocator(const spAllocator& allocator) {
    // Replaced only as a pair, so memory from one allocator is not handed to the other's release
    // function.
    if (allocator.allocate && allocator.release)
        g_allocator = allocator;
    else
        g_allocator = spAllocator{defaultAllocate, defaultRelease};
}

void spSetHostHooks(spHostHooks* hooks) {
    g_hooks = hooks ? hooks : &g_fileSystemHooks;
}

spHostHooks* spGetHostHooks() {
    return g_hooks;
}
