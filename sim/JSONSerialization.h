#pragma once

#include <optional>
#include <string>

#include "sim/NativeValue.h"

namespace sim {

// Our stand-in for the platform's JSON writer: a dictionary or an array of texts, numbers,
// booleans, nil (null) and nested containers becomes JSON text. Anything else (data, opaque
// objects, a number that is not finite, a top level that is not a container) cannot be written:
// the answer is then empty and `error` says why, as the platform's error would.
class JSONSerialization {
public:
    // `prettyPrinted` indents by two blanks and writes "key" : value, as the platform does; keys
    // come in their sorted order.
    static std::optional<std::string> dataWithJSONObject(const NativeValue& object, bool prettyPrinted,
                                                         std::string* error = nullptr);
};

}  // namespace sim
