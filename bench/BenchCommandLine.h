#pragma once

// What the plain benchmark programs share: their flags ("--flag value" or "--flag=value"), the
// process's peak resident memory, the calling thread's CPU time and the median of a run's frame times.

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

// A field of /proc/self/status given in kilobytes ("VmHWM:", "VmRSS:"); -1 when it cannot be read.
inline long statusKilobytes(const char* field) {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    const std::size_t length = std::strlen(field);
    char line[256];
    long kilobytes = -1;
    while (std::fgets(line, sizeof(line), status)) {
        if (std::strncmp(line, field, length) == 0) {
            kilobytes = std::strtol(line + length, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return kilobytes;
}

// The process's peak resident memory (VmHWM) in kilobytes; -1 when it cannot be read.
inline long peakResidentKilobytes() {
    return statusKilobytes("VmHWM:");
}

// The process's resident memory now (VmRSS) in kilobytes; -1 when it cannot be read.
inline long residentKilobytes() {
    return statusKilobytes("VmRSS:");
}

// Seconds of CPU time the calling thread has used.
inline double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The median of the values (the mean of the middle two for an even count); 0 for none.
inline double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

}  // namespace bench
}  // namespace bolt
