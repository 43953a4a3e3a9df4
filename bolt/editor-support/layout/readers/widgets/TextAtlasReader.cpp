/*
 * Fills an atlas text from JSON, binary JSON or an options table, and builds that table from an
 * editor project element. The text, map file, cell size and first character go to the widget in a
 * single setProperty call, so each path gathers all of them before it applies any. That call is
 * made only for resource type 0, a local file; with another type the path still applies the common
 * properties. The table path also requires the file to exist and otherwise puts a label on the
 * widget.
 */
#include "bolt/editor-support/layout/readers/widgets/TextAtlasReader.h"

#include <tinyxml2.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "bolt/editor-support/layout/gui/GUIReader.h"
#include "bolt/editor-support/layout/json/BJsonLoader.h"
#include "bolt/editor-support/layout/json/JsonAccessor.h"
#include "bolt/editor-support/layout/readers/XmlText.h"
#include "bolt/editor-support/layout/readers/widgets/ButtonReader.h"
#include "bolt/editor-support/layout/readers/widgets/SliderReader.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/ui/text/TextAtlas.h"

namespace studio {

// Named, not anonymous: the library may be built as one unity source.
namespace text_atlas_reader_detail {

// Constructed during static initialisation, it ties the name "TextAtlasReader" to createInstance.
bolt::ObjectFactory::TypeInfo textAtlasReaderType("TextAtlasReader", &TextAtlasReader::createInstance);

// A cell size read as a float, truncated toward zero; a value no int holds is cut to the int range
// and one that is not a number gives 0.
int cellSize(float value) {
    // Tested first because comparisons with NaN are false: it would pass both range checks and
    // reach the cast, which is undefined for it.
    if (std::isnan(value)) return 0;
    // As a float the largest int rounds up to 2147483648, which no int holds, hence >= and not >.
    // The next float below, 2147483520, converts exactly.
    if (value >= static_cast<float>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (value <= static_cast<float>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    // Truncates, so 24.9 gives 24 and -3.7 gives -3.
    return static_cast<int>(value);
}

}  // namespace text_atlas_reader_detail

namespace tard = text_atlas_reader_detail;

// Created on first use and shared from then on; null if the allocation fails, in which case the
// next call tries again.
TextAtlasReader* TextAtlasReader::getInstance() {
    static TextAtlasReader* instance = nullptr;
    if (instance == nullptr) instance = new (std::nothrow) TextAtlasReader();
    return instance;
}

// Gives the factory the shared reader, so the caller must not delete it.
bolt::Ref* TextAtlasReader::createInstance() {
    return getInstance();
}

bool TextAtlasReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return verifyOptionsAs<SlbTextAtlasOptions>(verifier, options);
}

// Common properties are set before the cast and reach any widget; the map and the colours need an
// atlas.
void TextAtlasReader::setPropsFromJson(bolt::ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJson(widget, options);
    auto* atlas = dynamic_cast<bolt::ui::TextAtlas*>(widget);
    if (atlas == nullptr) return;
    JsonAccessor* json = JsonAccessor::getInstance();
    const std::string& directory = GUIReader::getInstance()->getFilePath();

    const rapidjson::Value& map = json->getSubValue(options, "charMapFileData");
    // A missing type counts as 0, a local file. Any other type skips setProperty entirely, so the
    // text and cell size are not applied either.
    if (json->getIntValue(map, "resourceType", 0) == 0) {
        const char* path = json->getStringValue(map, "path");
        const char* stringValue = json->getStringValue(options, "stringValue", "12345678");
        const char* startCharMap = json->getStringValue(options, "startCharMap");
        // The null tests matter because a std::string cannot be made from a null pointer. Without
        // a path the file name is just the layout's directory; without sizes the cell is 24 by 32.
        atlas->setProperty(
            stringValue != nullptr ? stringValue : "", directory + (path != nullptr ? path : ""),
            json->getIntValue(options, "itemWidth", 24), json->getIntValue(options, "itemHeight", 32),
            startCharMap != nullptr ? startCharMap : "");
    }
    setColorPropsFromJson(widget, options);
}

// Collects the atlas values while walking the node and applies them once afterwards, so the keys
// may come in any order. A widget of another type returns before the begin/end pair is opened.
void TextAtlasReader::setPropsFromBinary(bolt::ui::Widget* widget, BJsonLoader* loader,
                                         stExpBJsonNode* node) {
    auto* atlas = dynamic_cast<bolt::ui::TextAtlas*>(widget);
    if (atlas == nullptr) return;
    beginBasicProperties(widget);
    // Every value starts where the JSON form starts for an absent key, so that a node without the
    // map, or without a cell size, still sets the atlas from known values.
    std::string stringValue;
    std::string charMapFile;
    std::string startCharMap;
    // Stays 0 when the node has no map entry, and readBinaryResource also gives 0 for an entry
    // that is not an object; setProperty then runs with an empty file name.
    int type = 0;
    // Kept as floats because the text is parsed as one; cellSize turns them into ints at the end,
    // so "24.9" becomes 24.
    float itemWidth = 24.0f;
    float itemHeight = 32.0f;

    // A child claimed by the basic or colour properties goes no further; a key that nothing
    // matches is ignored.
    forEachBinaryChild(loader, node, [&](stExpBJsonNode* child, const char* key, const char* value) {
        if (setBasicPropFromBinary(widget, loader, child, key, value)) return;
        if (setColorPropFromBinary(widget, key, value)) return;
        if (std::strcmp(key, "stringValue") == 0) {
            stringValue = value;
        } else if (std::strcmp(key, "charMapFileData") == 0) {
            SliderReader::readBinaryResource(this, loader, child, &type, &charMapFile);
        } else if (std::strcmp(key, "itemWidth") == 0) {
            itemWidth = textToFloat(value);
        } else if (std::strcmp(key, "itemHeight") == 0) {
            itemHeight = textToFloat(value);
        } else if (std::strcmp(key, "startCharMap") == 0) {
            startCharMap = value;
        }
    });
    if (type == 0) {
        atlas->setProperty(stringValue, charMapFile, tard::cellSize(itemWidth), tard::cellSize(itemHeight),
                           startCharMap);
    }
    endBasicProperties(widget);
}

// Child objects come first: FlatBuffers needs the common options, the map and both strings
// finished before the atlas table that refers to them is started.
flatbuffers::Offset<flatbuffers::Table> TextAtlasReader::createOptionsFromXml(
    const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) {
    auto widgetOptions = WidgetReader::getInstance()->createOptionsFromXml(element, builder);

    // These starting values belong to this form: ten digits and a 0 by 0 cell, where the JSON form
    // uses "12345678" and 24 by 32. An attribute replaces its value only if present.
    std::string stringValue = "0123456789";
    std::string startChar;
    int32_t itemWidth = 0;
    int32_t itemHeight = 0;
    if (const char* value = element->Attribute("LabelText")) stringValue = value;
    if (const char* value = element->Attribute("CharWidth")) itemWidth = static_cast<int32_t>(xmlInt(value));
    if (const char* value = element->Attribute("CharHeight"))
        itemHeight = static_cast<int32_t>(xmlInt(value));
    if (const char* value = element->Attribute("StartChar")) startChar = value;

    // The map is always a local file: "Type" is not read and no sheet is listed.
    ResourceReference map;
    // Each element of this name is read into the one reference, so the table gets a single map
    // however many there are.
    for (const tinyxml2::XMLElement* child = element->FirstChildElement("LabelAtlasFileImage_CNB");
         child != nullptr; child = child->NextSiblingElement("LabelAtlasFileImage_CNB")) {
        map.readXml(child, ResourceReference::XmlType::kIgnored, builder);
    }
    auto mapOffset = map.build(builder);
    auto stringOffset = builder->CreateString(stringValue);
    auto startOffset = builder->CreateString(startChar);

    auto options = CreateSlbTextAtlasOptions(*builder, flatbuffers::Offset<SlbWidgetOptions>(widgetOptions.o),
                                             mapOffset, stringOffset, startOffset, itemWidth, itemHeight);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

// Applies a finished table to a node; null options or a node that is not an atlas change nothing.
void TextAtlasReader::setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* table) {
    auto* atlas = dynamic_cast<bolt::ui::TextAtlas*>(node);
    if (atlas == nullptr || table == nullptr) return;
    const auto* options = optionsAs<SlbTextAtlasOptions>(table);

    const SlbResourceData* map = options->charMapFileData();
    // A table without a map is handled as a local file with an empty path and goes through the
    // same existence test. Another resource type gets neither a map nor a label.
    if (map == nullptr || map->resourceType() == 0) {
        const std::string path = ButtonReader::optionText(map != nullptr ? map->path() : nullptr);
        // If the file is not found, the text, cell size and first character stay unset too, since
        // they travel in the same call as the path.
        if (bolt::FileUtils::getInstance()->isFileExist(path)) {
            atlas->setProperty(ButtonReader::optionText(options->stringValue()), path, options->itemWidth(),
                               options->itemHeight(), ButtonReader::optionText(options->startCharMap()));
        } else {
            addMissingResourceLabel(atlas, path);
        }
    }
    ButtonReader::applyCommonOptions(node, options->widgetOptions());
    // The atlas sizes itself to its text, whatever size the common options gave it.
    atlas->ignoreContentAdaptWithSize(true);
}

// Null options still return an atlas, left as create() made it; null means that creation itself
// failed.
bolt::Node* TextAtlasReader::createNodeWithOptions(const flatbuffers::Table* options) {
    bolt::ui::TextAtlas* atlas = bolt::ui::TextAtlas::create();
    if (atlas == nullptr) return nullptr;
    setPropsWithOptions(atlas, options);
    return atlas;
}

}  // namespace studio
