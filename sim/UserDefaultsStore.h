#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace sim {

// The device's settings store: typed values by key, kept in memory and written as an XML property
// list into the Documents folder. Changes reach the file on synchronize(), when the store is
// replaced by one for another Documents folder, and when it is destroyed (at the latest at exit).
class UserDefaultsStore {
public:
    // One stored value. Asked for another kind it answers the way the platform's number and string
    // objects do: "YES" is true, "12abc" is 12, a number reads as its decimal text.
    class Value {
    public:
        enum class Kind { Bool, Integer, Float, Double, String };

        static Value fromBool(bool value);
        static Value fromInteger(long long value);
        static Value fromFloat(float value);
        static Value fromDouble(double value);
        static Value fromString(std::string value);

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
    // Files larger than this are not loaded: the store starts empty instead.
    static constexpr size_t kMaxFileBytes = 16 * 1024 * 1024;

    // The store of the current Documents folder (sim::Paths::documents()). When that folder has
    // changed since the last call, the old store writes its pending changes and a new one is loaded.
    static std::shared_ptr<UserDefaultsStore> standard();

    // Loads filePath when it exists; a missing, unreadable or malformed file gives an empty store.
    explicit UserDefaultsStore(std::string filePath);
    ~UserDefaultsStore();
    UserDefaultsStore(const UserDefaultsStore&) = delete;
    UserDefaultsStore& operator=(const UserDefaultsStore&) = delete;

    std::optional<Value> objectForKey(const std::string& key) const;
    void setObject(const std::string& key, Value value);
    void removeObject(const std::string& key);

    // Writes pending changes (atomically); true when the file is up to date afterwards.
    bool synchronize();

    const std::string& filePath() const { return _filePath; }

private:
    bool load();
    bool writeLocked();

    const std::string _filePath;
    mutable std::mutex _mutex;
    std::map<std::string, Value> _values;
    bool _dirty = false;
};

}  // namespace sim
