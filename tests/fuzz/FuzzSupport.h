#pragma once

// What every fuzzer shares: a quiet log, and one scratch folder for the files an input is written
// to. A long run feeds the engine millions of refused inputs; their log lines would fill the disk,
// and so would scratch files left behind by every run.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bolt/foundation/Log.h"
#include "sim/AudioOutput.h"

namespace bolt {
namespace fuzz {

// The engine's log lines go nowhere, and so does whatever a library prints on standard output;
// the fuzzer's own report stays on standard error. Nor is there any sound output: a reader that
// makes a sound component would otherwise open the machine's device, and the sound libraries the
// machine happens to have (a sound server's client) would be loaded into the fuzzer, moving what it
// maps after them and with it the inputs a fixed run keeps.
inline void quietLog() {
    setLogToStandardStreams(false);
    std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    sim::AudioOutput::configureNone();
}

namespace detail {

// tools/run-fuzzer.sh names a folder of the run's own in BOLT_FUZZ_SCRATCH, by a path that is the
// same on every machine and in every checkout: the input's file path reaches the readers (they look
// files up beside it, and walk and copy its text), so a path that changed would change what a run
// covers. It is used as it is and left to the runner to remove. Run by hand, a fuzzer makes its own
// folder under TMPDIR on first use and removes it with everything in it when it exits.
struct ScratchFolder {
    std::string path;
    bool own = false;
    ScratchFolder() {
        const char* given = std::getenv("BOLT_FUZZ_SCRATCH");
        if (given && *given) {
            path = given;
            if (path.back() != '/') path += '/';
            return;
        }
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/bolt-fuzz-XXXXXX";
        if (::mkdtemp(&pattern[0]) == nullptr) std::abort();
        path = pattern + "/";
        own = true;
    }
    ~ScratchFolder() {
        if (!own) return;
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

}  // namespace detail

// The folder's path, ending in "/".
inline const std::string& scratchFolder() {
    static const detail::ScratchFolder folder;
    return folder.path;
}

// Writes the bytes to the file of that name in the scratch folder and returns its path.
inline std::string writeScratchFile(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = scratchFolder() + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
    return path;
}

}  // namespace fuzz
}  // namespace bolt
