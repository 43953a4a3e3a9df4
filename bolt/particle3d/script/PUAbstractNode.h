#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bolt/foundation/Ref.h"

namespace bolt {

class PUAbstractNode;
using PUAbstractNodeList = std::vector<std::unique_ptr<PUAbstractNode>>;

// The compiled form of particle and material scripts that every translator reads. The compiler's
// cache owns the nodes for the life of the process; translators only write `context`.
class PUAbstractNode {
public:
    enum Type : uint32_t {
        Atom = 1,
        Object = 2,
        Property = 3,
    };

    explicit PUAbstractNode(PUAbstractNode* parentNode, Type nodeType) : type(nodeType), parent(parentNode) {}
    virtual ~PUAbstractNode() = default;

    // A deep copy of the same class; the copy keeps this node's parent.
    virtual std::unique_ptr<PUAbstractNode> duplicate() const = 0;
    // The atom's value, the property's name or the object's class name.
    virtual std::string getText() const = 0;

    std::string file;
    uint32_t line = 0;
    Type type;
    PUAbstractNode* parent;  // enclosing object or property; null at the top level
    // The runtime object a translator built from this node (system, technique, emitter, material,
    // ...); a child's translator reads its parent's to attach what it makes. Not owned, and only
    // meaningful during the translation that set it: each translation clears the tree's first.
    Ref* context = nullptr;

    // The context as the kind a translator expects, or null when it holds none or another kind
    // (a node can be reached by translators of more than one family).
    template <class T>
    T* contextAs() const {
        return dynamic_cast<T*>(context);
    }
};

// Clears the context of every node of the lists, nested ones included: what an earlier translation
// left there may be gone, and a node this translation does not reach would otherwise hand it on.
void clearContexts(PUAbstractNodeList& nodes);

class PUAtomAbstractNode : public PUAbstractNode {
public:
    explicit PUAtomAbstractNode(PUAbstractNode* parentNode) : PUAbstractNode(parentNode, Atom) {}

    std::unique_ptr<PUAbstractNode> duplicate() const override;
    std::string getText() const override { return value; }

    std::string value;
    uint32_t id = 0;
};

class PUPropertyAbstractNode : public PUAbstractNode {
public:
    explicit PUPropertyAbstractNode(PUAbstractNode* parentNode) : PUAbstractNode(parentNode, Property) {}

    std::unique_ptr<PUAbstractNode> duplicate() const override;
    std::string getText() const override { return name; }

    std::string name;
    uint32_t id = 0;
    PUAbstractNodeList values;  // atoms, and nested properties where a value had children
};

class PUObjectAbstractNode : public PUAbstractNode {
public:
    explicit PUObjectAbstractNode(PUAbstractNode* parentNode) : PUAbstractNode(parentNode, Object) {}

    std::unique_ptr<PUAbstractNode> duplicate() const override;
    std::string getText() const override { return className; }

    std::map<std::string, std::string> variables;  // never filled by the compiler
    std::string name;                               // empty when the header has none
    std::string className;                          // the object's keyword: "system", "emitter", ...
    std::vector<std::string> baseNames;             // never filled by the compiler
    uint32_t id = 0;
    bool isAbstract = false;  // nested objects flagged so are not translated
    PUAbstractNodeList children;  // the items of the body
    PUAbstractNodeList values;    // the header's words between the name and the body
    PUAbstractNodeList overrideNodes;
};

}  // namespace bolt
