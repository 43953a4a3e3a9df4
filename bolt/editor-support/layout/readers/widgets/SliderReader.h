#pragma once

// The slider's reader, and what the slider, loading-bar, atlas-text and bitmap-font readers share
// in the older layout forms: the resource type a load function takes, and the image objects of
// binary-JSON nodes. In the options form they follow the resource rules of ButtonReader.

#include <string>

#include "bolt/editor-support/layout/readers/WidgetReader.h"
#include "bolt/ui/widgets/Widget.h"

namespace studio {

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

    // A binary-JSON image object (children by position: path, plist, type): its type and the name
    // the reader resolves for it. False, with nothing read, when the node is not an object of at
    // least those three children.
    static bool readBinaryResource(WidgetReader* reader, BJsonLoader* loader, stExpBJsonNode* object,
                                   int* type, std::string* name);
};

}  // namespace studio
