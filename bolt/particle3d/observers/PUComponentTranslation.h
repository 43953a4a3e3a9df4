#pragma once

#include <string>

#include "bolt/particle3d/script/PUScriptTranslator.h"
#include "bolt/particle3d/script/PUScriptWarnings.h"

namespace bolt {

// Builds the component that an object node of a component family (observers, event handlers)
// describes, the same way for every family:
// 1. the object's type word (the compiler stores it as the object's name) picks the kind: no word, or
//    a word the family does not know, builds nothing (a warning names the line);
// 2. the component is created, given its type, and attached to the object built from the enclosing
//    node, when there is one, before any property is read;
// 3. the first header value, when there is one, becomes its name, and the node's context points to it
//    so that nested objects find it;
// 4. the children are walked in order: a nested object goes to the kind's translator and, when it
//    declines, to the translator the translate manager finds; a property goes to the family's own
//    keywords (`commonProperty`, true when it named one), then to the kind's translator; whatever
//    nobody takes is ignored with a warning naming its line.
// `Family` supplies the types and the registry: Component, Parent, kindTranslator(type),
// create(type), setType(component, type) and attach(parent, component).
template <class Family, class CommonProperty>
typename Family::Component* translateComponentNode(PUScriptCompiler* compiler, PUAbstractNode* node,
                                                   CommonProperty commonProperty) {
    using Component = typename Family::Component;
    using Parent = typename Family::Parent;
    if (node == nullptr || node->type != PUAbstractNode::Object) {
        return nullptr;
    }
    auto* object = static_cast<PUObjectAbstractNode*>(node);
    const std::string& type = object->name;
    PUScriptTranslator* kindTranslator = type.empty() ? nullptr : Family::kindTranslator(type);
    if (kindTranslator == nullptr) warnUnknownKind(object);
    Component* component = kindTranslator != nullptr ? Family::create(type) : nullptr;
    if (component == nullptr) {
        return nullptr;
    }
    Family::setType(component, type);
    if (Parent* parent = object->parent != nullptr ? object->parent->template contextAs<Parent>() : nullptr) {
        Family::attach(parent, component);
    }
    if (!object->values.empty()) {
        component->setName(object->values.front()->getText());
    }
    object->context = component;

    for (auto& child : object->children) {
        PUAbstractNode* item = child.get();
        if (item->type == PUAbstractNode::Object) {
            if (!kindTranslator->handleChildObject(compiler, item)) {
                PUScriptTranslator::translateNestedObject(compiler, item);
            }
        } else if (item->type == PUAbstractNode::Property) {
            if (!commonProperty(component, static_cast<PUPropertyAbstractNode*>(item)) &&
                !kindTranslator->handleChildProperty(compiler, item)) {
                PUScriptTranslator::noteUnexpectedProperty(compiler, item);
            }
        } else {
            PUScriptTranslator::noteUnexpectedAtom(compiler, item);
        }
    }
    return component;
}

}  // namespace bolt
