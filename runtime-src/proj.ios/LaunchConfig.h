#pragma once

// The project configuration the shell reads before the scripts run: "config.json", found through
// the search paths. Only "init_cfg"."isLandscape" (a JSON boolean, true by default) is read here; it
// decides which orientations the root view controller lets the view turn to.

#include <string>

namespace mirbolt {

class LaunchConfig {
public:
    // The one instance; the first call reads "config.json".
    static LaunchConfig* getInstance();

    // Reads `fileName` ("config.json" when empty). A missing or empty file, a parse error or a
    // value of another type leaves the defaults; only a parse error is logged.
    void load(const std::string& fileName);

    bool isLandscape() const { return _isLandscape; }

    // Back to the defaults, to be read again on the next getInstance (tests).
    static void reset();

private:
    LaunchConfig() = default;
    bool _isLandscape = true;
};

}  // namespace mirbolt
