/*
 * Reads fields out of parsed RapidJSON trees and leaves the choice of fallback to the caller. Each
 * getter first resolves its key or index through member() and element(), which hand back one
 * shared null value when nothing matches, so lookups can be chained without checks in between. The
 * typed getters then test the kind of what they got before reading it. What is found is returned
 * in place, so it stays valid only as long as the caller's document.
 */
#include "bolt/editor-support/layout/json/JsonAccessor.h"

#include <climits>
#include <cmath>
#include <memory>

namespace studio {

// Named, not anonymous: the library is built in unity batches.
namespace json_accessor_detail {

std::unique_ptr<JsonAccessor> instance;

// What every lookup that finds nothing answers: absent and null read alike.
const rapidjson::Value& nullValue() {
    // Handed out by reference, so it has to outlive the call; being const, it cannot be altered by
    // one caller for the others.
    static const rapidjson::Value value;
    return value;
}

// The member named key, or the null value; only objects have members.
const rapidjson::Value& member(const rapidjson::Value& value, const char* key) {
    if (!value.IsObject() || key == nullptr) return nullValue();
    // One FindMember both tests and fetches, where RapidJSON's operator[] asserts on an absent
    // key.
    const auto found = value.FindMember(key);
    return found == value.MemberEnd() ? nullValue() : found->value;
}

// An index equal to the size is already out: an array of three takes 0 to 2, and 3 gives the null
// value.
const rapidjson::Value& element(const rapidjson::Value& array, unsigned index) {
    if (!array.IsArray() || index >= array.Size()) return nullValue();
    return array[index];
}

// The files come by hot update, so a value of another kind than the getter's must not reach
// RapidJSON's typed reads (which assert): numbers convert, anything else gives the default.
float numberAsFloat(const rapidjson::Value& value, float def) {
    return value.IsNumber() ? static_cast<float>(value.GetDouble()) : def;
}

// Nothing is copied: the pointer goes into the value's own storage or is def itself, and lasts
// only as long as its source.
const char* textOf(const rapidjson::Value& value, const char* def) {
    return value.IsString() ? value.GetString() : def;
}

}  // namespace json_accessor_detail

using namespace json_accessor_detail;

JsonAccessor* JsonAccessor::getInstance() {
    if (!instance) instance.reset(new JsonAccessor());
    return instance.get();
}

// Pointers got from getInstance() dangle after this; the next getInstance() makes a new object.
void JsonAccessor::destroyInstance() {
    instance.reset();
}

const rapidjson::Value& JsonAccessor::getSubValue(const rapidjson::Value& value, const char* key) {
    return member(value, key);
}

// A missing key gives the null value, which element() refuses as a non-array, so both kinds of
// miss end alike.
const rapidjson::Value& JsonAccessor::getSubValueFromArray(const rapidjson::Value& value, const char* key,
                                                           unsigned index) {
    return element(member(value, key), index);
}

const rapidjson::Value& JsonAccessor::getObjectFromArray(const rapidjson::Value& value, const char* key,
                                                         unsigned index) {
    return getSubValueFromArray(value, key, index);
}

const rapidjson::Value& JsonAccessor::getArrayElement(const rapidjson::Value& array, unsigned index) {
    return element(array, index);
}

int JsonAccessor::getIntValue(const rapidjson::Value& value, const char* key, int def) {
    const rapidjson::Value& found = member(value, key);
    if (found.IsInt()) return found.GetInt();
    if (!found.IsNumber()) return def;
    // A real number is truncated; one outside the int range keeps the default.
    const double number = found.GetDouble();
    // The bounds are open and one wider than int because the cast truncates toward zero:
    // 2147483647.9 passes and becomes 2147483647, while 2147483648.0 gives def. Written as a
    // negated test, it sends NaN to def as well.
    if (!(number > double(INT_MIN) - 1.0 && number < double(INT_MAX) + 1.0)) return def;
    return static_cast<int>(number);
}

float JsonAccessor::getFloatValue(const rapidjson::Value& value, const char* key, float def) {
    return numberAsFloat(member(value, key), def);
}

bool JsonAccessor::getBoolValue(const rapidjson::Value& value, const char* key, bool def) {
    const rapidjson::Value& found = member(value, key);
    if (found.IsNull()) return def;
    // Anything but a literal true reads as false here: the number 1 or the text "true" gives false
    // even when def is true.
    return found.IsTrue();
}

const char* JsonAccessor::getStringValue(const rapidjson::Value& value, const char* key, const char* def) {
    return textOf(member(value, key), def);
}

int JsonAccessor::getArrayCount(const rapidjson::Value& value, const char* key, int def) {
    const rapidjson::Value& found = member(value, key);
    if (!found.IsArray()) return def;
    // Size() is unsigned, so the clamp keeps a huge count from turning negative in the cast.
    return found.Size() > unsigned(INT_MAX) ? INT_MAX : static_cast<int>(found.Size());
}

float JsonAccessor::getFloatValueFromArray(const rapidjson::Value& value, const char* key, unsigned index,
                                           float def) {
    return numberAsFloat(getSubValueFromArray(value, key, index), def);
}

const char* JsonAccessor::getStringValueFromArray(const rapidjson::Value& value, const char* key,
                                                  unsigned index, const char* def) {
    return textOf(getSubValueFromArray(value, key, index), def);
}

bool JsonAccessor::isValid(const rapidjson::Value& value) {
    return !value.IsNull();
}

// A member that holds null counts as present here, though getSubValue() followed by isValid()
// cannot tell it from an absent one.
bool JsonAccessor::hasMember(const rapidjson::Value& value, const char* key) {
    return value.IsObject() && key != nullptr && value.HasMember(key);
}

bool JsonAccessor::isValidArrayIndex(const rapidjson::Value& value, int index) {
    // The sign is tested before the cast, which would turn -1 into a huge unsigned index.
    return value.IsArray() && index >= 0 && static_cast<unsigned>(index) < value.Size();
}

}  // namespace studio
