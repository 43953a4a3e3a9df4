#pragma once

// The bitmap-font text's reader, from the three layout forms; the options table built from the
// editor's project element. Only a local font file is ever loaded; the options form proves that the
// font can be built before the text takes it, and marks a missing or unusable font with a label.

#include "bolt/editor-support/layout/readers/WidgetReader.h"

namespace studio {

class TextBMFontReader : public WidgetReader {
public:
    static TextBMFontReader* getInstance();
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
