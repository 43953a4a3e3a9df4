#pragma once

#include <optional>
#include <string>

#include "sim/NativeValue.h"

namespace sim {

// Our stand-in for the platform's JSON writer and reader: a dictionary or an array of texts, numbers,
// booleans, nil (null) and nested containers becomes JSON text. Anything else (data, opaque
// objects, a number that is not finite, a top level that is not a container) cannot be written:
// the answer is then empty and `error` says why, as the platform's error would.
class JSONSerialization {
public:
    // Containers nest at most this deep in text that is read.
    static constexpr int kMaxReadDepth = 512;

    // The value of UTF-8 JSON text: objects become dictionaries (the last of repeated keys wins),
    // integers 'q' numbers (beyond the signed range 'Q'), other numbers 'd', true and false 'B',
    // null nil. With `allowFragments` the top level may be any value, else only an object or an
    // array. Empty (and `error` set) for malformed text, invalid UTF-8, content after the value,
    // nesting deeper than kMaxReadDepth, or a number beyond a double's range.
    static std::optional<NativeValue> JSONObjectWithData(const std::string& data, bool allowFragments,
                                                         std::string* error = nullptr);

    // `prettyPrinted` indents by two blanks and writes "key" : value, as the platform does; keys
    // come in their sorted order.
    static std::optional<std::string> dataWithJSONObject(const NativeValue& object, bool prettyPrinted,
                                                         std::string* error = nullptr);
};

}  // namespace sim
