#pragma once

// The reader of nested layouts ("ProjectNode"): a layout file placed inside a layout, with its own
// timeline. The binary builder builds the nested file itself and reaches this reader through its
// singleton (it is not registered by name): the reader writes and verifies the options table and
// applies its common options to the nested root.

#include <string>

#include "bolt/editor-support/layout/format/SlbFormat.h"
#include "bolt/editor-support/layout/readers/ReaderProtocols.h"
#include "bolt/foundation/Ref.h"

namespace studio {

class ProjectNodeReader : public bolt::Ref, public NodeReaderProtocol {
public:
    static ProjectNodeReader* getInstance();

    // The nested file's name is stored with its extension replaced by ".slb": the name of the
    // exported binary layout of the nested project.
    flatbuffers::Offset<flatbuffers::Table> createOptionsFromXml(
        const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) override;
    // Applies the common options (field 0) through the node reader.
    void setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* options) override;
    // Never a node: the builder makes the nested layout itself.
    bolt::Node* createNodeWithOptions(const flatbuffers::Table* options) override;
    bool verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) override;

    // How the nested file is named in the table: by the binary layout exported from the nested
    // project (a file layout), or by the project's path as the editor wrote it (a project converted
    // in memory, whose nested projects are converted in memory too).
    enum class NestedFileName { BinaryLayout, AsWritten };
    // The whole table from a "ProjectNode" element: common options, nested file and inner action
    // speed (1 when the element gives none).
    static flatbuffers::Offset<SlbProjectNodeOptions> writeOptionsFromXml(
        const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder, NestedFileName naming);

    // The binary layout name of a nested project's path: the text before its last '.' (the whole
    // path when it has none) followed by ".slb".
    static std::string binaryLayoutName(const std::string& projectPath);

private:
    ProjectNodeReader() = default;
};

}  // namespace studio
