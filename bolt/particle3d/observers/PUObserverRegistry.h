#pragma once

#include <string>

namespace bolt {

class PUObserver;
class PUScriptTranslator;

// Creates observers by their script type name ("OnClear", "OnCount", ...) and holds the translator of
// each kind; other names, including other letter cases, yield null.
class PUObserverRegistry {
public:
    static PUObserverRegistry* getInstance();

    PUScriptTranslator* getTranslator(const std::string& type) const;
    // A new autoreleased observer of that kind; the caller sets its type.
    PUObserver* createObserver(const std::string& type) const;

private:
    PUObserverRegistry();
    ~PUObserverRegistry();
};

// The name under which the other component families know their registries.
using PUObserverManager = PUObserverRegistry;

}  // namespace bolt
