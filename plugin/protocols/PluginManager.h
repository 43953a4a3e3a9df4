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

// One protocol object per plug-in name; owns them.
class PluginManager {
public:
    virtual ~PluginManager();
    static PluginManager* getInstance();
    static void end();

    PluginProtocol* loadPlugin(const char* name);
    void unloadPlugin(const char* name);

private:
    std::map<std::string, PluginProtocol*> _plugins;
};

}  // namespace bolt::plugin
