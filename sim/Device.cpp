/*
 * Keeps one process-wide simulated device configuration and a log of opened URLs, and turns text
 * settings into checked configuration values. Text enters through loadFile, which splits a file
 * into keys and values and hands each pair to apply; apply parses into a DeviceConfig the caller
 * owns, and configure then installs such a value as the shared one. Single settings are validated
 * in apply, while the combination of screen and scale is judged by checkScreen through
 * drawableSize. The shared configuration and the URL log sit behind one mutex, and the parsing
 * functions work on the caller's object without taking it.
 */
#include "sim/Device.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <sstream>

namespace sim {

namespace device_detail {
// Held around each call of current() and openedURLs() below. It is not recursive, so a method that
// holds it must not call another one that locks.
std::mutex mutex;
DeviceConfig& current() {
    static DeviceConfig config;
    return config;
}
std::vector<std::string>& openedURLs() {
    static std::vector<std::string> urls;
    return urls;
}

// Strips blanks and line ends from both sides and keeps inner ones: " 2.0 \r" has b = 1 and e = 3,
// so three characters remain. Text of blanks alone gives an empty string, which callers test for.
// Removing '\r' also lets files with CRLF line ends parse.
std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// A positive size or scale. Checked after narrowing, so a value that a float rounds to 0 (or
// to infinity) is refused like any other non-positive one.
bool parseFloat(const std::string& text, float& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // A stop before the terminator means trailing text, so "12abc" and "375 " are both refused.
    // Writing !(v > 0) rather than v <= 0 also refuses NaN, for which each comparison is false.
    if (!end || *end != '\0' || !(v > 0) || v > Device::kMaxDrawableSide) return false;
    const float narrowed = static_cast<float>(v);
    if (!std::isfinite(narrowed) || !(narrowed > 0.0f)) return false;
    out = narrowed;
    return true;
}

// Stream formatting drops trailing zeros, so 375.0 prints as "375" where std::to_string would give
// "375.000000".
std::string formatNumber(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}
}  // namespace device_detail

const DeviceConfig& Device::config() {
    std::lock_guard<std::mutex> lock(device_detail::mutex);
    return device_detail::current();
}

void Device::configure(const DeviceConfig& config) {
    std::lock_guard<std::mutex> lock(device_detail::mutex);
    device_detail::current() = config;
}

void Device::reset() {
    configure(DeviceConfig{});
    // Locked only after configure() has returned, because configure() takes the same non-recursive
    // mutex; locking first would deadlock.
    std::lock_guard<std::mutex> lock(device_detail::mutex);
    device_detail::openedURLs().clear();
}

bool Device::openURL(const std::string& url) {
    std::lock_guard<std::mutex> lock(device_detail::mutex);
    // Recorded before the answer is read, so a URL the configuration refuses still appears in
    // openedURLs().
    device_detail::openedURLs().push_back(url);
    return device_detail::current().opensURLs;
}

std::vector<std::string> Device::openedURLs() {
    std::lock_guard<std::mutex> lock(device_detail::mutex);
    // The qualified name matters: a plain openedURLs() would find this member first and call
    // itself with the mutex held. The list is returned by value, so later openings do not change
    // what the caller got.
    return device_detail::openedURLs();
}

// Each branch validates first and assigns last, which is what keeps the config untouched on
// failure. The value is trimmed here but the key is compared as given, so callers trim the key
// themselves.
bool Device::apply(DeviceConfig& config, const std::string& key, const std::string& rawValue,
                   std::string* error) {
    using namespace device_detail;
    const std::string value = trim(rawValue);
    // Returns false so that a branch can report and leave in one statement; the message is
    // prefixed with the key.
    auto fail = [&](const std::string& why) {
        if (error) *error = key + ": " + why;
        return false;
    };
    if (key == "model") {
        if (value.empty()) return fail("empty model");
        config.model = value;
    } else if (key == "idiom") {
        if (value == "phone")
            config.idiom = Idiom::Phone;
        else if (value == "pad")
            config.idiom = Idiom::Pad;
        else
            return fail("expected phone or pad, got '" + value + "'");
    } else if (key == "languages") {
        // Collected apart from the config so that a list without a usable entry changes nothing.
        // Blank entries are dropped: "en-US, ,fr" gives "en-US" and "fr", in that order, and the
        // order counts because the first is the preferred one.
        std::vector<std::string> langs;
        std::stringstream ss(value);
        std::string item;
        while (std::getline(ss, item, ',')) {
            item = trim(item);
            if (!item.empty()) langs.push_back(item);
        }
        if (langs.empty()) return fail("no language given");
        config.preferredLanguages = langs;
    } else if (key == "screen") {
        // Splits at the first 'x': "375x667" gives x = 3 and the parts "375" and "667". Both must
        // parse before either side is stored.
        const auto x = value.find('x');
        float w = 0, h = 0;
        if (x == std::string::npos || !parseFloat(value.substr(0, x), w) ||
            !parseFloat(value.substr(x + 1), h))
            return fail("expected WIDTHxHEIGHT in points, got '" + value + "'");
        config.screenWidth = w;
        config.screenHeight = h;
    } else if (key == "scale") {
        float s = 0;
        if (!parseFloat(value, s)) return fail("expected a positive number, got '" + value + "'");
        config.scale = s;
    } else if (key == "system_version") {
        if (value.empty()) return fail("empty version");
        config.systemVersion = value;
    } else {
        return fail("unknown setting");
    }
    return true;
}

bool Device::drawableSize(const DeviceConfig& config, int maxSide, int& width, int& height) {
    width = 0;
    height = 0;
    // In double, so no product of accepted floats can overflow before it is compared.
    const double w = std::floor(static_cast<double>(config.screenWidth)) * config.scale;
    // The point size is floored before scaling, and the product is truncated again below. A width
    // of 414.5 at scale 3 gives 414 * 3 = 1242 pixels, not 1243.
    const double h = std::floor(static_cast<double>(config.screenHeight)) * config.scale;
    // The negated comparisons also catch NaN. The upper bound is tested before the casts, so the
    // conversion to int stays in range.
    if (!(w >= 1.0) || !(h >= 1.0) || w > maxSide || h > maxSide) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

bool Device::checkScreen(const DeviceConfig& config, std::string* error) {
    int width = 0, height = 0;
    if (drawableSize(config, kMaxDrawableSide, width, height)) return true;
    if (error) {
        *error = "screen " + device_detail::formatNumber(config.screenWidth) + "x" +
                 device_detail::formatNumber(config.screenHeight) + " at scale " +
                 device_detail::formatNumber(config.scale) + " needs a drawable side between 1 and " +
                 std::to_string(kMaxDrawableSide) + " pixels";
    }
    return false;
}

bool Device::loadFile(const std::string& path, DeviceConfig& config, std::string* error) {
    // Checked on the open file, so what is read is what was checked; non-blocking, so a FIFO
    // put there cannot hang the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    // From here each outcome is collected in `problem` instead of returning at once, so all paths
    // reach the single close below.
    struct stat st {};
    std::string contents;
    std::string problem;
    if (::fstat(fd, &st) != 0) {
        problem = "cannot read " + path;
    } else if (!S_ISREG(st.st_mode)) {
        problem = path + ": not a regular file";
    } else if (st.st_size > kMaxConfigFileBytes) {
        problem = path + ": too large for a device config (at most " + std::to_string(kMaxConfigFileBytes) +
                  " bytes)";
    } else {
        // The file may grow after fstat; reading stops one byte past the bound.
        char buffer[4096];
        while (problem.empty()) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            // A signal can interrupt read() before any data arrives; that is retried, not treated
            // as a failure.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) problem = "cannot read " + path;
            if (n <= 0) break;
            contents.append(buffer, static_cast<size_t>(n));
            // Exactly 65536 bytes still pass, and the following read then returns 0 and ends the
            // loop. Going over sets `problem`, which stops the loop, so contents cannot pass 65536
            // + 4096 bytes.
            if (contents.size() > static_cast<size_t>(kMaxConfigFileBytes)) {
                problem = path + ": too large for a device config";
            }
        }
    }
    ::close(fd);
    if (!problem.empty()) {
        if (error) *error = problem;
        return false;
    }
    std::istringstream in(contents);
    // Lines are applied to a copy, so an error on a late line discards the earlier ones too.
    // Starting from the caller's values means keys absent from the file keep them, and a repeated
    // key takes its last value.
    DeviceConfig updated = config;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counted before blank and comment lines are skipped, so the number in an error matches
        // the line in the file.
        ++number;
        const auto hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        line = device_detail::trim(line);
        if (line.empty()) continue;
        // Only the first '=' separates, so a value may contain more of them. A line without one
        // leaves `why` empty, which selects the generic message below.
        const auto eq = line.find('=');
        std::string why;
        if (eq == std::string::npos ||
            !apply(updated, device_detail::trim(line.substr(0, eq)), line.substr(eq + 1), &why)) {
            if (error)
                *error =
                    path + ":" + std::to_string(number) + ": " + (why.empty() ? "expected key = value" : why);
            return false;
        }
    }
    std::string why;
    // Checked after the last line because screen and scale may come in either order, and a pair
    // that is fine at the end could be too large halfway.
    if (!checkScreen(updated, &why)) {
        if (error) *error = path + ": " + why;
        return false;
    }
    config = updated;
    return true;
}

}  // namespace sim
