#pragma once

#include <string>

namespace bolt {

// The platform's busy indicator, alert dialog, URL opening, vibration and device facts for
// scripts. Main thread only. At most one alert exists at a time: created, given buttons, shown with
// a listener, and ended by a button press or cancelAlert.
class Native {
public:
    // How a script listener hears of a pressed button (1-based, the cancel button first):
    // installed by the script host, which owns the handler ids.
    using AlertSink = void (*)(int listener, int buttonIndex);
    static void setAlertSink(AlertSink sink);

    static void showActivityIndicator();
    static void hideActivityIndicator();
    // Nothing when an alert exists. An empty cancel title means no cancel button.
    static void createAlert(const std::string& title, const std::string& message,
                            const std::string& cancelButtonTitle);
    // The new button's index; 0 without an alert. An empty title is "Button".
    static int addAlertButton(const std::string& buttonTitle);
    // Shows the alert; the listener (a handler id the alert then owns) hears of the press. Without
    // an alert the listener is released at once.
    static void showAlert(int listener);
    // Removes the alert without telling the listener, which is released.
    static void cancelAlert();
    static void openURL(const std::string& url);
    static std::string getInputText(const std::string& title, const std::string& message,
                                    const std::string& defaultValue);
    static std::string getOpenUDID();
    static std::string getDeviceName();
    static void vibrate();
};

// Reachability questions for scripts; the answers use the constants kBTNetworkStatus*.
class Network {
public:
    enum Status { kNotReachable = 0, kReachableViaWiFi = 1, kReachableViaWWAN = 2 };

    static bool isLocalWiFiAvailable();
    static bool isInternetConnectionAvailable();
    static bool isHostNameReachable(const std::string& hostName);
    static int getInternetConnectionStatus();
};

}  // namespace bolt
