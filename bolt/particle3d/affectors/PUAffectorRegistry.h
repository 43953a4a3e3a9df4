#pragma once

#include <memory>
#include <string>
#include <vector>

namespace bolt {

class PUAffector;
class PUScriptTranslator;

// Maps the affector type names of particle scripts to the translator of that kind and to the
// factory of the affector class. Created on first use, lives until the program exits.
class PUAffectorRegistry {
public:
    static PUAffectorRegistry* getInstance();

    // The kind translator for the type name, or null for a name that is not an affector type.
    PUScriptTranslator* getTranslator(const std::string& typeName) const;
    // A new autoreleased affector of the type (its type name left empty), or null for an unknown
    // name and for the two abstract kinds, which have a translator but no affector.
    PUAffector* createAffector(const std::string& typeName) const;

    PUAffectorRegistry(const PUAffectorRegistry&) = delete;
    PUAffectorRegistry& operator=(const PUAffectorRegistry&) = delete;

private:
    struct Kind {
        const char* typeName;
        std::unique_ptr<PUScriptTranslator> translator;
        // Null for the abstract kinds.
        PUAffector* (*create)();
    };

    PUAffectorRegistry();
    ~PUAffectorRegistry();

    const Kind* find(const std::string& typeName) const;

    std::vector<Kind> _kinds;
};

}  // namespace bolt
