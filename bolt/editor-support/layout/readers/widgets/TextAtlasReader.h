#pragma once

// The atlas text's reader: a text drawn from a character map of fixed-size cells, from the three
// layout forms; the options table built from the editor's project element. Only a local
// character-map file is ever applied.

#include "bolt/editor-support/layout/readers/WidgetReader.h"

namespace studio {

class TextAtlasReader : public WidgetReader {
public:
    static TextAtlasReader* getInstance();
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
