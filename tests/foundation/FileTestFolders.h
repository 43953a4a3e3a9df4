#pragma once

#include <ftw.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "bolt/foundation/FileUtils.h"
#include "sim/Paths.h"

namespace bolt {
namespace file_test_folders {

inline int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    return std::remove(path);
}

// A fresh bundle and Documents folder (and its sibling Caches) under one temporary root, made the
// platform's folders for the life of the object. FileUtils is rebuilt around them.
class TempFolders {
public:
    TempFolders() {
        std::string pattern = "/tmp/bolt-files-XXXXXX";
        const char* made = ::mkdtemp(pattern.data());
        if (!made) std::abort();  // never fall back to a shared folder that the destructor would wipe
        root = std::string(made) + "/";
        bundle = root + "bundle/";
        documents = root + "Documents/";
        sim::Paths::makeDirectories(bundle);
        sim::Paths::makeDirectories(documents);
        sim::Paths::setBundle(bundle);
        sim::Paths::setDocuments(documents);
        FileUtils::destroyInstance();
    }
    ~TempFolders() {
        FileUtils::destroyInstance();
        sim::Paths::reset();
        ::nftw(root.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
    TempFolders(const TempFolders&) = delete;
    TempFolders& operator=(const TempFolders&) = delete;

    // Writes a file (making its folders) and returns its full path.
    static std::string write(const std::string& path, const std::string& contents) {
        const auto slash = path.rfind('/');
        if (slash != std::string::npos) sim::Paths::makeDirectories(path.substr(0, slash + 1));
        std::ofstream out(path, std::ios::binary);
        out << contents;
        return path;
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static bool exists(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0;
    }

    std::string root;
    std::string bundle;
    std::string documents;
};

}  // namespace file_test_folders
}  // namespace bolt
