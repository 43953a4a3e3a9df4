#pragma once

// What the skeletal runtime asks of the engine: textures for its atlas pages (from the director's
// texture cache) and the bytes of whole files (through the engine's file search paths).

struct spAtlasPage;

namespace spine {

// The page's texture: the cached image at path, retained by the page; the page's size becomes the
// texture's size in pixels. A missing image leaves the page without texture.
void createAtlasPageTexture(spAtlasPage* page, const char* path);
// Releases the page's texture.
void disposeAtlasPageTexture(spAtlasPage* page);
// The whole file as a runtime buffer (the runtime frees it) and its length; null and length 0 when
// the file is missing, empty or larger than the runtime reads.
char* readWholeFile(const char* path, int* length);

// Makes the runtime call the three functions above. Idempotent; the skeleton nodes call it before
// they load anything.
void installRuntimeHooks();

}  // namespace spine
