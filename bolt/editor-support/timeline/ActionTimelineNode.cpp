#include "bolt/editor-support/timeline/ActionTimelineNode.h"

#include <new>

namespace studio {
namespace timeline {

ActionTimelineNode* ActionTimelineNode::create(bolt::Node* root, ActionTimeline* action) {
    auto* node = new (std::nothrow) ActionTimelineNode();
    if (node == nullptr) return nullptr;
    node->init(root, action);
    node->autorelease();
    return node;
}

bool ActionTimelineNode::init() {
    return bolt::Node::init();
}

bool ActionTimelineNode::init(bolt::Node* root, ActionTimeline* action) {
    _root = root;
    _actionTimeline = action;
    if (root != nullptr) {
        // The child list takes its reference before the old parent lets go of its own.
        root->retain();
        root->removeFromParent();
        addChild(root);
        root->release();
    }
    return true;
}

}  // namespace timeline
}  // namespace studio
