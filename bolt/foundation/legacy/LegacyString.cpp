/*
 * Wraps a std::string in a reference-counted object that can be built from text, raw bytes, a
 * format or a file. The factories and clone all go through create, which returns an autoreleased
 * object or null. Numbers and truth values are worked out from the text on each call and not
 * stored.
 */
#include "bolt/foundation/legacy/LegacyString.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/TextUtils.h"
#include "bolt/foundation/Utils.h"
#include "bolt/foundation/legacy/DataVisitor.h"

namespace bolt {

__String::__String(const std::string& text) : _string(text) {}

__String::~__String() = default;

__String* __String::create(const std::string& text) {
    auto* result = new (std::nothrow) __String(text);
    if (result) result->autorelease();
    return result;
}

__String* __String::createWithData(const unsigned char* data, size_t length) {
    if (!data) return nullptr;
    // Adding 1 to the largest size_t would wrap to 0 and allocate no room for the bytes.
    if (length == SIZE_MAX) {
        printLog("__String::createWithData: length %zu leaves no room for the terminator", length);
        return nullptr;
    }
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (!copy) return nullptr;
    if (length > 0) std::memcpy(copy, data, length);
    copy[length] = '\0';
    // The added terminator bounds this read when the data has no zero byte. The new string holds
    // its own copy, so the buffer can be freed right after.
    __String* result = create(copy);
    std::free(copy);
    return result;
}

__String* __String::createWithFormat(const char* format, ...) {
    __String* result = create("");
    if (!result) return nullptr;
    va_list args;
    va_start(args, format);
    // The text starts out empty, so when formatting fails and leaves it unchanged, the caller gets
    // an empty string, not null.
    result->initWithFormatList(format, args);
    va_end(args);
    return result;
}

__String* __String::createWithContentsOfFile(const std::string& filename) {
    FileUtils* files = FileUtils::getInstance();
    return create(files ? files->getStringFromFile(filename) : std::string());
}

bool __String::initWithFormatList(const char* format, va_list args) {
    return TextUtils::formatList(_string, format, args);
}

int __String::intValue() const {
    return _string.empty() ? 0 : std::atoi(_string.c_str());
}

unsigned int __String::uintValue() const {
    // A negative reading wraps around: with a 32-bit int, "-1" gives 4294967295.
    return static_cast<unsigned int>(intValue());
}

float __String::floatValue() const {
    return static_cast<float>(doubleValue());
}

double __String::doubleValue() const {
    return _string.empty() ? 0.0 : utils::stringToDouble(_string.c_str());
}

bool __String::boolValue() const {
    // The match is exact, so "False", "00" and "0.0" all count as true.
    return !(_string.empty() || _string == "0" || _string == "false");
}

int __String::compare(const char* text) const {
    // Stops at the first zero byte, whereas isEqual compares the whole text including zero bytes.
    return std::strcmp(_string.c_str(), text ? text : "");
}

bool __String::isEqual(const Ref* object) const {
    // The cast gives null for a null pointer or another type, and both then compare as unequal.
    const auto* other = dynamic_cast<const __String*>(object);
    return other && other->_string == _string;
}

void __String::dispatchToVisitor(DataVisitor& visitor) const {
    visitor.visitString(this);
}

__String* __String::clone() const {
    return create(_string);
}

}  // namespace bolt
