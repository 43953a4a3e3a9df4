/*
 * Copies compiled script trees and clears the translation contexts stored in them. Copying is
 * recursive: a node's duplicate builds a node of its own class, and for nested lists the shared
 * helper calls duplicate on each entry and hangs the result under the new owner. Clearing walks
 * the same nesting with a worklist instead of recursion.
 */
#include "bolt/particle3d/script/PUAbstractNode.h"

namespace bolt {

namespace abstract_node_detail {

void duplicateInto(const PUAbstractNodeList& from, PUAbstractNodeList& to, PUAbstractNode* newParent) {
    to.reserve(from.size());
    for (const auto& node : from) {
        std::unique_ptr<PUAbstractNode> copy = node->duplicate();
        // duplicate gives the copy its source's parent, so without this step nested copies would
        // point back into the source tree.
        copy->parent = newParent;
        to.push_back(std::move(copy));
    }
}

}  // namespace abstract_node_detail

void clearContexts(PUAbstractNodeList& nodes) {
    // A walk with a list of its own: the parser bounds nesting, but a walk that cannot overflow the
    // stack need not rely on that.
    std::vector<PUAbstractNodeList*> pending{&nodes};
    while (!pending.empty()) {
        PUAbstractNodeList* list = pending.back();
        // Popped before the nodes are read, since the pushes below may reallocate pending. The
        // list itself lives in its node, so the pointer stays good.
        pending.pop_back();
        for (auto& node : *list) {
            node->context = nullptr;
            if (node->type == PUAbstractNode::Object) {
                auto* object = static_cast<PUObjectAbstractNode*>(node.get());
                pending.push_back(&object->children);
                pending.push_back(&object->values);
                pending.push_back(&object->overrideNodes);
            } else if (node->type == PUAbstractNode::Property) {
                pending.push_back(&static_cast<PUPropertyAbstractNode*>(node.get())->values);
            }
        }
    }
}

std::unique_ptr<PUAbstractNode> PUAtomAbstractNode::duplicate() const {
    auto node = std::make_unique<PUAtomAbstractNode>(parent);
    node->file = file;
    node->line = line;
    node->id = id;
    node->value = value;
    return node;
}

std::unique_ptr<PUAbstractNode> PUPropertyAbstractNode::duplicate() const {
    auto node = std::make_unique<PUPropertyAbstractNode>(parent);
    node->file = file;
    node->line = line;
    node->name = name;
    node->id = id;
    abstract_node_detail::duplicateInto(values, node->values, node.get());
    return node;
}

std::unique_ptr<PUAbstractNode> PUObjectAbstractNode::duplicate() const {
    auto node = std::make_unique<PUObjectAbstractNode>(parent);
    node->file = file;
    node->line = line;
    node->name = name;
    node->className = className;
    node->id = id;
    node->isAbstract = isAbstract;
    // The pointer is copied without a retain, so both nodes name the same runtime object. Copies
    // of atoms and properties start with a null context.
    node->context = context;
    node->variables = variables;
    abstract_node_detail::duplicateInto(children, node->children, node.get());
    abstract_node_detail::duplicateInto(values, node->values, node.get());
    return node;
}

}  // namespace bolt
