/*
 * Answers small questions about the simulated device from one shared, mutex-guarded State, in
 * which a value that was set takes precedence over a computed one. The two identifiers are
 * generated on first request and stored, so later calls repeat them. The country falls back to the
 * configured languages, and the zone and device name to the host system; these fallbacks are
 * worked out again on each call and not stored. reset() replaces the whole State, which drops set
 * values and generated identifiers alike.
 */
#include "sim/DeviceServices.h"

#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <mutex>
#include <random>

#include "sim/Device.h"

namespace sim {

namespace device_services_detail {
// Overrides and generated values together. An empty optional means "not set" for the identifiers
// and the device name, and an empty string means it for the two zone texts. The country needs its
// own flag, because "no country" is itself a value that can be set.
struct State {
    std::optional<std::string> advertisingId;
    bool countrySet = false;
    std::optional<std::string> country;
    std::string zoneName;
    std::string zoneAbbreviation;
    std::optional<std::string> carrier;
    NetworkIndicator indicator;
    std::optional<std::string> deviceName;
    std::optional<std::string> deviceIdentifier;
};
std::mutex mutex;
State& state() {
    static State s;
    return s;
}

// Fills 16 bytes with the low byte of one generator draw each, then forces the fixed bits: a byte
// 6 of 0xB7 becomes 0x47, and a byte 8 of 0xE5 becomes 0xA5. The text takes 32 digits, 4 hyphens
// and the terminator, hence the 37 characters.
std::string randomUUID() {
    std::random_device device;
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined.
    std::mt19937_64 generator((static_cast<uint64_t>(device()) << 32) ^ device());
    uint8_t bytes[16];
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(generator());
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0f) | 0x40);  // version 4
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
    char text[37];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                  bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

// Accepts "US" or "419" and refuses "Hans". The casts to unsigned char are needed because the
// character tests are undefined for negative values. A language code such as "en" passes as well,
// so the caller has to skip the first part of a tag.
bool isRegion(const std::string& part) {
    if (part.size() == 2)
        return std::isalpha(static_cast<unsigned char>(part[0])) &&
               std::isalpha(static_cast<unsigned char>(part[1]));
    if (part.size() == 3) {
        for (const char c : part) {
            if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        }
        return true;
    }
    return false;
}

std::string systemZoneName() {
    const char* tz = std::getenv("TZ");
    if (tz && *tz) {
        // TZ may start with a colon and may hold a full path. ":/usr/share/zoneinfo/Europe/Paris"
        // loses the colon, then everything through "zoneinfo/", which is 9 characters long. A TZ
        // of just ":" leaves nothing and falls through to the files.
        std::string name = tz[0] == ':' ? tz + 1 : tz;
        const auto zoneinfo = name.find("zoneinfo/");
        if (zoneinfo != std::string::npos) name = name.substr(zoneinfo + 9);
        if (!name.empty()) return name;
    }
    std::ifstream file("/etc/timezone");
    std::string line;
    if (file && std::getline(file, line) && !line.empty()) return line;
    char target[PATH_MAX];
    const ssize_t n = ::readlink("/etc/localtime", target, sizeof target - 1);
    if (n > 0) {
        // readlink() writes no terminator, so the string is built from the returned length. If
        // /etc/localtime is not a symbolic link the call fails and "GMT" is the answer.
        const std::string link(target, static_cast<size_t>(n));
        const auto zoneinfo = link.find("zoneinfo/");
        if (zoneinfo != std::string::npos) return link.substr(zoneinfo + 9);
    }
    return "GMT";
}
}  // namespace device_services_detail

using device_services_detail::mutex;
using device_services_detail::state;

std::string DeviceServices::advertisingIdentifier() {
    std::lock_guard<std::mutex> lock(mutex);
    // Testing and storing under one lock makes simultaneous first callers get the same identifier.
    if (!state().advertisingId) state().advertisingId = device_services_detail::randomUUID();
    return *state().advertisingId;
}

std::string DeviceServices::deviceName() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (state().deviceName) return *state().deviceName;
    }
    // The buffer is zeroed and its last byte kept out of the call, so a host name cut to fit is
    // still terminated.
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0 && host[0] != '\0') return host;
    return "Mirbolt";
}

std::string DeviceServices::deviceIdentifier() {
    std::lock_guard<std::mutex> lock(mutex);
    if (!state().deviceIdentifier) {
        // 40 lower-case hexadecimal digits from two random UUIDs.
        std::string digits;
        // One UUID has 32 digits without its hyphens, so the second pass contributes its first 8
        // and the size test drops the rest.
        while (digits.size() < 40) {
            for (char c : device_services_detail::randomUUID()) {
                if (c != '-' && digits.size() < 40) digits += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
        }
        state().deviceIdentifier = digits;
    }
    return *state().deviceIdentifier;
}

void DeviceServices::setDeviceName(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex);
    // An empty name counts as set and is returned as such, unlike an empty zone name in
    // setTimeZone().
    state().deviceName = name;
}

void DeviceServices::setDeviceIdentifier(const std::string& identifier) {
    std::lock_guard<std::mutex> lock(mutex);
    state().deviceIdentifier = identifier;
}

// The lock ends before Device::config() is called, which locks a mutex of its own, so the two are
// not held together. Only the first language is examined: without a region there, the result is
// empty even if a later language has one.
std::optional<std::string> DeviceServices::countryCode() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (state().countrySet) return state().country;
    }
    const std::vector<std::string>& languages = Device::config().preferredLanguages;
    if (languages.empty()) return std::nullopt;
    // "en-US", "zh-Hans-CN", "pt_BR": the region is the last part of two letters or three digits.
    std::string language = languages.front();
    std::optional<std::string> region;
    size_t start = 0;
    // For "zh-Hans-CN" the parts start at 0, 3 and 8: "zh" is skipped as the language, "Hans" does
    // not qualify, "CN" does, and start = 11 then passes the size of 10. The <= admits one empty
    // part after a trailing separator, where substr() at the size is still valid.
    while (start <= language.size()) {
        size_t end = language.find_first_of("-_", start);
        if (end == std::string::npos) end = language.size();
        const std::string part = language.substr(start, end - start);
        if (start > 0 && device_services_detail::isRegion(part)) {
            std::string upper = part;
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            // Overwritten by each later match, so the last qualifying part wins; it is stored in
            // upper case, so "en-us" gives "US".
            region = upper;
        }
        start = end + 1;
    }
    return region;
}

std::string DeviceServices::timeZoneName() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!state().zoneName.empty()) return state().zoneName;
    }
    return device_services_detail::systemZoneName();
}

// Falls back independently of timeZoneName(): setting just one of the two texts leaves the other
// to the system.
std::string DeviceServices::timeZoneAbbreviation() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!state().zoneAbbreviation.empty()) return state().zoneAbbreviation;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!::localtime_r(&now, &local) || !local.tm_zone) return "GMT";
    return local.tm_zone;
}

std::optional<std::string> DeviceServices::carrierName() {
    std::lock_guard<std::mutex> lock(mutex);
    return state().carrier;
}

NetworkIndicator DeviceServices::networkIndicator() {
    std::lock_guard<std::mutex> lock(mutex);
    return state().indicator;
}

void DeviceServices::setAdvertisingIdentifier(const std::string& identifier) {
    std::lock_guard<std::mutex> lock(mutex);
    state().advertisingId = identifier;
}

void DeviceServices::setCountryCode(const std::optional<std::string>& code) {
    std::lock_guard<std::mutex> lock(mutex);
    // Set even when `code` is empty, which pins "no country" and stops countryCode() from
    // consulting the languages.
    state().countrySet = true;
    state().country = code;
}

void DeviceServices::setTimeZone(const std::string& name, const std::string& abbreviation) {
    std::lock_guard<std::mutex> lock(mutex);
    state().zoneName = name;
    state().zoneAbbreviation = abbreviation;
}

void DeviceServices::setCarrierName(const std::optional<std::string>& name) {
    std::lock_guard<std::mutex> lock(mutex);
    state().carrier = name;
}

void DeviceServices::setNetworkIndicator(const NetworkIndicator& indicator) {
    std::lock_guard<std::mutex> lock(mutex);
    state().indicator = indicator;
}

void DeviceServices::reset() {
    std::lock_guard<std::mutex> lock(mutex);
    // After this the next request for either identifier generates a new one, so "the same for the
    // whole run" holds between resets.
    state() = device_services_detail::State();
}

}  // namespace sim
