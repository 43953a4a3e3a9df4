#pragma once

// The reader of bolt::ui::Button: its scale-9 mode, three state images, title and display state,
// in the three layout forms. Registered as "ButtonReader".
//
// It also holds the resource rules that every reader of an image or a font file follows in the
// options form (how a resource is found, and the "<name> missed" label that shows a missing one),
// and the reading of resource elements in editor project files: the check-box, image-view, text
// and text-field readers use them rather than copies.

#include <functional>
#include <string>

#include "bolt/editor-support/layout/readers/WidgetReader.h"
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

    // Loads the image of an options table's resource through `load` when its file (type 0) or its
    // sprite frame (type 1) is there, and answers true. Otherwise answers false and sets `missing`
    // to what could not be found: the file, the sprite sheet's plist, or the texture the sheet
    // names; it stays empty when the sheet and its texture exist but the frame is not cached, and
    // for other resource types. An absent resource reads as an empty file name.
    static bool loadImageResource(const SlbResourceData* resource, const TextureLoader& load,
                                  std::string* missing);
    // Shows a resource the layout names but the device lacks: a child label "<name> missed".
    static void addMissedLabel(bolt::Node* parent, const std::string& name);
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

    // A resource element of an editor project file ("Path", "Plist" and, where the reader reads
    // it, "Type"), as it accumulates over the elements of one name.
    struct XmlResource {
        std::string path;
        std::string plist;
        int type = 0;
    };
    enum class XmlResourceKind {
        kImage,      // "Type" read; a sprite-frame reference lists its sheet in the converter's textures
        kTypedFont,  // "Type" read, nothing listed
        kFont,       // "Type" ignored: the type stays 0
    };
    static void readXmlResource(const tinyxml2::XMLElement* element, XmlResourceKind kind,
                                XmlResource* resource, flatbuffers::FlatBufferBuilder* builder);
    static flatbuffers::Offset<SlbResourceData> writeXmlResource(flatbuffers::FlatBufferBuilder* builder,
                                                                 const XmlResource& resource);

    // The image a JSON options object names under `key` ("path" resolved by its "resourceType").
    static std::string jsonImagePath(WidgetReader* reader, const rapidjson::Value& options, const char* key,
                                     int* type);
    // The image of a binary-JSON attribute: the type from its third child, the path from its first.
    static std::string binaryImagePath(WidgetReader* reader, BJsonLoader* loader, stExpBJsonNode* attribute,
                                       int* type);
};

}  // namespace studio
