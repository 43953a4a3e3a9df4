/*
 * Writes the options common to layout nodes and applies them to a node of whatever class. The XML
 * side is left to WidgetReader::buildCommonOptions; the other direction unpacks the table into a
 * CommonOptionValues and calls the node's setters one by one. Node3DReader and ProjectNodeReader
 * call both directions for their nested common options, so a change to a setter here reaches their
 * nodes too.
 */
#include "bolt/editor-support/layout/readers/NodeReader.h"

#include <new>

#include "bolt/editor-support/layout/readers/ObjectExtensionData.h"
#include "bolt/editor-support/layout/readers/WidgetReader.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/ui/widgets/Widget.h"

namespace studio {

// Named rather than anonymous: the library is built as unity files.
namespace node_reader_detail {

const bolt::ObjectFactory::TypeInfo kNodeReaderTypeInfo("NodeReader", &NodeReader::createInstance);

NodeReader* s_nodeReader = nullptr;

}  // namespace node_reader_detail

NodeReader* NodeReader::getInstance() {
    if (node_reader_detail::s_nodeReader == nullptr)
        node_reader_detail::s_nodeReader = new (std::nothrow) NodeReader();
    return node_reader_detail::s_nodeReader;
}

bolt::Ref* NodeReader::createInstance() {
    return getInstance();
}

flatbuffers::Offset<flatbuffers::Table> NodeReader::createOptionsFromXml(
    const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) {
    if (builder == nullptr) return flatbuffers::Offset<flatbuffers::Table>();
    // The false leaves out the callback type and name, which only widgets use.
    return flatbuffers::Offset<flatbuffers::Table>(
        WidgetReader::buildCommonOptions(element, builder, false).o);
}

bool NodeReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return verifyOptionsAs<SlbWidgetOptions>(verifier, options);
}

// Does nothing for a null node or null options. The table must be a SlbWidgetOptions; a reader
// with its own table type has to pass the nested one.
void NodeReader::setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* options) {
    if (node == nullptr || options == nullptr) return;
    const SlbWidgetOptions* table = optionsAs<SlbWidgetOptions>(options);
    const CommonOptionValues v = CommonOptionValues::read(*table);

    node->setName(v.name);
    node->setPosition(v.position);
    // The usual defaults are skipped: a sprite's or a particle system's own values stay.
    if (v.scale.x != 1.0f) node->setScaleX(v.scale.x);
    if (v.scale.y != 1.0f) node->setScaleY(v.scale.y);
    if (v.rotationSkew.x != 0.0f) node->setRotationSkewX(v.rotationSkew.x);
    if (v.rotationSkew.y != 0.0f) node->setRotationSkewY(v.rotationSkew.y);
    // One component off 0.5 is enough to set the pair: (0.5, 0) is applied whole, while (0.5, 0.5)
    // leaves the anchor of the node's class.
    if (v.anchorPoint.x != 0.5f || v.anchorPoint.y != 0.5f) node->setAnchorPoint(v.anchorPoint);
    if (v.zOrder != 0) node->setLocalZOrder(v.zOrder);
    // Visibility is only switched off here; a visible entry does not show a node that is already
    // hidden.
    if (!v.visible) node->setVisible(false);
    // Size, colour, tag, name and position are set without a test against a default, so they
    // replace what the node's class chose.
    node->setContentSize(v.size);
    if (v.alpha != 255) node->setOpacity(v.alpha);
    node->setColor(v.color);
    node->setTag(v.tag);
    // Sets a fresh user object on each call, so applying options again replaces the earlier text
    // and action tag.
    ObjectExtensionData::attachTo(node, v.customProperty, v.actionTag);
    node->setCascadeColorEnabled(true);
    node->setCascadeOpacityEnabled(true);
    applyLayoutComponent(node, table);
}

bolt::Node* NodeReader::createNodeWithOptions(const flatbuffers::Table* options) {
    // Without options the widget is returned with no properties set.
    bolt::ui::Widget* node = bolt::ui::Widget::create();
    if (node == nullptr) return nullptr;
    setPropsWithOptions(node, options);
    return node;
}

void NodeReader::applyLayoutComponent(bolt::Node* node, const SlbWidgetOptions* options) {
    WidgetReader::applyLayoutComponent(node, options);
}

}  // namespace studio
