#pragma once

// The loading bar's reader: one bar image, a fill direction and a percent, from the three layout
// forms; the options table built from the editor's project element.

#include "bolt/editor-support/layout/readers/WidgetReader.h"

namespace studio {

class LoadingBarReader : public WidgetReader {
public:
    static LoadingBarReader* getInstance();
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
};

}  // namespace studio
