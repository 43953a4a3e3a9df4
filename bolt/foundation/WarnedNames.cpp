/*
 * Remembers offered names by hash so that a repeat is recognised.
 */
#include "bolt/foundation/WarnedNames.h"

#include <algorithm>
#include <functional>

namespace bolt {

bool WarnedNames::firstTime(const std::string& name) {
    const std::size_t hash = std::hash<std::string>()(name);
    // Two names sharing a hash count as one.
    if (std::find(_hashes.begin(), _hashes.end(), hash) != _hashes.end()) return false;
    if (_hashes.size() >= _capacity) return false;
    _hashes.push_back(hash);
    return true;
}

}  // namespace bolt
