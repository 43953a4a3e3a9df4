#pragma once

#include <map>
#include <string>

namespace bolt::plugin {

class PluginProtocol;
class ProtocolUser;
class ProtocolShare;
class ProtocolSocial;
class ProtocolAds;
class ProtocolAnalytics;
class ProtocolIAP;

// At most one plug-in of each kind, chosen by a map from kind key ("PluginUser", "PluginShare",
// "PluginSocial", "PluginAds", "PluginAnalytics", "PluginIAP") to native class name. The plug-ins
// are the plug-in manager's: this only points to them, loads them through the manager and unloads
// them through it, and the manager tells it when it lets go of one, so that neither registry is
// left pointing to a plug-in that is unloaded (and deleted once no call holds it).
class AgentManager {
public:
    virtual ~AgentManager();
    // Null only when the allocation fails.
    static AgentManager* getInstance();
    static void destroyInstance();

    // The application information dictionary's kind keys as the map.
    virtual bool initFromAppInfo();
    // False for an empty map. Every kind key of the map replaces its field: the plug-in loaded, or
    // null when it fails to load or is of another kind. Other keys are ignored.
    virtual bool init(std::map<std::string, std::string>& conf);
    // Unloads the six plug-ins and clears the fields.
    virtual void purge();

    ProtocolUser* getUserPlugin() { return _user; }
    ProtocolShare* getSharePlugin() { return _share; }
    ProtocolSocial* getSocialPlugin() { return _social; }
    ProtocolAds* getAdsPlugin() { return _ads; }
    ProtocolAnalytics* getAnalyticsPlugin() { return _analytics; }
    ProtocolIAP* getIAPPlugin() { return _iap; }

    // The plug-in manager let go of `plugin`: a field pointing to it is cleared.
    static void pluginDeleted(PluginProtocol* plugin);

private:
    AgentManager() = default;

    ProtocolUser* _user = nullptr;
    ProtocolShare* _share = nullptr;
    ProtocolSocial* _social = nullptr;
    ProtocolAds* _ads = nullptr;
    ProtocolAnalytics* _analytics = nullptr;
    ProtocolIAP* _iap = nullptr;
};

// The application information dictionary's text values that the agent manager reads; the
// application sets them at launch (empty by default).
void setAppInfoValues(const std::map<std::string, std::string>& values);

}  // namespace bolt::plugin
