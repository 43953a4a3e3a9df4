/*
 * Fills a bolt::ui::CheckBox from JSON, binary JSON or a FlatBuffers options table, and builds
 * that table from an editor project element. One constant table of five images drives all the
 * forms: it maps a key or element name to the member function that loads the texture. Path
 * resolving, image loading and the missing-image label come from ButtonReader's static helpers,
 * and the common properties from WidgetReader. createOptionsFromXml and setPropsWithOptions are
 * the two ends of the same SlbCheckBoxOptions table, so their fields and image order must change
 * together.
 */
#include "bolt/editor-support/layout/readers/widgets/CheckBoxReader.h"

#include <tinyxml2.h>

#include <cstring>
#include <new>

#include "bolt/editor-support/layout/json/BJsonLoader.h"
#include "bolt/editor-support/layout/json/JsonAccessor.h"
#include "bolt/editor-support/layout/readers/XmlText.h"
#include "bolt/editor-support/layout/readers/widgets/ButtonReader.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/ui/widgets/CheckBox.h"

namespace studio {

namespace {

const bolt::ObjectFactory::TypeInfo kCheckBoxReaderType("CheckBoxReader", &CheckBoxReader::createInstance);

// Null until the first getInstance call, and constant-initialised, so it is valid during static
// initialisation too.
CheckBoxReader* checkBoxReaderInstance = nullptr;

using CheckBoxLoader = void (bolt::ui::CheckBox::*)(const std::string&, bolt::ui::Widget::TextureSource);

// The five images, in the order every form handles them: their key in JSON and binary JSON, their
// element in editor project files, and the check box's loader.
struct CheckBoxImage {
    // Compared with the child's key in binary JSON and looked up by name in JSON.
    const char* key;
    // The two name sets differ: "PressedBackFileData" in a project is "backGroundBoxSelectedData"
    // in JSON, and "NodeNormalFileData" is "frontCrossData".
    const char* element;
    CheckBoxLoader load;
};
// Row order matters: createOptionsFromXml passes its offsets by index, and setPropsWithOptions
// lists the table's fields in the same order. Swapping two rows here alone would load images into
// the wrong slots.
const CheckBoxImage kCheckBoxImages[] = {
    {"backGroundBoxData", "NormalBackFileData", &bolt::ui::CheckBox::loadTextureBackGround},
    {"backGroundBoxSelectedData", "PressedBackFileData", &bolt::ui::CheckBox::loadTextureBackGroundSelected},
    {"frontCrossData", "NodeNormalFileData", &bolt::ui::CheckBox::loadTextureFrontCross},
    {"backGroundBoxDisabledData", "DisableBackFileData", &bolt::ui::CheckBox::loadTextureBackGroundDisabled},
    {"frontCrossDisabledData", "NodeDisableFileData", &bolt::ui::CheckBox::loadTextureFrontCrossDisabled},
};
// Derived from the rows, so the arrays and loops follow it. A new row also needs its argument in
// CreateSlbCheckBoxOptions and its field in `resources`.
constexpr int kCheckBoxImageCount = sizeof(kCheckBoxImages) / sizeof(kCheckBoxImages[0]);

}  // namespace

// Creates the reader on first use; after a failed allocation it returns null and tries again on
// the next call.
CheckBoxReader* CheckBoxReader::getInstance() {
    if (checkBoxReaderInstance == nullptr) checkBoxReaderInstance = new (std::nothrow) CheckBoxReader();
    return checkBoxReaderInstance;
}

// Gives the shared reader, not a fresh one, to whoever creates it by name.
bolt::Ref* CheckBoxReader::createInstance() {
    return getInstance();
}

// Must name the same table type that createOptionsFromXml builds.
bool CheckBoxReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return verifyOptionsAs<SlbCheckBoxOptions>(verifier, options);
}

void CheckBoxReader::setPropsFromJson(bolt::ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJson(widget, options);
    auto* checkBox = static_cast<bolt::ui::CheckBox*>(widget);
    for (const CheckBoxImage& image : kCheckBoxImages) {
        int type = 0;
        // Called for all five keys whether or not the options contain them; the type is filled in
        // before the load call uses it.
        const std::string path = ButtonReader::jsonImagePath(this, options, image.key, &type);
        (checkBox->*image.load)(path, textureSourceOf(type));
    }
    setColorPropsFromJson(widget, options);
}

void CheckBoxReader::setPropsFromBinary(bolt::ui::Widget* widget, BJsonLoader* loader, stExpBJsonNode* node) {
    // Unlike the button and the image view, no common pass runs over the node first.
    auto* checkBox = static_cast<bolt::ui::CheckBox*>(widget);
    // Opens the basic properties, which the loop fills and endBasicProperties closes; keep the
    // three together.
    beginBasicProperties(widget);
    forEachBinaryChild(loader, node, [&](stExpBJsonNode* child, const char* key, const char* value) {
        // Keys claimed by the shared handlers return at once and are not compared with the image
        // keys.
        if (setBasicPropFromBinary(widget, loader, child, key, value)) return;
        if (setColorPropFromBinary(widget, key, value)) return;
        for (const CheckBoxImage& image : kCheckBoxImages) {
            if (std::strcmp(key, image.key) != 0) continue;
            int type = 0;
            const std::string path = ButtonReader::binaryImagePath(this, loader, child, &type);
            (checkBox->*image.load)(path, textureSourceOf(type));
            // Keys are unique among the rows, so the search ends at the first match; a key
            // matching no row is ignored.
            break;
        }
    });
    endBasicProperties(widget);
}

flatbuffers::Offset<flatbuffers::Table> CheckBoxReader::createOptionsFromXml(
    const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) {
    // Built before anything else of the options table, since FlatBuffers tables cannot nest while
    // being written. The base singleton is used because the virtual call on this reader would
    // recurse.
    const auto common = flatbuffers::Offset<SlbWidgetOptions>(
        WidgetReader::getInstance()->createOptionsFromXml(element, builder).o);

    // Without attributes the box is unchecked and enabled. If one is present, only exactly "True"
    // counts as on.
    bool selected = false;
    bool displayState = true;
    for (const tinyxml2::XMLAttribute* attribute = element->FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next()) {
        if (std::strcmp(attribute->Name(), "CheckedState") == 0) {
            selected = xmlBool(attribute->Value());
        } else if (std::strcmp(attribute->Name(), "DisplayState") == 0) {
            displayState = xmlBool(attribute->Value());
        }
    }

    // Indexed like kCheckBoxImages, so images[2] collects the "NodeNormalFileData" element
    // wherever it stands among the children.
    ResourceReference images[kCheckBoxImageCount];
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        for (int i = 0; i < kCheckBoxImageCount; ++i) {
            if (std::strcmp(child->Name(), kCheckBoxImages[i].element) != 0) continue;
            ButtonReader::readXmlImage(child, true, &images[i], builder);
            break;
        }
    }

    // All five references are finished here, including those without an element, before the
    // options table is started.
    flatbuffers::Offset<SlbResourceData> written[kCheckBoxImageCount];
    for (int i = 0; i < kCheckBoxImageCount; ++i) written[i] = images[i].build(builder);
    const auto options = CreateSlbCheckBoxOptions(*builder, common, written[0], written[1], written[2],
                                                  written[3], written[4], selected, displayState);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void CheckBoxReader::setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* table) {
    auto* checkBox = static_cast<bolt::ui::CheckBox*>(node);
    const SlbCheckBoxOptions* options = optionsAs<SlbCheckBoxOptions>(table);

    // Listed by hand in the row order of kCheckBoxImages, because the loop pairs resources[i] with
    // the loader of row i.
    const SlbResourceData* resources[kCheckBoxImageCount] = {
        options->backGroundBoxData(), options->backGroundBoxSelectedData(), options->frontCrossData(),
        options->backGroundBoxDisabledData(), options->frontCrossDisabledData()};
    for (int i = 0; i < kCheckBoxImageCount; ++i) {
        // Copied into a local so that the lambda can capture the member pointer by value along
        // with the check box.
        const CheckBoxLoader load = kCheckBoxImages[i].load;
        // Every image that does not load shows a label, even when there is no name to show.
        ButtonReader::applyImageResource(
            checkBox, resources[i], true,
            [checkBox, load](const std::string& path, bolt::ui::Widget::TextureSource type) {
                (checkBox->*load)(path, type);
            });
    }

    checkBox->setSelected(options->selectedState());
    // The same flag sets both the look and whether the box reacts to input.
    const bool displayState = options->displayState();
    checkBox->setBright(displayState);
    checkBox->setEnabled(displayState);

    // The common options come last, so where they set the same property as the lines above, their
    // value stands.
    ButtonReader::applyCommonOptions(checkBox, options->widgetOptions());
}

// Returns null if no check box can be created; otherwise the table is applied as
// SlbCheckBoxOptions without a type check.
bolt::Node* CheckBoxReader::createNodeWithOptions(const flatbuffers::Table* options) {
    bolt::ui::CheckBox* checkBox = bolt::ui::CheckBox::create();
    if (checkBox == nullptr) return nullptr;
    setPropsWithOptions(checkBox, options);
    return checkBox;
}

}  // namespace studio
