/*
 * Draws child nodes in list order and puts runs of neighbouring armatures into render groups of
 * their own. Adding an armature sets its back pointer to this node, and removal or destruction
 * clears it. Drawing takes its group commands from a list that is kept from frame to frame and
 * grows when a frame has more runs than before.
 */
#include "bolt/editor-support/armature/display/BatchNode.h"

#include <new>

#include "bolt/editor-support/armature/data/detail/CreateRecord.h"
#include "bolt/editor-support/armature/runtime/Armature.h"
#include "bolt/editor-support/armature/utils/SelfDrawingVisit.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/renderer/commands/GroupCommand.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/programs/GLProgramState.h"

namespace studio {

BatchNode::BatchNode() = default;

BatchNode::~BatchNode() {
    // Armatures that outlive the batch node (held elsewhere) must not keep pointing at it.
    for (bolt::Node* child : _children) {
        if (auto* armature = dynamic_cast<Armature*>(child)) {
            if (armature->getBatchNode() == this) armature->setBatchNode(nullptr);
        }
    }
}

BatchNode* BatchNode::create() {
    auto* batchNode = new (std::nothrow) BatchNode();
    return detail::autoreleaseInitialised(batchNode, batchNode && batchNode->init());
}

bool BatchNode::init() {
    const bool result = bolt::Node::init();
    setGLProgramState(
        bolt::GLProgramState::getOrCreateWithGLProgramName(bolt::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    return result;
}

bool BatchNode::addGroupCommand() {
    // Held by pointer, so a command already queued stays at its address when the list grows during
    // a draw.
    std::unique_ptr<bolt::GroupCommand> command(new (std::nothrow) bolt::GroupCommand());
    if (!command) return false;
    _groupCommands.push_back(std::move(command));
    return true;
}

// Runs after the base has added the child, since the parent check is what shows that it was
// accepted.
void BatchNode::adopt(bolt::Node* child) {
    auto* armature = dynamic_cast<Armature*>(child);
    // The base refuses some children (null, one that has a parent already): only those it took.
    if (!armature || armature->getParent() != this) return;
    armature->setBatchNode(this);
    if (_groupCommands.empty()) addGroupCommand();
}

void BatchNode::addChild(bolt::Node* child, int localZOrder, int tag) {
    bolt::Node::addChild(child, localZOrder, tag);
    adopt(child);
}

void BatchNode::addChild(bolt::Node* child, int localZOrder, const std::string& name) {
    bolt::Node::addChild(child, localZOrder, name);
    adopt(child);
}

void BatchNode::removeChild(bolt::Node* child, bool cleanup) {
    if (auto* armature = dynamic_cast<Armature*>(child)) {
        // Done before the base call, which may drop the last reference to the child. An armature
        // under another parent keeps its batch node.
        if (armature->getParent() == this) armature->setBatchNode(nullptr);
    }
    bolt::Node::removeChild(child, cleanup);
}

void BatchNode::removeAllChildrenWithCleanup(bool cleanup) {
    for (bolt::Node* child : _children) {
        if (auto* armature = dynamic_cast<Armature*>(child)) armature->setBatchNode(nullptr);
    }
    bolt::Node::removeAllChildrenWithCleanup(cleanup);
}

void BatchNode::visit(bolt::Renderer* renderer, const bolt::Mat4& parentTransform, uint32_t parentFlags) {
    visitDrawingChildrenItself(this, director(), renderer, parentTransform, parentFlags);
}

void BatchNode::draw(bolt::Renderer* renderer, const bolt::Mat4& transform, uint32_t flags) {
    if (!renderer || _children.empty()) return;
    bool groupOpen = false;
    // Counts the groups used in this draw and so indexes the next free command. For armature,
    // armature, sprite, armature, the first two share command 0 and the last gets command 1.
    std::size_t groupsOpened = 0;
    // Indexes: a visit may change the child list.
    for (std::size_t i = 0; i < _children.size(); ++i) {
        bolt::Node* child = _children[i];
        if (!child) continue;
        if (dynamic_cast<Armature*>(child)) {
            if (!groupOpen && (groupsOpened < _groupCommands.size() || addGroupCommand())) {
                bolt::GroupCommand* group = _groupCommands[groupsOpened++].get();
                group->init(_globalZOrder);
                // Queued before its own queue is pushed, so the command lands in the surrounding
                // queue and not inside itself.
                renderer->queueCommand(group);
                renderer->pushQueueGroup(group->getRenderQueueId());
                groupOpen = true;
            }
            child->visit(renderer, transform, flags);
        } else {
            // Closing the group sends this child to the surrounding queue; the next armature then
            // opens a new group.
            if (groupOpen) {
                renderer->popQueueGroup();
                groupOpen = false;
            }
            child->visit(renderer, transform, flags);
        }
    }
    // A list ending in an armature leaves its group open, and each push needs its pop.
    if (groupOpen) renderer->popQueueGroup();
}

}  // namespace studio
