#pragma once

// A node that draws the armatures added to it inside render groups: each run of consecutive
// armature children goes into one group, the other children are visited between the groups.

#include <memory>
#include <string>
#include <vector>

#include "bolt/scene/nodes/Node.h"

namespace bolt {
class GroupCommand;
}

namespace studio {

class BatchNode : public bolt::Node {
public:
    static BatchNode* create();

    BatchNode();
    ~BatchNode() override;

    bool init() override;

    using bolt::Node::addChild;
    // An armature child learns its batch node; the first group command is made with the first one.
    void addChild(bolt::Node* child, int localZOrder, int tag) override;
    void addChild(bolt::Node* child, int localZOrder, const std::string& name) override;
    // An armature leaving forgets its batch node.
    void removeChild(bolt::Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    using bolt::Node::visit;
    void visit(bolt::Renderer* renderer, const bolt::Mat4& parentTransform, uint32_t parentFlags) override;
    using bolt::Node::draw;
    void draw(bolt::Renderer* renderer, const bolt::Mat4& transform, uint32_t flags) override;

private:
    void adopt(bolt::Node* child);
    bool addGroupCommand();

    // One per run of armatures in the child list: a command queued twice in a frame would draw its
    // queue twice, and both runs would share one queue, out of order with the children between.
    std::vector<std::unique_ptr<bolt::GroupCommand>> _groupCommands;
};

}  // namespace studio
