#pragma once

// The reader of bolt::ui::Button: its scale-9 mode, three state images, title and display state,
// in the three layout forms. Registered as "ButtonReader".
//
// It also holds what the check-box, image-view, text and text-field readers share beyond the image
// references of SliderReader.h: how an options table's image or font file is applied, the nine-slice
// attributes and image elements of editor project files, and the image references of the JSON and
// binary-JSON forms.

#include <functional>
#include <string>

#include "bolt/editor-support/layout/readers/WidgetReader.h"
#include "bolt/editor-support/layout/readers/widgets/ResourceReference.h"
#include "bolt/foundation/math/Geometry.h"
#include "bolt/ui/widgets/Widget.h"

namespace studio {

class ButtonReader : public WidgetReader {
public:
    static ButtonReader* getInstance();
    static bolt::Ref* createInstance();

    void setPropsFromJson(bolt::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(bolt::ui::Widget* widget, BJsonLoader* loader, stExpBJsonNode* node) override;

    flatbuffers::Offset<flatbuffers::Table> createOptionsFromXml(
        const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* options) override;
    bolt::Node* createNodeWithOptions(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) override;

    // ---- Resource rules shared by the image and font readers ----

    using TextureLoader = std::function<void(const std::string& path, bolt::ui::Widget::TextureSource type)>;

    // Loads an options table's image through `load` when the shared image check allows it (an
    // absent reference reads as an empty file name). One that cannot be loaded is marked with the
    // "<name> missed" label: always when `markUnnamed`, else only when there is a name to show.
    static void applyImageResource(bolt::Node* widget, const SlbResourceData* data, bool markUnnamed,
                                   const TextureLoader& load);
    // A font file of an options table: nothing for an empty path, `setFont` for an existing file,
    // the missed label for a missing one.
    static void applyFontResource(bolt::Node* parent, const SlbResourceData* resource,
                                  const std::function<void(const std::string&)>& setFont);
    // Applies the common table (field 0) through the base singleton; the common size, (0, 0) when
    // the table or its size is absent.
    static void applyCommonOptions(bolt::Node* node, const SlbWidgetOptions* common);
    static bolt::Size commonSize(const SlbWidgetOptions* common);
    // The structures of an options table as the editor's builder writes them when the project names
    // nothing: white, an empty rectangle, a zero size.
    static bolt::Color3B colorOf(const SlbColor* color);
    static bolt::Rect rectOf(const SlbCapInsets* insets);
    static bolt::Size sizeOf(const SlbSize* size);
    // An options string, or `absent` when the table lacks it.
    static std::string optionText(const flatbuffers::String* string, const char* absent = "");

    // The nine-slice settings of an image-bearing project element: "Scale9Enable" (on once an
    // attribute says "True"), the insets from "Scale9OriginX", "Scale9OriginY", "Scale9Width" and
    // "Scale9Height" (the insets' size, not the widget's), and the "Size" child as the scale-9 size,
    // read only while scale-9 is on (the common options read it as the widget's size in any case).
    struct XmlScale9 {
        bool enabled = false;
        float insetX = 0.0f, insetY = 0.0f, insetWidth = 0.0f, insetHeight = 0.0f;
        float width = 0.0f, height = 0.0f;

        // False when the attribute is none of them.
        bool readAttribute(const char* name, const char* value);
        // False when the child element is not "Size".
        bool readChild(const tinyxml2::XMLElement* child);
        SlbCapInsets capInsets() const { return SlbCapInsets(insetX, insetY, insetWidth, insetHeight); }
        SlbSize size() const { return SlbSize(width, height); }
    };

    // Reads an image reference element of an editor project ("Path", "Plist", "Type") over what
    // `resource` holds from earlier elements of the same name; with `listSheet` false the type is
    // read and nothing listed (a button's font).
    static void readXmlImage(const tinyxml2::XMLElement* element, bool listSheet, ResourceReference* resource,
                             flatbuffers::FlatBufferBuilder* builder);

    // The image a JSON options object names under `key` ("path" resolved by its "resourceType").
    static std::string jsonImagePath(WidgetReader* reader, const rapidjson::Value& options, const char* key,
                                     int* type);
    // The image of a binary-JSON attribute: the type from its third child, the path from its first.
    static std::string binaryImagePath(WidgetReader* reader, BJsonLoader* loader, stExpBJsonNode* attribute,
                                       int* type);
};

}  // namespace studio
