#pragma once

#include <set>
#include <string>

#include "bolt/foundation/Ref.h"
#include "bolt/foundation/RefMap.h"
#include "bolt/foundation/Value.h"
#include "bolt/foundation/WarnedNames.h"
#include "bolt/scene/sprites/SpriteFrame.h"

namespace bolt {

class Texture2D;

// File names read from sheets and animation files arrive with updates from outside: they may name
// files beside or below the file that mentions them, never an absolute path or a ".." climb.
bool isNameInsideFileTree(const std::string& name);
// The path to load for `name` read from `ownerFile`: the name beside the owner, as
// FileUtils::fullPathFromRelativeFile gives it. Empty when the name, or what the filename-lookup
// dictionary turns it (or the joined path) into, leaves the owner's tree.
std::string pathInsideFileTree(const std::string& name, const std::string& ownerFile);

// The process-wide registry of sprite frames by name. Sprite sheets (a texture plus a property
// list naming the rectangles in it, formats 0 to 3) are loaded into it; sprites and animations
// then look frames up by name. The first sheet that names a frame wins: later sheets never
// replace a cached frame. Sheet files are outside input (they arrive with updates), so a
// malformed sheet or frame is skipped with a log line and never stops the program.
// Main thread only.
class SpriteFrameCache : public Ref {
public:
    static SpriteFrameCache* getInstance();
    // The next getInstance makes a new, empty cache.
    static void destroyInstance();

    bool init();
    ~SpriteFrameCache() override;

    // Loads the sheet and its texture (the sheet's "textureFileName", resolved against the sheet's
    // folder, or the sheet name with its extension replaced by ".png"). A sheet name already
    // loaded is not read again.
    void addSpriteFramesWithFile(const std::string& plist);
    void addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName);
    void addSpriteFramesWithFile(const std::string& plist, Texture2D* texture);
    // The text of a property list; nothing is recorded as loaded.
    void addSpriteFramesWithFileContent(const std::string& plistContent, Texture2D* texture);
    void addSpriteFramesFromValueMap(const ValueMap& dictionary, Texture2D* texture);
    // Stores the frame under the name, replacing (and releasing) any frame already there.
    void addSpriteFrame(SpriteFrame* frame, const std::string& frameName);

    // Whether the sheet name (as the caller spelled it) has been loaded and not forgotten since.
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;

    // The frame under the name, else the frame an alias of that name points to; null otherwise.
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;
    // getSpriteFrameByName for a caller that was given the name to show and has nothing to show
    // without the frame: a name the cache does not hold is warned about, led by `who`, once per
    // name (such lookups may run every frame).
    SpriteFrame* spriteFrameByNameOrWarn(const char* who, const std::string& name);

    void removeSpriteFrames();
    // Drops every frame that only the cache holds; when any went, every sheet may load again.
    void removeUnusedSpriteFrames();
    void removeSpriteFrameByName(const std::string& name);
    void removeSpriteFramesFromFile(const std::string& plist);
    void removeSpriteFramesFromFileContent(const std::string& plistContent);
    void removeSpriteFramesFromTexture(Texture2D* texture);

protected:
    SpriteFrameCache() = default;

    // False when nothing could be read: no "frames" dictionary or a format this engine does not know.
    bool addFramesFromDictionary(const ValueMap& dictionary, Texture2D* texture);
    void removeSpriteFramesFromValueMap(const ValueMap& dictionary);
    // FileUtils::fullPathOrWarn with the warning given once per name: scripts often load a sheet
    // before each use, counting on a loaded sheet being skipped.
    std::string fullPathOrWarnOnce(const std::string& filename);
    // The sheet's texture from the texture cache. A missing file is told by the missing-file
    // warning alone; a file that is there but makes no texture (the texture cache says why) by a
    // line of the sheet's own, which says whose frames are lost.
    Texture2D* sheetTexture(const std::string& texturePath, const std::string& plist);

    Map<std::string, SpriteFrame*> _spriteFrames;
    ValueMap _spriteFramesAliases;
    std::set<std::string> _loadedFileNames;
    WarnedNames _missingFrameNames{256};
    WarnedNames _missingFiles{64};
};

}  // namespace bolt
