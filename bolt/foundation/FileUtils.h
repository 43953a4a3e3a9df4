#pragma once

#include <sys/types.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "bolt/foundation/Data.h"
#include "bolt/foundation/Value.h"

namespace bolt {

// The one way the engine and the scripts reach files. A short resource name is turned into a full
// path by trying every search path with every resolution-order directory (after mapping it through
// the filename-lookup dictionary); what is found is remembered until the lists change.
// The platform subclass answers where the writable folder is, whether a full path exists, how a
// directory and a file become a path inside the application bundle, and reads property lists.
class FileUtils {
public:
    // Creates the platform subclass on first use; null when it cannot be set up.
    static FileUtils* getInstance();
    static void destroyInstance();

    virtual ~FileUtils();

    virtual void purgeCachedEntries();

    // Text read: the bytes up to the first NUL; empty on failure.
    virtual std::string getStringFromFile(const std::string& filename);
    // Binary read; null Data on failure.
    virtual Data getDataFromFile(const std::string& filename);
    // Whole-file read (the mode is an fopen read mode; every read is binary here); the caller frees.
    // Null (size 0) on failure: silently when there is no such file, else after one warning
    // (files/RegularFile.h): a FIFO or a device is refused, never waited on.
    virtual unsigned char* getFileData(const std::string& filename, const char* mode, ssize_t* size);
    // One entry of a zip archive on disk, by exact name; the caller frees. Null (size 0) on failure.
    virtual unsigned char* getFileDataFromZip(const std::string& zipFilePath, const std::string& filename,
                                              ssize_t* size);

    // Empty when not found. Absolute names come back unchanged.
    virtual std::string fullPathForFilename(const std::string& filename);

    // The one warning a loader logs for a file it was asked for and did not find: the name as the
    // caller gave it and, for a relative name, that no search path holds it. `loader` leads the line.
    void warnFileNotFound(const char* loader, const std::string& filename) const;
    // fullPathForFilename for a loader: "" after that warning when the file is not there (an
    // absolute name is checked too).
    std::string fullPathOrWarn(const char* loader, const std::string& filename);

    // The name the filename-lookup dictionary gives filename (filename itself without an entry):
    // what fullPathForFilename and fullPathFromRelativeFile look for in its place. Public so that
    // readers of outside files can check where a name they were given really leads.
    virtual std::string lookupFilenameAlias(const std::string& filename);

    virtual void loadFilenameLookupDictionaryFromFile(const std::string& filename);
    virtual void setFilenameLookupDictionary(const ValueMap& filenameLookupDict);
    virtual std::string fullPathFromRelativeFile(const std::string& filename,
                                                 const std::string& relativeFile);

    virtual void setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder);
    virtual void addSearchResolutionsOrder(const std::string& order, bool front = false);
    virtual const std::vector<std::string>& getSearchResolutionsOrder() const;

    virtual void setSearchPaths(const std::vector<std::string>& searchPaths);
    virtual const std::vector<std::string>& getSearchPaths() const;
    void addSearchPath(const std::string& path, bool front = false);
    void setDefaultResourceRootPath(const std::string& path);
    // The folder a search path names, as the file system opens it: relative search paths (the empty
    // one included) are looked up where the platform keeps relative resources.
    virtual std::string searchPathFolder(const std::string& searchPath) const;

    virtual std::string getWritablePath() const = 0;
    virtual void setWritablePath(const std::string& writablePath);

    virtual void setPopupNotify(bool notify);
    virtual bool isPopupNotify() const;

    // Unpacks a zip archive on disk into destDir (which must end with "/") with
    // zip_extraction::extractArchive: an archive holding an entry that would land outside destDir
    // (or any other name or size that extraction refuses) is refused whole before anything is written.
    // Links on destDir's own path are followed; a link inside it is never written through.
    virtual bool uncompressDir(const std::string& zipFilePath, const std::string& destDir);

    // Property lists: the base class reads nothing; the platform subclass does.
    virtual ValueMap getValueMapFromFile(const std::string& filename);
    // The same, telling a file that could not be read (false: its reader has warned, naming the
    // file and why) from one that was read and holds an empty dictionary (true).
    virtual bool readValueMapFromFile(const std::string& filename, ValueMap* out);
    virtual ValueMap getValueMapFromData(const char* filedata, int filesize);
    virtual bool writeToFile(const ValueMap& dict, const std::string& fullPath);
    virtual ValueVector getValueVectorFromFile(const std::string& filename);

    virtual bool isFileExist(const std::string& filename);
    virtual bool isAbsolutePath(const std::string& path) const;
    virtual bool isDirectoryExist(const std::string& dirPath);
    virtual bool createDirectory(const std::string& dirPath);
    // The path must end with "/"; the tree is removed depth first without following links.
    virtual bool removeDirectory(const std::string& dirPath);
    virtual bool removeFile(const std::string& filepath);
    // dirPath is joined as given, so it must end with "/".
    virtual bool renameFile(const std::string& dirPath, const std::string& oldname, const std::string& name);
    // 0 for an unknown relative name, -1 when stat fails, else the size in bytes.
    virtual long getFileSize(const std::string& filepath);

    // Name as asked -> full path found; the debug console lists it.
    const std::unordered_map<std::string, std::string>& getFullPathCache() const { return _fullPathCache; }

protected:
    FileUtils();

    virtual bool init();
    virtual bool fileExistsAtFullPath(const std::string& path) const = 0;
    virtual bool directoryExistsAtFullPath(const std::string& dirPath) const;
    virtual std::string composeCandidatePath(const std::string& filename,
                                             const std::string& resolutionDirectory,
                                             const std::string& searchPath);
    virtual std::string fullPathForDirectoryAndFilename(const std::string& directory,
                                                        const std::string& filename) const;
    std::string findFullPathOrEmpty(const std::string& filename);

    ValueMap _filenameLookupDict;
    std::vector<std::string> _searchResolutionsOrderArray;
    std::vector<std::string> _searchPathArray;
    std::string _defaultResRootPath;
    std::unordered_map<std::string, std::string> _fullPathCache;
    std::string _writablePath;

    static FileUtils* s_sharedFileUtils;
};

}  // namespace bolt
