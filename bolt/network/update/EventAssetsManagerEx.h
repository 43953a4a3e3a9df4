#pragma once

#include <string>

#include "bolt/director/events/EventCustom.h"

namespace bolt {
namespace extension {

class AssetsManagerEx;

// One step of a check or an update, sent by an AssetsManagerEx under its own event name and
// delivered synchronously to the listeners bound to that updater. It lives for one dispatch only.
class EventAssetsManagerEx : public EventCustom {
public:
    // Scripts see these as plain integers.
    enum class EventCode : int {
        NoLocalManifest = 0,
        ManifestDownloadFailed = 1,
        ManifestParseFailed = 2,
        NewVersionFound = 3,
        AlreadyUpToDate = 4,
        UpdateProgress = 5,
        AssetUpdated = 6,
        AssetUpdateFailed = 7,
        UpdateFinished = 8,
        UpdateFailed = 9,
        DecompressFailed = 10,
    };

    EventAssetsManagerEx(const std::string& eventName, AssetsManagerEx* manager, EventCode code,
                         float percent = 0.0f, float percentByFile = 0.0f,
                         const std::string& assetId = std::string(),
                         const std::string& message = std::string(), int curleCode = 0, int curlmCode = 0);
    ~EventAssetsManagerEx() override;

    int getEventCode() const { return static_cast<int>(_code); }
    // The sending updater (not retained).
    AssetsManagerEx* getAssetsManagerEx() const { return _manager; }
    const std::string& getAssetId() const { return _assetId; }
    const std::string& getMessage() const { return _message; }
    int getCURLECode() const { return _curleCode; }
    int getCURLMCode() const { return _curlmCode; }
    float getPercent() const { return _percent; }
    float getPercentByFile() const { return _percentByFile; }

private:
    EventCode _code;
    AssetsManagerEx* _manager;
    std::string _message;
    std::string _assetId;
    int _curleCode;
    int _curlmCode;
    float _percent;
    float _percentByFile;
};

}  // namespace extension
}  // namespace bolt
