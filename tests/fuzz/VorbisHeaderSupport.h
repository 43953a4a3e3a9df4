#pragma once

// The system's sound-file library leaks the Vorbis set-up it made when an Ogg stream turns out
// damaged: on that path it frees its own record of the stream without clearing the Vorbis header
// in it. Once per refused file is enough for libFuzzer to stop checking inputs for leaks after a
// thousand of them, so a sound fuzzer frees what the library left. The library's calls to set a
// header up and to clear one come here first (a program's own definitions take precedence over a
// shared library's), and a header set up during an input and never cleared is cleared at its end
// by clearLeftOverVorbisHeaders(). Only the set-up's own block is kept track of: the header record
// that held it is gone by then, and clearing needs nothing else.
//
// It defines the library's two functions: include it in one file of a fuzzer, and only there.

#include <dlfcn.h>
#include <vorbis/codec.h>

#include <cstdlib>

namespace bolt {
namespace fuzz {
namespace vorbis_headers {

using Call = void (*)(vorbis_info*);

// A decode opens one stream at a time; a few more slots cost nothing.
inline void* setUp[8];

inline Call library(const char* name) {
    auto* call = reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
    if (call == nullptr) std::abort();
    return call;
}

}  // namespace vorbis_headers

// Call at the end of each input, once every stream the input opened is closed.
inline void clearLeftOverVorbisHeaders() {
    static const vorbis_headers::Call clear = vorbis_headers::library("vorbis_info_clear");
    for (void*& slot : vorbis_headers::setUp) {
        if (slot == nullptr) continue;
        vorbis_info left{};
        left.codec_setup = slot;
        slot = nullptr;
        clear(&left);
    }
}

}  // namespace fuzz
}  // namespace bolt

extern "C" void vorbis_info_init(vorbis_info* info) {
    static const bolt::fuzz::vorbis_headers::Call init = bolt::fuzz::vorbis_headers::library("vorbis_info_init");
    init(info);
    if (info->codec_setup == nullptr) return;
    for (void*& slot : bolt::fuzz::vorbis_headers::setUp) {
        if (slot == nullptr) {
            slot = info->codec_setup;
            return;
        }
    }
    std::abort();
}

extern "C" void vorbis_info_clear(vorbis_info* info) {
    static const bolt::fuzz::vorbis_headers::Call clear = bolt::fuzz::vorbis_headers::library("vorbis_info_clear");
    for (void*& slot : bolt::fuzz::vorbis_headers::setUp)
        if (slot == info->codec_setup) slot = nullptr;
    clear(info);
}
