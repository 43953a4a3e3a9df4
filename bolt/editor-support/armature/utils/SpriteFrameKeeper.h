#pragma once

// Keeps the frames of the sprite sheets that armature files use alive while those files are
// loaded: the engine's frame cache may be purged, armatures made later still need them. Main
// thread only.

#include <map>
#include <string>
#include <vector>

namespace bolt {
class SpriteFrame;
}

namespace studio {

class SpriteFrameKeeper {
public:
    static SpriteFrameKeeper* getInstance();
    // Drops the instance and gives back every frame it kept.
    static void purge();

    ~SpriteFrameKeeper();

    // Loads the sheet into the frame cache with that image and keeps every frame it lists.
    void addSheet(const std::string& sheetPath, const std::string& imagePath);
    // Removes the sheet's frames from the cache and gives back the frames kept for it.
    void removeSheet(const std::string& sheetPath);

    // The frames kept for the sheet, in the sheet's order; an entry is null where the cache had no
    // frame of a listed name. Null when the sheet has no entry.
    const std::vector<bolt::SpriteFrame*>* keptFrames(const std::string& sheetPath) const;

private:
    void keepFrames(const std::string& sheetPath);
    void dropFrames(const std::string& sheetPath);

    // Sheet path exactly as the caller gave it -> the frames retained for it.
    std::map<std::string, std::vector<bolt::SpriteFrame*>> _sheets;
};

}  // namespace studio
