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
    // The largest drawable side in pixels (points x scale) accepted before there is a GL context
    // to ask; the smallest GL_MAX_RENDERBUFFER_SIZE the engine runs with.
    static constexpr int kMaxDrawableSide = 16384;
    // Device-config files are a few lines; anything larger is refused unread.
    static constexpr long kMaxConfigFileBytes = 64 * 1024;

    static const DeviceConfig& config();
    static void configure(const DeviceConfig& config);
    static void reset();  // back to the defaults

    // Applies one setting by key ("model", "idiom", "languages", "screen", "scale",
    // "system_version"). Returns false and leaves the config unchanged for an unknown key or a
    // malformed value, filling `error` when given. Sizes and the scale must be positive as floats
    // and at most kMaxDrawableSide; their product is checked by checkScreen once all are set.
    static bool apply(DeviceConfig& config, const std::string& key, const std::string& value,
                      std::string* error = nullptr);

    // The drawable in pixels for the screen (points x scale, each side truncated as the view
    // does). False when a side is below 1 or above maxSide (GL_MAX_RENDERBUFFER_SIZE of the
    // context, or kMaxDrawableSide before there is one); the outputs are then 0.
    static bool drawableSize(const DeviceConfig& config, int maxSide, int& width, int& height);
    // drawableSize against kMaxDrawableSide, with the reason in `error`.
    static bool checkScreen(const DeviceConfig& config, std::string* error = nullptr);

    // Reads "key = value" lines ('#' starts a comment) into `config`. False, with `error` set,
    // when the file cannot be read, is not a regular file of at most kMaxConfigFileBytes, a line
    // is malformed or the screen it gives is too large; `config` is then unchanged.
    static bool loadFile(const std::string& path, DeviceConfig& config, std::string* error = nullptr);

    // The system's URL opener: records the URL and answers `opensURLs`. reset() forgets them.
    static bool openURL(const std::string& url);
    static std::vector<std::string> openedURLs();
};

}  // namespace sim
