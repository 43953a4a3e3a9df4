#pragma once

// The reader of bolt::ui::CheckBox: its five images (box, box selected, cross, box disabled, cross
// disabled), its selected state and its display state, in the three layout forms. Registered as
// "CheckBoxReader".

#include "bolt/editor-support/layout/readers/WidgetReader.h"

namespace studio {

class CheckBoxReader : public WidgetReader {
public:
    static CheckBoxReader* getInstance();
    static bolt::Ref* createInstance();

    void setPropsFromJson(bolt::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(bolt::ui::Widget* widget, BJsonLoader* loader, stExpBJsonNode* node) override;

    flatbuffers::Offset<flatbuffers::Table> createOptionsFromXml(
        const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* options) override;
    bolt::Node* createNodeWithOptions(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) override;
};

}  // namespace studio
