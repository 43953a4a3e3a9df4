#pragma once

// The reader of the editor class "Sprite3D": a 3D model from its file, optionally playing the
// model's animation for ever; its 3D transform and common options are the 3D node reader's.

#include "bolt/editor-support/layout/format/SlbFormat.h"
#include "bolt/editor-support/layout/readers/ReaderProtocols.h"
#include "bolt/foundation/Ref.h"

namespace studio {

class Sprite3DReader : public bolt::Ref, public NodeReaderProtocol {
public:
    Sprite3DReader() = default;
    ~Sprite3DReader() override = default;

    static Sprite3DReader* getInstance();
    static bolt::Ref* createInstance();

    // A SlbSprite3DOptions: the 3D node options, the model file and whether it plays.
    flatbuffers::Offset<flatbuffers::Table> createOptionsFromXml(
        const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) override;
    // The animation (when asked for and the file has one), the colour and opacity, then the 3D
    // node options.
    void setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* options) override;
    // The model from its file, or an empty 3D sprite when the file is not there; null when the
    // file is there but cannot be read as a model.
    bolt::Node* createNodeWithOptions(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) override;
};

}  // namespace studio
