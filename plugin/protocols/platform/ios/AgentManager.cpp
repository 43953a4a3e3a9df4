/*
 * Keeps up to one loaded plug-in for each of six kinds, behind a single shared manager. A
 * configuration maps kind keys to class names; init loads them through PluginManager and stores
 * the typed pointers. The pointers do not own anything: purge unloads through PluginManager, and
 * pluginDeleted clears a field whose plug-in is going away.
 */
#include "plugin/protocols/AgentManager.h"

#include <new>

#include "plugin/protocols/PluginManager.h"
#include "plugin/protocols/ProtocolAds.h"
#include "plugin/protocols/ProtocolAnalytics.h"
#include "plugin/protocols/ProtocolIAP.h"
#include "plugin/protocols/ProtocolShare.h"
#include "plugin/protocols/ProtocolSocial.h"
#include "plugin/protocols/ProtocolUser.h"

namespace bolt::plugin {

namespace {

AgentManager* agentManagerInstance = nullptr;

std::map<std::string, std::string>& appInfo() {
    static std::map<std::string, std::string> values;
    return values;
}

constexpr const char* kKindKeys[] = {"PluginUser", "PluginShare", "PluginSocial",
                                     "PluginAds",  "PluginAnalytics", "PluginIAP"};

template <typename Protocol>
void loadInto(Protocol*& field, const std::string& className) {
    // The cast leaves the field null when nothing was loaded or the plug-in is of another kind.
    field = dynamic_cast<Protocol*>(PluginManager::getInstance()->loadPlugin(className.c_str()));
}

template <typename Protocol>
void unload(Protocol*& field) {
    if (!field) return;
    // Through the manager, which owns the plug-in and clears its own entry (and, through
    // pluginDeleted, this field).
    const std::string name = field->getPluginName();
    // The name is copied and the field cleared first, because the unload may destroy the object
    // they come from.
    field = nullptr;
    PluginManager::getInstance()->unloadPlugin(name.c_str());
}

}  // namespace

void setAppInfoValues(const std::map<std::string, std::string>& values) {
    appInfo() = values;
}

AgentManager::~AgentManager() {
    purge();
}

AgentManager* AgentManager::getInstance() {
    if (!agentManagerInstance) agentManagerInstance = new (std::nothrow) AgentManager();
    return agentManagerInstance;
}

void AgentManager::destroyInstance() {
    AgentManager* doomed = agentManagerInstance;
    // The shared pointer stays set while the destructor purges, so pluginDeleted can still reach
    // the fields during the unloads.
    delete doomed;
    agentManagerInstance = nullptr;
}

bool AgentManager::initFromAppInfo() {
    std::map<std::string, std::string> conf;
    for (const char* key : kKindKeys) {
        // Other app info keys are left out, so app info without a known kind gives an empty map
        // and init returns false.
        auto it = appInfo().find(key);
        if (it != appInfo().end()) conf[key] = it->second;
    }
    return init(conf);
}

bool AgentManager::init(std::map<std::string, std::string>& conf) {
    // False means an empty map only: unknown keys are skipped, and a class that fails to load just
    // leaves its field null.
    if (conf.empty()) return false;
    for (const auto& [key, className] : conf) {
        if (key == "PluginUser") loadInto(_user, className);
        else if (key == "PluginShare") loadInto(_share, className);
        else if (key == "PluginSocial") loadInto(_social, className);
        else if (key == "PluginAds") loadInto(_ads, className);
        else if (key == "PluginAnalytics") loadInto(_analytics, className);
        else if (key == "PluginIAP") loadInto(_iap, className);
    }
    return true;
}

void AgentManager::purge() {
    unload(_user);
    unload(_share);
    unload(_social);
    unload(_ads);
    unload(_analytics);
    unload(_iap);
}

void AgentManager::pluginDeleted(PluginProtocol* plugin) {
    if (!agentManagerInstance || !plugin) return;
    auto clear = [plugin](auto*& field) {
        // Compares addresses without calling into the plug-in, which may already be in
        // destruction.
        if (field && static_cast<PluginProtocol*>(field) == plugin) field = nullptr;
    };
    clear(agentManagerInstance->_user);
    clear(agentManagerInstance->_share);
    clear(agentManagerInstance->_social);
    clear(agentManagerInstance->_ads);
    clear(agentManagerInstance->_analytics);
    clear(agentManagerInstance->_iap);
}

}  // namespace bolt::plugin
