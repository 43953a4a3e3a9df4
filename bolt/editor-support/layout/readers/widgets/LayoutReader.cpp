#include "bolt/editor-support/layout/readers/widgets/LayoutReader.h"

#include <cstring>
#include <new>

#include <tinyxml2.h>

#include "bolt/editor-support/layout/converter/SldToSlbConverter.h"
#include "bolt/editor-support/layout/readers/XmlText.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/foundation/Value.h"
#include "bolt/scene/sprites/SpriteFrameCache.h"
#include "bolt/text-and-drawing/Label.h"
#include "bolt/ui/layouts/Layout.h"

namespace studio {

namespace {

const bolt::ObjectFactory::TypeInfo kLayoutReaderTypeInfo("LayoutReader", &LayoutReader::createInstance);

uint8_t panelLowByte(int64_t value) {
    return static_cast<uint8_t>(value & 0xFF);
}

// The colour attributes "R", "G", "B" of an editor colour element, written with alpha 255.
SlbColor panelXmlColor(const tinyxml2::XMLElement* element) {
    return SlbColor(255, panelLowByte(xmlInt(element->Attribute("R"))), panelLowByte(xmlInt(element->Attribute("G"))),
                    panelLowByte(xmlInt(element->Attribute("B"))));
}

// An empty common options table: what a panel table without field 0 is applied with, so that it
// gets the values the converter writes for an element without attributes.
const SlbWidgetOptions* panelEmptyCommonOptions() {
    static const flatbuffers::FlatBufferBuilder* const builder = [] {
        auto* made = new flatbuffers::FlatBufferBuilder(64);
        SlbWidgetOptionsBuilder table(*made);
        made->Finish(table.Finish());
        return made;
    }();
    return flatbuffers::GetRoot<SlbWidgetOptions>(builder->GetBufferPointer());
}

// The values of the common options; a table without them reads as an element without attributes.
CommonOptionValues panelCommonValues(const SlbWidgetOptions* common) {
    return common ? CommonOptionValues::read(*common) : CommonOptionValues();
}

}  // namespace

LayoutReader::LayoutReader() = default;
LayoutReader::~LayoutReader() = default;

LayoutReader* LayoutReader::getInstance() {
    static LayoutReader* instance = nullptr;
    if (!instance) instance = new (std::nothrow) LayoutReader();
    return instance;
}

bolt::Ref* LayoutReader::createInstance() {
    return getInstance();
}

int LayoutReader::getResourceType(const char* typeText) {
    return xmlResourceType(typeText);
}

bool LayoutReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return verifyOptionsAs<SlbLayoutOptions>(verifier, options);
}

// ---- options tables ----

LayoutReader::PanelXml LayoutReader::readPanelXml(const tinyxml2::XMLElement* element,
                                                  flatbuffers::FlatBufferBuilder* builder) {
    PanelXml panel;
    panel.widgetOptions = flatbuffers::Offset<SlbWidgetOptions>(
        WidgetReader::getInstance()->createOptionsFromXml(element, builder).o);

    float insetX = 0.0f, insetY = 0.0f, insetWidth = 0.0f, insetHeight = 0.0f;
    for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        const char* name = a->Name();
        const char* value = a->Value();
        if (std::strcmp(name, "ClipAble") == 0) {
            panel.clip = xmlBool(value);
        } else if (std::strcmp(name, "ComboBoxIndex") == 0) {
            panel.colorType = static_cast<int32_t>(xmlInt(value));
        } else if (std::strcmp(name, "BackColorAlpha") == 0) {
            panel.opacity = panelLowByte(xmlInt(value));
        } else if (std::strcmp(name, "Scale9Enable") == 0) {
            if (xmlBool(value)) panel.scale9 = true;
        } else if (std::strcmp(name, "Scale9OriginX") == 0) {
            insetX = xmlFloat(value);
        } else if (std::strcmp(name, "Scale9OriginY") == 0) {
            insetY = xmlFloat(value);
        } else if (std::strcmp(name, "Scale9Width") == 0) {
            insetWidth = xmlFloat(value);
        } else if (std::strcmp(name, "Scale9Height") == 0) {
            insetHeight = xmlFloat(value);
        }
    }
    panel.capInsets = SlbCapInsets(insetX, insetY, insetWidth, insetHeight);

    std::string path, plist;
    int resourceType = 0;
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        const char* name = child->Name();
        if (std::strcmp(name, "Size") == 0) {
            if (panel.scale9)
                panel.scale9Size = SlbSize(xmlFloat(child->Attribute("X")), xmlFloat(child->Attribute("Y")));
        } else if (std::strcmp(name, "SingleColor") == 0) {
            panel.bgColor = panelXmlColor(child);
        } else if (std::strcmp(name, "FirstColor") == 0) {
            panel.startColor = panelXmlColor(child);
        } else if (std::strcmp(name, "EndColor") == 0) {
            panel.endColor = panelXmlColor(child);
        } else if (std::strcmp(name, "ColorVector") == 0) {
            panel.vector = SlbColorVector(xmlFloat(child->Attribute("ScaleX")), xmlFloat(child->Attribute("ScaleY")));
        } else if (std::strcmp(name, "FileData") == 0) {
            for (const tinyxml2::XMLAttribute* a = child->FirstAttribute(); a; a = a->Next()) {
                if (std::strcmp(a->Name(), "Path") == 0) {
                    path = a->Value();
                } else if (std::strcmp(a->Name(), "Type") == 0) {
                    resourceType = getResourceType(a->Value());
                } else if (std::strcmp(a->Name(), "Plist") == 0) {
                    plist = a->Value();
                }
            }
            if (resourceType == 1) SldToSlbConverter::getInstance()->textures.push_back(builder->CreateString(plist));
        }
    }

    const auto pathOffset = builder->CreateString(path);
    const auto plistOffset = builder->CreateString(plist);
    panel.image = CreateSlbResourceData(*builder, pathOffset, plistOffset, resourceType);
    return panel;
}

flatbuffers::Offset<flatbuffers::Table> LayoutReader::createOptionsFromXml(const tinyxml2::XMLElement* element,
                                                                           flatbuffers::FlatBufferBuilder* builder) {
    const PanelXml panel = readPanelXml(element, builder);
    SlbLayoutOptionsBuilder table(*builder);
    addPanelFields(table, panel);
    addPanelFlags(table, panel);
    return flatbuffers::Offset<flatbuffers::Table>(table.Finish().o);
}

bool LayoutReader::imageIsAvailable(const std::string& path, const std::string& plist, int resourceType,
                                    std::string* missingName) {
    bolt::FileUtils* files = bolt::FileUtils::getInstance();
    missingName->clear();
    if (resourceType == 0) {
        if (files->isFileExist(path)) return true;
        *missingName = path;
        return false;
    }
    if (resourceType != 1) return false;
    if (bolt::SpriteFrameCache::getInstance()->getSpriteFrameByName(path)) return true;
    if (!files->isFileExist(plist)) {
        *missingName = plist;
        return false;
    }
    // The frame is not loaded: name the sheet's image when that is what is missing.
    const bolt::ValueMap sheet = files->getValueMapFromFile(plist);
    const auto metadata = sheet.find("metadata");
    std::string textureName;
    if (metadata != sheet.end() && metadata->second.getType() == bolt::Value::Type::MAP) {
        const bolt::ValueMap& entries = metadata->second.asValueMap();
        const auto texture = entries.find("textureFileName");
        if (texture != entries.end()) textureName = texture->second.asString();
    }
    if (!files->isFileExist(textureName)) *missingName = textureName;
    return false;
}

void LayoutReader::applyPanelLook(bolt::ui::Layout* layout, const PanelOptions& panel) {
    layout->setClippingEnabled(panel.clip);
    layout->setBackGroundImageScale9Enabled(panel.scale9);
    layout->setBackGroundColorVector(panel.vector);
    layout->setBackGroundColorType(static_cast<bolt::ui::Layout::BackgroundFill>(panel.colorType));
    layout->setBackGroundColor(panel.startColor, panel.endColor);
    layout->setBackGroundColor(panel.bgColor);
    layout->setBackGroundColorOpacity(panel.opacity);

    if (panel.image && panel.image->path() && panel.image->path()->size() > 0) {
        const std::string path = panel.image->path()->str();
        const std::string plist = panel.image->plistFile() ? panel.image->plistFile()->str() : std::string();
        const int type = panel.image->resourceType();
        std::string missing;
        if (imageIsAvailable(path, plist, type, &missing)) {
            layout->setBackGroundImage(path, static_cast<bolt::ui::Widget::TextureSource>(type));
        } else if (bolt::Label* label = bolt::Label::create()) {
            label->setString(missing + " missed");
            layout->addChild(label);
        }
    }

    const CommonOptionValues common = panelCommonValues(panel.common);
    layout->setColor(common.color);
    layout->setOpacity(common.alpha);
}

void LayoutReader::applyPanelCommonAndSize(bolt::ui::Layout* layout, const PanelOptions& panel) {
    if (WidgetReader* base = WidgetReader::getInstance()) {
        const SlbWidgetOptions* common = panel.common ? panel.common : panelEmptyCommonOptions();
        base->setPropsWithOptions(layout, reinterpret_cast<const flatbuffers::Table*>(common));
    }
    if (panel.scale9) {
        layout->setBackGroundImageCapInsets(panel.capInsets);
        layout->setContentSize(panel.scale9Size);
    } else if (!layout->isIgnoreContentAdaptWithSize()) {
        layout->setContentSize(panelCommonValues(panel.common).size);
    }
}

void LayoutReader::setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* options) {
    auto* layout = dynamic_cast<bolt::ui::Layout*>(node);
    if (!layout || !options) return;
    const PanelOptions panel = panelOptionsOf(optionsAs<SlbLayoutOptions>(options));
    applyPanelLook(layout, panel);
    applyPanelCommonAndSize(layout, panel);
}

bolt::Node* LayoutReader::createNodeWithOptions(const flatbuffers::Table* options) {
    bolt::ui::Layout* layout = bolt::ui::Layout::create();
    if (layout) setPropsWithOptions(layout, options);
    return layout;
}

}  // namespace studio
