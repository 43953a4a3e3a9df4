#pragma once

#include <cstddef>

namespace bolt {

// A file compiled into the program as bytes (cmake/BoltEmbedFiles.cmake generates the tables).
struct EmbeddedFile {
    const char* name;
    const unsigned char* data;
    std::size_t size;
};

}  // namespace bolt
