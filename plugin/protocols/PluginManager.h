#pragma once

#include <map>
#include <string>

#include "plugin/protocols/PluginProtocol.h"

namespace bolt::plugin {

// Turns a registered native class name into a protocol object paired with a new instance.
class PluginFactory {
public:
    virtual ~PluginFactory() = default;
    static PluginFactory* getInstance();
    static void destroyInstance();
    // Null for an empty name, a class that is not registered, or one adopting no known protocol.
    PluginProtocol* createProtocol(const char* name);
};

// One protocol object per plug-in name; owns a reference to each. Unloading a plug-in (or ending
// the manager) takes it out at once; it is deleted then, or, when a call on it is under way (a
// script's call, a result it reports), once that call lets go of it.
class PluginManager {
public:
    virtual ~PluginManager();
    static PluginManager* getInstance();
    static void end();

    PluginProtocol* loadPlugin(const char* name);
    void unloadPlugin(const char* name);

private:
    // Tells the agent manager, which points to the plug-in too, and lets go of the manager's
    // reference.
    static void letGo(PluginProtocol* plugin);

    std::map<std::string, PluginProtocol*> _plugins;
};

}  // namespace bolt::plugin
