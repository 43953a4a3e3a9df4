// The runtime's allocator and the three hooks its host supplies.
//
// Buffers that cross between the runtime and its host (the bytes of a file the host reads, vertex
// buffers the host keeps for the runtime's world-vertex operations) come from spMalloc and go back
// through spFree, so that one side can free what the other allocated.
#pragma once

#include <cstddef>

struct spAtlasPage;

// Allocates size bytes; file and line name the caller for a host that tracks allocations.
// Returns null when size is 0 or the memory is not available.
void* spMalloc(std::size_t size, const char* file, int line);
// Frees what spMalloc returned; null is ignored.
void spFree(void* pointer);

// A host may route the runtime's memory through its own functions (both or neither).
struct spAllocator {
    void* (*allocate)(std::size_t size, const char* file, int line);
    void (*release)(void* pointer);
};
// Installs the allocator; null functions restore malloc and free. Install before anything is allocated.
void spSetAllocator(const spAllocator& allocator);

#define SP_MALLOC(TYPE, COUNT) (static_cast<TYPE*>(spMalloc(sizeof(TYPE) * (COUNT), __FILE__, __LINE__)))
#define SP_FREE(POINTER) spFree(POINTER)

// What the runtime asks of its host: textures for atlas pages and the bytes of whole files.
class spHostHooks {
public:
    virtual ~spHostHooks() = default;
    // Creates the texture of an atlas page from the image at path: sets the page's rendererObject
    // and, when the host knows the image, the page's width and height in pixels (the atlas file's
    // declared size stays otherwise).
    virtual void createAtlasPageTexture(spAtlasPage* page, const char* path) = 0;
    // Releases what createAtlasPageTexture put into the page.
    virtual void disposeAtlasPageTexture(spAtlasPage* page) = 0;
    // Reads a whole file: a buffer from spMalloc (the runtime frees it) and its length, or null with
    // length 0 when the file cannot be read.
    virtual char* readWholeFile(const char* path, int* length) = 0;
};

// Installs the host's hooks (not owned; they must outlive their use). Null restores the built-in
// hooks: no textures, files read from the file system.
void spSetHostHooks(spHostHooks* hooks);
spHostHooks* spGetHostHooks();

// Files the runtime reads (skeletons and atlases) are refused beyond this size.
constexpr int SP_MAX_FILE_BYTES = 32 * 1024 * 1024;
