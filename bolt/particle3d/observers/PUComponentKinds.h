#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bolt/particle3d/script/PUScriptTranslator.h"

namespace bolt {

// The table behind a component registry: for each script type name, the translator of the kind's own
// properties and a factory of the kind's class. Names match exactly; anything else finds nothing.
template <class Component>
class PUComponentKinds {
public:
    template <class Kind, class KindTranslator>
    void add(const char* type) {
        _kinds.push_back(
            {type, std::make_unique<KindTranslator>(), []() -> Component* { return Kind::create(); }});
    }

    PUScriptTranslator* getTranslator(const std::string& type) const {
        const Entry* entry = find(type);
        return entry != nullptr ? entry->translator.get() : nullptr;
    }

    // A new autoreleased component, or null for an unknown name.
    Component* create(const std::string& type) const {
        const Entry* entry = find(type);
        return entry != nullptr ? entry->create() : nullptr;
    }

private:
    struct Entry {
        std::string type;
        std::unique_ptr<PUScriptTranslator> translator;
        Component* (*create)();
    };

    const Entry* find(const std::string& type) const {
        for (const Entry& entry : _kinds) {
            if (entry.type == type) {
                return &entry;
            }
        }
        return nullptr;
    }

    std::vector<Entry> _kinds;
};

}  // namespace bolt
