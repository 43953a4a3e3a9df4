#pragma once

// The reader of armatures placed in a layout (editor class "ArmatureNode"): it loads the armature
// data file the layout names, builds the armature named after that file, and starts or parks its
// current animation. A file the device lacks (or a name leading outside the file tree) leaves an
// empty armature marked with a "<path> missed" label. The common options of field 0 go through the
// node reader.

#include <string>

#include "bolt/editor-support/layout/format/SlbFormat.h"
#include "bolt/editor-support/layout/readers/ReaderProtocols.h"
#include "bolt/foundation/Ref.h"

class ArmatureNodeReader : public bolt::Ref, public studio::NodeReaderProtocol {
public:
    ArmatureNodeReader() = default;
    ~ArmatureNodeReader() override = default;

    // Made on first use and kept until exit; null when it cannot be made.
    static ArmatureNodeReader* getInstance();
    static bolt::Ref* createInstance();

    // A SlbArmatureNodeOptions: the common options by the node reader, "IsLoop", "IsAutoPlay" and
    // "CurrentAnimationName", and the "Path" of the "FileData" children.
    flatbuffers::Offset<flatbuffers::Table> createOptionsFromXml(
        const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) override;
    // The armature fields only: the common options are left to createNodeWithOptions, which
    // applies them after the armature is built.
    void setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* options) override;
    // A new autoreleased armature with both the armature fields and the common options applied.
    bolt::Node* createNodeWithOptions(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) override;

    // The armature an armature data file holds: its file name without folders ('/' or '\', which
    // ever comes last) and without the extension. A '.' in a folder name is no extension.
    static std::string getArmatureName(const std::string& fileName);
};
