#pragma once

#include <new>
#include <string>
#include <vector>

#include "bolt/foundation/Clonable.h"
#include "bolt/foundation/Ref.h"

namespace bolt {
namespace legacy_test_objects {

// Records its name in a shared list when it dies, so tests can see who was released and when.
class Plain : public Ref {
public:
    Plain(std::string name, std::vector<std::string>* deaths) : name(std::move(name)), _deaths(deaths) {}
    ~Plain() override {
        if (_deaths) _deaths->push_back(name);
    }
    std::string name;

protected:
    std::vector<std::string>* _deaths;
};

// Clones carry the name with a "+" appended and report to the same list.
class Copyable : public Plain, public Clonable {
public:
    using Plain::Plain;
    Copyable* clone() const override {
        auto* copy = new (std::nothrow) Copyable(name + "+", _deaths);
        if (copy) copy->autorelease();
        return copy;
    }
};

inline std::string nameOf(const Ref* object) {
    const auto* plain = dynamic_cast<const Plain*>(object);
    return plain ? plain->name : std::string(object ? "?" : "null");
}

}  // namespace legacy_test_objects
}  // namespace bolt
