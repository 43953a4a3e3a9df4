#pragma once

// The reader of audio carriers ("SimpleAudio"): a plain node that only carries an audio component.
// The binary builder makes the node and reaches this reader through its singleton (it is not
// registered by name): the reader writes and verifies the options table, builds the component, and
// applies the common options to the node.

#include "bolt/editor-support/layout/format/SlbFormat.h"
#include "bolt/editor-support/layout/readers/ReaderProtocols.h"
#include "bolt/foundation/Ref.h"

namespace studio {

class ComAudio;

class ComAudioReader : public bolt::Ref, public NodeReaderProtocol {
public:
    static ComAudioReader* getInstance();

    flatbuffers::Offset<flatbuffers::Table> createOptionsFromXml(
        const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) override;
    // Applies the common options (field 0) through the node reader.
    void setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* options) override;
    // Never a node: the builder makes the carrier node itself.
    bolt::Node* createNodeWithOptions(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) override;

    // A new autoreleased component from a verified SlbComAudioOptions table, not yet attached.
    ComAudio* createComAudioWithOptions(const flatbuffers::Table* options);

private:
    ComAudioReader() = default;
};

}  // namespace studio
