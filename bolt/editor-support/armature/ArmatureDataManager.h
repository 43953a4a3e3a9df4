#pragma once

// The process-wide registry of armature definitions: armatures, animations and sub-textures by
// name, and per armature data file (config file) the names and sprite sheets it contributed, so
// that the file can be unloaded as a whole. Loading files goes through here.
//
// The records are reference counted. A user that keeps one beyond the current call (an armature
// built from a definition, a loader reading an animation against its armature) retains it: the
// manager may drop its own reference at any time when a file is removed.
//
// An asynchronous load adds records from another thread: every member below takes the manager's
// lock, and so does the loader around each of its uses. Code that walks a whole map (the
// get...Datas views) while such a load may run holds lock() for the walk.

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "bolt/editor-support/armature/data/AnimationData.h"
#include "bolt/editor-support/armature/data/ArmatureData.h"
#include "bolt/editor-support/armature/data/TextureData.h"
#include "bolt/foundation/Ref.h"
#include "bolt/foundation/RefMap.h"

namespace studio {

// What one config file added, in order of addition (a name added twice is listed twice).
struct ConfigFileRecord {
    std::vector<std::string> plistFiles;
    std::vector<std::string> armatureNames;
    std::vector<std::string> animationNames;
    std::vector<std::string> textureNames;
    // The file was there but its text was not readable as its form; its load said where.
    bool unreadable = false;
};

class ArmatureDataManager : public bolt::Ref {
public:
    static ArmatureDataManager* getInstance();
    // Gives back the kept sprite frames, the loaded-file list and the registry itself.
    static void destroyInstance();

    ArmatureDataManager() = default;
    ~ArmatureDataManager() override;

    // Recursive: a loader's hand-over holds it while it adds.
    std::unique_lock<std::recursive_mutex> lock() const { return std::unique_lock<std::recursive_mutex>(_mutex); }

    // Empties the three definition maps; the config file records and the auto-load flag stay.
    virtual bool init();

    // Stores the record under `id`, replacing any record of that id, and lists the id under the
    // config file.
    void addArmatureData(const std::string& id, ArmatureData* armatureData, const std::string& configFilePath = "");
    void addAnimationData(const std::string& id, AnimationData* animationData, const std::string& configFilePath = "");
    void addTextureData(const std::string& id, TextureData* textureData, const std::string& configFilePath = "");

    // Null when absent.
    ArmatureData* getArmatureData(const std::string& id);
    AnimationData* getAnimationData(const std::string& id);
    TextureData* getTextureData(const std::string& id);

    const bolt::Map<std::string, ArmatureData*>& getArmatureDatas() const { return _armatureDatas; }
    const bolt::Map<std::string, AnimationData*>& getAnimationDatas() const { return _animationDatas; }
    const bolt::Map<std::string, TextureData*>& getTextureDatas() const { return _textureDatas; }

    // Drop the manager's reference; the config file records are not touched.
    void removeArmatureData(const std::string& id);
    void removeAnimationData(const std::string& id);
    void removeTextureData(const std::string& id);

    // Loads the sheet's frames with that image on behalf of the config file.
    void addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath,
                                const std::string& configFilePath = "");

    // Whether readers load the sprite sheets that a data file lists: on for the one-path loads,
    // off when the caller names the sheet itself.
    bool isAutoLoadSpriteFile() const { return _autoLoadSpriteFile; }

    // Loads the data file once (later calls of a loaded path read nothing).
    void addArmatureFileInfo(const std::string& configFilePath);
    // The same without the sheets the file lists; loads the given sheet instead.
    void addArmatureFileInfo(const std::string& imagePath, const std::string& plistPath,
                             const std::string& configFilePath);

    // Queue the data file for a load off the main thread (loaded once, like the calls above); on
    // a later frame the selector is called on the target with the share of queued files that
    // are done, at once when the file was loaded or queued before. The second form names the
    // sheet itself: it is loaded now and again when the file is handed back.
    void addArmatureFileInfoAsync(const std::string& configFilePath, bolt::Ref* target, bolt::SEL_SCHEDULE selector);
    void addArmatureFileInfoAsync(const std::string& imagePath, const std::string& plistPath,
                                  const std::string& configFilePath, bolt::Ref* target, bolt::SEL_SCHEDULE selector);

    // Removes everything the file added (definitions by the names it listed, its sprite sheets)
    // and its record; a later load reads the file again.
    virtual void removeArmatureFileInfo(const std::string& configFilePath);

    void addConfigFileRecord(const std::string& configFilePath);
    // Null when the path has no record.
    const ConfigFileRecord* getConfigFileRecord(const std::string& configFilePath) const;
    // Whether a config file asked for has added no armature and is not there or could not be read:
    // its load warned about the file, so an armature not found by name is most likely one it would
    // have added.
    bool hasMissingConfigFile() const;
    // Records that the config file's text could not be read (its load has warned why).
    void markConfigFileUnreadable(const std::string& configFilePath);

private:
    ConfigFileRecord& recordFor(const std::string& configFilePath);

    bolt::Map<std::string, ArmatureData*> _armatureDatas;
    bolt::Map<std::string, AnimationData*> _animationDatas;
    bolt::Map<std::string, TextureData*> _textureDatas;
    bool _autoLoadSpriteFile = false;
    mutable std::recursive_mutex _mutex;
    std::unordered_map<std::string, ConfigFileRecord> _configFileRecords;
};

}  // namespace studio
