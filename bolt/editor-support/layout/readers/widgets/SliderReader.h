#pragma once

// The slider's reader, and the image references that the slider, loading-bar, atlas-text and
// bitmap-font readers share: reading one from an options table (absent parts read as the editor's
// defaults), from an editor project element and from a binary-JSON object; the check that an
// options table's image can be loaded; and the label that marks one that cannot.

#include <string>

#include "bolt/editor-support/layout/readers/WidgetReader.h"
#include "bolt/ui/widgets/Widget.h"

namespace studio {

// One image or font reference: a file (type 0), a sprite-frame name (type 1, its sheet in plist)
// or another type, which loads nothing.
struct ResourceReference {
    std::string path;
    std::string plist;
    int type = 0;

    // An absent table, path or plist reads as empty, an absent type as 0.
    static ResourceReference fromOptions(const SlbResourceData* data);
    // Takes the attributes "Path", "Plist" and, when readsType, "Type" (by the editor's resource-type
    // rule) of an element, over what it holds. A sprite-frame reference read with its type adds its
    // plist to the converter's list of sprite sheets.
    void readXml(const tinyxml2::XMLElement* element, bool readsType,
                 flatbuffers::FlatBufferBuilder* builder);
    // Writes the SlbResourceData table (type stored only when not 0).
    flatbuffers::Offset<SlbResourceData> build(flatbuffers::FlatBufferBuilder* builder) const;

    // Whether the image can be loaded; when it cannot, errorText names what is missing (possibly
    // empty). A frame must already be in the sprite-frame cache.
    bool check(std::string* errorText) const;
};

// A layout's resource type as the widgets' load functions take it. Types other than 0 and 1 are
// carried through: the widgets load nothing for them.
inline bolt::ui::Widget::TextureSource textureSourceOf(int type) {
    return static_cast<bolt::ui::Widget::TextureSource>(type);
}

class SliderReader : public WidgetReader {
public:
    static SliderReader* getInstance();
    static bolt::Ref* createInstance();
    // The "Type" attribute of an image reference in an editor project.
    static int getResourceType(const char* typeText);

    void setPropsFromJson(bolt::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(bolt::ui::Widget* widget, BJsonLoader* loader, stExpBJsonNode* node) override;
    flatbuffers::Offset<flatbuffers::Table> createOptionsFromXml(
        const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* options) override;
    bolt::Node* createNodeWithOptions(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) override;

    // Adds to the widget a label showing text: how the options form marks a resource it could not use.
    static void addMarkerLabel(bolt::Node* widget, const std::string& text);
    // The marker of a resource that failed its check: the error text followed by " missed".
    static void addMissingResourceLabel(bolt::Node* widget, const std::string& errorText);

    // A binary-JSON image object (children by position: path, plist, type): its type and the name
    // the reader resolves for it. False, with nothing read, when the node is not an object of at
    // least those three children.
    static bool readBinaryResource(WidgetReader* reader, BJsonLoader* loader, stExpBJsonNode* object,
                                   int* type, std::string* name);
};

}  // namespace studio
