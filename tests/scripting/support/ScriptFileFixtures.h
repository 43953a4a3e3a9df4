#pragma once

// Builders of script files for the tests: enciphered files and zip bundles, written with minizip.

#include <minizip/zip.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "bolt/scripting/lua-bindings/host/LuaScriptFiles.h"

namespace bolt {
namespace script_test {

// The signature followed by the XXTEA ciphertext of the text.
inline std::string encipher(const std::string& plain, const std::string& key, const std::string& signature) {
    uint32_t length = 0;
    unsigned char* bytes = xxtea_encrypt_buffer(
        reinterpret_cast<const unsigned char*>(plain.data()), static_cast<uint32_t>(plain.size()),
        reinterpret_cast<const unsigned char*>(key.data()), static_cast<uint32_t>(key.size()), &length);
    std::string out = signature + std::string(reinterpret_cast<const char*>(bytes), length);
    std::free(bytes);
    return out;
}

// A zip archive of the entries (name, contents), deflated; empty when minizip fails.
inline std::string makeZip(const std::vector<std::pair<std::string, std::string>>& entries) {
    char path[] = "/tmp/bolt-script-zip-XXXXXX";
    int fd = ::mkstemp(path);
    if (fd < 0) return std::string();
    ::close(fd);
    zipFile zip = zipOpen64(path, APPEND_STATUS_CREATE);
    bool ok = zip != nullptr;
    for (const auto& entry : entries) {
        if (!ok) break;
        zip_fileinfo info{};
        ok = zipOpenNewFileInZip64(zip, entry.first.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                   Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0) == ZIP_OK &&
             zipWriteInFileInZip(zip, entry.second.data(), static_cast<unsigned>(entry.second.size())) ==
                 ZIP_OK &&
             zipCloseFileInZip(zip) == ZIP_OK;
    }
    if (zip) ok = zipClose(zip, nullptr) == ZIP_OK && ok;
    std::ifstream file(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::remove(path);
    return ok ? bytes : std::string();
}

inline bool writeFile(const std::string& path, const std::string& contents) {
    std::ofstream out(path, std::ios::binary);
    out << contents;
    return static_cast<bool>(out);
}

}  // namespace script_test
}  // namespace bolt
