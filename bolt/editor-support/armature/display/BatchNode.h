#pragma once

// A node that draws the armatures added to it inside one render group.

#include <memory>
#include <string>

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
    void addChild(bolt::Node* child, int localZOrder, int tag) override;
    void addChild(bolt::Node* child, int localZOrder, const std::string& name) override;
    void removeChild(bolt::Node* child, bool cleanup) override;
    using bolt::Node::visit;
    void visit(bolt::Renderer* renderer, const bolt::Mat4& parentTransform, uint32_t parentFlags) override;
    using bolt::Node::draw;
    void draw(bolt::Renderer* renderer, const bolt::Mat4& transform, uint32_t flags) override;

protected:
    // Made when the first armature is added.
    std::unique_ptr<bolt::GroupCommand> _groupCommand;
};

}  // namespace studio
