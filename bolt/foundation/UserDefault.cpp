#include "bolt/foundation/UserDefault.h"

#include <tinyxml2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "sim/Paths.h"
#include "sim/UserDefaultsStore.h"

namespace bolt {

UserDefault* UserDefault::s_userDefault = nullptr;
std::string UserDefault::s_filePath;

namespace user_default_detail {

using StoreValue = sim::UserDefaultsStore::Value;

// The legacy file's element named key, in a document handed back to the caller; null when the
// file is missing, unreadable, malformed, empty (then it is deleted) or lacks the key.
tinyxml2::XMLElement* getXMLNodeForKey(const char* key, const std::string& path,
                                       std::unique_ptr<tinyxml2::XMLDocument>& doc) {
    if (!key || !UserDefault::isXMLFileExist()) return nullptr;
    doc = std::make_unique<tinyxml2::XMLDocument>();
    FileUtils* fileUtils = FileUtils::getInstance();
    const std::string content = fileUtils ? fileUtils->getStringFromFile(path) : std::string();
    if (content.empty()) {
        printLog("can not read xml file");
        return nullptr;
    }
    doc->Parse(content.c_str(), content.size());
    tinyxml2::XMLElement* root = doc->RootElement();
    if (!root) {
        printLog("read root node error");
        return nullptr;
    }
    tinyxml2::XMLElement* node = root->FirstChildElement();
    if (!node) {
        std::remove(path.c_str());
        return nullptr;
    }
    for (; node; node = node->NextSiblingElement()) {
        if (std::strcmp(node->Name(), key) == 0) return node;
    }
    return nullptr;
}

void deleteNode(tinyxml2::XMLDocument& doc, tinyxml2::XMLElement* node, const std::string& path) {
    if (!node) return;
    node->Parent()->DeleteChild(node);
    if (doc.SaveFile(path.c_str(), false) != tinyxml2::XML_SUCCESS) {
        printLog("UserDefault: can not save %s", path.c_str());
    }
}

// One getter: a legacy entry with text wins and moves into the platform store; otherwise the
// store answers, or the default when it has nothing.
template <typename T, typename FromText, typename ToStore, typename FromStore>
T readSetting(const char* key, const T& defaultValue, FromText fromText, ToStore toStore,
              FromStore fromStore) {
    if (!key) return defaultValue;
    const std::string& path = UserDefault::getXMLFilePath();
    std::unique_ptr<tinyxml2::XMLDocument> doc;
    tinyxml2::XMLElement* node = getXMLNodeForKey(key, path, doc);
    if (node) {
        if (const tinyxml2::XMLNode* text = node->FirstChild()) {
            T value = fromText(text->Value() ? text->Value() : "");
            // Stored and flushed before the entry leaves the file, so a crash in between loses nothing.
            auto store = sim::UserDefaultsStore::standard();
            store->setObject(key, toStore(value));
            store->synchronize();
            deleteNode(*doc, node, path);
            return value;
        }
        deleteNode(*doc, node, path);
    }
    const auto stored = sim::UserDefaultsStore::standard()->objectForKey(key);
    return stored ? fromStore(*stored) : defaultValue;
}

}  // namespace user_default_detail

UserDefault* UserDefault::getInstance() {
    if (!s_userDefault) {
        s_filePath = sim::Paths::caches() + "UserDefault.xml";
        s_userDefault = new (std::nothrow) UserDefault();
    }
    return s_userDefault;
}

void UserDefault::destroyInstance() {
    delete s_userDefault;
    s_userDefault = nullptr;
}

bool UserDefault::isXMLFileExist() {
    if (s_filePath.empty()) return false;
    FILE* fp = std::fopen(s_filePath.c_str(), "r");
    if (!fp) return false;
    std::fclose(fp);
    return true;
}

const std::string& UserDefault::getXMLFilePath() {
    return s_filePath;
}

void UserDefault::removeLegacyKey(const char* key) {
    std::unique_ptr<tinyxml2::XMLDocument> doc;
    tinyxml2::XMLElement* node = user_default_detail::getXMLNodeForKey(key, s_filePath, doc);
    if (node) user_default_detail::deleteNode(*doc, node, s_filePath);
}

bool UserDefault::getBoolForKey(const char* key) {
    return getBoolForKey(key, false);
}

bool UserDefault::getBoolForKey(const char* key, bool defaultValue) {
    using user_default_detail::StoreValue;
    return user_default_detail::readSetting<bool>(
        key, defaultValue, [](const char* text) { return std::strcmp(text, "true") == 0; },
        [](bool v) { return StoreValue::fromBool(v); }, [](const StoreValue& v) { return v.boolValue(); });
}

int UserDefault::getIntegerForKey(const char* key) {
    return getIntegerForKey(key, 0);
}

int UserDefault::getIntegerForKey(const char* key, int defaultValue) {
    using user_default_detail::StoreValue;
    return user_default_detail::readSetting<int>(
        key, defaultValue, [](const char* text) { return std::atoi(text); },
        [](int v) { return StoreValue::fromInteger(v); }, [](const StoreValue& v) { return v.intValue(); });
}

float UserDefault::getFloatForKey(const char* key) {
    return getFloatForKey(key, 0.0f);
}

float UserDefault::getFloatForKey(const char* key, float defaultValue) {
    using user_default_detail::StoreValue;
    return user_default_detail::readSetting<float>(
        key, defaultValue, [](const char* text) { return static_cast<float>(std::atof(text)); },
        [](float v) { return StoreValue::fromFloat(v); }, [](const StoreValue& v) { return v.floatValue(); });
}

double UserDefault::getDoubleForKey(const char* key) {
    return getDoubleForKey(key, 0.0);
}

double UserDefault::getDoubleForKey(const char* key, double defaultValue) {
    using user_default_detail::StoreValue;
    return user_default_detail::readSetting<double>(
        key, defaultValue, [](const char* text) { return std::atof(text); },
        [](double v) { return StoreValue::fromDouble(v); },
        [](const StoreValue& v) { return v.doubleValue(); });
}

std::string UserDefault::getStringForKey(const char* key) {
    return getStringForKey(key, std::string());
}

std::string UserDefault::getStringForKey(const char* key, const std::string& defaultValue) {
    using user_default_detail::StoreValue;
    return user_default_detail::readSetting<std::string>(
        key, defaultValue, [](const char* text) { return std::string(text); },
        [](const std::string& v) { return StoreValue::fromString(v); },
        [](const StoreValue& v) { return v.stringValue(); });
}

namespace user_default_detail {
// The platform store refuses a missing key outright; here it is logged and dropped.
bool usableKey(const char* key) {
    if (key) return true;
    printLog("UserDefault: a setting without a key is not stored");
    return false;
}
}  // namespace user_default_detail

void UserDefault::setBoolForKey(const char* key, bool value) {
    if (!user_default_detail::usableKey(key)) return;
    removeLegacyKey(key);
    sim::UserDefaultsStore::standard()->setObject(key, user_default_detail::StoreValue::fromBool(value));
}

void UserDefault::setIntegerForKey(const char* key, int value) {
    if (!user_default_detail::usableKey(key)) return;
    removeLegacyKey(key);
    sim::UserDefaultsStore::standard()->setObject(key, user_default_detail::StoreValue::fromInteger(value));
}

void UserDefault::setFloatForKey(const char* key, float value) {
    if (!user_default_detail::usableKey(key)) return;
    removeLegacyKey(key);
    sim::UserDefaultsStore::standard()->setObject(key, user_default_detail::StoreValue::fromFloat(value));
}

void UserDefault::setDoubleForKey(const char* key, double value) {
    if (!user_default_detail::usableKey(key)) return;
    removeLegacyKey(key);
    sim::UserDefaultsStore::standard()->setObject(key, user_default_detail::StoreValue::fromDouble(value));
}

void UserDefault::setStringForKey(const char* key, const std::string& value) {
    if (!user_default_detail::usableKey(key)) return;
    removeLegacyKey(key);
    sim::UserDefaultsStore::standard()->setObject(key, user_default_detail::StoreValue::fromString(value));
}

void UserDefault::flush() {
    sim::UserDefaultsStore::standard()->synchronize();
}

}  // namespace bolt
