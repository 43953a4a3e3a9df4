/*
 * Fills a bitmap-font text from JSON, binary JSON or an options table, and builds that table from
 * an editor project element. The font is applied only when its resource type is 0, a local file,
 * while the string is set independently of it. The JSON and binary paths pass the font name
 * straight to the widget; the table path first tests that the file exists and that an atlas can be
 * built from it, and adds a label with the reason when the font was not set.
 */
#include "bolt/editor-support/layout/readers/widgets/TextBMFontReader.h"

#include <tinyxml2.h>

#include <cstring>
#include <new>
#include <string>

#include "bolt/editor-support/layout/gui/GUIReader.h"
#include "bolt/editor-support/layout/json/BJsonLoader.h"
#include "bolt/editor-support/layout/json/JsonAccessor.h"
#include "bolt/editor-support/layout/readers/widgets/ButtonReader.h"
#include "bolt/editor-support/layout/readers/widgets/SliderReader.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/foundation/TextUtils.h"
#include "bolt/text-and-drawing/FontAtlasRegistry.h"
#include "bolt/text-and-drawing/Label.h"
#include "bolt/ui/text/TextBMFont.h"

namespace studio {

// Named, not anonymous: the library may be built as one unity source.
namespace text_bmfont_reader_detail {

// Constructed during static initialisation, it ties the name "TextBMFontReader" to createInstance.
bolt::ObjectFactory::TypeInfo textBMFontReaderType("TextBMFontReader", &TextBMFontReader::createInstance);

}  // namespace text_bmfont_reader_detail

// Created on first use and shared afterwards; a failed allocation gives null and is tried again on
// the next call.
TextBMFontReader* TextBMFontReader::getInstance() {
    static TextBMFontReader* instance = nullptr;
    if (instance == nullptr) instance = new (std::nothrow) TextBMFontReader();
    return instance;
}

// Returns the shared reader, which the caller must not delete.
bolt::Ref* TextBMFontReader::createInstance() {
    return getInstance();
}

bool TextBMFontReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return verifyOptionsAs<SlbTextBMFontOptions>(verifier, options);
}

// A widget of another type gets the common properties only, because the cast comes after the base
// call.
void TextBMFontReader::setPropsFromJson(bolt::ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJson(widget, options);
    auto* text = dynamic_cast<bolt::ui::TextBMFont*>(widget);
    if (text == nullptr) return;
    JsonAccessor* json = JsonAccessor::getInstance();

    const rapidjson::Value& font = json->getSubValue(options, "fileNameData");
    // A missing type counts as 0. With any other type the widget keeps the font it has, but the
    // string below is still set.
    if (json->getIntValue(font, "resourceType", 0) == 0) {
        const char* path = json->getStringValue(font, "path");
        text->setFntFile(GUIReader::getInstance()->getFilePath() + (path != nullptr ? path : ""));
    }
    const char* string = json->getStringValue(options, "text", "Text Label");
    // A null string becomes an empty one, since a std::string cannot be built from null.
    text->setString(string != nullptr ? string : "");
    setColorPropsFromJson(widget, options);
}

// Applies the font and the string as their keys turn up, with nothing held back until the end. A
// node lacking either key leaves that property of the widget as it was.
void TextBMFontReader::setPropsFromBinary(bolt::ui::Widget* widget, BJsonLoader* loader,
                                          stExpBJsonNode* node) {
    auto* text = dynamic_cast<bolt::ui::TextBMFont*>(widget);
    if (text == nullptr) return;
    beginBasicProperties(widget);
    forEachBinaryChild(loader, node, [&](stExpBJsonNode* child, const char* key, const char* value) {
        if (setBasicPropFromBinary(widget, loader, child, key, value)) return;
        if (setColorPropFromBinary(widget, key, value)) return;
        if (std::strcmp(key, "fileNameData") == 0) {
            int type = 0;
            std::string name;
            SliderReader::readBinaryResource(this, loader, child, &type, &name);
            // The name resolved for any other type is dropped and the current font stays.
            if (type == 0) text->setFntFile(name);
        } else if (std::strcmp(key, "text") == 0) {
            text->setString(value);
        }
    });
    endBasicProperties(widget);
}

// The font's table and the string are finished before the table that holds their offsets, as
// FlatBuffers requires. Without "LabelText" the string is "Fnt Text Label".
flatbuffers::Offset<flatbuffers::Table> TextBMFontReader::createOptionsFromXml(
    const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) {
    auto widgetOptions = WidgetReader::getInstance()->createOptionsFromXml(element, builder);

    std::string string = "Fnt Text Label";
    if (const char* value = element->Attribute("LabelText")) string = value;

    // The font is always a local file: "Type" is not read and no sheet is listed.
    ResourceReference font;
    for (const tinyxml2::XMLElement* child = element->FirstChildElement("LabelBMFontFile_CNB");
         child != nullptr; child = child->NextSiblingElement("LabelBMFontFile_CNB")) {
        font.readXml(child, ResourceReference::XmlType::kIgnored, builder);
    }
    auto fontOffset = font.build(builder);
    auto stringOffset = builder->CreateString(string);

    auto options = CreateSlbTextBMFontOptions(
        *builder, flatbuffers::Offset<SlbWidgetOptions>(widgetOptions.o), fontOffset, stringOffset);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

// Sets the font if it can, explains on the widget if it cannot, and in both cases goes on to the
// string and the common options. Null options or a node of another type change nothing.
void TextBMFontReader::setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* table) {
    auto* text = dynamic_cast<bolt::ui::TextBMFont*>(node);
    if (text == nullptr || table == nullptr) return;
    const auto* options = optionsAs<SlbTextBMFontOptions>(table);

    const SlbResourceData* font = options->fileNameData();
    const std::string path = ButtonReader::optionText(font != nullptr ? font->path() : nullptr);
    bool fontSet = false;
    std::string reason;
    // A table without font data is treated as a local file with an empty path. A font of another
    // type skips the whole block, so its reason stays empty.
    if (font == nullptr || font->resourceType() == 0) {
        if (!bolt::FileUtils::getInstance()->isFileExist(path)) {
            reason = "missed";
            // Trying the atlas first separates a file that exists but yields no font from one that
            // is missing. The call gives a reference that has to be released, and only this branch
            // holds one.
            warnMissingResource(path);
        } else if (bolt::FontAtlas* atlas = bolt::FontAtlasRegistry::getBMFontAtlas(path, bolt::Vec2::ZERO)) {
            // The text takes its own reference to the same shared atlas; this one only proved that
            // the font builds.
            text->setFntFile(path);
            // Comes after setFntFile so that the atlas keeps at least one reference throughout;
            // released earlier, it could be dropped and built again.
            bolt::FontAtlasRegistry::releaseAtlas(atlas);
            fontSet = true;
        } else {
            reason = "has problem";
        }
    }
    // What kept the font from the text: the path, a blank and the reason (none for a font that is
    // not a local file).
    if (!fontSet) {
        if (bolt::Label* label = bolt::Label::create()) {
            // For "fonts/a.fnt" this reads "fonts/a.fnt missed" when the file is absent and
            // "fonts/a.fnt has problem" when no atlas could be built from it.
            label->setString(bolt::TextUtils::format("%s %s", path.c_str(), reason.c_str()));
            text->addChild(label);
        }
    }

    text->setString(ButtonReader::optionText(options->text()));
    ButtonReader::applyCommonOptions(node, options->widgetOptions());
    // Follows the common options so that the text's own size wins over one they may have set.
    text->ignoreContentAdaptWithSize(true);
}

// Null only when the widget cannot be created; null options give a text with its default state.
bolt::Node* TextBMFontReader::createNodeWithOptions(const flatbuffers::Table* options) {
    bolt::ui::TextBMFont* text = bolt::ui::TextBMFont::create();
    if (text == nullptr) return nullptr;
    setPropsWithOptions(text, options);
    return text;
}

}  // namespace studio
