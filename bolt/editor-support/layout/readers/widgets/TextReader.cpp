/*
 * Fills a bolt::ui::Text from a JSON tree, a binary tree or an SlbTextOptions table, and builds
 * that table from an editor project element. The table is the meeting point of
 * createOptionsFromXml and setPropsWithOptions: defaults, units and alignment numbers chosen by
 * the first are taken as they stand by the second. Alignments are names in the project but numbers
 * in the other forms. The common widget properties go through shared reader code, and the JSON and
 * binary setters pass font names through fontBesideLayout, which depends on the layout folder
 * GUIReader holds at that moment.
 */
#include "bolt/editor-support/layout/readers/widgets/TextReader.h"

#include <tinyxml2.h>

#include <cstring>
#include <new>

#include "bolt/editor-support/layout/gui/GUIReader.h"
#include "bolt/editor-support/layout/json/BJsonLoader.h"
#include "bolt/editor-support/layout/json/JsonAccessor.h"
#include "bolt/editor-support/layout/readers/XmlText.h"
#include "bolt/editor-support/layout/readers/widgets/ButtonReader.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/ui/text/Text.h"

namespace studio {

namespace {

// The factory's entry for the string "TextReader". It leads to createInstance and so to the one
// shared reader.
const bolt::ObjectFactory::TypeInfo kTextReaderType("TextReader", &TextReader::createInstance);

// Made on first use. If the nothrow allocation fails it stays null, callers receive null, and a
// later call tries again.
TextReader* textReaderInstance = nullptr;

// The editor's alignment names; any other text leaves the alignment as it is.
bool textAlignmentOf(const char* name, const char* const (&names)[3], int32_t* alignment) {
    // The position of the matching name is the result: "HT_Center" is found at index 1, so 1 is
    // stored. The comparison is exact and case-sensitive.
    for (int32_t i = 0; i < 3; ++i) {
        if (std::strcmp(name, names[i]) == 0) {
            *alignment = i;
            return true;
        }
    }
    return false;
}
// The order is part of the format. An index from these tables is written into the options and
// later cast straight to bolt::TextHAlignment or bolt::TextVAlignment, so reordering the names
// would change the alignment of the text.
const char* const kHorizontalAlignments[3] = {"HT_Left", "HT_Center", "HT_Right"};
const char* const kVerticalAlignments[3] = {"VT_Top", "VT_Center", "VT_Bottom"};

}  // namespace

TextReader* TextReader::getInstance() {
    if (textReaderInstance == nullptr) textReaderInstance = new (std::nothrow) TextReader();
    return textReaderInstance;
}

bolt::Ref* TextReader::createInstance() {
    return getInstance();
}

bool TextReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return verifyOptionsAs<SlbTextOptions>(verifier, options);
}

std::string TextReader::fontBesideLayout(const std::string& name) {
    // No name is no file: the layout's folder alone would be taken for a font file.
    if (name.empty()) return name;
    // The two parts are joined with nothing between them, so the folder has to end in its own
    // separator: "ui/" and "a.ttf" give "ui/a.ttf".
    const std::string besideLayout = GUIReader::getInstance()->getFilePath() + name;
    return bolt::FileUtils::getInstance()->isFileExist(besideLayout) ? besideLayout : name;
}

void TextReader::setPropsFromJson(bolt::ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJson(widget, options);
    auto* text = static_cast<bolt::ui::Text*>(widget);
    JsonAccessor* json = JsonAccessor::getInstance();

    text->setTouchScaleChangeEnabled(json->getBoolValue(options, "touchScaleEnable", false));
    // A layout with no text still changes the widget, which then shows "Text Label".
    text->setString(json->getStringValue(options, "text", "Text Label"));
    text->setFontSize(json->getIntValue(options, "fontSize", 20));
    text->setFontName(fontBesideLayout(json->getStringValue(options, "fontName", "")));
    // The area is taken only as a pair; a width or a height alone is ignored.
    if (json->hasMember(options, "areaWidth") && json->hasMember(options, "areaHeight")) {
        text->setTextAreaSize(bolt::Size(json->getFloatValue(options, "areaWidth", 0.0f),
                                         json->getFloatValue(options, "areaHeight", 0.0f)));
    }
    // Tested for presence first, so that a layout without the member keeps the widget's alignment
    // and does not reset it to 0. The vertical one works alike.
    if (json->hasMember(options, "hAlignment")) {
        text->setTextHorizontalAlignment(
            static_cast<bolt::TextHAlignment>(json->getIntValue(options, "hAlignment", 0)));
    }
    if (json->hasMember(options, "vAlignment")) {
        text->setTextVerticalAlignment(
            static_cast<bolt::TextVAlignment>(json->getIntValue(options, "vAlignment", 0)));
    }
    setColorPropsFromJson(widget, options);
}

// Applies each child as it comes, without defaults: whatever the file leaves out stays as the
// widget had it.
void TextReader::setPropsFromBinary(bolt::ui::Widget* widget, BJsonLoader* loader, stExpBJsonNode* node) {
    auto* text = static_cast<bolt::ui::Text*>(widget);
    beginBasicProperties(widget);
    forEachBinaryChild(loader, node, [&](stExpBJsonNode* child, const char* key, const char* value) {
        // Common keys, then colours, get the first claim on a child. Returning leaves only this
        // call of the lambda, not the walk over the children.
        if (setBasicPropFromBinary(widget, loader, child, key, value)) return;
        if (setColorPropFromBinary(widget, key, value)) return;
        if (std::strcmp(key, "touchScaleEnable") == 0) {
            text->setTouchScaleChangeEnabled(textToBool(value));
        } else if (std::strcmp(key, "text") == 0) {
            text->setString(value);
        } else if (std::strcmp(key, "fontSize") == 0) {
            text->setFontSize(textToInt(value));
        } else if (std::strcmp(key, "fontName") == 0) {
            // The same lookup as in the JSON form, unlike the text field's binary form, which
            // takes the name as written.
            text->setFontName(fontBesideLayout(value));
        } else if (std::strcmp(key, "areaWidth") == 0) {
            // Each dimension keeps the other as it is at that moment.
            text->setTextAreaSize(bolt::Size(textToFloat(value), text->getTextAreaSize().height));
        } else if (std::strcmp(key, "areaHeight") == 0) {
            // From 0 x 0, an areaWidth of 120 followed by an areaHeight of 40 passes through 120 x
            // 0 and ends at 120 x 40; the reverse order ends the same.
            text->setTextAreaSize(bolt::Size(text->getTextAreaSize().width, textToFloat(value)));
        } else if (std::strcmp(key, "hAlignment") == 0) {
            // Here the alignment is already a number in text form, not one of the editor's names,
            // so the name tables are not used.
            text->setTextHorizontalAlignment(static_cast<bolt::TextHAlignment>(textToInt(value)));
        } else if (std::strcmp(key, "vAlignment") == 0) {
            text->setTextVerticalAlignment(static_cast<bolt::TextVAlignment>(textToInt(value)));
        }
    });
    endBasicProperties(widget);
}

// The common options are built first and embedded by offset. The base interface returns them as an
// untyped table, so the type is put back around the same number.
flatbuffers::Offset<flatbuffers::Table> TextReader::createOptionsFromXml(
    const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) {
    const auto common = flatbuffers::Offset<SlbWidgetOptions>(
        WidgetReader::getInstance()->createOptionsFromXml(element, builder).o);

    // What the table gets when the element has no such attribute. An area of 0 x 0 stands for no
    // area, which setPropsWithOptions relies on.
    std::string text = "Text Label";
    std::string fontName;
    int32_t fontSize = 20;
    int32_t areaWidth = 0, areaHeight = 0;
    int32_t hAlignment = 0, vAlignment = 0;
    bool touchScale = false, customSize = false;
    for (const tinyxml2::XMLAttribute* attribute = element->FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next()) {
        const char* name = attribute->Name();
        const char* value = attribute->Value();
        if (std::strcmp(name, "TouchScaleChangeAble") == 0) {
            touchScale = xmlBool(value);
        } else if (std::strcmp(name, "IsCustomSize") == 0) {
            customSize = xmlBool(value);
        } else if (std::strcmp(name, "LabelText") == 0) {
            text = value;
        } else if (std::strcmp(name, "FontName") == 0) {
            fontName = value;
        } else if (std::strcmp(name, "FontSize") == 0) {
            fontSize = static_cast<int32_t>(xmlInt(value));
        } else if (std::strcmp(name, "AreaWidth") == 0) {
            // The table keeps the area in whole 32-bit numbers, so fractions of a unit do not
            // reach the widget.
            areaWidth = static_cast<int32_t>(xmlInt(value));
        } else if (std::strcmp(name, "AreaHeight") == 0) {
            areaHeight = static_cast<int32_t>(xmlInt(value));
        } else if (std::strcmp(name, "HorizontalAlignmentType") == 0) {
            // With an unknown name the variable keeps its value, normally the initial 0, which is
            // the left or top entry of the tables.
            textAlignmentOf(value, kHorizontalAlignments, &hAlignment);
        } else if (std::strcmp(name, "VerticalAlignmentType") == 0) {
            textAlignmentOf(value, kVerticalAlignments, &vAlignment);
        }
    }

    ResourceReference font;
    for (const tinyxml2::XMLElement* child = element->FirstChildElement("FontResource"); child != nullptr;
         child = child->NextSiblingElement("FontResource")) {
        // "Type" is not read: a font reference is stored as a file.
        font.readXml(child, ResourceReference::XmlType::kIgnored, builder);
    }

    // Everything the table points to is written before CreateSlbTextOptions opens it, since the
    // builder does not allow strings or tables to be nested inside an unfinished one.
    const auto fontResource = font.build(builder);
    const auto fontNameText = builder->CreateString(fontName);
    const auto textText = builder->CreateString(text);
    const auto options =
        CreateSlbTextOptions(*builder, common, fontResource, fontNameText, fontSize, textText, areaWidth,
                             areaHeight, hAlignment, vAlignment, touchScale, customSize);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void TextReader::setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* table) {
    auto* text = static_cast<bolt::ui::Text*>(node);
    const SlbTextOptions* options = optionsAs<SlbTextOptions>(table);

    text->setTouchScaleChangeEnabled(options->touchScaleEnable());
    text->setString(ButtonReader::optionText(options->text(), "Text Label"));
    text->setFontSize(options->fontSize());
    // Set before the font resource is applied, so that a path from the resource, if there is one,
    // overrides the name.
    text->setFontName(ButtonReader::optionText(options->fontName()));

    const bolt::Size area(static_cast<float>(options->areaWidth()),
                          static_cast<float>(options->areaHeight()));
    // A project without area attributes yields 0 x 0, and the text then keeps the area it has. A
    // table with 200 x 80 sets it.
    if (!area.equalsWithin(bolt::Size::ZERO)) text->setTextAreaSize(area);
    text->setTextHorizontalAlignment(static_cast<bolt::TextHAlignment>(options->hAlignment()));
    text->setTextVerticalAlignment(static_cast<bolt::TextVAlignment>(options->vAlignment()));

    ButtonReader::applyFontResource(text, options->fontResource(),
                                    [text](const std::string& path) { text->setFontName(path); });

    const SlbWidgetOptions* common = options->widgetOptions();
    ButtonReader::applyCommonOptions(text, common);

    // Without a custom size the text keeps its natural size; with one, the editor's size.
    text->setUnifySizeEnabled(false);
    // The flag is inverted: a custom size of true turns adapting off, and the editor's size is
    // then written below. With false, adapting stays on and the common size is not applied.
    text->ignoreContentAdaptWithSize(!options->isCustomSize());
    if (!text->isIgnoreContentAdaptWithSize()) text->setContentSize(ButtonReader::commonSize(common));
}

// Returns null if the text cannot be made; otherwise the table is applied before the caller sees
// the node.
bolt::Node* TextReader::createNodeWithOptions(const flatbuffers::Table* options) {
    bolt::ui::Text* text = bolt::ui::Text::create();
    if (text == nullptr) return nullptr;
    setPropsWithOptions(text, options);
    return text;
}

}  // namespace studio
