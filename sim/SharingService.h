#pragma once

// Our stand-in for the multi-platform sharing service. It records the platforms the application
// registered (with the social network's set-up for the platforms that need one: its application
// secret is kept only, never logged), and every share with its parameters. A share stays open
// until a test or the client's console finishes it with a state, as the service's result handler
// would be called.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sim {

// The social network's set-up for one platform.
struct SharePlatformSetup {
    std::string appId;
    std::string appSecret;
    std::string displayName;
    std::string authType;
};

// The image of a share: none, an image in memory (encoded bytes), a local file path or a URL.
struct ShareImage {
    enum class Kind { None, Image, Path, Url };
    Kind kind = Kind::None;
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    std::string location;  // the path or the URL
};

struct ShareParams {
    bool throughClient = false;  // share through the platform's installed client application
    std::optional<std::string> text;
    ShareImage image;
    std::string url;
    std::string title;
    int contentType = 0;
};

// The result handler's states.
enum class ShareState { Begin = 0, Success = 1, Fail = 2, Cancel = 3 };

class SharingService {
public:
    using Configure = std::function<void(int platformCode, SharePlatformSetup& setup)>;
    using ResultHandler = std::function<void(int state, const std::string& error)>;

    struct Share {
        int platformCode = 0;
        ShareParams params;
    };

    // Registers the active platforms in order; `configure` is asked once per platform for its
    // set-up (left empty when it fills nothing in).
    static void registerPlatforms(const std::vector<int>& platformCodes, const Configure& configure);
    static std::vector<int> registeredPlatforms();
    static std::optional<SharePlatformSetup> platformSetup(int platformCode);

    static bool isClientInstalled(int platformCode);
    static void share(int platformCode, const ShareParams& params, ResultHandler handler);

    // Injection: which clients are installed, and the end of the oldest open share (false when
    // none is open). The handler runs on the calling thread, which must be the main thread.
    static void setClientInstalled(int platformCode, bool installed);
    static bool finishShare(int state, const std::string& error = "");

    static std::vector<Share> shares();
    static size_t openShares();
    static void reset();
};

}  // namespace sim
