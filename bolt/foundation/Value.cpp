/*
 * Implements a tagged variant whose tag says which member of a raw union is live, and whose heap
 * kinds hold one owned pointer. Constructors start from a zeroed NONE, and assignment from another
 * value builds or detaches the new payload before takePayload frees the old one and installs it.
 * Scalar assignment goes through reset instead, which also gives an empty container to fill. The
 * conversions switch on the tag and fall back to zero, false or empty text, while the text dump
 * walks nested containers recursively.
 */
#include "bolt/foundation/Value.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale>
#include <sstream>

#include "bolt/foundation/Utils.h"

namespace bolt {

// These are built during static initialisation, so static initialisers in other source files
// cannot count on them being ready.
const Value Value::EMPTY;
const ValueVector EMPTY_VALUE_VECTOR;
const ValueMap EMPTY_VALUE_MAP;
const ValueMapIntKey EMPTY_VALUE_MAP_INT_KEY;

namespace value_detail {

// Truncation toward zero that saturates instead of overflowing, as the device's float-to-int
// instruction does; NaN gives 0.
int truncateToInt(double v) {
    // NaN fails both range comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(v)) return 0;
    // Both int limits are exact as doubles, so 3e9 stops here and gives 2147483647.
    if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// Wraps modulo 256 through unsigned arithmetic: 300 gives 44 and -1 gives 255.
unsigned char lowByte(int v) {
    return static_cast<unsigned char>(static_cast<unsigned int>(v) & 0xFFu);
}

std::string fixedText(double v, int digits) {
    std::ostringstream out;
    // The classic locale fixes '.' as the decimal point and adds no digit grouping, whatever the
    // global locale is; stringToDouble looks for that same '.'.
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed, std::ios::floatfield);
    out.precision(digits);
    out << v;
    return out.str();
}

std::string tabs(int depth) {
    return std::string(static_cast<size_t>(depth), '\t');
}

// Declared ahead because dumpMap and dump call each other, and the template's unqualified call
// must find this name where the template is defined.
void dump(const Value& v, int depth, std::string& out);

// Shared by both map kinds; keyText turns a key into text. Entries come in the hash map's
// iteration order, so equal maps may print differently.
template <typename Map, typename KeyText>
void dumpMap(const Map& map, int depth, std::string& out, KeyText keyText) {
    // A nested container follows "key: " on the same line, so it breaks the line first. At depth 0
    // getDescription has already written the newline.
    if (depth > 0) out += '\n';
    out += tabs(depth) + "{\n";
    for (const auto& entry : map) {
        out += tabs(depth + 1);
        out += keyText(entry.first);
        out += ": ";
        dump(entry.second, depth + 1, out);
    }
    out += tabs(depth) + "}\n";
}

// Every branch ends its output with a newline, which lets the callers append entries without
// separators. A list of 1 and "a" at depth 0 prints "[", then "0: 1" and "1: a" each behind one
// tab, then "]".
void dump(const Value& v, int depth, std::string& out) {
    switch (v.getType()) {
        case Value::Type::VECTOR: {
            if (depth > 0) out += '\n';
            out += tabs(depth) + "[\n";
            int i = 0;
            for (const Value& element : v.asValueVector()) {
                out += tabs(depth + 1) + std::to_string(i++) + ": ";
                dump(element, depth + 1, out);
            }
            out += tabs(depth) + "]\n";
            break;
        }
        case Value::Type::MAP:
            dumpMap(v.asValueMap(), depth, out, [](const std::string& key) { return key; });
            break;
        case Value::Type::INT_KEY_MAP:
            dumpMap(v.asIntKeyMap(), depth, out, [](int key) { return std::to_string(key); });
            break;
        // NONE has empty text, so it shows as a bare line end after its key or index.
        default:
            out += v.asString();
            out += '\n';
            break;
    }
}

// There is one container per thread and per container type, so two references obtained this way
// for the same type are the same object, and the second call empties what the first one returned.
template <typename Container>
Container& scratch() {
    // Mutable access to a container the value does not hold; emptied on every use so that
    // nothing written through an earlier call shows up later.
    static thread_local Container container;
    container.clear();
    return container;
}

}  // namespace value_detail

// ---- construction ---------------------------------------------------------------------------

Value::Value() : _type(Type::NONE) {
    // The other constructors delegate here first, so that the assignment or clear that follows
    // finds NONE and never deletes an indeterminate pointer.
    std::memset(&_field, 0, sizeof(_field));
}

Value::Value(unsigned char v) : Value() {
    *this = v;
}
Value::Value(int v) : Value() {
    *this = v;
}
Value::Value(float v) : Value() {
    *this = v;
}
Value::Value(double v) : Value() {
    *this = v;
}
Value::Value(bool v) : Value() {
    *this = v;
}

Value::Value(const char* v) : Value() {
    // The tag is set only after the allocation. Once the delegated constructor has finished, an
    // exception here runs the destructor, which must still see NONE.
    _field.strVal = new std::string(v ? v : "");
    _type = Type::STRING;
}

Value::Value(const std::string& v) : Value() {
    _field.strVal = new std::string(v);
    _type = Type::STRING;
}

Value::Value(std::string&& v) : Value() {
    _field.strVal = new std::string(std::move(v));
    _type = Type::STRING;
}

Value::Value(const ValueVector& v) : Value() {
    _field.vectorVal = new ValueVector(v);
    _type = Type::VECTOR;
}

Value::Value(ValueVector&& v) : Value() {
    _field.vectorVal = new ValueVector(std::move(v));
    // A moved-from container is only promised to be valid, so clearing it makes the source
    // definitely empty.
    v.clear();
    _type = Type::VECTOR;
}

Value::Value(const ValueMap& v) : Value() {
    _field.mapVal = new ValueMap(v);
    // Keeps the copy growing its buckets at the same load as the source.
    _field.mapVal->max_load_factor(v.max_load_factor());
    _type = Type::MAP;
}

Value::Value(ValueMap&& v) : Value() {
    _field.mapVal = new ValueMap(std::move(v));
    v.clear();
    _type = Type::MAP;
}

Value::Value(const ValueMapIntKey& v) : Value() {
    _field.intKeyMapVal = new ValueMapIntKey(v);
    _field.intKeyMapVal->max_load_factor(v.max_load_factor());
    _type = Type::INT_KEY_MAP;
}

Value::Value(ValueMapIntKey&& v) : Value() {
    _field.intKeyMapVal = new ValueMapIntKey(std::move(v));
    v.clear();
    _type = Type::INT_KEY_MAP;
}

// Copy assignment clears the target, so the target has to be a proper NONE beforehand.
Value::Value(const Value& other) : Value() {
    *this = other;
}

// The source ends as NONE, whichever kind it held.
Value::Value(Value&& other) noexcept : Value() {
    *this = std::move(other);
}

Value::~Value() {
    // Deleting a container destroys its elements, whose own destructors free any deeper levels.
    clear();
}

// ---- assignment ------------------------------------------------------------------------------

void Value::takePayload(Payload payload, Type type) {
    // The caller hands over ownership: a pointer in the payload must no longer belong to another
    // value, or it would be deleted twice. It must not be this value's current pointer either,
    // since that is freed here.
    clear();
    _field = payload;
    _type = type;
}

Value& Value::operator=(const Value& other) {
    if (this == &other) return *this;
    // The heap payload is copied before this value lets go of its own: the source may live
    // inside this value (an element of its vector or map), and clearing first would free it.
    Payload copy;
    // Scalars fill only part of the union, so the remaining bytes start as zero.
    std::memset(&copy, 0, sizeof(copy));
    switch (other._type) {
        case Type::NONE:
            break;
        case Type::BYTE:
            copy.byteVal = other._field.byteVal;
            break;
        case Type::INTEGER:
            copy.intVal = other._field.intVal;
            break;
        case Type::FLOAT:
            copy.floatVal = other._field.floatVal;
            break;
        case Type::DOUBLE:
            copy.doubleVal = other._field.doubleVal;
            break;
        case Type::BOOLEAN:
            copy.boolVal = other._field.boolVal;
            break;
        case Type::STRING:
            // Should this allocation throw, the value still has its old contents, since nothing of
            // its own has been released yet.
            copy.strVal = new std::string(*other._field.strVal);
            break;
        case Type::VECTOR:
            // Copying the container copies each element through Value's copy constructor, which is
            // what makes the copy deep.
            copy.vectorVal = new ValueVector(*other._field.vectorVal);
            break;
        case Type::MAP:
            copy.mapVal = new ValueMap(*other._field.mapVal);
            copy.mapVal->max_load_factor(other._field.mapVal->max_load_factor());
            break;
        case Type::INT_KEY_MAP:
            copy.intKeyMapVal = new ValueMapIntKey(*other._field.intKeyMapVal);
            copy.intKeyMapVal->max_load_factor(other._field.intKeyMapVal->max_load_factor());
            break;
    }
    // The tag is read from the source while passing the arguments, before takePayload can destroy
    // that source.
    takePayload(copy, other._type);
    return *this;
}

Value& Value::operator=(Value&& other) noexcept {
    if (this == &other) return *this;
    // Detach the source first, for the same reason as in the copy: it may live inside this value.
    Payload payload = other._field;
    Type type = other._type;
    // The source must be NONE before takePayload runs. With v = std::move(v.asValueVector()[0]),
    // clearing v destroys that element, and its destructor would otherwise free the payload just
    // taken.
    std::memset(&other._field, 0, sizeof(other._field));
    other._type = Type::NONE;
    takePayload(payload, type);
    return *this;
}

Value& Value::operator=(unsigned char v) {
    // When the kind already matches, reset does nothing and the number is simply overwritten;
    // otherwise it frees the old payload first.
    reset(Type::BYTE);
    _field.byteVal = v;
    return *this;
}

Value& Value::operator=(int v) {
    reset(Type::INTEGER);
    _field.intVal = v;
    return *this;
}

Value& Value::operator=(float v) {
    reset(Type::FLOAT);
    _field.floatVal = v;
    return *this;
}

Value& Value::operator=(double v) {
    reset(Type::DOUBLE);
    _field.doubleVal = v;
    return *this;
}

Value& Value::operator=(bool v) {
    reset(Type::BOOLEAN);
    _field.boolVal = v;
    return *this;
}

Value& Value::operator=(const char* v) {
    // The temporary copies the text before the old payload goes, so the pointer may point into
    // this value's own string.
    return *this = Value(v);
}

Value& Value::operator=(const std::string& v) {
    return *this = Value(v);
}

Value& Value::operator=(const ValueVector& v) {
    // Assigning the held list to itself changes nothing, so the deep copy is skipped and
    // references into the list stay valid.
    if (_type == Type::VECTOR && _field.vectorVal == &v) return *this;
    // A list nested deeper inside this value is also a valid source, because the temporary is
    // complete before the old tree is freed.
    return *this = Value(v);
}

Value& Value::operator=(ValueVector&& v) {
    // Returning early keeps the same vector object, so a reference from asValueVector does not
    // dangle.
    if (_type == Type::VECTOR && _field.vectorVal == &v) return *this;
    return *this = Value(std::move(v));
}

Value& Value::operator=(const ValueMap& v) {
    if (_type == Type::MAP && _field.mapVal == &v) return *this;
    return *this = Value(v);
}

Value& Value::operator=(ValueMap&& v) {
    if (_type == Type::MAP && _field.mapVal == &v) return *this;
    return *this = Value(std::move(v));
}

Value& Value::operator=(const ValueMapIntKey& v) {
    if (_type == Type::INT_KEY_MAP && _field.intKeyMapVal == &v) return *this;
    return *this = Value(v);
}

Value& Value::operator=(ValueMapIntKey&& v) {
    if (_type == Type::INT_KEY_MAP && _field.intKeyMapVal == &v) return *this;
    return *this = Value(std::move(v));
}

bool Value::operator==(const Value& other) const {
    // Besides saving work, this makes a value holding NaN equal to itself, though two separate NaN
    // values compare unequal.
    if (this == &other) return true;
    // Kinds are not converted for comparison: INTEGER 1 differs from DOUBLE 1.0 and from BOOLEAN
    // true.
    if (_type != other._type) return false;
    switch (_type) {
        case Type::NONE:
            return true;
        case Type::BYTE:
            return _field.byteVal == other._field.byteVal;
        case Type::INTEGER:
            return _field.intVal == other._field.intVal;
        case Type::FLOAT:
            return _field.floatVal == other._field.floatVal;
        case Type::DOUBLE:
            return _field.doubleVal == other._field.doubleVal;
        case Type::BOOLEAN:
            return _field.boolVal == other._field.boolVal;
        case Type::STRING:
            return *_field.strVal == *other._field.strVal;
        case Type::VECTOR:
            return *_field.vectorVal == *other._field.vectorVal;
        case Type::MAP:
            // Map equality ignores iteration order; it needs the same keys with equal values.
            return *_field.mapVal == *other._field.mapVal;
        case Type::INT_KEY_MAP:
            return *_field.intKeyMapVal == *other._field.intKeyMapVal;
    }
    return false;
}

// ---- state -------------------------------------------------------------------------------------

void Value::clear() {
    switch (_type) {
        case Type::STRING:
            delete _field.strVal;
            break;
        case Type::VECTOR:
            delete _field.vectorVal;
            break;
        case Type::MAP:
            delete _field.mapVal;
            break;
        case Type::INT_KEY_MAP:
            delete _field.intKeyMapVal;
            break;
        default:
            break;
    }
    // Dropping the pointer and tag together makes a second clear harmless.
    std::memset(&_field, 0, sizeof(_field));
    _type = Type::NONE;
}

void Value::reset(Type type) {
    // A container of the same kind keeps its entries, so call clear first when an empty one is
    // needed.
    if (_type == type) return;
    clear();
    switch (type) {
        case Type::STRING:
            _field.strVal = new std::string();
            break;
        case Type::VECTOR:
            _field.vectorVal = new ValueVector();
            break;
        case Type::MAP:
            _field.mapVal = new ValueMap();
            _field.mapVal->max_load_factor(1.0f);
            break;
        case Type::INT_KEY_MAP:
            _field.intKeyMapVal = new ValueMapIntKey();
            _field.intKeyMapVal->max_load_factor(1.0f);
            break;
        // Scalars need no allocation; clear has left their bytes zero, so they start at 0 or
        // false.
        default:
            break;
    }
    // Set last, so that a failed allocation leaves a NONE value, with the old contents already
    // gone.
    _type = type;
}

// ---- conversions ---------------------------------------------------------------------------

unsigned char Value::asByte() const {
    switch (_type) {
        case Type::BYTE:
            return _field.byteVal;
        case Type::INTEGER:
            return value_detail::lowByte(_field.intVal);
        case Type::FLOAT:
            // Saturates before masking: -1.5 becomes -1 and then 255, while 1e10 becomes the
            // largest int and also gives 255.
            return value_detail::lowByte(value_detail::truncateToInt(_field.floatVal));
        case Type::DOUBLE:
            return value_detail::lowByte(value_detail::truncateToInt(_field.doubleVal));
        case Type::BOOLEAN:
            return _field.boolVal ? 1 : 0;
        case Type::STRING:
            return value_detail::lowByte(std::atoi(_field.strVal->c_str()));
        default:
            return 0;
    }
}

int Value::asInt() const {
    switch (_type) {
        case Type::BYTE:
            return _field.byteVal;
        case Type::INTEGER:
            return _field.intVal;
        case Type::FLOAT:
            return value_detail::truncateToInt(_field.floatVal);
        case Type::DOUBLE:
            return value_detail::truncateToInt(_field.doubleVal);
        case Type::BOOLEAN:
            return _field.boolVal ? 1 : 0;
        case Type::STRING:
            // Parsing stops at the first character that is not part of an integer: "12px" gives
            // 12, "3.9" gives 3, and text without leading digits gives 0.
            return std::atoi(_field.strVal->c_str());
        default:
            return 0;
    }
}

float Value::asFloat() const {
    switch (_type) {
        case Type::FLOAT:
            return _field.floatVal;
        default:
            // Other kinds share asDouble's rules and are then narrowed, so a large INTEGER such as
            // 16777217 may lose its last digit.
            return static_cast<float>(asDouble());
    }
}

double Value::asDouble() const {
    switch (_type) {
        case Type::BYTE:
            return _field.byteVal;
        case Type::INTEGER:
            return _field.intVal;
        case Type::FLOAT:
            return _field.floatVal;
        case Type::DOUBLE:
            return _field.doubleVal;
        case Type::BOOLEAN:
            return _field.boolVal ? 1.0 : 0.0;
        case Type::STRING:
            // Text goes through the seven-digit limit, so a DOUBLE written by asString with
            // sixteen decimals does not read back in full. Exponents count here but not in asInt:
            // "1e3" gives 1000 here and 1 there.
            return utils::stringToDouble(_field.strVal->c_str());
        default:
            return 0.0;
    }
}

bool Value::asBool() const {
    switch (_type) {
        case Type::BYTE:
            return _field.byteVal != 0;
        case Type::INTEGER:
            return _field.intVal != 0;
        case Type::FLOAT:
            return _field.floatVal != 0.0f;
        case Type::DOUBLE:
            return _field.doubleVal != 0.0;
        case Type::BOOLEAN:
            return _field.boolVal;
        case Type::STRING:
            // The match is exact and numbers are not parsed, so "0.0", "False" and "no" are all
            // true.
            return !(*_field.strVal == "0" || *_field.strVal == "false");
        default:
            return false;
    }
}

std::string Value::asString() const {
    switch (_type) {
        case Type::BYTE:
            // A byte becomes the character with that code, not digits: 65 gives "A", whose asInt
            // is then 0.
            return std::string(1, static_cast<char>(_field.byteVal));
        case Type::INTEGER:
            return std::to_string(_field.intVal);
        case Type::FLOAT:
            // Always seven decimals, so 1.5f gives "1.5000000"; the DOUBLE case writes sixteen.
            return value_detail::fixedText(_field.floatVal, 7);
        case Type::DOUBLE:
            return value_detail::fixedText(_field.doubleVal, 16);
        case Type::BOOLEAN:
            return _field.boolVal ? "true" : "false";
        case Type::STRING:
            return *_field.strVal;
        // Containers have no text here; getDescription is the way to print them.
        default:
            return std::string();
    }
}

// ---- container access ------------------------------------------------------------------------

ValueVector& Value::asValueVector() {
    // Writes last only if the value is already a VECTOR, so call reset(Type::VECTOR) before
    // filling one. The two map accessors follow the same rule.
    if (_type == Type::VECTOR) return *_field.vectorVal;
    return value_detail::scratch<ValueVector>();
}

const ValueVector& Value::asValueVector() const {
    // The fallback is a shared constant, so unlike the scratch container it is not disturbed by
    // later calls.
    return _type == Type::VECTOR ? *_field.vectorVal : EMPTY_VALUE_VECTOR;
}

ValueMap& Value::asValueMap() {
    if (_type == Type::MAP) return *_field.mapVal;
    return value_detail::scratch<ValueMap>();
}

const ValueMap& Value::asValueMap() const {
    return _type == Type::MAP ? *_field.mapVal : EMPTY_VALUE_MAP;
}

ValueMapIntKey& Value::asIntKeyMap() {
    if (_type == Type::INT_KEY_MAP) return *_field.intKeyMapVal;
    return value_detail::scratch<ValueMapIntKey>();
}

const ValueMapIntKey& Value::asIntKeyMap() const {
    return _type == Type::INT_KEY_MAP ? *_field.intKeyMapVal : EMPTY_VALUE_MAP_INT_KEY;
}

std::string Value::getDescription() const {
    std::string out = "\n";
    // Starts at depth 0, where dump leaves out the line break that nested containers begin with.
    value_detail::dump(*this, 0, out);
    return out;
}

}  // namespace bolt
