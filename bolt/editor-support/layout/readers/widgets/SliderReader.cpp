/*
 * Fills a slider widget from one of three layout forms (JSON, binary JSON, an options table) and
 * turns an editor project element into that table. The JSON and table paths walk one table of five
 * images by index, while the binary path matches its keys against the same table as the node's
 * children arrive. The table path is two-step: createOptionsFromXml writes the options into a
 * builder, and setPropsWithOptions later applies them to a node. One shared reader serves the
 * factory and direct callers, and what is read goes to the widget rather than into fields declared
 * here.
 */
#include "bolt/editor-support/layout/readers/widgets/SliderReader.h"

#include <tinyxml2.h>

#include <cstring>
#include <new>

#include "bolt/editor-support/layout/json/BJsonLoader.h"
#include "bolt/editor-support/layout/json/JsonAccessor.h"
#include "bolt/editor-support/layout/readers/XmlText.h"
#include "bolt/editor-support/layout/readers/widgets/ButtonReader.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/ui/widgets/Slider.h"

namespace studio {

// ---- binary-JSON image objects ----

void SliderReader::readBinaryResource(WidgetReader* reader, BJsonLoader* loader, stExpBJsonNode* object,
                                      int* type, std::string* name) {
    *type = 0;
    // Both outputs are reset before any early return, so a caller gets type 0 and an empty name
    // instead of whatever its variables held.
    name->clear();
    // Only an object's count is a count of children: a plain value is no image.
    constexpr int kObjectType = 3;
    if (reader == nullptr || object == nullptr || object->getValueType(loader) != kObjectType) return;
    // Children by position: 0 path, 1 plist, 2 resource type. A record cut short has no type: it
    // reads as a file, as a JSON image without "resourceType" does, and nothing past its last
    // child is read.
    stExpBJsonNode* children = object->getChildren(loader);
    // The count must reach 3 before index 2 is touched: a record with only path and plist has
    // children 0 and 1, and keeps type 0.
    if (children != nullptr && object->getChildCount() >= 3)
        *type = reader->textToInt(children[2].getValueText(loader));
    *name = reader->resolveBinaryResourcePath(loader, object, *type);
}

// ---- the reader ----

// Named, not anonymous: the library may be built as one unity source.
namespace slider_reader_detail {

// Constructed during static initialisation, it ties the name "SliderReader" to createInstance.
bolt::ObjectFactory::TypeInfo sliderReaderType("SliderReader", &SliderReader::createInstance);

using SliderLoad = void (bolt::ui::Slider::*)(const std::string&, bolt::ui::Widget::TextureSource);

// The slider's images in the order the layouts list and apply them.
struct SliderImage {
    const char* key;      // JSON and binary-JSON key
    const char* element;  // child element of the editor project
    SliderLoad load;
};
// Row order is a contract: sliderImageData's cases and the offsets passed to
// CreateSlbSliderOptions follow the same indices, and setPropsFromJson treats row 0 as the bar. A
// row added or moved here needs the same change in those places.
const SliderImage kSliderImages[] = {
    {"barFileNameData", "BackGroundData", &bolt::ui::Slider::loadBarTexture},
    {"ballNormalData", "BallNormalData", &bolt::ui::Slider::loadSlidBallTextureNormal},
    {"ballPressedData", "BallPressedData", &bolt::ui::Slider::loadSlidBallTexturePressed},
    {"ballDisabledData", "BallDisabledData", &bolt::ui::Slider::loadSlidBallTextureDisabled},
    {"progressBarData", "ProgressBarData", &bolt::ui::Slider::loadProgressBarTexture},
};
// Derived from the table, so five rows give 5; it also sizes the arrays in createOptionsFromXml.
constexpr int kSliderImageCount = sizeof(kSliderImages) / sizeof(kSliderImages[0]);

// Maps a row of kSliderImages to its field in the options table. Index 4 falls to the default, as
// would a new row without a case of its own. A field absent from the table comes back as null.
const SlbResourceData* sliderImageData(const SlbSliderOptions* options, int index) {
    switch (index) {
        case 0:
            return options->barFileNameData();
        case 1:
            return options->ballNormalData();
        case 2:
            return options->ballPressedData();
        case 3:
            return options->ballDisabledData();
        default:
            return options->progressBarData();
    }
}

}  // namespace slider_reader_detail

namespace srd = slider_reader_detail;

// Created on first use and then shared. With the non-throwing new, a failed allocation returns
// null and the next call tries again.
SliderReader* SliderReader::getInstance() {
    static SliderReader* instance = nullptr;
    if (instance == nullptr) instance = new (std::nothrow) SliderReader();
    return instance;
}

// Hands out the shared reader, not a new object per call, so the caller must not delete the
// result.
bolt::Ref* SliderReader::createInstance() {
    return getInstance();
}

int SliderReader::getResourceType(const char* typeText) {
    return xmlResourceType(typeText);
}

// Must name the same table type that setPropsWithOptions reads, or the check would cover a
// different layout of fields.
bool SliderReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return verifyOptionsAs<SlbSliderOptions>(verifier, options);
}

// The base call comes before the cast, so a widget that is not a slider still receives the common
// properties but none of the slider's, nor the colours set at the end.
void SliderReader::setPropsFromJson(bolt::ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJson(widget, options);
    auto* slider = dynamic_cast<bolt::ui::Slider*>(widget);
    if (slider == nullptr) return;
    JsonAccessor* json = JsonAccessor::getInstance();

    const bool scale9 = json->getBoolValue(options, "scale9Enable", false);
    slider->setScale9Enabled(scale9);
    slider->setPercent(json->getIntValue(options, "percent", 0));
    // Used only with scale9 on. If the bar image leaves the slider 14 high and "length" is absent,
    // the size becomes (290, 14).
    const float barLength = json->getFloatValue(options, "length", 290.0f);

    for (int i = 0; i < srd::kSliderImageCount; ++i) {
        const rapidjson::Value& image = json->getSubValue(options, srd::kSliderImages[i].key);
        const int type = json->getIntValue(image, "resourceType", 0);
        (slider->*srd::kSliderImages[i].load)(resolveJsonResourcePath(image, "path", type),
                                              textureSourceOf(type));
        // The bar's length applies once the bar's image has given the slider its height.
        if (i == 0 && scale9) slider->setContentSize(bolt::Size(barLength, slider->getContentSize().height));
    }
    setColorPropsFromJson(widget, options);
}

// The cast is tested before beginBasicProperties, so an early return does not leave a begin
// without its endBasicProperties.
void SliderReader::setPropsFromBinary(bolt::ui::Widget* widget, BJsonLoader* loader, stExpBJsonNode* node) {
    auto* slider = dynamic_cast<bolt::ui::Slider*>(widget);
    if (slider == nullptr) return;
    beginBasicProperties(widget);
    // Starts from the slider's current value, so a node without "percent" sets the same percent
    // again.
    int percent = slider->getPercent();
    float barLength = 0.0f;

    // Each child is offered to the basic properties, then to the colours, then to the slider's own
    // keys; the first to claim it ends the work for that child. Percent and length are only noted
    // here, which frees the result from the order of keys in the node.
    forEachBinaryChild(loader, node, [&](stExpBJsonNode* child, const char* key, const char* value) {
        if (setBasicPropFromBinary(widget, loader, child, key, value)) return;
        if (setColorPropFromBinary(widget, key, value)) return;
        if (std::strcmp(key, "scale9Enable") == 0) {
            slider->setScale9Enabled(textToBool(value));
        } else if (std::strcmp(key, "percent") == 0) {
            percent = textToInt(value);
        } else if (std::strcmp(key, "length") == 0) {
            barLength = textToFloat(value);
        } else {
            for (const srd::SliderImage& image : srd::kSliderImages) {
                if (std::strcmp(key, image.key) != 0) continue;
                int type = 0;
                std::string name;
                readBinaryResource(this, loader, child, &type, &name);
                (slider->*image.load)(name, textureSourceOf(type));
                break;
            }
        }
    });
    // Runs after the walk, when the bar's image, wherever it stood among the children, has been
    // loaded and the slider's height can be kept.
    if (slider->isScale9Enabled())
        slider->setContentSize(bolt::Size(barLength, slider->getContentSize().height));
    slider->setPercent(percent);
    endBasicProperties(widget);
}

// FlatBuffers does not allow one table to be built inside another, so the common options and the
// five images are finished first and the slider's table refers to them by offset.
flatbuffers::Offset<flatbuffers::Table> SliderReader::createOptionsFromXml(
    const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) {
    auto widgetOptions = WidgetReader::getInstance()->createOptionsFromXml(element, builder);

    int32_t percent = 0;
    bool displayState = true;
    if (const char* text = element->Attribute("PercentInfo")) percent = static_cast<int32_t>(xmlInt(text));
    if (const char* text = element->Attribute("DisplayState")) displayState = xmlBool(text);

    ResourceReference images[srd::kSliderImageCount];
    // Children with other names are skipped, and a repeated element is read into the same
    // reference again.
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        for (int i = 0; i < srd::kSliderImageCount; ++i) {
            if (std::strcmp(child->Name(), srd::kSliderImages[i].element) == 0) {
                images[i].readXml(child, ResourceReference::XmlType::kRead, builder);
                break;
            }
        }
    }
    // Every reference is built, including those whose element was absent, so each row has an
    // offset to pass on.
    flatbuffers::Offset<SlbResourceData> imageOffsets[srd::kSliderImageCount];
    for (int i = 0; i < srd::kSliderImageCount; ++i)
        imageOffsets[i] = images[i].build(builder);

    auto options = CreateSlbSliderOptions(*builder, flatbuffers::Offset<SlbWidgetOptions>(widgetOptions.o),
                                          imageOffsets[0], imageOffsets[1], imageOffsets[2], imageOffsets[3],
                                          imageOffsets[4], percent, displayState);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

// A null table or another kind of node leaves everything untouched. Otherwise each image loads on
// its own: one that fails adds a label naming it and the loop goes on to the next.
void SliderReader::setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* table) {
    auto* slider = dynamic_cast<bolt::ui::Slider*>(node);
    if (slider == nullptr || table == nullptr) return;
    const auto* options = optionsAs<SlbSliderOptions>(table);

    slider->setPercent(options->percent());
    for (int i = 0; i < srd::kSliderImageCount; ++i) {
        const srd::SliderLoad load = srd::kSliderImages[i].load;
        std::string missing;
        if (!ResourceReference::load(
                srd::sliderImageData(options, i),
                [slider, load](const std::string& path, bolt::ui::Widget::TextureSource source) {
                    (slider->*load)(path, source);
                },
                &missing)) {
            addMissingResourceLabel(slider, missing);
        }
    }
    // One flag drives both the look and the input: false leaves the slider neither bright nor
    // enabled until the common options are applied.
    const bool displayState = options->displayState();
    slider->setBright(displayState);
    slider->setEnabled(displayState);

    ButtonReader::applyCommonOptions(node, options->widgetOptions());
}

// Returns null only when the slider cannot be created; null options still give a slider, with its
// default state.
bolt::Node* SliderReader::createNodeWithOptions(const flatbuffers::Table* options) {
    bolt::ui::Slider* slider = bolt::ui::Slider::create();
    if (slider == nullptr) return nullptr;
    setPropsWithOptions(slider, options);
    return slider;
}

}  // namespace studio
