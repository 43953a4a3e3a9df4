/*
 * Reads and applies the options of a plain scene node by wrapping the work of the common node
 * reader. When a project is converted, the common options are built first and then referred to
 * from a small outer table. When a layout is loaded, the outer table is unwrapped and its inner
 * table goes back to the same node reader.
 */
#include "bolt/editor-support/layout/readers/SingleNodeReader.h"

#include <new>

#include "bolt/editor-support/layout/readers/NodeReader.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/scene/nodes/Node.h"

namespace studio {

// Named rather than anonymous: the library is built as unity files.
namespace single_node_reader_detail {

const bolt::ObjectFactory::TypeInfo kSingleNodeReaderTypeInfo("SingleNodeReader",
                                                              &SingleNodeReader::createInstance);

// Created by the first getInstance call and shared from then on. Nothing in this file releases it,
// and callers do not own it.
SingleNodeReader* s_singleNodeReader = nullptr;

}  // namespace single_node_reader_detail

SingleNodeReader* SingleNodeReader::getInstance() {
    using single_node_reader_detail::s_singleNodeReader;
    if (s_singleNodeReader == nullptr) s_singleNodeReader = new (std::nothrow) SingleNodeReader();
    return s_singleNodeReader;
}

bolt::Ref* SingleNodeReader::createInstance() {
    return getInstance();
}

flatbuffers::Offset<flatbuffers::Table> SingleNodeReader::createOptionsFromXml(
    const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) {
    NodeReader* nodeReader = NodeReader::getInstance();
    // A null offset tells the caller that no table was written.
    if (builder == nullptr || nodeReader == nullptr) return flatbuffers::Offset<flatbuffers::Table>();
    // The inner table must be finished before the outer one is started, because FlatBuffers cannot
    // nest tables under construction. Rewrapping ".o" changes only the offset's static type.
    flatbuffers::Offset<SlbWidgetOptions> nodeOptions(nodeReader->createOptionsFromXml(element, builder).o);
    return flatbuffers::Offset<flatbuffers::Table>(CreateSlbSingleNodeOptions(*builder, nodeOptions).o);
}

bool SingleNodeReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    // The type named here has to be the one setPropsWithOptions reads the table as.
    return verifyOptionsAs<SlbSingleNodeOptions>(verifier, options);
}

void SingleNodeReader::setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* options) {
    NodeReader* nodeReader = NodeReader::getInstance();
    if (node == nullptr || options == nullptr || nodeReader == nullptr) return;
    // Without its common options the node keeps what its class set.
    const SlbWidgetOptions* nodeOptions = optionsAs<SlbSingleNodeOptions>(options)->nodeOptions();
    if (nodeOptions == nullptr) return;
    nodeReader->setPropsWithOptions(node, reinterpret_cast<const flatbuffers::Table*>(nodeOptions));
}

bolt::Node* SingleNodeReader::createNodeWithOptions(const flatbuffers::Table* options) {
    bolt::Node* node = bolt::Node::create();
    if (node == nullptr) return nullptr;
    // With null options this call does nothing, so the caller still gets a bare node.
    setPropsWithOptions(node, options);
    return node;
}

}  // namespace studio
