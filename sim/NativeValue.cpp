/*
 * Implements a tagged value that stands for nil, a number, a text, a container, bytes or an opaque
 * object. Factories set the kind and the one payload that belongs to it; the scalar readers then
 * branch on the kind, converting numbers directly and parsing texts with the leading-number
 * helpers. Integers and reals live in separate fields, and the type code tells how to read the
 * integer's bits. Containers sit behind shared pointers to const, so copies share them, and
 * description and comparison recurse through their elements.
 */
#include "sim/NativeValue.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace sim {

namespace native_value_detail {

const NativeValue& nilValue() {
    // Outlives the lookups that return it, so operator[] can hand out a reference on a miss.
    static const NativeValue nil;
    return nil;
}

// Conversions of out-of-range reals saturate instead of being undefined.
template <typename T>
T saturate(double value) {
    // NaN fails both comparisons below and casting it would be undefined, so it becomes 0 here.
    if (std::isnan(value)) return 0;
    if (value <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    // The largest long long rounds up to 2^63 as a double, so >= also catches 2^63 itself, which
    // the cast could not hold. For int, 3e9 gives 2147483647 and -2.9 gives -2.
    if (value >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(value);
}

// isspace() is undefined for negative values, hence the cast for bytes of 0x80 and above.
const char* skipSpace(const char* p) {
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
    return p;
}

// A text's leading integer, the way the platform's texts read it: "  -12abc" is -12, "abc" is 0.
long long leadingInteger(const std::string& text) {
    const char* p = skipSpace(text.c_str());
    // strtoll sets errno only on failure, so a leftover ERANGE would pass for an overflow.
    errno = 0;
    const long long value = std::strtoll(p, nullptr, 10);
    return errno == ERANGE
               ? (value < 0 ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max())
               : value;
}

double leadingReal(const std::string& text) {
    const char* p = skipSpace(text.c_str());
    // Only decimal forms: the platform does not read "0x1p3", "inf" or "nan" as numbers.
    const char* q = p;
    if (*q == '+' || *q == '-') ++q;
    if (!std::isdigit(static_cast<unsigned char>(*q)) && *q != '.') return 0;
    // strtod would accept hexadecimal, so it sees only a copy of the decimal characters: "0x1p3"
    // is cut to "0". It still stops where the number ends, so "1.5-2" gives 1.5.
    std::string decimal;
    // The test of *r must come first: strchr also finds the terminating zero and would let the
    // loop run past the text.
    for (const char* r = p; *r && (std::isdigit(static_cast<unsigned char>(*r)) || std::strchr("+-.eE", *r));
         ++r) {
        decimal += *r;
    }
    return std::strtod(decimal.c_str(), nullptr);
}

// "Y", "y", "T", "t" or a digit 1-9 after blanks, a sign and leading zeros is true.
bool leadingBool(const std::string& text) {
    const char* p = skipSpace(text.c_str());
    if (*p == '+' || *p == '-') ++p;
    while (*p == '0') ++p;
    // The first character after the zeros decides: "0010" is true, while "0.5" stops at the dot
    // and is false.
    return *p == 'Y' || *p == 'y' || *p == 'T' || *p == 't' || (*p >= '1' && *p <= '9');
}

std::string formatReal(double value, int digits) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%0.*g", digits, value);
    return buffer;
}

}  // namespace native_value_detail

using namespace native_value_detail;

NativeValue NativeValue::fromBool(bool value) {
    NativeValue v;
    v._kind = Kind::Number;
    v._numberType = kBool;
    v._integer = value ? 1 : 0;
    return v;
}

NativeValue NativeValue::fromChar(signed char value) {
    NativeValue v = fromLongLong(value);
    v._numberType = kChar;
    return v;
}

NativeValue NativeValue::fromInt(int value) {
    NativeValue v = fromLongLong(value);
    v._numberType = kInt;
    return v;
}

NativeValue NativeValue::fromUnsignedInt(unsigned int value) {
    NativeValue v = fromLongLong(value);
    // Each unsigned int fits in a long long, so the plain integer readers need no special case for
    // this type code.
    v._numberType = kUnsignedInt;
    return v;
}

NativeValue NativeValue::fromLongLong(long long value) {
    NativeValue v;
    v._kind = Kind::Number;
    v._numberType = kLongLong;
    v._integer = value;
    return v;
}

NativeValue NativeValue::fromUnsignedLongLong(unsigned long long value) {
    NativeValue v;
    v._kind = Kind::Number;
    v._numberType = kUnsignedLongLong;
    // Keeps the 64 bits as they are: the largest unsigned value is stored as -1, and readers that
    // need its magnitude check for kUnsignedLongLong.
    v._integer = static_cast<long long>(value);
    return v;
}

NativeValue NativeValue::fromFloat(float value) {
    NativeValue v = fromDouble(value);
    v._numberType = kFloat;
    return v;
}

NativeValue NativeValue::fromDouble(double value) {
    NativeValue v;
    v._kind = Kind::Number;
    v._numberType = kDouble;
    v._isReal = true;
    v._real = value;
    return v;
}

NativeValue NativeValue::fromString(std::string text) {
    NativeValue v;
    v._kind = Kind::String;
    v._text = std::move(text);
    return v;
}

NativeValue NativeValue::fromDictionary(NativeDictionary dictionary) {
    NativeValue v;
    v._kind = Kind::Dictionary;
    v._dictionary = std::make_shared<const NativeDictionary>(std::move(dictionary));
    return v;
}

NativeValue NativeValue::fromArray(NativeArray array) {
    NativeValue v;
    v._kind = Kind::Array;
    v._array = std::make_shared<const NativeArray>(std::move(array));
    return v;
}

NativeValue NativeValue::fromData(std::vector<uint8_t> bytes) {
    NativeValue v;
    v._kind = Kind::Data;
    v._data = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    return v;
}

NativeValue NativeValue::fromObject(std::string className, std::string description) {
    NativeValue v;
    v._kind = Kind::Object;
    v._className = std::move(className);
    v._text = std::move(description);
    return v;
}

bool NativeValue::boolValue() const {
    // A real 0.5 is true here, unlike the text "0.5", which goes through leadingBool().
    if (_kind == Kind::Number) return _isReal ? _real != 0 : _integer != 0;
    if (_kind == Kind::String) return leadingBool(_text);
    return false;
}

int NativeValue::intValue() const {
    if (_kind == Kind::Number) {
        // Reals clamp where integers wrap: 4294967297.0 gives 2147483647, but the integer
        // 4294967297 gives 1.
        if (_isReal) return saturate<int>(_real);
        // Like the platform, an integer number truncates to its low 32 bits.
        return static_cast<int>(static_cast<unsigned long long>(_integer) & 0xffffffffull);
    }
    if (_kind == Kind::String) return static_cast<int>(leadingInteger(_text) & 0xffffffffll);
    return 0;
}

long long NativeValue::longLongValue() const {
    if (_kind == Kind::Number) return _isReal ? saturate<long long>(_real) : _integer;
    if (_kind == Kind::String) return leadingInteger(_text);
    return 0;
}

unsigned long long NativeValue::unsignedLongLongValue() const {
    if (_kind == Kind::Number) {
        // A negative real goes through long long so that it wraps as an integer does: -1.0 gives
        // 18446744073709551615, where saturating straight to unsigned would give 0.
        if (_isReal)
            return _real < 0 ? static_cast<unsigned long long>(saturate<long long>(_real))
                             : saturate<unsigned long long>(_real);
        return static_cast<unsigned long long>(_integer);
    }
    if (_kind == Kind::String) return static_cast<unsigned long long>(leadingInteger(_text));
    return 0;
}

float NativeValue::floatValue() const {
    return static_cast<float>(doubleValue());
}

double NativeValue::doubleValue() const {
    if (_kind == Kind::Number) {
        if (_isReal) return _real;
        // Without this case an unsigned value above the signed range would come out negative.
        if (_numberType == kUnsignedLongLong)
            return static_cast<double>(static_cast<unsigned long long>(_integer));
        return static_cast<double>(_integer);
    }
    if (_kind == Kind::String) return leadingReal(_text);
    return 0;
}

std::string NativeValue::stringValue() const {
    if (_kind == Kind::Nil) return {};
    return description();
}

std::string NativeValue::description() const {
    return describe(0);
}

std::string NativeValue::describe(int indent) const {
    // The opening bracket gets no padding because it follows "key = " or the parent's own padding;
    // only the entries and the closing bracket are indented, four spaces a level.
    const std::string pad(static_cast<size_t>(indent) * 4, ' ');
    const std::string innerPad = pad + "    ";
    switch (_kind) {
        case Kind::Nil:
            return "(null)";
        case Kind::Number:
            // Must precede the _isReal test, which floats also pass. A float 0.1 widened to double
            // would print as 0.1000000014901161 with 16 digits; 7 digits give "0.1".
            if (_numberType == kFloat) return formatReal(_real, 7);
            if (_isReal) return formatReal(_real, 16);
            if (_numberType == kUnsignedLongLong)
                return std::to_string(static_cast<unsigned long long>(_integer));
            return std::to_string(_integer);
        case Kind::String:
        case Kind::Object:
            return _text;
        case Kind::Dictionary: {
            std::string out = "{\n";
            // The map iterates in key order, so the output does not depend on the order of
            // insertion.
            for (const auto& entry : *_dictionary) {
                out += innerPad + entry.first + " = " + entry.second.describe(indent + 1) + ";\n";
            }
            return out + pad + "}";
        }
        case Kind::Array: {
            std::string out = "(\n";
            for (size_t i = 0; i < _array->size(); ++i) {
                out += innerPad + (*_array)[i].describe(indent + 1) + (i + 1 < _array->size() ? ",\n" : "\n");
            }
            return out + pad + ")";
        }
        case Kind::Data: {
            static const char* hex = "0123456789abcdef";
            std::string out = "<";
            for (size_t i = 0; i < _data->size(); ++i) {
                if (i > 0 && i % 4 == 0) out += ' ';
                out += hex[(*_data)[i] >> 4];
                out += hex[(*_data)[i] & 15];
            }
            return out + ">";
        }
    }
    return {};
}

// The reference points into the shared container, so it must not outlive the last value that
// shares it.
const NativeDictionary& NativeValue::dictionary() const {
    static const NativeDictionary empty;
    return _dictionary ? *_dictionary : empty;
}

const NativeArray& NativeValue::array() const {
    static const NativeArray empty;
    return _array ? *_array : empty;
}

const std::vector<uint8_t>& NativeValue::data() const {
    static const std::vector<uint8_t> empty;
    return _data ? *_data : empty;
}

const std::string& NativeValue::className() const {
    static const std::string names[] = {"", "NSNumber", "NSString", "NSDictionary", "NSArray", "NSData"};
    // The table is indexed by Kind and must follow the enum's order. Object lies beyond its end,
    // so it has to return first.
    if (_kind == Kind::Object) return _className;
    return names[static_cast<int>(_kind)];
}

const NativeValue& NativeValue::operator[](const std::string& key) const {
    if (!_dictionary) return nilValue();
    // find() adds nothing to the map. A key that holds nil reads the same as a missing key.
    const auto it = _dictionary->find(key);
    return it == _dictionary->end() ? nilValue() : it->second;
}

bool NativeValue::operator==(const NativeValue& other) const {
    if (_kind != other._kind) return false;
    switch (_kind) {
        case Kind::Nil:
            return true;
        case Kind::Number:
            // One real operand is enough to compare both as doubles, so 1 equals 1.0; NaN equals
            // nothing, itself included.
            if (_isReal || other._isReal) return doubleValue() == other.doubleValue();
            return _integer == other._integer;
        case Kind::String:
            return _text == other._text;
        case Kind::Object:
            return _className == other._className && _text == other._text;
        case Kind::Dictionary:
            return *_dictionary == *other._dictionary;
        case Kind::Array:
            return *_array == *other._array;
        case Kind::Data:
            return *_data == *other._data;
    }
    return false;
}

}  // namespace sim
