/*
 * Builds a node that takes over a loaded tree as its child and remembers the tree's root and its
 * action through weak links. The created node is autoreleased, so the caller has to add it to a
 * parent or retain it to keep it alive.
 */
#include "bolt/editor-support/timeline/ActionTimelineNode.h"

#include <new>

#include "bolt/editor-support/timeline/ActionTimeline.h"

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
    // Without a root the node stays childless but still remembers the action.
    if (root != nullptr) {
        // The child list takes its reference before the old parent lets go of its own.
        root->retain();
        root->removeFromParent();
        addChild(root);
        root->release();
    }
    return true;
}

void ActionTimelineNode::setRoot(bolt::Node* root) {
    _root = root;
}

bolt::Node* ActionTimelineNode::getRoot() const {
    return _root.get();
}

void ActionTimelineNode::setActionTimeline(ActionTimeline* action) {
    _actionTimeline = action;
}

ActionTimeline* ActionTimelineNode::getActionTimeline() const {
    return _actionTimeline.get();
}

}  // namespace timeline
}  // namespace studio
