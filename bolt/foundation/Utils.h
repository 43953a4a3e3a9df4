#pragma once

#include <string>

namespace bolt {

// Smallest power of two at or above x (x itself when it already is one); 0 for 0.
unsigned int nextPowerOfTwo(unsigned int x);

namespace utils {

// Text to double with at most seven digits after the first '.': the engine's files were written
// with that precision and reading more would make old and new parses disagree. Null gives 0.
double stringToDouble(const char* text);
inline double stringToDouble(const std::string& text) {
    return stringToDouble(text.c_str());
}

// Wall-clock seconds with microseconds.
double currentTimeSeconds();

}  // namespace utils
}  // namespace bolt
