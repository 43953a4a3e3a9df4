/*
 * Stores armature, animation and texture definitions by name and remembers which config file
 * brought which names. Adding writes the file's record and the map under one lock. A load first
 * makes sure the record exists, then sets the sprite sheet flag, then calls DataReaderHelper.
 * Removal works the other way: it takes the record out and undoes what it lists. The functions
 * here take the lock for their own map work and let go of it before they call the reader or the
 * SpriteFrameKeeper.
 */
#include "bolt/editor-support/armature/ArmatureDataManager.h"

#include <new>

#include "bolt/editor-support/armature/loading/DataReaderHelper.h"
#include "bolt/editor-support/armature/utils/SpriteFrameKeeper.h"
#include "bolt/foundation/FileUtils.h"

namespace studio {

namespace {
ArmatureDataManager* s_sharedManager = nullptr;
}  // namespace

ArmatureDataManager* ArmatureDataManager::getInstance() {
    if (!s_sharedManager) {
        s_sharedManager = new (std::nothrow) ArmatureDataManager();
        // A manager whose init fails is given up at once, so callers get null and the next call
        // tries again.
        if (s_sharedManager && !s_sharedManager->init()) {
            s_sharedManager->release();
            s_sharedManager = nullptr;
        }
    }
    return s_sharedManager;
}

void ArmatureDataManager::destroyInstance() {
    // Both helpers are purged while the registry still exists, so anything they do on the way out
    // finds this manager and does not create a new one.
    SpriteFrameKeeper::purge();
    DataReaderHelper::purge();
    if (s_sharedManager) {
        ArmatureDataManager* manager = s_sharedManager;
        // Cleared before the release, so that code run by the destruction cannot get hold of the
        // dying manager. A later getInstance builds a fresh, empty one.
        s_sharedManager = nullptr;
        manager->release();
    }
}

ArmatureDataManager::~ArmatureDataManager() {
    _animationDatas.clear();
    _armatureDatas.clear();
    _textureDatas.clear();
    _configFileRecords.clear();
}

bool ArmatureDataManager::init() {
    auto guard = lock();
    _armatureDatas.clear();
    _animationDatas.clear();
    _textureDatas.clear();
    return true;
}

// Creates an empty record when the path has none, and keeps an existing one as it is. The caller
// must hold the lock. The reference survives other insertions but not the erasing of this record.
ConfigFileRecord& ArmatureDataManager::recordFor(const std::string& configFilePath) {
    return _configFileRecords[configFilePath];
}

void ArmatureDataManager::addArmatureData(const std::string& id, ArmatureData* armatureData,
                                          const std::string& configFilePath) {
    auto guard = lock();
    // Listed under the same lock as the insertion, so another thread that holds the lock never
    // sees a definition that its file's record does not name.
    recordFor(configFilePath).armatureNames.push_back(id);
    _armatureDatas.insert(id, armatureData);
}

void ArmatureDataManager::addAnimationData(const std::string& id, AnimationData* animationData,
                                           const std::string& configFilePath) {
    auto guard = lock();
    recordFor(configFilePath).animationNames.push_back(id);
    _animationDatas.insert(id, animationData);
}

void ArmatureDataManager::addTextureData(const std::string& id, TextureData* textureData,
                                         const std::string& configFilePath) {
    auto guard = lock();
    recordFor(configFilePath).textureNames.push_back(id);
    _textureDatas.insert(id, textureData);
}

ArmatureData* ArmatureDataManager::getArmatureData(const std::string& id) {
    auto guard = lock();
    return _armatureDatas.at(id);
}
AnimationData* ArmatureDataManager::getAnimationData(const std::string& id) {
    auto guard = lock();
    return _animationDatas.at(id);
}
TextureData* ArmatureDataManager::getTextureData(const std::string& id) {
    auto guard = lock();
    return _textureDatas.at(id);
}

void ArmatureDataManager::removeArmatureData(const std::string& id) {
    auto guard = lock();
    _armatureDatas.erase(id);
}
void ArmatureDataManager::removeAnimationData(const std::string& id) {
    auto guard = lock();
    _animationDatas.erase(id);
}
void ArmatureDataManager::removeTextureData(const std::string& id) {
    auto guard = lock();
    _textureDatas.erase(id);
}

void ArmatureDataManager::addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath,
                                                 const std::string& configFilePath) {
    {
        auto guard = lock();
        // Only the plist path is kept, because removal asks for sheets by plist. Each call adds
        // one entry, so a sheet added twice for a file is also removed twice.
        recordFor(configFilePath).plistFiles.push_back(plistPath);
    }
    SpriteFrameKeeper::getInstance()->addSheet(plistPath, imagePath);
}

void ArmatureDataManager::addArmatureFileInfo(const std::string& configFilePath) {
    // The record comes before the load, so a file that turns out to be absent still has an entry
    // for hasMissingConfigFile to find.
    addConfigFileRecord(configFilePath);
    // Set before the reader runs, because readers ask for it while they load. It is one flag for
    // the whole manager and keeps its value until the next load call.
    _autoLoadSpriteFile = true;
    if (DataReaderHelper* reader = DataReaderHelper::getInstance()) reader->loadFile(configFilePath);
}

void ArmatureDataManager::addArmatureFileInfo(const std::string& imagePath, const std::string& plistPath,
                                              const std::string& configFilePath) {
    addConfigFileRecord(configFilePath);
    _autoLoadSpriteFile = false;
    if (DataReaderHelper* reader = DataReaderHelper::getInstance()) reader->loadFile(configFilePath);
    addSpriteFrameFromFile(plistPath, imagePath, configFilePath);
}

void ArmatureDataManager::addArmatureFileInfoAsync(const std::string& configFilePath, bolt::Ref* target,
                                                   bolt::SEL_SCHEDULE selector) {
    addConfigFileRecord(configFilePath);
    _autoLoadSpriteFile = true;
    if (DataReaderHelper* reader = DataReaderHelper::getInstance())
        reader->loadFileAsync("", "", configFilePath, target, selector);
}

void ArmatureDataManager::addArmatureFileInfoAsync(const std::string& imagePath, const std::string& plistPath,
                                                   const std::string& configFilePath, bolt::Ref* target,
                                                   bolt::SEL_SCHEDULE selector) {
    addConfigFileRecord(configFilePath);
    _autoLoadSpriteFile = false;
    if (DataReaderHelper* reader = DataReaderHelper::getInstance())
        reader->loadFileAsync(imagePath, plistPath, configFilePath, target, selector);
    // Added now, as a synchronous load adds it, and only here: the reader does not add it again.
    addSpriteFrameFromFile(plistPath, imagePath, configFilePath);
}

void ArmatureDataManager::removeArmatureFileInfo(const std::string& configFilePath) {
    // Taken out first: removing the definitions may release the last users of this manager's
    // records, and nothing below should see a half-emptied record.
    ConfigFileRecord record;
    {
        auto guard = lock();
        auto found = _configFileRecords.find(configFilePath);
        if (found != _configFileRecords.end()) {
            // Moved into the local record and erased under a single lock, so no other thread can
            // add names to a record that is being taken apart. For an unknown path the local
            // record stays empty and the loops below do nothing.
            record = std::move(found->second);
            _configFileRecords.erase(found);
        }
    }
    for (const std::string& name : record.armatureNames) removeArmatureData(name);
    for (const std::string& name : record.animationNames) removeAnimationData(name);
    for (const std::string& name : record.textureNames) removeTextureData(name);
    for (const std::string& plist : record.plistFiles) SpriteFrameKeeper::getInstance()->removeSheet(plist);
    // Done even when there was no record, as the reader keeps its own list of loaded files and
    // would otherwise skip the path next time.
    DataReaderHelper::removeLoadedFile(configFilePath);
}

void ArmatureDataManager::addConfigFileRecord(const std::string& configFilePath) {
    auto guard = lock();
    recordFor(configFilePath);
}

// The pointer leads into the map and the lock ends with the call. It is valid only until the file
// is removed, and a caller that reads it while an asynchronous load may run has to hold lock()
// itself.
const ConfigFileRecord* ArmatureDataManager::getConfigFileRecord(const std::string& configFilePath) const {
    auto guard = lock();
    auto found = _configFileRecords.find(configFilePath);
    return found == _configFileRecords.end() ? nullptr : &found->second;
}

bool ArmatureDataManager::hasMissingConfigFile() const {
    bolt::FileUtils* files = bolt::FileUtils::getInstance();
    if (!files) return false;
    auto guard = lock();
    for (const auto& entry : _configFileRecords) {
        // The empty path holds what was added by hand, not from a file.
        if (entry.first.empty() || !entry.second.armatureNames.empty()) continue;
        // The mark is tested first, so the file system is asked only about unmarked files. A file
        // that exists and was readable but brought no armature does not count as missing.
        if (entry.second.unreadable || !files->isFileExist(entry.first)) return true;
    }
    return false;
}

// The mark lasts until removeArmatureFileInfo erases the record; asking for the same path again
// does not clear it.
void ArmatureDataManager::markConfigFileUnreadable(const std::string& configFilePath) {
    auto guard = lock();
    recordFor(configFilePath).unreadable = true;
}

}  // namespace studio
