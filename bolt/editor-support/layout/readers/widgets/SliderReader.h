#pragma once

// The slider's reader, and what the image-bearing readers share beside ButtonReader's resource
// rules: an image reference held as a value (read from an options table or a project element,
// checked, written), the resource type a load function takes, and the image objects of binary-JSON
// nodes.

#include <string>

#include "bolt/editor-support/layout/readers/WidgetReader.h"
#include "bolt/editor-support/layout/readers/widgets/ButtonReader.h"
#include "bolt/ui/widgets/Widget.h"

namespace studio {

// One image reference as a value, for readers that look at its parts before they load it. Every
// rule is ButtonReader's: how a project element is read, how the table is written, and how an
// image is found.
struct ResourceReference : ButtonReader::XmlResource {
    // An absent table, path or plist reads as empty, an absent type as 0.
    static ResourceReference fromOptions(const SlbResourceData* data);
    // "Path", "Plist" and, when readsType, "Type" of a project element, over what it holds; a
    // sprite-frame reference read with its type lists its sheet for the layout.
    void readXml(const tinyxml2::XMLElement* element, bool readsType,
                 flatbuffers::FlatBufferBuilder* builder);
    flatbuffers::Offset<SlbResourceData> build(flatbuffers::FlatBufferBuilder* builder) const;
    // Whether the image of a reference read from an options table is there to load; when it is
    // not, errorText names what is missing (possibly nothing).
    bool check(std::string* errorText) const;

private:
    const SlbResourceData* _data = nullptr;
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

    // The label of a resource that is not there: the error text followed by " missed".
    static void addMissingResourceLabel(bolt::Node* widget, const std::string& errorText) {
        ButtonReader::addMissedLabel(widget, errorText);
    }

    // A binary-JSON image object (children by position: path, plist, type): its type and the name
    // the reader resolves for it. A record without its type reads as a file; anything but an
    // object gives type 0 and no name, which loads nothing.
    static void readBinaryResource(WidgetReader* reader, BJsonLoader* loader, stExpBJsonNode* object,
                                   int* type, std::string* name);
};

}  // namespace studio
