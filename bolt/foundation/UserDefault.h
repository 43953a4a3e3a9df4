#pragma once

#include <string>

namespace bolt {

// Small typed settings by key over the platform's user defaults. Settings written by older builds
// live in "UserDefault.xml" in the caches folder. The first lookup or write that finds that file
// moves all of it into the platform store in one pass; the file is deleted only once the store
// holds every entry on disk. Until then (a read-only or full Documents folder) the file stays, and
// a write removes every legacy copy of its key so that the old value cannot come back. A file
// that cannot be read or parsed (a FIFO in its place, a broken document) is reported once and then
// left alone while it stays as it was.
class UserDefault {
public:
    static UserDefault* getInstance();
    static void destroyInstance();

    bool getBoolForKey(const char* key);
    bool getBoolForKey(const char* key, bool defaultValue);
    int getIntegerForKey(const char* key);
    int getIntegerForKey(const char* key, int defaultValue);
    float getFloatForKey(const char* key);
    float getFloatForKey(const char* key, float defaultValue);
    double getDoubleForKey(const char* key);
    double getDoubleForKey(const char* key, double defaultValue);
    std::string getStringForKey(const char* key);
    std::string getStringForKey(const char* key, const std::string& defaultValue);

    void setBoolForKey(const char* key, bool value);
    void setIntegerForKey(const char* key, int value);
    void setFloatForKey(const char* key, float value);
    void setDoubleForKey(const char* key, double value);
    void setStringForKey(const char* key, const std::string& value);

    // Forces the written values to storage, and finishes a legacy migration held up by a store
    // that could not be written. What cannot be written is logged.
    void flush();

    // The legacy settings file; its path is empty until the first getInstance.
    static bool isXMLFileExist();
    static const std::string& getXMLFilePath();

private:
    UserDefault() = default;
    ~UserDefault();

    static UserDefault* s_userDefault;
    static std::string s_filePath;
};

}  // namespace bolt
