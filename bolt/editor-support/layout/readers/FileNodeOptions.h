#pragma once

// What the readers of file-backed nodes (sprite, particle system, tile map) share: their tables are
// the common options (field 0) and the one file the node shows (field 1), built from a project
// element's "FileData" children; a file the device lacks leaves a plain node with a label naming it.

#include <string>

#include "bolt/editor-support/layout/format/SlbFormat.h"
#include "bolt/editor-support/layout/readers/widgets/ResourceReference.h"

namespace tinyxml2 {
class XMLElement;
}

namespace bolt {
class Node;
}

namespace studio {

class NodeReaderProtocol;

struct FileNodeOptions {
    flatbuffers::Offset<SlbWidgetOptions> nodeOptions;
    flatbuffers::Offset<SlbResourceData> fileNameData;

    // The common options through the node reader, then every "FileData" child in order, each over
    // what the ones before it named. typeRule says whether "Type" is read (and a frame's sheet
    // listed) or left at 0.
    static FileNodeOptions fromXml(const tinyxml2::XMLElement* element,
                                   flatbuffers::FlatBufferBuilder* builder,
                                   ResourceReference::XmlType typeRule);
};

// The node reader's setPropsWithOptions with field 0; an absent field 0 leaves the node as it is.
void applyNodeOptions(bolt::Node* node, const SlbWidgetOptions* nodeOptions);

// A plain node with `reader`'s options applied and the missing-resource label for errorText; null
// when the node cannot be made.
bolt::Node* createMissingFileNode(NodeReaderProtocol* reader, const flatbuffers::Table* options,
                                  const std::string& errorText);

}  // namespace studio
