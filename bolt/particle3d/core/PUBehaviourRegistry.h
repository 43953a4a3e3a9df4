#pragma once

#include <memory>
#include <string>

namespace bolt {

class PUBehaviour;
class PUScriptTranslator;
class PUSlaveBehaviourTranslator;

// Creates behaviours by type name ("Slave" is the one kind) and holds their script translators.
class PUBehaviourRegistry {
public:
    static PUBehaviourRegistry* getInstance();

    // The kind's translator for exactly "Slave"; null for any other name.
    PUScriptTranslator* getTranslator(const std::string& type);
    // A new autoreleased behaviour of the kind; null for an unknown name.
    PUBehaviour* createBehaviour(const std::string& type);

    PUBehaviourRegistry();
    ~PUBehaviourRegistry();
    PUBehaviourRegistry(const PUBehaviourRegistry&) = delete;
    PUBehaviourRegistry& operator=(const PUBehaviourRegistry&) = delete;

private:
    std::unique_ptr<PUSlaveBehaviourTranslator> _slaveTranslator;
};

}  // namespace bolt
