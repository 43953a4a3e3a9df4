#include "bolt/editor-support/components/ComAttribute.h"

#include <new>

#include "bolt/editor-support/components/ComponentSource.h"
#include "bolt/editor-support/layout/json/JsonAccessor.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/JsonText.h"
#include "bolt/foundation/ObjectFactory.h"

namespace studio {

// Named, not anonymous: the library is built in unity batches.
namespace com_attribute_detail {

const bolt::ObjectFactory::TypeInfo kComAttributeTypeInfo("ComAttribute", &ComAttribute::createInstance);

// Where the file data sits in a binary component's child array (the render and audio components
// have it one further).
constexpr int kFileDataPosition = 3;

}  // namespace com_attribute_detail

ComAttribute* ComAttribute::create() {
    auto* component = new (std::nothrow) ComAttribute();
    if (component && component->init()) {
        component->autorelease();
        return component;
    }
    delete component;
    return nullptr;
}

bolt::Ref* ComAttribute::createInstance() {
    return create();
}

bool ComAttribute::init() {
    setName("BTComAttribute");
    return true;
}

void ComAttribute::setInt(const std::string& key, int value) {
    _dict[key] = bolt::Value(value);
}

void ComAttribute::setFloat(const std::string& key, float value) {
    _dict[key] = bolt::Value(value);
}

void ComAttribute::setBool(const std::string& key, bool value) {
    _dict[key] = bolt::Value(value);
}

void ComAttribute::setString(const std::string& key, const std::string& value) {
    _dict[key] = bolt::Value(value);
}

const bolt::Value* ComAttribute::findValue(const std::string& key) const {
    const auto found = _dict.find(key);
    return found == _dict.end() ? nullptr : &found->second;
}

bool ComAttribute::hasMember(const std::string& key) const {
    return JsonAccessor::getInstance()->hasMember(_doc, key.c_str());
}

// The document's members are read with the accessor, with the accessor's own defaults.
int ComAttribute::getInt(const std::string& key, int def) const {
    if (const bolt::Value* value = findValue(key)) return value->asInt();
    if (hasMember(key)) return JsonAccessor::getInstance()->getIntValue(_doc, key.c_str());
    return def;
}

float ComAttribute::getFloat(const std::string& key, float def) const {
    if (const bolt::Value* value = findValue(key)) return value->asFloat();
    if (hasMember(key)) return JsonAccessor::getInstance()->getFloatValue(_doc, key.c_str());
    return def;
}

bool ComAttribute::getBool(const std::string& key, bool def) const {
    if (const bolt::Value* value = findValue(key)) return value->asBool();
    if (hasMember(key)) return JsonAccessor::getInstance()->getBoolValue(_doc, key.c_str());
    return def;
}

std::string ComAttribute::getString(const std::string& key, const std::string& def) const {
    if (const bolt::Value* value = findValue(key)) return value->asString();
    if (hasMember(key)) {
        const char* text = JsonAccessor::getInstance()->getStringValue(_doc, key.c_str());
        return text ? text : std::string();
    }
    return def;
}

bool ComAttribute::parse(const std::string& jsonFile) {
    bolt::FileUtils* files = bolt::FileUtils::getInstance();
    std::string content;
    if (files->getFileSize(jsonFile) <= kMaxFileSize) content = files->getStringFromFile(jsonFile);
    // A fresh document: the old one's memory goes with it, whatever this file holds.
    rapidjson::Document().Swap(_doc);
    if (content.empty() || content.size() > static_cast<size_t>(kMaxFileSize)) return false;
    // The bounded parser of outside JSON; what it refuses leaves a null document.
    return bolt::JsonText::parse(&_doc, content);
}

bool ComAttribute::readComponentData(void* data) {
    return serialize(static_cast<const ComponentSource*>(data));
}

// The entry names one JSON file of plain resources (resource type 0).
bool ComAttribute::serialize(const ComponentSource* source) {
    if (!source) return false;
    ComponentFileData entry;
    if (!source->readFileData(com_attribute_detail::kFileDataPosition, &entry)) return false;
    if (!entry.hasPath || entry.resourceType != 0) return false;
    setName(entry.componentName());
    std::string path;
    if (!resolveSceneFilePath(entry.path, &path)) return false;
    return parse(path);
}

}  // namespace studio
