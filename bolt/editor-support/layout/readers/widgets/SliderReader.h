#pragma once

// The slider's reader, and the image objects of binary-JSON nodes that the image-bearing readers
// share.

#include <string>

#include "bolt/editor-support/layout/readers/WidgetReader.h"
#include "bolt/editor-support/layout/readers/widgets/ResourceReference.h"
#include "bolt/ui/widgets/Widget.h"

namespace studio {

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
    // the reader resolves for it. A record without its type reads as a file; anything but an
    // object gives type 0 and no name, which loads nothing.
    static void readBinaryResource(WidgetReader* reader, BJsonLoader* loader, stExpBJsonNode* object,
                                   int* type, std::string* name);
};

}  // namespace studio
