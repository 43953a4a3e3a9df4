#pragma once

// The entry point for the older UI layout files. What the widget readers need of it: the directory
// of the layout file being read, which they put in front of the resource names they load.

#include <string>

namespace studio {

class GUIReader {
public:
    static GUIReader* getInstance();
    static void destroyInstance();

    // The directory prefix of the layout file being read: up to and including its last '/', empty
    // when the name has none.
    void setFilePath(const std::string& path) { _filePath = path; }
    const std::string& getFilePath() const { return _filePath; }

private:
    GUIReader() = default;
    std::string _filePath;
};

}  // namespace studio
