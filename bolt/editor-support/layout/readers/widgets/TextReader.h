#pragma once

// The reader of bolt::ui::Text: text, font, area and alignments, in the three layout forms.
// Registered as "TextReader"; the editor's "Text", "Label" and "TextArea" classes lead to it.

#include <string>

#include "bolt/editor-support/layout/readers/WidgetReader.h"

namespace studio {

class TextReader : public WidgetReader {
public:
    static TextReader* getInstance();
    static bolt::Ref* createInstance();

    void setPropsFromJson(bolt::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(bolt::ui::Widget* widget, BJsonLoader* loader, stExpBJsonNode* node) override;

    flatbuffers::Offset<flatbuffers::Table> createOptionsFromXml(
        const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* options) override;
    bolt::Node* createNodeWithOptions(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) override;

    // The font a JSON layout names: the file beside the layout when there is one, else the name
    // as written (a system font).
    static std::string fontBesideLayout(const std::string& name);
};

}  // namespace studio
