#pragma once

// Our stand-in for the platform's alert view, activity indicator and vibration. It records what
// the game shows; a test or the client's console presses an alert's button as the player would.

#include <functional>
#include <string>
#include <vector>

namespace sim {

class AlertView {
public:
    struct Alert {
        std::string title;
        std::string message;
        std::vector<std::string> buttons;  // the cancel button first, when there is one
        bool shown = false;
    };
    // Called on the main thread with the pressed button's index (0-based).
    using ButtonHandler = std::function<void(int index)>;

    // At most one alert exists; false (and nothing changes) when one does.
    static bool create(const std::string& title, const std::string& message, const std::string* cancelTitle);
    // The new button's index; -1 without an alert.
    static int addButton(const std::string& title);
    static bool show(ButtonHandler handler);
    // Removes the alert without a press; false without one.
    static bool dismiss();
    static bool exists();
    static Alert current();

    // Injection: the player presses button `index` of the shown alert. The alert is gone before
    // the handler runs. False when no alert is shown or the index is not one of its buttons.
    static bool press(int index);

    static void showActivityIndicator();
    static void hideActivityIndicator();
    static bool activityIndicatorShown();
    static int activityIndicatorsCreated();

    static void vibrate();
    static int vibrations();

    static void reset();
};

// Our stand-in for the reachability monitors: what the local Wi-Fi, the internet connection and a
// host name report. Everything is reachable through Wi-Fi unless a test or the console says
// otherwise.
class Reachability {
public:
    enum Status { kNotReachable = 0, kViaWWAN = 1, kViaWiFi = 2 };

    static Status localWiFi();
    static Status internetConnection();
    static Status host(const std::string& hostName);

    static void setLocalWiFi(Status status);
    static void setInternetConnection(Status status);
    // A host without its own status follows the internet connection.
    static void setHost(const std::string& hostName, Status status);
    static void reset();
};

}  // namespace sim
