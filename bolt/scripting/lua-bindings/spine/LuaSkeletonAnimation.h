#pragma once

// The skeleton animation node that scripts create: the script handlers registered under it (the
// four skeletal event kinds) are released when it dies.

#include <string>

#include "bolt/editor-support/spine/SkeletonAnimation.h"

class LuaSkeletonAnimation : public spine::SkeletonAnimation {
public:
    static LuaSkeletonAnimation* createWithFile(const std::string& skeletonDataFile, const std::string& atlasFile,
                                                float scale = 1);

    LuaSkeletonAnimation(const std::string& skeletonDataFile, const std::string& atlasFile, float scale);
    ~LuaSkeletonAnimation() override;
};
