#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace bolt {

// The names a loader has already warned about, so that one mistake met again and again (a missing
// frame name looked up every frame, a layout with a missing image built for every row of a list)
// is reported once. Only a hash of each name is kept, and at most `capacity` of them: names a
// script makes up without end cannot grow it, and once it is full further names go unreported
// rather than flooding the log. Not thread-safe: its owner uses it from one thread.
class WarnedNames {
public:
    static constexpr std::size_t kDefaultCapacity = 64;

    explicit WarnedNames(std::size_t capacity = kDefaultCapacity) : _capacity(capacity) {}

    // True the first time a name is offered while there is room to remember it: the caller warns
    // then, and stays quiet on every later answer of false.
    bool firstTime(const std::string& name);
    void clear() { _hashes.clear(); }

private:
    std::vector<std::size_t> _hashes;
    std::size_t _capacity;
};

}  // namespace bolt
