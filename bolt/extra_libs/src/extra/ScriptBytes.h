#pragma once

#include <string>

namespace bolt {

// A byte string handed back to scripts: any bytes, zeros included, or nothing at all (nil).
struct ScriptBytes {
    bool present = false;
    std::string bytes;

    static ScriptBytes none() { return ScriptBytes{}; }
    static ScriptBytes of(std::string data) { return ScriptBytes{true, std::move(data)}; }
};

// Where script-given file names may point: the writable folder and the resource search paths.
// Answers the resolved path of an existing regular file inside one of them, else "".
std::string scriptReadableFile(const std::string& name);

}  // namespace bolt
