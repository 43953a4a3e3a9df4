// Texture atlas: pages (images) and the named regions cut from them. Text format: see Runtime.h.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

struct spAtlas;

struct spAtlasPage {
    spAtlas* atlas = nullptr;
    std::string name;                // image file name as written in the atlas
    int width = 0, height = 0;       // pixels: the declared size, or the texture's when the host sets it
    void* rendererObject = nullptr;  // the host's texture (createAtlasPageTexture)
};

struct spAtlasRegion {
    std::string name;
    spAtlasPage* page = nullptr;
    int x = 0, y = 0, width = 0, height = 0;  // rectangle on the page as packed, pixels
    bool rotate = false;                      // the image was turned 90 degrees clockwise to pack it
    float u = 0, v = 0, u2 = 0, v2 = 0;  // texture coordinates of the packed rectangle (v grows downward)
    int originalWidth() const { return rotate ? height : width; }
    int originalHeight() const { return rotate ? width : height; }
};

struct spAtlas {
    std::vector<std::unique_ptr<spAtlasPage>> pages;
    std::vector<std::unique_ptr<spAtlasRegion>> regions;
    std::map<std::string, spAtlasRegion*> regionsByName;  // the same regions, for lookups
    void* rendererObject = nullptr;
    ~spAtlas();
};

// Reads an atlas from text; page images are resolved against dir (may be empty). Null on a malformed
// atlas, with the reason in *error when error is given. Pages get their textures from the host hooks.
spAtlas* spAtlas_create(const char* text, int length, const char* dir, void* rendererObject,
                        std::string* error = nullptr);
// Reads the atlas file through the host's readWholeFile; images resolve beside the file.
spAtlas* spAtlas_createFromFile(const char* path, void* rendererObject, std::string* error = nullptr);
// Disposes the atlas and its pages' textures (null is ignored).
void spAtlas_dispose(spAtlas* atlas);
spAtlasRegion* spAtlas_findRegion(const spAtlas* atlas, const char* name);
