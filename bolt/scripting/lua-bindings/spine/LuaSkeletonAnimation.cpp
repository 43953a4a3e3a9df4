/*
 * Builds the skeleton node that scripts use, giving null when its files are not found, and clears
 * the node's entries from the script handler map when it is destroyed.
 */
#include "bolt/scripting/lua-bindings/spine/LuaSkeletonAnimation.h"

#include <new>

#include "bolt/scripting/lua-bindings/host/ScriptHandlerMgr.h"

LuaSkeletonAnimation* LuaSkeletonAnimation::createWithFile(const std::string& skeletonDataFile,
                                                           const std::string& atlasFile, float scale) {
    // Tested before construction, so a missing file costs no node.
    if (!filesFound(skeletonDataFile, atlasFile)) return nullptr;
    return autoreleasedIfRead(new (std::nothrow) LuaSkeletonAnimation(skeletonDataFile, atlasFile, scale));
}

LuaSkeletonAnimation::LuaSkeletonAnimation(const std::string& skeletonDataFile, const std::string& atlasFile,
                                           float scale)
    : spine::SkeletonAnimation(skeletonDataFile, atlasFile, scale) {}

LuaSkeletonAnimation::~LuaSkeletonAnimation() {
    bolt::ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(this);
}
