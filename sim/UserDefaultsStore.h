#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace sim {

// The device's settings store: typed values by key, kept in memory and written as an XML property
// list into the Documents folder. Changes reach the file on synchronize(), when the store is
// replaced by one for another Documents folder, and when it is destroyed (at the latest at exit).
//
// Keys and texts come back byte for byte: carriage returns and edge whitespace are written as
// character references, and a text XML cannot hold (a NUL or another control character) is
// written in base64 with encoding="base64" on its element. Files of older builds read as before.
class UserDefaultsStore {
public:
    // One stored value. Asked for another kind it answers the way the platform's number and string
    // objects do: "YES" is true, "12abc" is 12, a number reads as its decimal text.
    class Value {
    public:
        // LegacyText is a text moved over from the old settings file. It answers by that file's
        // rules (a boolean only for exactly "true") for as long as it is not replaced.
        enum class Kind { Bool, Integer, Float, Double, String, LegacyText };

        static Value fromBool(bool value);
        static Value fromInteger(long long value);
        static Value fromFloat(float value);
        static Value fromDouble(double value);
        static Value fromString(std::string value);
        static Value fromLegacyText(std::string value);

        Kind kind() const { return _kind; }
        bool boolValue() const;
        int intValue() const;
        float floatValue() const;
        double doubleValue() const;
        std::string stringValue() const;

        bool operator==(const Value& other) const;

    private:
        Kind _kind = Kind::Integer;
        long long _integer = 0;
        double _real = 0;
        std::string _string;
    };

    static constexpr const char* kFileName = "UserDefaults.plist";
    // Files larger than this are not loaded: the store starts empty instead (the file is kept
    // aside, see backupPath).
    static constexpr size_t kMaxFileBytes = 16 * 1024 * 1024;
    // A damaged file is kept beside the store under this suffix (then "-2", "-3", ...) before
    // the next write replaces it.
    static constexpr const char* kDamagedSuffix = ".damaged";

    // The store of the current Documents folder (sim::Paths::documents()). When that folder has
    // changed since the last call, the old store writes its pending changes and a new one is loaded.
    static std::shared_ptr<UserDefaultsStore> standard();

    // Loads filePath when it exists. Entries that cannot be read are left out and the rest are
    // kept; a file with any such damage (or that cannot be read at all) is first kept aside, so
    // the next write does not destroy what it held. Scratch files of writes that never finished
    // (filePath + ".XXXXXX") are removed.
    explicit UserDefaultsStore(std::string filePath);
    ~UserDefaultsStore();
    UserDefaultsStore(const UserDefaultsStore&) = delete;
    UserDefaultsStore& operator=(const UserDefaultsStore&) = delete;

    std::optional<Value> objectForKey(const std::string& key) const;
    void setObject(const std::string& key, Value value);
    void removeObject(const std::string& key);

    // Writes pending changes (atomically); true when the file is up to date afterwards. A write that
    // fails is a warning on standard error naming the file and the reason, once until a write
    // succeeds again.
    bool synchronize();
    // synchronize() of the standard store, if one was made, for a program about to end at once on
    // another thread than the one that sets values, which may be stuck: false, writing nothing, when
    // a lock stays held for longer than `patience`, and when the write fails.
    static bool synchronizeStandardWithin(std::chrono::milliseconds patience);

    const std::string& filePath() const { return _filePath; }

    // sim::writeFileAtomically and sim::removeScratchFiles (sim/AtomicFile.h), which the store
    // writes its file with.
    static bool writeFileAtomically(const std::string& path, const std::string& contents);
    static void removeScratchFiles(const std::string& path);
    // Where the damaged file was kept aside when this store was loaded; empty when it was sound.
    const std::string& backupPath() const { return _backupPath; }

private:
    // False when the file exists but is damaged (some or all of it unreadable).
    bool load();
    void keepDamagedFile();
    bool writeLocked();
    bool synchronizeLocked();

    const std::string _filePath;
    std::string _backupPath;
    mutable std::mutex _mutex;
    std::map<std::string, Value> _values;
    bool _dirty = false;
    bool _writeFailureReported = false;
};

}  // namespace sim
