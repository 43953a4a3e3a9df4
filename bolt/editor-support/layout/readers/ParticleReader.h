#pragma once

// The reader of particle systems placed in a layout (editor class "Particle"): a particle property
// list with the common options. A missing list leaves a plain node with a label naming it.
// Options tables only.

#include "bolt/editor-support/layout/format/SlbFormat.h"
#include "bolt/editor-support/layout/readers/ReaderProtocols.h"
#include "bolt/foundation/Ref.h"

namespace studio {

class ParticleReader : public bolt::Ref, public NodeReaderProtocol {
public:
    ParticleReader() = default;
    ~ParticleReader() override = default;

    static ParticleReader* getInstance();
    static bolt::Ref* createInstance();

    // A SlbParticleOptions; the file's "Type" is not read: a particle list is always a file.
    flatbuffers::Offset<flatbuffers::Table> createOptionsFromXml(
        const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) override;
    // The common options.
    void setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* options) override;
    // A bolt::ParticleSystemQuad whose particles move with the layout (grouped), or the plain node
    // that stands for a missing list; null when the list exists but makes no particle system.
    bolt::Node* createNodeWithOptions(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) override;
};

}  // namespace studio
