/*
 * Works out where the bundle, Documents and Caches folders are. A folder given to a setter wins
 * over its environment variable, which wins over the default; the choice is made again on each
 * call, so a later setter or reset takes effect at once. The two set folders are shared state
 * under one mutex, and an empty string means not set. caches() builds on documents(), so both
 * follow the same override.
 */
#include "sim/Paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#ifndef MIRBOLT_DEFAULT_BUNDLE
#define MIRBOLT_DEFAULT_BUNDLE "bundle/"
#endif

namespace sim {

namespace paths_detail {
std::mutex mutex;
std::string bundle;
std::string documents;

// An empty path stays empty rather than becoming "/", because callers read empty as "not set".
std::string withSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir.push_back('/');
    return dir;
}

std::string fromEnv(const char* name) {
    const char* v = std::getenv(name);
    return (v && *v) ? withSlash(v) : std::string();
}

// A folder in the shared temporary directory is only used when it is ours alone: another user
// could have made it first (or left a link there) to read or plant our files.
std::string privateTemporaryBase() {
    std::string tmp = fromEnv("TMPDIR");
    if (tmp.empty()) tmp = "/tmp/";
    const std::string dir = tmp + "mirbolt-" + std::to_string(static_cast<unsigned long>(::geteuid()));
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "Paths: cannot create %s; no Documents folder\n", dir.c_str());
        return std::string();
    }
    // mkdir may have met an existing entry, so it is examined here. lstat looks at a link itself,
    // not its target, so a link fails S_ISDIR. Mask 077 rejects any group or other permission:
    // 0700 passes, 0750 does not.
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0) {
        std::fprintf(stderr,
                     "Paths: %s is not a private folder of this user (mode 0700); no Documents folder. "
                     "Set HOME, XDG_DATA_HOME or MIRBOLT_DOCUMENTS\n",
                     dir.c_str());
        return std::string();
    }
    return dir + "/";
}

// Empty when there is no safe place.
std::string defaultDocuments() {
    std::string base = fromEnv("XDG_DATA_HOME");
    if (base.empty()) {
        const std::string home = fromEnv("HOME");
        base = home.empty() ? privateTemporaryBase() : home + ".local/share/";
        if (base.empty()) return std::string();
    }
    return base + "mirbolt/Documents/";
}
}  // namespace paths_detail

bool Paths::makeDirectories(const std::string& dir) {
    if (dir.empty()) return false;
    std::string partial;
    for (std::size_t i = 0; i < dir.size(); ++i) {
        partial.push_back(dir[i]);
        // For "/a/b/" this makes "/a/" and then "/a/b/". The leading "/" is skipped, and the size
        // test covers a last part without a slash.
        if ((dir[i] == '/' && i > 0) || i + 1 == dir.size()) {
            if (::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
    }
    // mkdir reports EEXIST for a plain file too, so only stat can confirm that a folder is there.
    struct stat st {};
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Paths::bundle() {
    std::lock_guard<std::mutex> lock(paths_detail::mutex);
    if (!paths_detail::bundle.empty()) return paths_detail::bundle;
    std::string env = paths_detail::fromEnv("MIRBOLT_BUNDLE");
    return env.empty() ? paths_detail::withSlash(MIRBOLT_DEFAULT_BUNDLE) : env;
}

std::string Paths::documents() {
    std::string dir;
    {
        // The lock covers only the copy, so other threads do not wait while folders are made.
        std::lock_guard<std::mutex> lock(paths_detail::mutex);
        dir = paths_detail::documents;
    }
    if (dir.empty()) dir = paths_detail::fromEnv("MIRBOLT_DOCUMENTS");
    if (dir.empty()) dir = paths_detail::defaultDocuments();
    if (!dir.empty()) makeDirectories(dir);
    return dir;
}

std::string Paths::caches() {
    std::string docs = documents();
    if (docs.empty()) return docs;
    // ".../Documents/" -> ".../Caches/"
    std::string parent = docs.substr(0, docs.size() - 1);
    // With the trailing slash gone, rfind finds the one before the last name: "/data/save/" gives
    // "/data/" and then "/data/Caches/".
    const auto slash = parent.rfind('/');
    parent = (slash == std::string::npos) ? std::string() : parent.substr(0, slash + 1);
    std::string dir = parent + "Caches/";
    makeDirectories(dir);
    return dir;
}

void Paths::setBundle(const std::string& dir) {
    std::lock_guard<std::mutex> lock(paths_detail::mutex);
    paths_detail::bundle = paths_detail::withSlash(dir);
}

void Paths::setDocuments(const std::string& dir) {
    std::lock_guard<std::mutex> lock(paths_detail::mutex);
    paths_detail::documents = paths_detail::withSlash(dir);
}

void Paths::reset() {
    std::lock_guard<std::mutex> lock(paths_detail::mutex);
    paths_detail::bundle.clear();
    paths_detail::documents.clear();
}

}  // namespace sim
