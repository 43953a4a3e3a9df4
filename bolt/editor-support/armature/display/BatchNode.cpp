#include "bolt/editor-support/armature/display/BatchNode.h"

#include "bolt/renderer/commands/GroupCommand.h"

namespace studio {

BatchNode* BatchNode::create() {
    auto* node = new BatchNode();
    if (!node->init()) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

BatchNode::BatchNode() = default;
BatchNode::~BatchNode() = default;

bool BatchNode::init() { return bolt::Node::init(); }

void BatchNode::addChild(bolt::Node* child, int localZOrder, int tag) { bolt::Node::addChild(child, localZOrder, tag); }

void BatchNode::addChild(bolt::Node* child, int localZOrder, const std::string& name) {
    bolt::Node::addChild(child, localZOrder, name);
}

void BatchNode::removeChild(bolt::Node* child, bool cleanup) { bolt::Node::removeChild(child, cleanup); }

void BatchNode::visit(bolt::Renderer*, const bolt::Mat4&, uint32_t) {}
void BatchNode::draw(bolt::Renderer*, const bolt::Mat4&, uint32_t) {}

}  // namespace studio
