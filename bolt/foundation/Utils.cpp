/*
 * Number helpers that round up to powers of two, parse decimals and read the clock.
 */
#include "bolt/foundation/Utils.h"

#include <sys/time.h>

#include <cstdlib>
#include <cstring>

namespace bolt {

unsigned int nextPowerOfTwo(unsigned int x) {
    // Subtracting first keeps exact powers unchanged: 5 becomes 4, the shifts fill it to 7, and 8
    // returns.
    x = x - 1;
    x = x | (x >> 1);
    x = x | (x >> 2);
    x = x | (x >> 4);
    x = x | (x >> 8);
    x = x | (x >> 16);
    return x + 1;
}

namespace utils {

double stringToDouble(const char* text) {
    if (!text) return 0.0;
    char buffer[256];
    std::strncpy(buffer, text, sizeof(buffer) - 1);
    buffer[sizeof(buffer) - 1] = '\0';
    if (char* dot = std::strchr(buffer, '.')) {
        // Keeps the dot and seven digits, so "1.123456789" is cut to "1.1234567".
        const std::size_t cut = static_cast<std::size_t>(dot - buffer) + 8;
        if (cut < sizeof(buffer)) buffer[cut] = '\0';
    }
    return std::atof(buffer);
}

double currentTimeSeconds() {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1000000.0;
}

}  // namespace utils
}  // namespace bolt
