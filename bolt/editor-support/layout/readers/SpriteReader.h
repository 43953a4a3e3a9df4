#pragma once

// The reader of sprites placed in a layout (editor class "Sprite"): an image file or a frame of a
// sprite sheet, with the common options, the colour's own alpha and the flips. A missing image
// leaves an empty sprite with a label naming what is missing. Options tables only.

#include "bolt/editor-support/layout/format/SlbFormat.h"
#include "bolt/editor-support/layout/readers/ReaderProtocols.h"
#include "bolt/foundation/Ref.h"

namespace studio {

class SpriteReader : public bolt::Ref, public NodeReaderProtocol {
public:
    SpriteReader() = default;
    ~SpriteReader() override = default;

    static SpriteReader* getInstance();
    static bolt::Ref* createInstance();

    // The resource type of a project's "Type" text: 0 for a file, 1 for a sprite-sheet frame.
    static int getResourceType(const char* text);

    // A SlbSpriteOptions; the sheet of a frame is listed for the loader.
    flatbuffers::Offset<flatbuffers::Table> createOptionsFromXml(
        const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) override;
    // On a bolt::Sprite: its image, the common options, then colour and flips.
    void setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* options) override;
    bolt::Node* createNodeWithOptions(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) override;
};

}  // namespace studio
