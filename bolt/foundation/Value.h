#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace bolt {

class Value;

// The three containers every property list, configuration and script table travels in.
using ValueVector = std::vector<Value>;
using ValueMap = std::unordered_map<std::string, Value>;
using ValueMapIntKey = std::unordered_map<int, Value>;

// A tagged variant: one scalar, string, list or dictionary, owned by value and copied deeply.
// Heap kinds (string and the three containers) are owned through one pointer, never shared.
class Value {
public:
    enum class Type : int32_t {
        NONE = 0,
        BYTE = 1,
        INTEGER = 2,
        FLOAT = 3,
        DOUBLE = 4,
        BOOLEAN = 5,
        STRING = 6,
        VECTOR = 7,
        MAP = 8,
        INT_KEY_MAP = 9,
    };

    static const Value EMPTY;

    Value();
    Value(unsigned char v);
    Value(int v);
    Value(float v);
    Value(double v);
    Value(bool v);
    // A null pointer gives an empty STRING, not NONE.
    Value(const char* v);
    Value(const std::string& v);
    Value(std::string&& v);
    Value(const ValueVector& v);
    Value(ValueVector&& v);
    Value(const ValueMap& v);
    // Takes the map's buckets over; the source is left empty and usable.
    Value(ValueMap&& v);
    Value(const ValueMapIntKey& v);
    Value(ValueMapIntKey&& v);

    Value(const Value& other);
    Value(Value&& other) noexcept;
    ~Value();

    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;
    Value& operator=(unsigned char v);
    Value& operator=(int v);
    Value& operator=(float v);
    Value& operator=(double v);
    Value& operator=(bool v);
    Value& operator=(const char* v);
    Value& operator=(const std::string& v);
    Value& operator=(const ValueVector& v);
    Value& operator=(ValueVector&& v);
    Value& operator=(const ValueMap& v);
    Value& operator=(ValueMap&& v);
    Value& operator=(const ValueMapIntKey& v);
    Value& operator=(ValueMapIntKey&& v);

    // Deep comparison: same tag and equal payload (containers element by element).
    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

    // Conversions between kinds; none of them changes the value.
    unsigned char asByte() const;
    int asInt() const;
    float asFloat() const;
    double asDouble() const;
    // A STRING is false only when it is exactly "0" or exactly "false".
    bool asBool() const;
    std::string asString() const;

    // The held container. A value of another kind answers an empty container: the read-only
    // forms the shared empty constants, the mutable forms a scratch container that is emptied on
    // every such call (writes into it are not kept anywhere).
    ValueVector& asValueVector();
    const ValueVector& asValueVector() const;
    ValueMap& asValueMap();
    const ValueMap& asValueMap() const;
    ValueMapIntKey& asIntKeyMap();
    const ValueMapIntKey& asIntKeyMap() const;

    bool isNull() const { return _type == Type::NONE; }
    Type getType() const { return _type; }

    // "\n" followed by an indented dump of the value.
    std::string getDescription() const;

    // Frees any heap payload; the value becomes NONE.
    void clear();
    // Switches to the given kind with an empty payload; nothing happens when the kind is the same.
    void reset(Type type);

private:
    union Payload {
        unsigned char byteVal;
        int intVal;
        float floatVal;
        double doubleVal;
        bool boolVal;
        std::string* strVal;
        ValueVector* vectorVal;
        ValueMap* mapVal;
        ValueMapIntKey* intKeyMapVal;
    };

    void takePayload(Payload payload, Type type);

    Payload _field;
    Type _type;
};

// Shared read-only empties that lookups hand back when they find nothing.
extern const ValueVector EMPTY_VALUE_VECTOR;
extern const ValueMap EMPTY_VALUE_MAP;
extern const ValueMapIntKey EMPTY_VALUE_MAP_INT_KEY;

}  // namespace bolt
