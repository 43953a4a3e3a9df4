#pragma once

// The reader of the editor class "SingleNode": a bare scene-graph node whose options table holds
// the common options in its field 0, read and applied by the node reader.

#include "bolt/editor-support/layout/format/SlbFormat.h"
#include "bolt/editor-support/layout/readers/ReaderProtocols.h"
#include "bolt/foundation/Ref.h"

namespace studio {

class SingleNodeReader : public bolt::Ref, public NodeReaderProtocol {
public:
    SingleNodeReader() = default;
    ~SingleNodeReader() override = default;

    static SingleNodeReader* getInstance();
    static bolt::Ref* createInstance();

    // A SlbSingleNodeOptions.
    flatbuffers::Offset<flatbuffers::Table> createOptionsFromXml(
        const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* options) override;
    // A bare bolt::Node.
    bolt::Node* createNodeWithOptions(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) override;
};

}  // namespace studio
