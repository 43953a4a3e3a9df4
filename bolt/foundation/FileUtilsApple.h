#pragma once

#include "bolt/foundation/FileUtils.h"

namespace bolt {

// The platform's FileUtils: the application bundle holds the read-only resources (relative
// directories are looked up inside it), the Documents folder is the default writable path, and
// property lists are Apple's XML format.
class FileUtilsApple : public FileUtils {
public:
    FileUtilsApple();
    ~FileUtilsApple() override;

    std::string getWritablePath() const override;
    ValueMap getValueMapFromFile(const std::string& filename) override;
    bool readValueMapFromFile(const std::string& filename, ValueMap* out) override;
    ValueMap getValueMapFromData(const char* filedata, int filesize) override;
    bool writeToFile(const ValueMap& dict, const std::string& fullPath) override;
    ValueVector getValueVectorFromFile(const std::string& filename) override;
    std::string searchPathFolder(const std::string& searchPath) const override;

protected:
    bool fileExistsAtFullPath(const std::string& path) const override;
    bool directoryExistsAtFullPath(const std::string& dirPath) const override;
    std::string fullPathForDirectoryAndFilename(const std::string& directory,
                                                const std::string& filename) const override;

private:
    // The bundle's path for a resource in a relative directory, or empty when it has none.
    std::string bundleResourcePath(const std::string& directory, const std::string& filename) const;
    // Whole-file read of a resolved property list; null (with a warning) when too large.
    Data readPropertyListFile(const std::string& filename);
};

}  // namespace bolt
