#pragma once

#include <string>

namespace bolt {

// A folder opened once by its path, below which the relative paths an archive or an update names
// are opened one name at a time, never following a link. Links on the folder's own path are
// followed: where the caller's folder really is (a Documents folder reached through a link, say)
// is the user's choice. A link inside it is refused, so that nothing found there can send a write
// outside, and no path is looked up again between the check and the use.
class ContainedFolder {
public:
    // Opens the folder at path, made with its missing parents when `create`; isOpen() tells.
    ContainedFolder(const std::string& path, bool create);
    ~ContainedFolder();
    ContainedFolder(const ContainedFolder&) = delete;
    ContainedFolder& operator=(const ContainedFolder&) = delete;

    bool isOpen() const { return _fd >= 0; }
    // Why the folder did not open: the system's reason.
    const std::string& error() const { return _error; }
    // The path it was opened by, ending in '/'.
    const std::string& path() const { return _path; }

    // A descriptor of the folder `relative` below this one ('/' between names, "" for itself),
    // which the caller closes; each missing name is made when `create`. Else -1 and `why`: the first
    // place on the way that is a link or not a folder (errno ENOTDIR; "\"/d/a\" is a link, not a
    // folder"), or the place and the system's reason (errno ENOENT when a name is missing and not
    // `create`).
    int openFolder(const std::string& relative, bool create, std::string* why) const;

    // The folder part of a relative path ("a/b/" of "a/b/c") and its last name ("c").
    static std::string folderPart(const std::string& relative);
    static std::string lastName(const std::string& relative);

private:
    int _fd = -1;
    std::string _path;
    std::string _error;
};

}  // namespace bolt
