#pragma once

// The reader of the editor class "Particle3D": a scripted 3D particle system from its effect
// script, started at once; its 3D transform and common options are the 3D node reader's.

#include "bolt/editor-support/layout/format/SlbFormat.h"
#include "bolt/editor-support/layout/readers/ReaderProtocols.h"
#include "bolt/foundation/Ref.h"

namespace studio {

class Particle3DReader : public bolt::Ref, public NodeReaderProtocol {
public:
    Particle3DReader() = default;
    ~Particle3DReader() override = default;

    static Particle3DReader* getInstance();
    static bolt::Ref* createInstance();

    // A SlbParticle3DOptions: the 3D node options and the effect script.
    flatbuffers::Offset<flatbuffers::Table> createOptionsFromXml(
        const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) override;
    // The 3D node options.
    void setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* options) override;
    // The system from its script, or an empty system when the script is not there; started. Null
    // when the script is there but builds no system.
    bolt::Node* createNodeWithOptions(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) override;
};

}  // namespace studio
