#include "bolt/editor-support/layout/readers/widgets/ResourceReference.h"

#include <tinyxml2.h>

#include <cstring>

#include "bolt/editor-support/layout/converter/SldToSlbConverter.h"
#include "bolt/editor-support/layout/readers/XmlText.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Value.h"
#include "bolt/foundation/WarnedNames.h"
#include "bolt/scene/sprites/SpriteFrameCache.h"
#include "bolt/text-and-drawing/Label.h"

namespace studio {

ResourceReference ResourceReference::fromOptions(const SlbResourceData* data) {
    ResourceReference resource;
    if (data == nullptr) return resource;
    if (const flatbuffers::String* path = data->path()) resource.path = path->str();
    if (const flatbuffers::String* plist = data->plistFile()) resource.plist = plist->str();
    resource.type = data->resourceType();
    return resource;
}

void ResourceReference::readXml(const tinyxml2::XMLElement* element, XmlType typeRule,
                                flatbuffers::FlatBufferBuilder* builder) {
    std::string sheet;
    for (const tinyxml2::XMLAttribute* attribute = element->FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next()) {
        const char* name = attribute->Name();
        const char* value = attribute->Value() != nullptr ? attribute->Value() : "";
        if (std::strcmp(name, "Path") == 0) {
            path = value;
        } else if (std::strcmp(name, "Plist") == 0) {
            plist = value;
            sheet = value;
        } else if (typeRule != XmlType::kIgnored && std::strcmp(name, "Type") == 0) {
            type = xmlResourceType(value);
        }
    }
    // The layout file lists the sheets of its frames, so that the loader can add them to the
    // sprite-frame cache before it builds the nodes.
    if (typeRule == XmlType::kRead && type == 1) {
        SldToSlbConverter::getInstance()->textures.push_back(builder->CreateString(sheet));
    }
}

flatbuffers::Offset<SlbResourceData> ResourceReference::build(flatbuffers::FlatBufferBuilder* builder) const {
    auto pathOffset = builder->CreateString(path);
    auto plistOffset = builder->CreateString(plist);
    return CreateSlbResourceData(*builder, pathOffset, plistOffset, type);
}

bool ResourceReference::check(std::string* errorText) const {
    errorText->clear();
    bolt::FileUtils* files = bolt::FileUtils::getInstance();
    switch (type) {
        case 0:
            if (files->isFileExist(path)) return true;
            *errorText = path;
            return false;
        case 1: {
            bolt::SpriteFrameCache* frames = bolt::SpriteFrameCache::getInstance();
            if (frames != nullptr && frames->getSpriteFrameByName(path) != nullptr) return true;
            // Name what keeps the frame from being there: the sheet, or the sheet's image. A sheet
            // whose image exists still fails: its frames were never added to the cache.
            if (!plist.empty() && !files->isFileExist(plist)) {
                *errorText = plist;
                return false;
            }
            if (!plist.empty()) {
                const bolt::ValueMap sheet = files->getValueMapFromFile(plist);
                std::string textureFile;
                auto metadata = sheet.find("metadata");
                if (metadata != sheet.end() && metadata->second.getType() == bolt::Value::Type::MAP) {
                    const bolt::ValueMap& entries = metadata->second.asValueMap();
                    auto name = entries.find("textureFileName");
                    if (name != entries.end()) textureFile = name->second.asString();
                }
                if (!textureFile.empty() && !files->isFileExist(textureFile)) {
                    *errorText = textureFile;
                    return false;
                }
            }
            // No sheet is named, or the sheet and its image are there: the frame itself is missing
            // (most often a misspelt name, or one the game paints and has not yet). Told as a
            // script's look-up of it is, once per name.
            if (frames != nullptr && !path.empty()) frames->spriteFrameByNameOrWarn("StudioLoader", path);
            return false;
        }
        default:
            return false;
    }
}

bool ResourceReference::checkInsideFileTree(std::string* errorText) const {
    errorText->clear();
    if (type == 0 && !bolt::isNameInsideFileTree(path)) {
        *errorText = path;
        return false;
    }
    if (type == 1 && !plist.empty() && !bolt::isNameInsideFileTree(plist)) {
        // A cached frame is a name in the cache, not a file: only its sheet is read when it is not.
        bolt::SpriteFrameCache* frames = bolt::SpriteFrameCache::getInstance();
        if (frames == nullptr || frames->getSpriteFrameByName(path) == nullptr) {
            *errorText = plist;
            return false;
        }
    }
    return check(errorText);
}

bool ResourceReference::load(const SlbResourceData* data, const Loader& load, std::string* errorText) {
    const ResourceReference image = fromOptions(data);
    if (!image.check(errorText)) return false;
    load(image.path, textureSourceOf(image.type));
    return true;
}

void addMarkerLabel(bolt::Node* widget, const std::string& text) {
    bolt::Label* label = bolt::Label::create();
    if (label == nullptr || widget == nullptr) return;
    label->setString(text);
    widget->addChild(label);
}

void warnMissingResource(const std::string& name) {
    // A layout is often built many times over (the rows of a list, a popup): each name once.
    static bolt::WarnedNames warned;
    if (name.empty() || !warned.firstTime(name)) return;
    if (bolt::FileUtils* files = bolt::FileUtils::getInstance())
        files->warnFileNotFound("StudioLoader", name);
}

void addMissingResourceLabel(bolt::Node* widget, const std::string& errorText) {
    warnMissingResource(errorText);
    addMarkerLabel(widget, errorText + " missed");
}

}  // namespace studio
