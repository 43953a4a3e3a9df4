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

const bolt::ObjectFactory::TypeInfo kTextFieldReaderType("TextFieldReader", &TextFieldReader::createInstance);

TextFieldReader* textFieldReaderInstance = nullptr;

}  // namespace

TextFieldReader* TextFieldReader::getInstance() {
    if (textFieldReaderInstance == nullptr) textFieldReaderInstance = new (std::nothrow) TextFieldReader();
    return textFieldReaderInstance;
}

bolt::Ref* TextFieldReader::createInstance() {
    return getInstance();
}

bool TextFieldReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return verifyOptionsAs<SlbTextFieldOptions>(verifier, options);
}

flatbuffers::Offset<flatbuffers::Table> TextFieldReader::createOptionsFromXml(
    const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) {
    const auto common = flatbuffers::Offset<SlbWidgetOptions>(
        WidgetReader::getInstance()->createOptionsFromXml(element, builder).o);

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

    ButtonReader::XmlResource font;
    for (const tinyxml2::XMLElement* child = element->FirstChildElement("FontResource"); child != nullptr;
         child = child->NextSiblingElement("FontResource")) {
        ButtonReader::readXmlResource(child, ButtonReader::XmlResourceKind::kFont, &font, builder);
    }

    const auto fontResource = ButtonReader::writeXmlResource(builder, font);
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
    if (!field->isIgnoreContentAdaptWithSize()) {
        if (auto* label = dynamic_cast<bolt::Label*>(field->getVirtualRenderer()))
            label->setLineBreakWithoutSpace(true);
        field->setContentSize(ButtonReader::commonSize(common));
    }
}

bolt::Node* TextFieldReader::createNodeWithOptions(const flatbuffers::Table* options) {
    bolt::ui::TextField* field = bolt::ui::TextField::create();
    if (field == nullptr) return nullptr;
    setPropsWithOptions(field, options);
    return field;
}

}  // namespace studio
