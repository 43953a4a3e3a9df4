/*
 * Declares the calls made to an advertising plug-in and the places where answers can go: a
 * listener for ad results and points, and a stored callback. Each holds one value, so setting a
 * new one replaces the old.
 */
#pragma once

#include <map>
#include <string>

#include "plugin/protocols/PluginProtocol.h"

namespace bolt::plugin {

class ProtocolAds;

class ProtocolAdsListener {
public:
    virtual ~ProtocolAdsListener() = default;
    virtual void onAdsResult(int code, const char* message) = 0;
    virtual void onPlayerGetPoints(ProtocolAds* plugin, int points) = 0;
};

// Advertising: forwards to a native class adopting "InterfaceAds".
class ProtocolAds : public PluginProtocol {
public:
    // Where an ad view goes on the screen.
    enum AdsPos {
        // Values run from 0 to 6 in this order, and showAds takes the position as a plain int, so
        // reordering them changes what existing callers ask for.
        kPosCenter = 0,
        kPosTop,
        kPosTopLeft,
        kPosTopRight,
        kPosBottom,
        kPosBottomLeft,
        kPosBottomRight,
    };

    ~ProtocolAds() override;

    void configDeveloperInfo(const std::map<std::string, std::string>& info);
    void showAds(const std::map<std::string, std::string>& info, int position);
    void hideAds(const std::map<std::string, std::string>& info);
    void queryPoints();
    void spendPoints(int points);

    // Kept as a bare pointer: set it to null before the listener is deleted.
    void setAdsListener(ProtocolAdsListener* listener) { _listener = listener; }
    ProtocolAdsListener* getAdsListener() const { return _listener; }
    void setCallback(PluginCallback callback) { _callback = std::move(callback); }
    const PluginCallback& getCallback() const { return _callback; }

private:
    ProtocolAdsListener* _listener = nullptr;
    PluginCallback _callback;
};

}  // namespace bolt::plugin
