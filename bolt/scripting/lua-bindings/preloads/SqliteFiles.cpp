#include "bolt/scripting/lua-bindings/preloads/SqliteFiles.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "bolt/foundation/files/RegularFile.h"

namespace bolt {
namespace lua_sqlite3_files {

// A nested named namespace keeps these helpers apart from other files of the unity build.
namespace sqlite_files_detail {

constexpr const char* kName = "bolt-regular-files";

sqlite3_vfs* inner = nullptr;
sqlite3_vfs layer;

// Looking before the open leaves a moment in which a FIFO can take the file's place, and SQLite's
// own open() would then wait for good. So every open SQLite's system layer makes goes through
// this one (a process-wide setting of that layer, harmless to any other use): it never waits, and
// refuses a FIFO, which no database, journal or folder SQLite opens can be.
int openWithoutWaiting(const char* path, int flags, int mode) {
    const int fd = ::open(path, flags | O_NONBLOCK, mode);
    if (fd < 0) return fd;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) {
        ::close(fd);
        return regular_file::refuseNotRegular(path);
    }
    if ((flags & O_NONBLOCK) == 0) {
        const int now = ::fcntl(fd, F_GETFL);
        if (now >= 0) ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK);
    }
    return fd;
}

int openFile(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    // Temporary files have no name; SQLite makes them itself.
    if (name != nullptr && !regular_file::isRegularOrAbsent(name)) {
        file->pMethods = nullptr;
        return SQLITE_CANTOPEN;
    }
    return inner->xOpen(inner, name, file, flags, outFlags);
}

// Everything else is the default layer's.
int deleteFile(sqlite3_vfs*, const char* name, int syncFolder) {
    return inner->xDelete(inner, name, syncFolder);
}
int checkAccess(sqlite3_vfs*, const char* name, int flags, int* result) {
    return inner->xAccess(inner, name, flags, result);
}
int fullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    return inner->xFullPathname(inner, name, size, out);
}
void* dlOpen(sqlite3_vfs*, const char* name) {
    return inner->xDlOpen(inner, name);
}
void dlError(sqlite3_vfs*, int size, char* message) {
    inner->xDlError(inner, size, message);
}
void (*dlSym(sqlite3_vfs*, void* library, const char* symbol))(void) {
    return inner->xDlSym(inner, library, symbol);
}
void dlClose(sqlite3_vfs*, void* library) {
    inner->xDlClose(inner, library);
}
int randomness(sqlite3_vfs*, int size, char* out) {
    return inner->xRandomness(inner, size, out);
}
int sleepFor(sqlite3_vfs*, int microseconds) {
    return inner->xSleep(inner, microseconds);
}
int currentTime(sqlite3_vfs*, double* now) {
    return inner->xCurrentTime(inner, now);
}
int lastError(sqlite3_vfs*, int size, char* out) {
    return inner->xGetLastError ? inner->xGetLastError(inner, size, out) : 0;
}
int currentTimeInt64(sqlite3_vfs*, sqlite3_int64* now) {
    return inner->xCurrentTimeInt64(inner, now);
}

const char* registerLayer() {
    inner = sqlite3_vfs_find(nullptr);
    // The forwarders need a layer of the second version at least (xCurrentTimeInt64).
    if (inner == nullptr || inner->iVersion < 2) return nullptr;
    if (inner->iVersion >= 3 && inner->xSetSystemCall != nullptr)
        inner->xSetSystemCall(inner, "open", reinterpret_cast<sqlite3_syscall_ptr>(openWithoutWaiting));
    layer = sqlite3_vfs{};
    layer.iVersion = 2;
    layer.szOsFile = inner->szOsFile;
    layer.mxPathname = inner->mxPathname;
    layer.zName = kName;
    layer.xOpen = openFile;
    layer.xDelete = deleteFile;
    layer.xAccess = checkAccess;
    layer.xFullPathname = fullPathname;
    layer.xDlOpen = dlOpen;
    layer.xDlError = dlError;
    layer.xDlSym = dlSym;
    layer.xDlClose = dlClose;
    layer.xRandomness = randomness;
    layer.xSleep = sleepFor;
    layer.xCurrentTime = currentTime;
    layer.xGetLastError = lastError;
    layer.xCurrentTimeInt64 = currentTimeInt64;
    return sqlite3_vfs_register(&layer, 0) == SQLITE_OK ? kName : nullptr;
}

}  // namespace sqlite_files_detail

const char* vfsName() {
    static const char* const name = sqlite_files_detail::registerLayer();
    return name;
}

}  // namespace lua_sqlite3_files
}  // namespace bolt
