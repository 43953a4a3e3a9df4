#include "bolt/editor-support/armature/utils/SpriteFrameKeeper.h"

#include <memory>

#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Value.h"
#include "bolt/scene/sprites/SpriteFrame.h"
#include "bolt/scene/sprites/SpriteFrameCache.h"

namespace studio {

namespace {
std::unique_ptr<SpriteFrameKeeper>& instance() {
    static std::unique_ptr<SpriteFrameKeeper> keeper;
    return keeper;
}
}  // namespace

SpriteFrameKeeper* SpriteFrameKeeper::getInstance() {
    if (!instance()) instance().reset(new SpriteFrameKeeper());
    return instance().get();
}

void SpriteFrameKeeper::purge() { instance().reset(); }

// The frames are our own references: giving them back is safe whether or not the cache still
// holds them, and keeps frames of sheets nobody removed from outliving the registry.
SpriteFrameKeeper::~SpriteFrameKeeper() {
    while (!_sheets.empty()) {
        const std::string sheetPath = _sheets.begin()->first;
        dropFrames(sheetPath);
    }
}

void SpriteFrameKeeper::addSheet(const std::string& sheetPath, const std::string& imagePath) {
    // A sheet that is not there is named here, with its image when that is missing too. The cache
    // is not asked (it would load the image for nothing) and nothing is kept, so that the sheet
    // loads once it is there.
    bolt::FileUtils* files = bolt::FileUtils::getInstance();
    if (files->fullPathOrWarn("ArmatureDataManager", sheetPath).empty()) {
        if (!imagePath.empty()) files->fullPathOrWarn("ArmatureDataManager", imagePath);
        return;
    }
    bolt::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheetPath, imagePath);
    keepFrames(sheetPath);
}

void SpriteFrameKeeper::removeSheet(const std::string& sheetPath) {
    bolt::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(sheetPath);
    dropFrames(sheetPath);
}

const std::vector<bolt::SpriteFrame*>* SpriteFrameKeeper::keptFrames(const std::string& sheetPath) const {
    auto found = _sheets.find(sheetPath);
    return found == _sheets.end() ? nullptr : &found->second;
}

void SpriteFrameKeeper::keepFrames(const std::string& sheetPath) {
    if (_sheets.count(sheetPath)) return;
    bolt::FileUtils* files = bolt::FileUtils::getInstance();
    const bolt::ValueMap sheet = files->getValueMapFromFile(files->fullPathForFilename(sheetPath));
    std::vector<bolt::SpriteFrame*> frames;
    auto listed = sheet.find("frames");
    if (listed != sheet.end()) {
        const bolt::ValueMap& names = listed->second.asValueMap();
        bolt::SpriteFrameCache* cache = bolt::SpriteFrameCache::getInstance();
        frames.reserve(names.size());
        for (const auto& entry : names) {
            bolt::SpriteFrame* frame = cache->getSpriteFrameByName(entry.first);
            if (frame) frame->retain();
            frames.push_back(frame);
        }
    }
    _sheets.emplace(sheetPath, std::move(frames));
}

void SpriteFrameKeeper::dropFrames(const std::string& sheetPath) {
    auto found = _sheets.find(sheetPath);
    if (found == _sheets.end()) return;
    std::vector<bolt::SpriteFrame*> frames = std::move(found->second);
    _sheets.erase(found);
    for (bolt::SpriteFrame* frame : frames)
        if (frame) frame->release();
}

}  // namespace studio
