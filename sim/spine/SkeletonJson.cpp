#include "sim/spine/SkeletonJson.h"

spSkeletonJson* spSkeletonJson_create(spAtlas* atlas) {
    auto* json = new spSkeletonJson;
    json->atlas = atlas;
    return json;
}
void spSkeletonJson_dispose(spSkeletonJson* json) { delete json; }
spSkeletonData* spSkeletonJson_readSkeletonData(spSkeletonJson* json, const char*, int) {
    json->error = "not implemented";
    return nullptr;
}
spSkeletonData* spSkeletonJson_readSkeletonDataFile(spSkeletonJson* json, const char*) {
    json->error = "not implemented";
    return nullptr;
}
