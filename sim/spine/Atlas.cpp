#include "sim/spine/Atlas.h"

spAtlas::~spAtlas() = default;

spAtlas* spAtlas_create(const char*, int, const char*, void*, std::string* error) {
    if (error)
        *error = "not implemented";
    return nullptr;
}
spAtlas* spAtlas_createFromFile(const char*, void*, std::string* error) {
    if (error)
        *error = "not implemented";
    return nullptr;
}
void spAtlas_dispose(spAtlas* atlas) { delete atlas; }
spAtlasRegion* spAtlas_findRegion(const spAtlas*, const char*) { return nullptr; }
