#pragma once

namespace bolt {

class __String;
class __Dictionary;
class __Array;

// Walks the legacy containers by double dispatch: each container's dispatchToVisitor calls the
// operation for its own type. Every operation does nothing unless overridden, so a visitor only
// writes the cases it cares about.
class DataVisitor {
public:
    virtual ~DataVisitor() = default;
    virtual void visitString(const __String* value) {}
    virtual void visitDictionary(const __Dictionary* value) {}
    virtual void visitArray(const __Array* value) {}
};

}  // namespace bolt
