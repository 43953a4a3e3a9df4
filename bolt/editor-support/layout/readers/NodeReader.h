#pragma once

// The reader of plain nodes (editor class "Node"), and the part every other node reader hands its
// field 0 to: name, transform, colour, tag, user object and layout component of a node. Unlike the
// widget readers it leaves a value equal to the usual default alone, so what the node's class set
// stays, and it never applies flips, touch or callbacks.

#include "bolt/editor-support/layout/format/SlbFormat.h"
#include "bolt/editor-support/layout/readers/ReaderProtocols.h"
#include "bolt/foundation/Ref.h"

namespace studio {

class NodeReader : public bolt::Ref, public NodeReaderProtocol {
public:
    NodeReader() = default;
    ~NodeReader() override = default;

    static NodeReader* getInstance();
    static bolt::Ref* createInstance();

    // A SlbWidgetOptions without callback type and name.
    flatbuffers::Offset<flatbuffers::Table> createOptionsFromXml(
        const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* options) override;
    // A plain node of a layout file is a bare widget.
    bolt::Node* createNodeWithOptions(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) override;

    static void applyLayoutComponent(bolt::Node* node, const SlbWidgetOptions* options);
};

}  // namespace studio
