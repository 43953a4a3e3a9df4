#pragma once

// The reader of page views: a page view is a panel the editor gives no properties of its own, so
// this reader applies exactly the panel's (LayoutReader) to a page view, from its own options
// table. The pages are attached by the loaders.

#include "bolt/editor-support/layout/readers/widgets/LayoutReader.h"

namespace studio {

class PageViewReader : public LayoutReader {
public:
    PageViewReader();
    ~PageViewReader() override;

    static PageViewReader* getInstance();
    static bolt::Ref* createInstance();

    flatbuffers::Offset<flatbuffers::Table> createOptionsFromXml(
        const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* options) override;
    bolt::Node* createNodeWithOptions(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) override;
};

}  // namespace studio
