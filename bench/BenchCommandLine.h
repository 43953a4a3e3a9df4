#pragma once

// What the plain benchmark programs share: their flags ("--flag value" or "--flag=value") and the
// process's peak resident memory.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace bolt {
namespace bench {

// Calls take(flag, value) for every flag; false for a flag without a value or one take refuses.
template <typename Take>
bool readFlags(int argc, char** argv, Take take) {
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        std::string value;
        const std::size_t equals = flag.find('=');
        if (equals != std::string::npos) {
            value = flag.substr(equals + 1);
            flag = flag.substr(0, equals);
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            return false;
        }
        if (!take(flag, value)) return false;
    }
    return true;
}

// A whole decimal number between low and high.
inline bool parseNumber(const std::string& text, long low, long high, int* out) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || errno || value < low || value > high) return false;
    *out = static_cast<int>(value);
    return true;
}

// VmHWM of /proc/self/status in kilobytes; -1 when it cannot be read.
inline long peakResidentKilobytes() {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    char line[256];
    long kilobytes = -1;
    while (std::fgets(line, sizeof(line), status)) {
        if (std::strncmp(line, "VmHWM:", 6) == 0) {
            kilobytes = std::strtol(line + 6, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return kilobytes;
}

}  // namespace bench
}  // namespace bolt
