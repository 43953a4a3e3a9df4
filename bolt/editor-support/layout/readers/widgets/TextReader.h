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

    flatbuffers::Offset<flatbuffers::Table> createOptionsFromXml(
        const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* options) override;
    bolt::Node* createNodeWithOptions(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) override;
};

}  // namespace studio
