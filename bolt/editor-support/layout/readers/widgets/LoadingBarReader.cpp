/*
 * Fills a progress bar from JSON, binary JSON or an options table, and builds that table from a
 * project element. Both JSON forms run the base widget pass before the bar's own keys; the binary
 * form gathers percent and cap insets during its walk and applies them afterwards. The table form
 * nests the common widget options and the image reference as tables of their own, and an image
 * that cannot be used is marked with a label while the other settings still apply.
 */
#include "bolt/editor-support/layout/readers/widgets/LoadingBarReader.h"

#include <tinyxml2.h>

#include <cstring>
#include <new>

#include "bolt/editor-support/layout/json/BJsonLoader.h"
#include "bolt/editor-support/layout/json/JsonAccessor.h"
#include "bolt/editor-support/layout/readers/XmlText.h"
#include "bolt/editor-support/layout/readers/widgets/ButtonReader.h"
#include "bolt/editor-support/layout/readers/widgets/SliderReader.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/ui/widgets/LoadingBar.h"

namespace studio {

// Named, not anonymous: the library may be built as one unity source.
namespace loading_bar_reader_detail {

bolt::ObjectFactory::TypeInfo loadingBarReaderType("LoadingBarReader", &LoadingBarReader::createInstance);

bolt::ui::LoadingBar::FillDirection fillDirection(int32_t direction) {
    return static_cast<bolt::ui::LoadingBar::FillDirection>(direction);
}

}  // namespace loading_bar_reader_detail

namespace lbrd = loading_bar_reader_detail;

LoadingBarReader* LoadingBarReader::getInstance() {
    static LoadingBarReader* instance = nullptr;
    if (instance == nullptr) instance = new (std::nothrow) LoadingBarReader();
    return instance;
}

bolt::Ref* LoadingBarReader::createInstance() {
    return getInstance();
}

int LoadingBarReader::getResourceType(const char* typeText) {
    return xmlResourceType(typeText);
}

bool LoadingBarReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return verifyOptionsAs<SlbLoadingBarOptions>(verifier, options);
}

void LoadingBarReader::setPropsFromJson(bolt::ui::Widget* widget, const rapidjson::Value& options) {
    // Runs before the type check, so a widget that is not a loading bar still gets the base
    // properties here; the binary form checks first and leaves such a widget untouched.
    WidgetReader::setPropsFromJson(widget, options);
    auto* bar = dynamic_cast<bolt::ui::LoadingBar*>(widget);
    if (bar == nullptr) return;
    JsonAccessor* json = JsonAccessor::getInstance();

    const rapidjson::Value& image = json->getSubValue(options, "textureData");
    const int type = json->getIntValue(image, "resourceType", 0);
    // The type decides both how the path is resolved and where the texture comes from: 0, also the
    // value for a missing key, is a file, 1 a sprite frame.
    bar->loadTexture(resolveJsonResourcePath(image, "path", type), textureSourceOf(type));

    const bool scale9 = json->getBoolValue(options, "scale9Enable", false);
    bar->setScale9Enabled(scale9);
    const float x = json->getFloatValue(options, "capInsetsX", 0.0f);
    const float y = json->getFloatValue(options, "capInsetsY", 0.0f);
    const float width = json->getFloatValue(options, "capInsetsWidth", 1.0f);
    const float height = json->getFloatValue(options, "capInsetsHeight", 1.0f);
    // Insets count only with scale 9 on. Missing keys give the rectangle 0, 0, 1, 1 here, while
    // the binary form starts from four zeros.
    if (scale9) bar->setCapInsets(bolt::Rect(x, y, width, height));

    bar->setContentSize(bolt::Size(json->getFloatValue(options, "width", 0.0f),
                                   json->getFloatValue(options, "height", 0.0f)));
    bar->setDirection(lbrd::fillDirection(json->getIntValue(options, "direction", 0)));
    bar->setPercent(static_cast<float>(json->getIntValue(options, "percent", 100)));
    setColorPropsFromJson(widget, options);
}

void LoadingBarReader::setPropsFromBinary(bolt::ui::Widget* widget, BJsonLoader* loader,
                                          stExpBJsonNode* node) {
    auto* bar = dynamic_cast<bolt::ui::LoadingBar*>(widget);
    if (bar == nullptr) return;
    // The base's whole pass first, then the bar's own pass, which reads the basic keys again.
    WidgetReader::setPropsFromBinary(widget, loader, node);
    beginBasicProperties(widget);
    // Starts from the bar's present value, so a node without a "percent" key keeps it, cut to a
    // whole number.
    int percent = static_cast<int>(bar->getPercent());
    float insets[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    static const char* const kInsetKeys[4] = {"capInsetsX", "capInsetsY", "capInsetsWidth",
                                              "capInsetsHeight"};

    forEachBinaryChild(loader, node, [&](stExpBJsonNode* child, const char* key, const char* value) {
        if (setBasicPropFromBinary(widget, loader, child, key, value)) return;
        if (setColorPropFromBinary(widget, key, value)) return;
        if (std::strcmp(key, "scale9Enable") == 0) {
            bar->setScale9Enabled(textToBool(value));
        } else if (std::strcmp(key, "textureData") == 0) {
            int type = 0;
            std::string name;
            SliderReader::readBinaryResource(this, loader, child, &type, &name);
            bar->loadTexture(name, textureSourceOf(type));
        } else if (std::strcmp(key, "direction") == 0) {
            bar->setDirection(lbrd::fillDirection(textToInt(value)));
        } else if (std::strcmp(key, "percent") == 0) {
            percent = textToInt(value);
        } else {
            for (int k = 0; k < 4; ++k) {
                if (std::strcmp(key, kInsetKeys[k]) == 0) {
                    insets[k] = textToFloat(value);
                    break;
                }
            }
        }
    });
    // Waits for the whole walk, because scale9Enable and the four insets are separate keys that
    // may come in any order.
    if (bar->isScale9Enabled()) bar->setCapInsets(bolt::Rect(insets[0], insets[1], insets[2], insets[3]));
    bar->setPercent(static_cast<float>(percent));
    // Closes what beginBasicProperties opened before the walk; a new early return between the two
    // would skip it.
    endBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> LoadingBarReader::createOptionsFromXml(
    const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) {
    // Nested tables must be finished before the outer one starts, so the widget options and the
    // image are built first and passed on as offsets.
    auto widgetOptions = WidgetReader::getInstance()->createOptionsFromXml(element, builder);

    int32_t percent = 80;
    int32_t direction = 0;
    if (const char* text = element->Attribute("ProgressType")) {
        // Only the exact text "Left_To_Right" gives 0; another text, even an empty one, gives 1.
        // Without the attribute the direction stays 0, just as the percent stays 80 without
        // "ProgressInfo".
        direction = std::strcmp(text, "Left_To_Right") == 0 ? 0 : 1;
    }
    if (const char* text = element->Attribute("ProgressInfo")) percent = static_cast<int32_t>(xmlInt(text));

    ResourceReference image;
    for (const tinyxml2::XMLElement* child = element->FirstChildElement("ImageFileData"); child != nullptr;
         child = child->NextSiblingElement("ImageFileData")) {
        // Repeated elements write over the same reference: if the first has Path and Plist and the
        // second only Path, the result keeps the first Plist. A frame (type 1) also adds its sheet
        // to the converter's texture list.
        image.readXml(child, ResourceReference::XmlType::kRead, builder);
    }
    auto imageOffset = image.build(builder);

    auto options = CreateSlbLoadingBarOptions(
        *builder, flatbuffers::Offset<SlbWidgetOptions>(widgetOptions.o), imageOffset, percent, direction);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void LoadingBarReader::setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* table) {
    auto* bar = dynamic_cast<bolt::ui::LoadingBar*>(node);
    if (bar == nullptr || table == nullptr) return;
    const auto* options = optionsAs<SlbLoadingBarOptions>(table);

    std::string missing;
    if (!ResourceReference::load(
            options->textureData(),
            [bar](const std::string& path, bolt::ui::Widget::TextureSource source) {
                bar->loadTexture(path, source);
            },
            &missing)) {
        // A missing file "bar.png" puts the label "bar.png missed" on the bar. Direction, percent
        // and common options are still applied below.
        addMissingResourceLabel(bar, missing);
    }
    bar->setDirection(lbrd::fillDirection(options->direction()));
    bar->setPercent(static_cast<float>(options->percent()));

    ButtonReader::applyCommonOptions(node, options->widgetOptions());
}

bolt::Node* LoadingBarReader::createNodeWithOptions(const flatbuffers::Table* options) {
    bolt::ui::LoadingBar* bar = bolt::ui::LoadingBar::create();
    if (bar == nullptr) return nullptr;
    // Null options leave the new bar with its defaults from create().
    setPropsWithOptions(bar, options);
    return bar;
}

}  // namespace studio
