#pragma once

#include <string>

namespace bolt {

// Small typed settings by key over the platform's user defaults. Settings written by older builds
// live in "UserDefault.xml" in the caches folder: a key asked for (or written) is moved out of that
// file into the platform store, and the file is deleted once it has nothing left.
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

    // Forces the written values to storage.
    void flush();

    // The legacy settings file; its path is empty until the first getInstance.
    static bool isXMLFileExist();
    static const std::string& getXMLFilePath();

private:
    UserDefault() = default;
    // Moves the key's legacy entry out of the file: true with its text when it had one.
    bool takeLegacyText(const char* key, std::string& text);
    void removeLegacyKey(const char* key);

    static UserDefault* s_userDefault;
    static std::string s_filePath;
};

}  // namespace bolt
