#pragma once

#include <string>
#include <vector>

namespace sim {

enum class Idiom { Phone, Pad };

// Facts the device frameworks would answer: model identifier, idiom, preferred languages and the
// screen. Set from a small "key = value" file, from command-line flags, or directly by tests.
struct DeviceConfig {
    std::string model = "iPhone10,1";
    Idiom idiom = Idiom::Phone;
    std::vector<std::string> preferredLanguages{"en-US"};
    // Screen size in points, in the portrait orientation the device reports, and its scale.
    float screenWidth = 375.0f;
    float screenHeight = 667.0f;
    float scale = 2.0f;
    std::string systemVersion = "11.0";
    // Whether the system agrees to open the URLs handed to it.
    bool opensURLs = true;
};

class Device {
public:
    static const DeviceConfig& config();
    static void configure(const DeviceConfig& config);
    static void reset();  // back to the defaults

    // Applies one setting by key ("model", "idiom", "languages", "screen", "scale",
    // "system_version"). Returns false and leaves the config unchanged for an unknown key or a
    // malformed value, filling `error` when given.
    static bool apply(DeviceConfig& config, const std::string& key, const std::string& value,
                      std::string* error = nullptr);

    // Reads "key = value" lines ('#' starts a comment) into `config`. False, with `error` set,
    // when the file cannot be read or a line is malformed; `config` is then unchanged.
    static bool loadFile(const std::string& path, DeviceConfig& config, std::string* error = nullptr);

    // The system's URL opener: records the URL and answers `opensURLs`. reset() forgets them.
    static bool openURL(const std::string& url);
    static std::vector<std::string> openedURLs();
};

}  // namespace sim
