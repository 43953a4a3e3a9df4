#include "bolt/foundation/UserDefault.h"

#include <sys/stat.h>
#include <tinyxml2.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <new>
#include <set>
#include <vector>

#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/Ref.h"
#include "bolt/foundation/files/RegularFile.h"
#include "sim/AtomicFile.h"
#include "sim/Paths.h"
#include "sim/UserDefaultsStore.h"

namespace bolt {

UserDefault* UserDefault::s_userDefault = nullptr;
std::string UserDefault::s_filePath;

namespace user_default_detail {

using StoreValue = sim::UserDefaultsStore::Value;

// Tells one version of the legacy file from another: our own rewrites and anyone else's.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modifiedSeconds = 0;
    long long modifiedNanoseconds = 0;

    bool operator==(const FileIdentity& other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               modifiedSeconds == other.modifiedSeconds && modifiedNanoseconds == other.modifiedNanoseconds;
    }
};

bool identify(const std::string& path, FileIdentity& identity) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
    identity.device = st.st_dev;
    identity.inode = st.st_ino;
    identity.size = st.st_size;
    identity.modifiedSeconds = static_cast<long long>(st.st_mtim.tv_sec);
    identity.modifiedNanoseconds = static_cast<long long>(st.st_mtim.tv_nsec);
    return true;
}

// What this process knows about the legacy file: once its entries are in the store they are not
// taken again while the file stays as it was, or they would undo every later write of their keys.
struct LegacyMemo {
    std::string path;
    FileIdentity migrated;
    bool hasMigrated = false;
    bool removalPending = false;  // the entries are in the store, the file still has to go
    // A file that could not be read or parsed is said so once: every lookup and write would meet
    // it again, and it is looked at anew only once it has changed.
    FileIdentity unusable;
    bool hasUnusable = false;
};

LegacyMemo& memo() {
    static LegacyMemo state;
    return state;
}

void forgetMigration() {
    memo().hasMigrated = false;
    memo().removalPending = false;
    memo().hasUnusable = false;
}

// Whether the file at path, as it is now, was found unusable before.
bool knownUnusable(const std::string& path) {
    const LegacyMemo& state = memo();
    FileIdentity identity;
    return state.hasUnusable && state.path == path && identify(path, identity) && state.unusable == identity;
}

// The legacy document, or null (logged as the lookups always logged, but once for a file that
// stays as it was) when it cannot be used.
std::unique_ptr<tinyxml2::XMLDocument> readLegacyFile(const std::string& path) {
    if (knownUnusable(path)) return nullptr;
    LegacyMemo& state = memo();
    FileIdentity identity;
    const bool identified = identify(path, identity);
    const auto unusable = [&](const char* why) {
        printLog("%s", why);
        if (identified && state.path == path) {
            state.unusable = identity;
            state.hasUnusable = true;
        }
        return nullptr;
    };
    FileUtils* fileUtils = FileUtils::getInstance();
    const std::string content = fileUtils ? fileUtils->getStringFromFile(path) : std::string();
    if (content.empty()) return unusable("can not read xml file");
    auto doc = std::make_unique<tinyxml2::XMLDocument>();
    doc->Parse(content.c_str(), content.size());
    if (!doc->RootElement()) return unusable("read root node error");
    return doc;
}

bool removeLegacyFile(const std::string& path) {
    if (std::remove(path.c_str()) == 0) return true;
    printLog("UserDefault: can not remove %s", path.c_str());
    return false;
}

// Moves every entry of the legacy file into the store at once (the first entry of a key wins,
// empty entries are dropped), then deletes the file, but only after the store has them on disk.
// A key the store holds already keeps its value: the file is older than anything the store has
// (a file that could not be deleted or rewritten, in a read-only folder, is met again at every
// launch and must not bring back the values written since).
void migrateLegacyFile(const std::string& path) {
    LegacyMemo& state = memo();
    if (state.path != path) {
        state = LegacyMemo();
        state.path = path;
    }
    FileIdentity identity;
    if (!identify(path, identity)) {
        forgetMigration();
        return;
    }
    if (state.hasMigrated && state.migrated == identity) return;

    std::unique_ptr<tinyxml2::XMLDocument> doc = readLegacyFile(path);
    if (!doc) return;
    const tinyxml2::XMLElement* root = doc->RootElement();
    auto store = sim::UserDefaultsStore::standard();
    std::set<std::string> seen;
    for (const tinyxml2::XMLElement* node = root->FirstChildElement(); node;
         node = node->NextSiblingElement()) {
        const std::string key = node->Name();
        if (!seen.insert(key).second || store->objectForKey(key)) continue;
        const tinyxml2::XMLNode* text = node->FirstChild();
        if (text) store->setObject(key, StoreValue::fromLegacyText(text->Value() ? text->Value() : ""));
    }
    state.migrated = identity;
    state.hasMigrated = true;
    state.removalPending = true;
    if (!store->synchronize()) {
        printLog("UserDefault: %s is kept until the settings store can be written", path.c_str());
        return;
    }
    if (removeLegacyFile(path)) forgetMigration();
}

// After a write of key, no copy of it may stay in the legacy file: the next migration would bring
// the old value back. The copies go once the new value is on disk; a failure is logged.
void removeLegacyCopies(const std::string& path, const char* key) {
    if (knownUnusable(path) || !UserDefault::isXMLFileExist()) return;
    std::unique_ptr<tinyxml2::XMLDocument> doc = readLegacyFile(path);
    if (!doc) return;
    tinyxml2::XMLElement* root = doc->RootElement();
    std::vector<tinyxml2::XMLElement*> copies;
    for (tinyxml2::XMLElement* node = root->FirstChildElement(key); node;
         node = node->NextSiblingElement(key)) {
        copies.push_back(node);
    }
    if (copies.empty()) return;
    if (!sim::UserDefaultsStore::standard()->synchronize()) {
        printLog("UserDefault: the old value of \"%s\" stays in %s: the settings store can not be written",
                 key, path.c_str());
        return;
    }
    for (tinyxml2::XMLElement* node : copies) root->DeleteChild(node);
    bool removed;
    if (!root->FirstChildElement()) {
        removed = std::remove(path.c_str()) == 0;
    } else {
        tinyxml2::XMLPrinter printer(nullptr, false);
        doc->Print(&printer);
        removed = sim::writeFileAtomically(
            path, std::string(printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1)));
    }
    if (!removed) {
        printLog("UserDefault: can not remove the old value of \"%s\" from %s", key, path.c_str());
        return;
    }
    LegacyMemo& state = memo();
    if (state.hasMigrated && state.path == path) {
        // Our own rewrite: what is left was migrated already.
        if (!identify(path, state.migrated)) forgetMigration();
    }
}

// One getter: the legacy file is migrated first, then the store answers, or the default.
template <typename T, typename FromStore>
T readSetting(const char* key, const T& defaultValue, FromStore fromStore) {
    if (!key) return defaultValue;
    migrateLegacyFile(UserDefault::getXMLFilePath());
    const auto stored = sim::UserDefaultsStore::standard()->objectForKey(key);
    return stored ? fromStore(*stored) : defaultValue;
}

// The platform store refuses a missing key outright; here it is logged and dropped.
bool usableKey(const char* key) {
    if (key) return true;
    printLog("UserDefault: a setting without a key is not stored");
    return false;
}

void writeSetting(const char* key, StoreValue value) {
    if (!usableKey(key)) return;
    const std::string& path = UserDefault::getXMLFilePath();
    migrateLegacyFile(path);
    sim::UserDefaultsStore::standard()->setObject(key, std::move(value));
    removeLegacyCopies(path, key);
}

}  // namespace user_default_detail

UserDefault* UserDefault::getInstance() {
    if (!s_userDefault) {
        // No caches folder (see sim::Paths) means no legacy file either.
        const std::string caches = sim::Paths::caches();
        s_filePath = caches.empty() ? std::string() : caches + "UserDefault.xml";
        // Scratch copies of legacy rewrites that were killed before their rename.
        if (!s_filePath.empty()) sim::removeScratchFiles(s_filePath);
        s_userDefault = new (std::nothrow) UserDefault();
    }
    return s_userDefault;
}

// Scripts are handed the instance and can destroy it: their handle goes with it.
UserDefault::~UserDefault() {
    forgetScriptHandles(this);
}

void UserDefault::destroyInstance() {
    // The next instance looks at the legacy file afresh, as a new run of the program would.
    user_default_detail::forgetMigration();
    delete s_userDefault;
    s_userDefault = nullptr;
}

bool UserDefault::isXMLFileExist() {
    if (s_filePath.empty()) return false;
    const int fd = regular_file::openForReading(s_filePath);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

const std::string& UserDefault::getXMLFilePath() {
    return s_filePath;
}

bool UserDefault::getBoolForKey(const char* key) {
    return getBoolForKey(key, false);
}

bool UserDefault::getBoolForKey(const char* key, bool defaultValue) {
    return user_default_detail::readSetting<bool>(
        key, defaultValue, [](const user_default_detail::StoreValue& v) { return v.boolValue(); });
}

int UserDefault::getIntegerForKey(const char* key) {
    return getIntegerForKey(key, 0);
}

int UserDefault::getIntegerForKey(const char* key, int defaultValue) {
    return user_default_detail::readSetting<int>(
        key, defaultValue, [](const user_default_detail::StoreValue& v) { return v.intValue(); });
}

float UserDefault::getFloatForKey(const char* key) {
    return getFloatForKey(key, 0.0f);
}

float UserDefault::getFloatForKey(const char* key, float defaultValue) {
    return user_default_detail::readSetting<float>(
        key, defaultValue, [](const user_default_detail::StoreValue& v) { return v.floatValue(); });
}

double UserDefault::getDoubleForKey(const char* key) {
    return getDoubleForKey(key, 0.0);
}

double UserDefault::getDoubleForKey(const char* key, double defaultValue) {
    return user_default_detail::readSetting<double>(
        key, defaultValue, [](const user_default_detail::StoreValue& v) { return v.doubleValue(); });
}

std::string UserDefault::getStringForKey(const char* key) {
    return getStringForKey(key, std::string());
}

std::string UserDefault::getStringForKey(const char* key, const std::string& defaultValue) {
    return user_default_detail::readSetting<std::string>(
        key, defaultValue, [](const user_default_detail::StoreValue& v) { return v.stringValue(); });
}

void UserDefault::setBoolForKey(const char* key, bool value) {
    user_default_detail::writeSetting(key, user_default_detail::StoreValue::fromBool(value));
}

void UserDefault::setIntegerForKey(const char* key, int value) {
    user_default_detail::writeSetting(key, user_default_detail::StoreValue::fromInteger(value));
}

void UserDefault::setFloatForKey(const char* key, float value) {
    user_default_detail::writeSetting(key, user_default_detail::StoreValue::fromFloat(value));
}

void UserDefault::setDoubleForKey(const char* key, double value) {
    user_default_detail::writeSetting(key, user_default_detail::StoreValue::fromDouble(value));
}

void UserDefault::setStringForKey(const char* key, const std::string& value) {
    user_default_detail::writeSetting(key, user_default_detail::StoreValue::fromString(value));
}

void UserDefault::flush() {
    using namespace user_default_detail;
    // A store that cannot write says so itself, with the file and the reason.
    if (!sim::UserDefaultsStore::standard()->synchronize()) return;
    // A migration held up by the store can finish now that its entries are on disk.
    LegacyMemo& state = memo();
    FileIdentity identity;
    if (state.removalPending && state.path == s_filePath && identify(s_filePath, identity) &&
        identity == state.migrated && removeLegacyFile(s_filePath)) {
        forgetMigration();
    }
}

}  // namespace bolt
