#pragma once

#include <map>
#include <string>
#include <vector>

#include "plugin/protocols/PluginProtocol.h"

namespace bolt::plugin {

class AgentManager;

// The social network through its two plug-ins: "UserFacebook" (sign-in, graph requests, app
// events) and "ShareFacebook" (sharing, dialogs, app requests), set up in the agent manager. Each
// operation is a call by name on one of them; codes and messages come back unchanged. An operation
// whose plug-in failed to load does nothing and answers the empty result.
class FacebookAgent {
public:
    using FBInfo = std::map<std::string, std::string>;

    // Made on first use; the first of the two decides the SDK version text sent to the plug-in.
    static FacebookAgent* getInstance();
    static FacebookAgent* getInstanceForScripts();
    // Deletes the agent, and with it the agent manager and both plug-ins.
    static void destroyInstance();

    void login(PluginCallback callback);
    void login(std::string& permissions, PluginCallback callback);
    void logout();
    bool isLoggedIn();
    std::string getAccessToken();
    std::string getPermissionList();
    std::string getUserID();
    std::string getSDKVersion();
    void setSDKVersion(std::string version);

    // A graph request; the result reaches `callback` through its index, which is never reused.
    void api(std::string& path, int method, FBInfo& params, PluginCallback callback);
    void activateApp();
    void logEvent(std::string& eventName);
    void logEvent(std::string& eventName, float valueToSum);
    void logEvent(std::string& eventName, FBInfo& parameters);
    void logEvent(std::string& eventName, float valueToSum, FBInfo& parameters);
    void logPurchase(float amount, std::string& currency, FBInfo& parameters);

    void share(FBInfo& info, PluginCallback callback);
    void dialog(FBInfo& info, PluginCallback callback);
    void webDialog(FBInfo& info, PluginCallback callback);
    void appRequest(FBInfo& info, PluginCallback callback);
    bool canPresentDialogWithParams(FBInfo& info);

    // A copy of the request callback issued under `index`; an empty one for an index never issued.
    PluginCallback requestCallbackAt(int index) const;

    // Graph request methods.
    enum HttpMethod { GET = 0, POST, DELETE };

private:
    FacebookAgent();
    ~FacebookAgent();
    static FacebookAgent* create(const char* sdkVersion);

    AgentManager* _agentManager = nullptr;
    std::vector<PluginCallback> _requestCallbacks;
};

}  // namespace bolt::plugin
