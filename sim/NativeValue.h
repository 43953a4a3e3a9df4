#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sim {

class NativeValue;
using NativeDictionary = std::map<std::string, NativeValue>;
using NativeArray = std::vector<NativeValue>;

// One object of the platform's object model, as the native classes exchange them: nil, a number that
// remembers its type code, a text, a dictionary keyed by text, an array, a byte buffer, or an opaque
// object known only by its description (an image, a date, a location...).
//
// Values are immutable once made and cheap to copy: containers are shared, not deep-copied.
class NativeValue {
public:
    enum class Kind { Nil, Number, String, Dictionary, Array, Data, Object };

    // Number type codes, as the runtime encodes them.
    static constexpr char kBool = 'B';
    static constexpr char kChar = 'c';
    static constexpr char kInt = 'i';
    static constexpr char kUnsignedInt = 'I';
    static constexpr char kLongLong = 'q';
    static constexpr char kUnsignedLongLong = 'Q';
    static constexpr char kFloat = 'f';
    static constexpr char kDouble = 'd';

    NativeValue() = default;  // nil

    static NativeValue fromBool(bool value);
    static NativeValue fromChar(signed char value);
    static NativeValue fromInt(int value);
    static NativeValue fromUnsignedInt(unsigned int value);
    static NativeValue fromLongLong(long long value);
    static NativeValue fromUnsignedLongLong(unsigned long long value);
    static NativeValue fromFloat(float value);
    static NativeValue fromDouble(double value);
    static NativeValue fromString(std::string text);
    static NativeValue fromDictionary(NativeDictionary dictionary);
    static NativeValue fromArray(NativeArray array);
    static NativeValue fromData(std::vector<uint8_t> bytes);
    // An object that is neither a number, a text nor a container; `description` is what "%@" shows.
    static NativeValue fromObject(std::string className, std::string description);

    Kind kind() const { return _kind; }
    bool isNil() const { return _kind == Kind::Nil; }
    bool isNumber() const { return _kind == Kind::Number; }
    bool isString() const { return _kind == Kind::String; }
    bool isDictionary() const { return _kind == Kind::Dictionary; }
    bool isArray() const { return _kind == Kind::Array; }

    // The number's type code ('B', 'c', 'i', 'I', 'q', 'Q', 'f', 'd'); '\0' for anything else.
    char numberType() const { return _kind == Kind::Number ? _numberType : '\0'; }

    // Reading as a scalar works the way the platform's numbers and texts answer: a number converts
    // (truncating toward zero), a text reads its leading number ("12abc" is 12; "YES", "true" and
    // non-zero numbers are true), anything else is 0 / false.
    bool boolValue() const;
    int intValue() const;
    long long longLongValue() const;
    unsigned long long unsignedLongLongValue() const;
    float floatValue() const;
    double doubleValue() const;

    // The text of a string value; the description of anything else except nil, which gives "".
    std::string stringValue() const;
    // What "%@" shows: a text as it is, a number in its shortest form ("1.5", "3"), a dictionary as
    // "{\n    key = value;\n}", an array as "(\n    value\n)", data as "<0a0b0c0d 0e>", nil as "(null)".
    std::string description() const;

    // Empty containers for values of other kinds.
    const NativeDictionary& dictionary() const;
    const NativeArray& array() const;
    const std::vector<uint8_t>& data() const;
    const std::string& className() const;

    // The value under `key` when this is a dictionary holding it; nil otherwise.
    const NativeValue& operator[](const std::string& key) const;

    // Same kind and same contents; numbers compare by value across type codes (1 == 1.0, true == 1).
    bool operator==(const NativeValue& other) const;
    bool operator!=(const NativeValue& other) const { return !(*this == other); }

private:
    std::string describe(int indent) const;

    Kind _kind = Kind::Nil;
    char _numberType = '\0';
    bool _isReal = false;
    long long _integer = 0;  // signed or, for 'Q', the bit pattern of the unsigned value
    double _real = 0;
    std::string _text;  // string text, or the object's description
    std::shared_ptr<const NativeDictionary> _dictionary;
    std::shared_ptr<const NativeArray> _array;
    std::shared_ptr<const std::vector<uint8_t>> _data;
    std::string _className;
};

}  // namespace sim
