#pragma once

// The reader of list views: everything a scroll view has (ScrollViewReader), then the list's
// direction, the alignment of its items and the margin between them. The items themselves are
// attached by the loaders.

#include "bolt/editor-support/layout/readers/widgets/ScrollViewReader.h"

namespace studio {

class ListViewReader : public ScrollViewReader {
public:
    ListViewReader();
    ~ListViewReader() override;

    static ListViewReader* getInstance();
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
