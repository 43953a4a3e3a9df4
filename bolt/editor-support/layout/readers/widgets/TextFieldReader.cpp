/*
 * Moves a text field's settings between the editor's saved layout forms and a live
 * bolt::ui::TextField. The JSON and binary setters write straight into the widget. The options
 * form takes two steps: createOptionsFromXml packs a project element into an SlbTextFieldOptions
 * table, and setPropsWithOptions later unpacks such a table into a field, which
 * createNodeWithOptions can make first. In each form the common widget properties go through
 * shared WidgetReader or ButtonReader code, and only the field's own keys are handled here. Apart
 * from the one shared reader object no state is kept, so each call depends on its arguments alone.
 */
#include "bolt/editor-support/layout/readers/widgets/TextFieldReader.h"

#include <tinyxml2.h>

#include <cstring>
#include <new>

#include "bolt/editor-support/layout/json/BJsonLoader.h"
#include "bolt/editor-support/layout/json/JsonAccessor.h"
#include "bolt/editor-support/layout/readers/XmlText.h"
#include "bolt/editor-support/layout/readers/widgets/ButtonReader.h"
#include "bolt/editor-support/layout/readers/widgets/TextReader.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/text-and-drawing/Label.h"
#include "bolt/ui/text/TextField.h"

namespace studio {

namespace {

// Ties the string "TextFieldReader" to createInstance, which returns the shared reader and not a
// fresh one, so a lookup by name and a call to getInstance reach the same object.
const bolt::ObjectFactory::TypeInfo kTextFieldReaderType("TextFieldReader", &TextFieldReader::createInstance);

// Stays null until the first getInstance call. As the allocation is nothrow, a failed one leaves
// it null: the caller then gets null, and the next call tries again.
TextFieldReader* textFieldReaderInstance = nullptr;

}  // namespace

TextFieldReader* TextFieldReader::getInstance() {
    if (textFieldReaderInstance == nullptr) textFieldReaderInstance = new (std::nothrow) TextFieldReader();
    return textFieldReaderInstance;
}

bolt::Ref* TextFieldReader::createInstance() {
    return getInstance();
}

// A flatbuffers table does not carry its own type, so the type named here must remain the one that
// setPropsWithOptions reads the table as.
bool TextFieldReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return verifyOptionsAs<SlbTextFieldOptions>(verifier, options);
}

void TextFieldReader::setPropsFromJson(bolt::ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJson(widget, options);
    auto* field = static_cast<bolt::ui::TextField*>(widget);
    JsonAccessor* json = JsonAccessor::getInstance();

    // A layout without this member keeps the widget's present placeholder, whereas the text, size
    // and font below are set in every case.
    if (json->hasMember(options, "placeHolder")) {
        field->setPlaceHolder(json->getStringValue(options, "placeHolder", "input words here"));
    }
    // The editor's own default text, spelled as it shipped.
    field->setString(json->getStringValue(options, "text", "Text Tield"));
    field->setFontSize(json->getIntValue(options, "fontSize", 20));
    // A font file beside the layout wins over the bare name; see TextReader::fontBesideLayout.
    field->setFontName(TextReader::fontBesideLayout(json->getStringValue(options, "fontName", "")));
    // Both dimensions must be present. A layout with a touchSizeWidth of 200 and no
    // touchSizeHeight leaves the touch size as it was.
    if (json->hasMember(options, "touchSizeWidth") && json->hasMember(options, "touchSizeHeight")) {
        field->setTouchSize(bolt::Size(json->getFloatValue(options, "touchSizeWidth", 0.0f),
                                       json->getFloatValue(options, "touchSizeHeight", 0.0f)));
    }
    const bool maxLengthEnabled = json->getBoolValue(options, "maxLengthEnable", false);
    field->setMaxLengthEnabled(maxLengthEnabled);
    // The limit is written only when it is switched on, so a disabled one leaves the field's
    // stored maximum alone. The password mask below follows the same rule.
    if (maxLengthEnabled) field->setMaxLength(json->getIntValue(options, "maxLength", 10));
    const bool passwordEnabled = json->getBoolValue(options, "passwordEnable", false);
    field->setPasswordEnabled(passwordEnabled);
    if (passwordEnabled) field->setPasswordStyleText(json->getStringValue(options, "passwordStyleText", "*"));
    setColorPropsFromJson(widget, options);
}

// Works child by child in file order. A key that is absent leaves the widget's value as it is,
// since this form has no defaults of its own as the JSON one has.
void TextFieldReader::setPropsFromBinary(bolt::ui::Widget* widget, BJsonLoader* loader,
                                         stExpBJsonNode* node) {
    auto* field = static_cast<bolt::ui::TextField*>(widget);
    beginBasicProperties(widget);
    forEachBinaryChild(loader, node, [&](stExpBJsonNode* child, const char* key, const char* value) {
        // The common and colour keys are tried first. The return ends the handling of this child
        // only; the walk goes on to the next one.
        if (setBasicPropFromBinary(widget, loader, child, key, value)) return;
        if (setColorPropFromBinary(widget, key, value)) return;
        if (std::strcmp(key, "placeHolder") == 0) {
            field->setPlaceHolder(value);
        } else if (std::strcmp(key, "text") == 0) {
            field->setString(value);
        } else if (std::strcmp(key, "fontSize") == 0) {
            field->setFontSize(textToInt(value));
        } else if (std::strcmp(key, "fontName") == 0) {
            // Unlike JSON, the binary form names the font as written.
            field->setFontName(value);
        } else if (std::strcmp(key, "touchSizeWidth") == 0) {
            // The two dimensions arrive as separate children, so each one keeps the other's
            // current value and their order does not matter. From 0 x 0, a width of 200 gives 200
            // x 0, and a height of 50 then gives 200 x 50.
            field->setTouchSize(bolt::Size(textToFloat(value), field->getTouchSize().height));
        } else if (std::strcmp(key, "touchSizeHeight") == 0) {
            field->setTouchSize(bolt::Size(field->getTouchSize().width, textToFloat(value)));
        } else if (std::strcmp(key, "maxLengthEnable") == 0) {
            field->setMaxLengthEnabled(textToBool(value));
        } else if (std::strcmp(key, "maxLength") == 0) {
            // Stored whether or not the limit is enabled, because the enabling flag is a child of
            // its own and may come later.
            field->setMaxLength(textToInt(value));
        } else if (std::strcmp(key, "passwordEnable") == 0) {
            field->setPasswordEnabled(textToBool(value));
        } else if (std::strcmp(key, "passwordStyleText") == 0) {
            field->setPasswordStyleText(value);
        }
    });
    endBasicProperties(widget);
}

// The common part is finished before anything else is built. Its offset comes back as a plain
// table and is given its real type again, with the same number inside.
flatbuffers::Offset<flatbuffers::Table> TextFieldReader::createOptionsFromXml(
    const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) {
    const auto common = flatbuffers::Offset<SlbWidgetOptions>(
        WidgetReader::getInstance()->createOptionsFromXml(element, builder).o);

    // These values stand when the element lacks the attribute. They are not the JSON form's
    // defaults: the text starts empty here.
    std::string placeHolder = "Text Field";
    std::string text, fontName;
    std::string passwordStyle = "*";
    int32_t fontSize = 20;
    int32_t maxLength = 10;
    bool maxLengthEnabled = false, passwordEnabled = false, customSize = false;
    for (const tinyxml2::XMLAttribute* attribute = element->FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next()) {
        const char* name = attribute->Name();
        const char* value = attribute->Value();
        if (std::strcmp(name, "PlaceHolderText") == 0) {
            placeHolder = value;
        } else if (std::strcmp(name, "LabelText") == 0) {
            text = value;
        } else if (std::strcmp(name, "FontName") == 0) {
            fontName = value;
        } else if (std::strcmp(name, "PasswordStyleText") == 0) {
            passwordStyle = value;
        } else if (std::strcmp(name, "FontSize") == 0) {
            fontSize = static_cast<int32_t>(xmlInt(value));
        } else if (std::strcmp(name, "MaxLengthText") == 0) {
            maxLength = static_cast<int32_t>(xmlInt(value));
        } else if (std::strcmp(name, "MaxLengthEnable") == 0) {
            maxLengthEnabled = xmlBool(value);
        } else if (std::strcmp(name, "PasswordEnable") == 0) {
            passwordEnabled = xmlBool(value);
        } else if (std::strcmp(name, "IsCustomSize") == 0) {
            customSize = xmlBool(value);
        }
    }

    ResourceReference font;
    for (const tinyxml2::XMLElement* child = element->FirstChildElement("FontResource"); child != nullptr;
         child = child->NextSiblingElement("FontResource")) {
        // "Type" is not read: a font reference is stored as a file.
        font.readXml(child, ResourceReference::XmlType::kIgnored, builder);
    }

    // The font reference and the strings must be complete before the options table is started,
    // because a FlatBufferBuilder cannot write a string or another table while one is open.
    const auto fontResource = font.build(builder);
    const auto fontNameText = builder->CreateString(fontName);
    const auto textText = builder->CreateString(text);
    const auto placeHolderText = builder->CreateString(placeHolder);
    const auto passwordStyleText = builder->CreateString(passwordStyle);
    // The area is carried by the format but never written from a project.
    const auto options = CreateSlbTextFieldOptions(
        *builder, common, fontResource, fontNameText, fontSize, textText, placeHolderText, passwordEnabled,
        passwordStyleText, maxLengthEnabled, maxLength, 0, 0, customSize);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void TextFieldReader::setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* table) {
    auto* field = static_cast<bolt::ui::TextField*>(node);
    const SlbTextFieldOptions* options = optionsAs<SlbTextFieldOptions>(table);

    field->setPlaceHolder(ButtonReader::optionText(options->placeHolder(), "Text Field"));
    field->setString(ButtonReader::optionText(options->text()));
    field->setFontSize(options->fontSize());
    // The plain name goes first: when the font resource below yields a path, its callback calls
    // setFontName again and so replaces this one.
    field->setFontName(ButtonReader::optionText(options->fontName()));

    const bool maxLengthEnabled = options->maxLengthEnabled();
    field->setMaxLengthEnabled(maxLengthEnabled);
    if (maxLengthEnabled) field->setMaxLength(options->maxLength());
    const bool passwordEnabled = options->passwordEnabled();
    field->setPasswordEnabled(passwordEnabled);
    if (passwordEnabled)
        field->setPasswordStyleText(ButtonReader::optionText(options->passwordStyleText(), "*"));

    ButtonReader::applyFontResource(field, options->fontResource(),
                                    [field](const std::string& path) { field->setFontName(path); });

    const SlbWidgetOptions* common = options->widgetOptions();
    ButtonReader::applyCommonOptions(field, common);

    // A text field always takes the editor's size, whatever its custom-size flag says, and breaks
    // its lines where they reach the edge.
    field->setUnifySizeEnabled(false);
    field->ignoreContentAdaptWithSize(false);
    // The mode is read back from the widget, so the size is written only if adapting to the
    // content is really off.
    if (!field->isIgnoreContentAdaptWithSize()) {
        // The cast gives null for a missing renderer or one that is not a Label, and the
        // line-break setting is then skipped.
        if (auto* label = dynamic_cast<bolt::Label*>(field->getVirtualRenderer()))
            label->setLineBreakWithoutSpace(true);
        // Comes after applyCommonOptions and the mode switch, so that the editor's size is the
        // last one set.
        field->setContentSize(ButtonReader::commonSize(common));
    }
}

// The field is checked before it is filled, so setPropsWithOptions gets a real TextField, as its
// unchecked cast requires.
bolt::Node* TextFieldReader::createNodeWithOptions(const flatbuffers::Table* options) {
    bolt::ui::TextField* field = bolt::ui::TextField::create();
    if (field == nullptr) return nullptr;
    setPropsWithOptions(field, options);
    return field;
}

}  // namespace studio
