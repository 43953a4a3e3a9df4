// The three-bone fixture loaded through the runtime, for the runtime's own tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sim/spine/Runtime.h"
#include "tests/sim/spine/SpineTestFiles.h"

namespace spinetest {

struct AtlasDeleter {
    void operator()(spAtlas* atlas) const { spAtlas_dispose(atlas); }
};
struct DataDeleter {
    void operator()(spSkeletonData* data) const { spSkeletonData_dispose(data); }
};
struct SkeletonDeleter {
    void operator()(spSkeleton* skeleton) const { spSkeleton_dispose(skeleton); }
};

using AtlasPtr = std::unique_ptr<spAtlas, AtlasDeleter>;
using DataPtr = std::unique_ptr<spSkeletonData, DataDeleter>;
using SkeletonPtr = std::unique_ptr<spSkeleton, SkeletonDeleter>;

inline AtlasPtr readAtlas(const std::string& text, std::string* error = nullptr) {
    return AtlasPtr(spAtlas_create(text.data(), static_cast<int>(text.size()), "", nullptr, error));
}

// Reads skeleton JSON over the atlas (may be null); a failure leaves its message in *error.
inline DataPtr readSkeleton(const std::string& json, spAtlas* atlas, std::string* error = nullptr,
                            float scale = 1) {
    spSkeletonJson* reader = spSkeletonJson_create(atlas);
    reader->scale = scale;
    DataPtr data(spSkeletonJson_readSkeletonData(reader, json.data(), static_cast<int>(json.size())));
    if (error) *error = reader->error;
    spSkeletonJson_dispose(reader);
    return data;
}

// The three-bone skeleton with its atlas, posed in its setup pose with world transforms.
struct ThreeBones {
    AtlasPtr atlas = readAtlas(threeBoneAtlas());
    DataPtr data;
    SkeletonPtr skeleton;

    ThreeBones() {
        std::string error;
        data = readSkeleton(threeBoneSkeletonJson(), atlas.get(), &error);
        EXPECT_TRUE(data) << error;
        if (data) {
            skeleton.reset(spSkeleton_create(data.get()));
            spSkeleton_updateWorldTransform(skeleton.get());
        }
    }
    spBone* bone(const char* name) const { return spSkeleton_findBone(skeleton.get(), name); }
    spSlot* slot(const char* name) const { return spSkeleton_findSlot(skeleton.get(), name); }
    spAnimation* animation(const char* name) const { return spSkeletonData_findAnimation(data.get(), name); }
};

}  // namespace spinetest
