#pragma once

// Our stand-in for the smaller device services the game asks about: the advertising identifier,
// the locale's country, the local time zone, the cellular carrier and the network indicator of the
// status bar. Each answers what this machine or sim::Device says unless a test or a flag sets it.

#include <optional>
#include <string>
#include <vector>

namespace sim {

// What the status bar's network indicator shows. Older layouts have one data-network item with a
// type number (1 2G, 2 3G, 3 and 4 4G, 5 Wi-Fi); the layout of the notched models has a row of
// signal views instead: Wi-Fi bars, or a text such as "4G".
struct NetworkIndicator {
    struct SignalView {
        bool wifi = false;
        std::string text;  // of a text view
    };
    bool hasDataNetworkItem = true;
    int dataNetworkType = 5;
    std::vector<SignalView> signalViews{SignalView{true, ""}};
};

class DeviceServices {
public:
    // A UUID text, the same for the whole run; upper-case hexadecimal.
    static std::string advertisingIdentifier();
    // The region of the first preferred language ("en-US" gives "US"); none without one.
    static std::optional<std::string> countryCode();
    // The zone's name ("Europe/Paris") from TZ, /etc/timezone or /etc/localtime, else "GMT".
    static std::string timeZoneName();
    // The zone's abbreviation now ("CET").
    static std::string timeZoneAbbreviation();
    // None: this machine has no cellular provider unless one is set.
    static std::optional<std::string> carrierName();
    static NetworkIndicator networkIndicator();
    // The user-visible device name: this machine's host name unless one is set.
    static std::string deviceName();
    // A device identifier for the game's own use: 40 lower-case hexadecimal digits, the same for
    // the whole run.
    static std::string deviceIdentifier();

    static void setAdvertisingIdentifier(const std::string& identifier);
    static void setCountryCode(const std::optional<std::string>& code);
    static void setTimeZone(const std::string& name, const std::string& abbreviation);
    static void setCarrierName(const std::optional<std::string>& name);
    static void setNetworkIndicator(const NetworkIndicator& indicator);
    static void setDeviceName(const std::string& name);
    static void setDeviceIdentifier(const std::string& identifier);
    // Forgets what was set.
    static void reset();
};

}  // namespace sim
