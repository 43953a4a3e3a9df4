/*
 * Fills a bolt::ui::Button from JSON, binary JSON or a FlatBuffers options table, and builds that
 * table from an editor project element. createOptionsFromXml writes the SlbButtonOptions table
 * that verifyOptions checks and setPropsWithOptions later applies; createNodeWithOptions does the
 * same on a new button. In each form the properties common to widgets go through WidgetReader,
 * while images, title and nine-slice settings are handled here. The static helpers keep no state
 * of their own, so other readers call them directly, passing themselves where a path must be
 * resolved.
 */
#include "bolt/editor-support/layout/readers/widgets/ButtonReader.h"

#include <tinyxml2.h>

#include <cstring>
#include <new>

#include "bolt/editor-support/layout/converter/SldToSlbConverter.h"
#include "bolt/editor-support/layout/json/BJsonLoader.h"
#include "bolt/editor-support/layout/json/JsonAccessor.h"
#include "bolt/editor-support/layout/readers/XmlText.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/ui/widgets/Button.h"

namespace studio {

namespace {

// Built during static initialisation; it hands over only the address of createInstance, so no
// reader exists until one is asked for.
const bolt::ObjectFactory::TypeInfo kButtonReaderType("ButtonReader", &ButtonReader::createInstance);

// Constant-initialised, so it is already null before any dynamic initialiser runs and getInstance
// can be called from one.
ButtonReader* buttonReaderInstance = nullptr;

}  // namespace

// The first call creates the reader. If the allocation fails the result is null, and the next call
// tries again because the pointer is still null.
ButtonReader* ButtonReader::getInstance() {
    if (buttonReaderInstance == nullptr) buttonReaderInstance = new (std::nothrow) ButtonReader();
    return buttonReaderInstance;
}

// Hands out the shared reader rather than a new object, so repeated creation by name yields the
// same pointer.
bolt::Ref* ButtonReader::createInstance() {
    return getInstance();
}

// The options arrive as an untyped table, so the type named here must stay the one
// createOptionsFromXml writes and setPropsWithOptions reads.
bool ButtonReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return verifyOptionsAs<SlbButtonOptions>(verifier, options);
}

// ---- Resource rules of the options form ----

void ButtonReader::applyImageResource(bolt::Node* widget, const SlbResourceData* data, bool markUnnamed,
                                      const TextureLoader& load) {
    const ResourceReference image = ResourceReference::fromOptions(data);
    std::string missing;
    // There are three outcomes: a reference that passes is loaded, one that fails with a name gets
    // a label, and one that fails without a name gets a label only if `markUnnamed` is set. An
    // absent button image thus leaves no mark, while an absent check-box image does.
    if (image.check(&missing)) {
        load(image.path, textureSourceOf(image.type));
    } else if (markUnnamed || !missing.empty()) {
        addMissingResourceLabel(widget, missing);
    }
}

void ButtonReader::applyFontResource(bolt::Node* parent, const SlbResourceData* resource,
                                     const std::function<void(const std::string&)>& setFont) {
    // An absent resource and a resource without a path both become "" and end at the return below,
    // so the font name set before this call stays.
    const std::string path = optionText(resource != nullptr ? resource->path() : nullptr);
    if (path.empty()) return;
    if (bolt::FileUtils::getInstance()->isFileExist(path)) {
        setFont(path);
    } else {
        addMissingResourceLabel(parent, path);
    }
}

// The call goes to the base singleton because setPropsWithOptions is virtual: on a derived reader
// it would run the override, which would read the common table as its own options type. The cast
// is needed because generated table types do not expose their flatbuffers::Table base.
void ButtonReader::applyCommonOptions(bolt::Node* node, const SlbWidgetOptions* common) {
    if (common == nullptr) return;
    WidgetReader::getInstance()->setPropsWithOptions(node,
                                                     reinterpret_cast<const flatbuffers::Table*>(common));
}

bolt::Size ButtonReader::commonSize(const SlbWidgetOptions* common) {
    return sizeOf(common != nullptr ? common->size() : nullptr);
}

// Only red, green and blue are taken; the alpha that createOptionsFromXml writes as 255 is not
// read here.
bolt::Color3B ButtonReader::colorOf(const SlbColor* color) {
    if (color == nullptr) return bolt::Color3B(255, 255, 255);
    return bolt::Color3B(color->r(), color->g(), color->b());
}

bolt::Rect ButtonReader::rectOf(const SlbCapInsets* insets) {
    if (insets == nullptr) return bolt::Rect();
    return bolt::Rect(insets->x(), insets->y(), insets->width(), insets->height());
}

bolt::Size ButtonReader::sizeOf(const SlbSize* size) {
    if (size == nullptr) return bolt::Size();
    return bolt::Size(size->width(), size->height());
}

// Returns a copy, so the text does not depend on the options buffer afterwards. `absent` must not
// be null, since a std::string cannot be made from a null pointer.
std::string ButtonReader::optionText(const flatbuffers::String* string, const char* absent) {
    return string != nullptr ? string->str() : std::string(absent);
}

// ---- Resource elements of editor project files ----

void ButtonReader::readXmlImage(const tinyxml2::XMLElement* element, bool listSheet,
                                ResourceReference* resource, flatbuffers::FlatBufferBuilder* builder) {
    resource->readXml(element, listSheet ? ResourceReference::XmlType::kRead : ResourceReference::XmlType::kReadUnlisted,
                      builder);
}

// The result tells the caller's attribute loop whether the name was consumed, not whether the
// value was usable: "Scale9Enable" with any other text than "True" still returns true.
bool ButtonReader::XmlScale9::readAttribute(const char* name, const char* value) {
    if (std::strcmp(name, "Scale9Enable") == 0) {
        // Once on, a later attribute of the same name does not turn it off.
        if (xmlBool(value)) enabled = true;
    } else if (std::strcmp(name, "Scale9OriginX") == 0) {
        // xmlFloat reads the leading number only: "12.5px" gives 12.5, and text without a number
        // gives 0.
        insetX = xmlFloat(value);
    } else if (std::strcmp(name, "Scale9OriginY") == 0) {
        insetY = xmlFloat(value);
    } else if (std::strcmp(name, "Scale9Width") == 0) {
        insetWidth = xmlFloat(value);
    } else if (std::strcmp(name, "Scale9Height") == 0) {
        insetHeight = xmlFloat(value);
    } else {
        return false;
    }
    return true;
}

// Needs all attributes to have been read first, because `enabled` decides whether the size is
// kept. A "Size" child is reported as consumed even when it is ignored.
bool ButtonReader::XmlScale9::readChild(const tinyxml2::XMLElement* child) {
    if (std::strcmp(child->Name(), "Size") != 0) return false;
    if (enabled) {
        // A missing coordinate arrives as null and reads as 0, so a "Size" with only X="80" gives
        // 80 by 0.
        width = xmlFloat(child->Attribute("X"));
        height = xmlFloat(child->Attribute("Y"));
    }
    return true;
}

// The resource type is read before the path because the path is resolved by it. Both results
// belong together: the caller turns `type` into the texture source for the same load call.
std::string ButtonReader::jsonImagePath(WidgetReader* reader, const rapidjson::Value& options,
                                        const char* key, int* type) {
    JsonAccessor* json = JsonAccessor::getInstance();
    const rapidjson::Value& image = json->getSubValue(options, key);
    *type = json->getIntValue(image, "resourceType", 0);
    return reader->resolveJsonResourcePath(image, "path", *type);
}

std::string ButtonReader::binaryImagePath(WidgetReader* reader, BJsonLoader* loader,
                                          stExpBJsonNode* attribute, int* type) {
    // The children of an image reference by position: path, plist, resource type.
    *type = 0;
    // Children are told apart by their index, not their key: the counter is 0 at the path, 1 at
    // the plist and 2 at the type. With fewer than three children the type stays 0.
    int position = 0;
    forEachBinaryChild(loader, attribute, [&](stExpBJsonNode*, const char*, const char* value) {
        if (position++ == 2) *type = reader->textToInt(value);
    });
    // Resolving waits until the loop has ended, since the type comes after the path among the
    // children.
    return reader->resolveBinaryResourcePath(loader, attribute, *type);
}

// ---- JSON ----

void ButtonReader::setPropsFromJson(bolt::ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJson(widget, options);
    // The cast is unchecked: the caller must pass a Button.
    auto* button = static_cast<bolt::ui::Button*>(widget);
    JsonAccessor* json = JsonAccessor::getInstance();

    const bool scale9 = json->getBoolValue(options, "scale9Enable", false);
    button->setScale9Enabled(scale9);

    // One variable serves all three images, as jsonImagePath overwrites it on every call; each
    // load must therefore follow its own path lookup directly.
    int type = 0;
    std::string path = jsonImagePath(this, options, "normalData", &type);
    button->loadTextureNormal(path, textureSourceOf(type));
    path = jsonImagePath(this, options, "pressedData", &type);
    button->loadTexturePressed(path, textureSourceOf(type));
    path = jsonImagePath(this, options, "disabledData", &type);
    button->loadTextureDisabled(path, textureSourceOf(type));

    if (scale9) {
        button->setCapInsets(bolt::Rect(json->getFloatValue(options, "capInsetsX", 0.0f),
                                        json->getFloatValue(options, "capInsetsY", 0.0f),
                                        json->getFloatValue(options, "capInsetsWidth", 0.0f),
                                        json->getFloatValue(options, "capInsetsHeight", 0.0f)));
        // Both dimensions must be present. With only "scale9Width" the content size is left as it
        // was before this block.
        if (json->hasMember(options, "scale9Width") && json->hasMember(options, "scale9Height")) {
            button->setContentSize(bolt::Size(json->getFloatValue(options, "scale9Width", 0.0f),
                                              json->getFloatValue(options, "scale9Height", 0.0f)));
        }
    }
    // A null result means there is no title to set, so the button keeps the one it has.
    if (const char* title = json->getStringValue(options, "text")) button->setTitleText(title);
    // Each channel defaults to 255, which makes an unnamed colour white. The cast keeps the low
    // eight bits, so 256 becomes 0.
    button->setTitleColor(bolt::Color3B(static_cast<uint8_t>(json->getIntValue(options, "textColorR", 255)),
                                        static_cast<uint8_t>(json->getIntValue(options, "textColorG", 255)),
                                        static_cast<uint8_t>(json->getIntValue(options, "textColorB", 255))));
    // The default of 14 is the same one createOptionsFromXml uses; keep the two equal so both
    // forms give the same title size.
    button->setTitleFontSize(static_cast<float>(json->getIntValue(options, "fontSize", 14)));
    button->setTitleFontName(json->getStringValue(options, "fontName", ""));
    setColorPropsFromJson(widget, options);
}

// ---- Binary JSON ----

void ButtonReader::setPropsFromBinary(bolt::ui::Widget* widget, BJsonLoader* loader, stExpBJsonNode* node) {
    // The common pass runs over the whole node first; the button's own pass then reads the basic
    // keys again between its own begin and end steps.
    WidgetReader::setPropsFromBinary(widget, loader, node);
    auto* button = static_cast<bolt::ui::Button*>(widget);
    beginBasicProperties(widget);

    // Insets, size and colour arrive as separate keys, so they are gathered here and applied once
    // the loop is done. readBinaryCapInset stores its part in `capInsets` itself, which is why its
    // branch below has an empty body.
    bolt::Rect capInsets;
    bolt::Size scale9Size;
    bolt::Color3B titleColor(255, 255, 255);
    forEachBinaryChild(loader, node, [&](stExpBJsonNode* child, const char* key, const char* value) {
        // The shared handlers get each key first; one they claim never reaches the button's own
        // comparisons below.
        if (setBasicPropFromBinary(widget, loader, child, key, value)) return;
        if (setColorPropFromBinary(widget, key, value)) return;
        // Declared per child so that a type read for one image cannot carry over to the next.
        int type = 0;
        if (std::strcmp(key, "scale9Enable") == 0) {
            button->setScale9Enabled(textToBool(value));
        } else if (std::strcmp(key, "normalData") == 0) {
            const std::string path = binaryImagePath(this, loader, child, &type);
            button->loadTextureNormal(path, textureSourceOf(type));
        } else if (std::strcmp(key, "pressedData") == 0) {
            const std::string path = binaryImagePath(this, loader, child, &type);
            button->loadTexturePressed(path, textureSourceOf(type));
        } else if (std::strcmp(key, "disabledData") == 0) {
            const std::string path = binaryImagePath(this, loader, child, &type);
            button->loadTextureDisabled(path, textureSourceOf(type));
        } else if (std::strcmp(key, "text") == 0) {
            button->setTitleText(value);
        } else if (readBinaryCapInset(key, value, &capInsets)) {
        } else if (std::strcmp(key, "scale9Width") == 0) {
            scale9Size.width = textToFloat(value);
        } else if (std::strcmp(key, "scale9Height") == 0) {
            scale9Size.height = textToFloat(value);
        } else if (std::strcmp(key, "textColorR") == 0) {
            // Channels are replaced one at a time and the others keep 255: a node with only
            // "textColorG" set to "0" gives (255, 0, 255).
            titleColor.r = static_cast<uint8_t>(textToInt(value));
        } else if (std::strcmp(key, "textColorG") == 0) {
            titleColor.g = static_cast<uint8_t>(textToInt(value));
        } else if (std::strcmp(key, "textColorB") == 0) {
            titleColor.b = static_cast<uint8_t>(textToInt(value));
        } else if (std::strcmp(key, "fontSize") == 0) {
            // Set only when the key occurs; without it the button keeps its current size, whereas
            // the JSON form falls back to 14.
            button->setTitleFontSize(textToFloat(value));
        } else if (std::strcmp(key, "fontName") == 0) {
            button->setTitleFontName(value);
        }
    });
    // Closes what beginBasicProperties opened. It comes before the nine-slice block so that the
    // scale-9 size is the last content size written.
    endBasicProperties(widget);
    // The button is asked for the mode because "scale9Enable" may come anywhere among the
    // children. Parts of the insets or size that no key named are still zero here.
    if (button->isScale9Enabled()) {
        button->setCapInsets(capInsets);
        button->setContentSize(scale9Size);
    }
    button->setTitleColor(titleColor);
}

// ---- Editor project to options table ----

flatbuffers::Offset<flatbuffers::Table> ButtonReader::createOptionsFromXml(
    const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) {
    // Called on the base singleton, since the same virtual call on this reader would come back
    // here without end. The result is an untyped offset, so its raw value is wrapped again as the
    // type CreateSlbButtonOptions expects.
    const auto common = flatbuffers::Offset<SlbWidgetOptions>(
        WidgetReader::getInstance()->createOptionsFromXml(element, builder).o);

    // These defaults stand for whatever the element does not name: no nine-slice, shown as
    // enabled, white title, size 14, empty texts.
    XmlScale9 scale9;
    bool displayState = true;
    uint8_t red = 255, green = 255, blue = 255;
    int32_t fontSize = 14;
    std::string title, fontName;
    ResourceReference normal, pressed, disabled, font;

    // Attributes are read before child elements because scale9.readChild depends on the
    // "Scale9Enable" found here.
    for (const tinyxml2::XMLAttribute* attribute = element->FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next()) {
        const char* name = attribute->Name();
        const char* value = attribute->Value();
        if (scale9.readAttribute(name, value)) continue;
        if (std::strcmp(name, "ButtonText") == 0) {
            title = value;
        } else if (std::strcmp(name, "FontSize") == 0) {
            // Only the low 32 bits are kept: 4294967310 becomes 14.
            fontSize = static_cast<int32_t>(xmlInt(value));
        } else if (std::strcmp(name, "FontName") == 0) {
            fontName = value;
        } else if (std::strcmp(name, "DisplayState") == 0) {
            // Anything but exactly "True" turns the state off, "true" included; only a missing
            // attribute leaves it on.
            displayState = xmlBool(value);
        }
    }

    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        const char* name = child->Name();
        if (scale9.readChild(child)) continue;
        if (std::strcmp(name, "TextColor") == 0) {
            // Once a "TextColor" element exists, a missing channel reads as 0, not 255: R="10"
            // alone gives (10, 0, 0), while no element at all gives white.
            red = static_cast<uint8_t>(xmlInt(child->Attribute("R")));
            green = static_cast<uint8_t>(xmlInt(child->Attribute("G")));
            blue = static_cast<uint8_t>(xmlInt(child->Attribute("B")));
        } else if (std::strcmp(name, "NormalFileData") == 0) {
            readXmlImage(child, true, &normal, builder);
        } else if (std::strcmp(name, "PressedFileData") == 0) {
            readXmlImage(child, true, &pressed, builder);
        } else if (std::strcmp(name, "DisabledFileData") == 0) {
            readXmlImage(child, true, &disabled, builder);
        } else if (std::strcmp(name, "FontResource") == 0) {
            readXmlImage(child, false, &font, builder);
        }
    }

    // FlatBuffers does not allow a table or string to be started while another table is open, so
    // the references and strings must all be finished before CreateSlbButtonOptions. Each
    // reference is built even if its element never appeared.
    const auto normalData = normal.build(builder);
    const auto pressedData = pressed.build(builder);
    const auto disabledData = disabled.build(builder);
    const auto fontData = font.build(builder);
    const auto titleText = builder->CreateString(title);
    const auto fontNameText = builder->CreateString(fontName);
    // Colour, insets and size are structs stored inline in the table. They are copied during the
    // create call, so pointers to these locals are enough.
    const SlbColor textColor(255, red, green, blue);
    // Written whether or not nine-slice is on; setPropsWithOptions reads both values only when the
    // flag is set.
    const SlbCapInsets capInsets = scale9.capInsets();
    const SlbSize scale9Size = scale9.size();
    const auto options = CreateSlbButtonOptions(*builder, common, normalData, pressedData, disabledData,
                                                fontData, titleText, fontNameText, fontSize, &textColor,
                                                &capInsets, &scale9Size, scale9.enabled, displayState);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

// ---- Options table to button ----

void ButtonReader::setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* table) {
    auto* button = static_cast<bolt::ui::Button*>(node);
    const SlbButtonOptions* options = optionsAs<SlbButtonOptions>(table);

    const bool scale9 = options->scale9Enabled();
    button->setScale9Enabled(scale9);

    // A missing image shows its name, when it has one; the other states still load.
    using Source = bolt::ui::Widget::TextureSource;
    // The loader captures the button pointer by value and is used only during this call, so
    // nothing outlives the method.
    applyImageResource(button, options->normalData(), false, [button](const std::string& path, Source type) {
        button->loadTextureNormal(path, type);
    });
    applyImageResource(button, options->pressedData(), false, [button](const std::string& path, Source type) {
        button->loadTexturePressed(path, type);
    });
    applyImageResource(
        button, options->disabledData(), false,
        [button](const std::string& path, Source type) { button->loadTextureDisabled(path, type); });

    button->setTitleText(optionText(options->text()));
    button->setTitleColor(colorOf(options->textColor()));
    button->setTitleFontSize(static_cast<float>(options->fontSize()));
    // Set before the font file is tried: if that file is missing, the button keeps this name and
    // also gets the label.
    button->setTitleFontName(optionText(options->fontName()));
    // A font file replaces the font name.
    applyFontResource(button, options->fontResource(),
                      [button](const std::string& path) { button->setTitleFontName(path); });

    // One flag drives both the look and the response to input, so a false value gives a dimmed and
    // disabled button.
    const bool displayState = options->displayState();
    button->setBright(displayState);
    button->setEnabled(displayState);

    // Applied before the sizing below, so that the size chosen there is the one written last.
    applyCommonOptions(button, options->widgetOptions());

    if (scale9) {
        button->setUnifySizeEnabled(false);
        button->ignoreContentAdaptWithSize(false);
        button->setCapInsets(rectOf(options->capInsets()));
        button->setContentSize(sizeOf(options->scale9Size()));
    } else {
        // Without nine-slice the common size is written again here; it is (0, 0) when the common
        // table or its size is absent.
        button->setContentSize(commonSize(options->widgetOptions()));
    }
}

// Returns null when the button cannot be created. The table must hold SlbButtonOptions, because
// setPropsWithOptions takes its type on trust.
bolt::Node* ButtonReader::createNodeWithOptions(const flatbuffers::Table* options) {
    bolt::ui::Button* button = bolt::ui::Button::create();
    if (button == nullptr) return nullptr;
    setPropsWithOptions(button, options);
    return button;
}

}  // namespace studio
