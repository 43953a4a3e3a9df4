/*
 * Makes protocol objects for plug-ins by name and keeps them until they are unloaded. A load looks
 * in the manager's map first and turns to the factory on a miss; the factory creates the native
 * object, picks the protocol class from what that object conforms to and registers the pair with
 * the bridge. Unloading and destruction both go through letGo, so the agent manager never keeps a
 * pointer the manager has given up.
 */
#include "plugin/protocols/PluginManager.h"

#include <utility>

#include "bolt/foundation/Ref.h"

#include "plugin/protocols/AgentManager.h"
#include "plugin/protocols/ProtocolAds.h"
#include "plugin/protocols/ProtocolAnalytics.h"
#include "plugin/protocols/ProtocolIAP.h"
#include "plugin/protocols/ProtocolShare.h"
#include "plugin/protocols/ProtocolSocial.h"
#include "plugin/protocols/ProtocolUser.h"
#include "plugin/protocols/platform/ios/PluginBridgeUtils.h"

namespace bolt::plugin {

namespace {
PluginFactory* factoryInstance = nullptr;
PluginManager* managerInstance = nullptr;
}  // namespace

PluginFactory* PluginFactory::getInstance() {
    if (!factoryInstance) factoryInstance = new PluginFactory();
    return factoryInstance;
}

void PluginFactory::destroyInstance() {
    delete factoryInstance;
    factoryInstance = nullptr;
}

// The new object comes back with the reference it was created with. loadPlugin stores it without
// another retain, and letGo releases that one.
PluginProtocol* PluginFactory::createProtocol(const char* name) {
    if (!name || !*name) return nullptr;
    if (!NativePluginClasses::isRegistered(name)) {
        PluginBridgeUtils::log("Class '%.128s' is not a registered plugin and is not loaded", name);
        return nullptr;
    }
    auto object = NativePluginClasses::instantiate(name);
    if (!object) return nullptr;
    PluginProtocol* protocol = nullptr;
    // The first protocol adopted, in this order, decides the kind.
    if (object->conformsTo("InterfaceAds")) {
        protocol = new ProtocolAds();
    } else if (object->conformsTo("InterfaceAnalytics")) {
        protocol = new ProtocolAnalytics();
    } else if (object->conformsTo("InterfaceIAP")) {
        protocol = new ProtocolIAP();
    } else if (object->conformsTo("InterfaceShare")) {
        protocol = new ProtocolShare();
    } else if (object->conformsTo("InterfaceSocial")) {
        protocol = new ProtocolSocial();
    } else if (object->conformsTo("InterfaceUser")) {
        protocol = new ProtocolUser();
    } else {
        PluginBridgeUtils::log("Plugin %s not implements a right protocol", name);
        return nullptr;
    }
    protocol->setPluginName(name);
    // The bridge takes over the native object here, so `object` must not be used after this line.
    PluginBridgeUtils::registerNative(protocol, std::move(object), name);
    return protocol;
}

PluginManager::~PluginManager() {
    // Scripts can end the manager (plugin.PluginManager:end): their handles on it die with it.
    forgetScriptHandles(this);
    // A plug-in that a call still holds outlives the manager.
    for (auto& entry : _plugins) letGo(std::exchange(entry.second, nullptr));
    _plugins.clear();
}

PluginManager* PluginManager::getInstance() {
    if (!managerInstance) managerInstance = new PluginManager();
    return managerInstance;
}

// Ends the factory too; the next getInstance of either makes a new one.
void PluginManager::end() {
    delete managerInstance;
    managerInstance = nullptr;
    PluginFactory::destroyInstance();
}

PluginProtocol* PluginManager::loadPlugin(const char* name) {
    if (!name || !*name) return nullptr;
    auto it = _plugins.find(name);
    // A null entry means the plug-in was unloaded or failed to load. Neither counts as loaded, so
    // each further call tries to create it again.
    if (it != _plugins.end() && it->second) return it->second;
    PluginProtocol* created = PluginFactory::getInstance()->createProtocol(name);
    _plugins[name] = created;
    return created;
}

void PluginManager::unloadPlugin(const char* name) {
    if (!name || !*name) return;
    auto it = _plugins.find(name);
    if (it == _plugins.end() || !it->second) return;
    // The entry is cleared before the release, so a lookup made while the plug-in is being
    // destroyed does not find it. The name stays in the map with a null value.
    letGo(std::exchange(it->second, nullptr));
}

void PluginManager::letGo(PluginProtocol* plugin) {
    if (!plugin) return;
    // Must come before the release, which may delete the plug-in while the agent manager still
    // points to it.
    AgentManager::pluginDeleted(plugin);
    plugin->release();
}

}  // namespace bolt::plugin
