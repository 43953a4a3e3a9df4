/*
 * Covers both ends of the options that file-backed nodes have in common. For writing, fromXml
 * returns two finished offsets that a reader places in its own table; for loading,
 * applyNodeOptions handles the common part, and createMissingFileNode gives a reader something to
 * return when its file cannot be used.
 */
#include "bolt/editor-support/layout/readers/FileNodeOptions.h"

#include <tinyxml2.h>

#include <cstring>

#include "bolt/editor-support/layout/readers/NodeReader.h"
#include "bolt/scene/nodes/Node.h"

namespace studio {

FileNodeOptions FileNodeOptions::fromXml(const tinyxml2::XMLElement* element,
                                         flatbuffers::FlatBufferBuilder* builder,
                                         ResourceReference::XmlType typeRule) {
    FileNodeOptions offsets;
    NodeReader* nodeReader = NodeReader::getInstance();
    // The offsets go back as zero here, which FlatBuffers treats as absent fields.
    if (builder == nullptr || nodeReader == nullptr) return offsets;
    offsets.nodeOptions =
        flatbuffers::Offset<SlbWidgetOptions>(nodeReader->createOptionsFromXml(element, builder).o);
    ResourceReference file;
    if (element != nullptr) {
        for (const tinyxml2::XMLElement* child = element->FirstChildElement("FileData"); child != nullptr;
             child = child->NextSiblingElement("FileData")) {
            file.readXml(child, typeRule, builder);
        }
    }
    // Runs even when no child was read, so it must come after the loop but not depend on it.
    offsets.fileNameData = file.build(builder);
    return offsets;
}

void applyNodeOptions(bolt::Node* node, const SlbWidgetOptions* nodeOptions) {
    NodeReader* nodeReader = NodeReader::getInstance();
    if (node == nullptr || nodeOptions == nullptr || nodeReader == nullptr) return;
    nodeReader->setPropsWithOptions(node, reinterpret_cast<const flatbuffers::Table*>(nodeOptions));
}

bolt::Node* createMissingFileNode(NodeReaderProtocol* reader, const flatbuffers::Table* options,
                                  const std::string& errorText) {
    bolt::Node* node = bolt::Node::create();
    if (node == nullptr) return nullptr;
    // The reader must be non-null and must accept a plain bolt::Node here, not just the node type
    // it normally makes.
    reader->setPropsWithOptions(node, options);
    addMissingResourceLabel(node, errorText);
    return node;
}

}  // namespace studio
