// Reads skeleton data from our JSON skeleton format (see Runtime.h). Input arrives by hot update, so
// the reader bounds the file's size and nesting, checks every count and reference, and returns null
// with a message in error for anything it cannot use.
#pragma once

#include <string>

struct spAtlas;
struct spSkeletonData;

struct spSkeletonJson {
    float scale = 1;           // multiplies positions, lengths and attachment sizes
    spAtlas* atlas = nullptr;  // regions for the attachments (not owned); without one, attachments
                               // have no region (rendererObject null) and page coordinates 0
    std::string error;         // why the last read failed, empty after a success
};

spSkeletonJson* spSkeletonJson_create(spAtlas* atlas);
void spSkeletonJson_dispose(spSkeletonJson* json);
// Null on failure, with json->error set.
spSkeletonData* spSkeletonJson_readSkeletonData(spSkeletonJson* json, const char* text, int length);
// Reads the file through the host's readWholeFile.
spSkeletonData* spSkeletonJson_readSkeletonDataFile(spSkeletonJson* json, const char* path);
