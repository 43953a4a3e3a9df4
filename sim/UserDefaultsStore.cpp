#include "sim/UserDefaultsStore.h"

#include <sys/stat.h>
#include <tinyxml2.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sim/Paths.h"

namespace sim {

namespace defaults_store_detail {

const char* skipSpaces(const char* p) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
    return p;
}

// Text answering boolValue: true on a leading Y, y, T, t or a non-zero digit (after spaces,
// an optional sign and leading zeros).
bool textBool(const std::string& text) {
    const char* p = skipSpaces(text.c_str());
    if (*p == '+' || *p == '-') ++p;
    while (*p == '0') ++p;
    return *p == 'Y' || *p == 'y' || *p == 'T' || *p == 't' || (*p >= '1' && *p <= '9');
}

// Text answering intValue: the leading decimal number, clamped to the int range; 0 when none.
int textInt(const std::string& text) {
    const char* p = skipSpaces(text.c_str());
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long long magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        magnitude = magnitude * 10 + (*p - '0');
        if (magnitude > static_cast<long long>(INT_MAX) + 1) break;
    }
    const long long value = negative ? -magnitude : magnitude;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

double textDouble(const std::string& text) {
    return std::strtod(text.c_str(), nullptr);
}

int clampToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

std::string formatReal(double value, int digits) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "+infinity" : "-infinity";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
    return buffer;
}

std::string elementText(const tinyxml2::XMLElement* element) {
    const char* text = element->GetText();
    return text ? text : "";
}

bool writeAtomically(const std::string& path, const std::string& contents) {
    std::vector<char> temp(path.begin(), path.end());
    const char suffix[] = ".XXXXXX";
    temp.insert(temp.end(), suffix, suffix + sizeof suffix);
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, 0644) == 0;
    size_t written = 0;
    while (ok && written < contents.size()) {
        const ssize_t n = ::write(fd, contents.data() + written, contents.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ok = false;
        else
            written += static_cast<size_t>(n);
    }
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok && std::rename(temp.data(), path.c_str()) != 0) ok = false;
    if (!ok) ::unlink(temp.data());
    return ok;
}

std::mutex standardMutex;
std::shared_ptr<UserDefaultsStore> standardStore;

}  // namespace defaults_store_detail

UserDefaultsStore::Value UserDefaultsStore::Value::fromBool(bool value) {
    Value v;
    v._kind = Kind::Bool;
    v._integer = value ? 1 : 0;
    return v;
}

UserDefaultsStore::Value UserDefaultsStore::Value::fromInteger(long long value) {
    Value v;
    v._kind = Kind::Integer;
    v._integer = value;
    return v;
}

UserDefaultsStore::Value UserDefaultsStore::Value::fromFloat(float value) {
    Value v;
    v._kind = Kind::Float;
    v._real = value;
    return v;
}

UserDefaultsStore::Value UserDefaultsStore::Value::fromDouble(double value) {
    Value v;
    v._kind = Kind::Double;
    v._real = value;
    return v;
}

UserDefaultsStore::Value UserDefaultsStore::Value::fromString(std::string value) {
    Value v;
    v._kind = Kind::String;
    v._string = std::move(value);
    return v;
}

bool UserDefaultsStore::Value::boolValue() const {
    switch (_kind) {
        case Kind::Bool:
        case Kind::Integer:
            return _integer != 0;
        case Kind::Float:
        case Kind::Double:
            return _real != 0;
        case Kind::String:
            return defaults_store_detail::textBool(_string);
    }
    return false;
}

int UserDefaultsStore::Value::intValue() const {
    switch (_kind) {
        case Kind::Bool:
        case Kind::Integer:
            // A number asked for a 32-bit int keeps its low bits.
            return static_cast<int>(static_cast<unsigned>(static_cast<unsigned long long>(_integer)));
        case Kind::Float:
        case Kind::Double:
            return defaults_store_detail::clampToInt(_real);
        case Kind::String:
            return defaults_store_detail::textInt(_string);
    }
    return 0;
}

float UserDefaultsStore::Value::floatValue() const {
    return static_cast<float>(doubleValue());
}

double UserDefaultsStore::Value::doubleValue() const {
    switch (_kind) {
        case Kind::Bool:
        case Kind::Integer:
            return static_cast<double>(_integer);
        case Kind::Float:
        case Kind::Double:
            return _real;
        case Kind::String:
            return defaults_store_detail::textDouble(_string);
    }
    return 0;
}

std::string UserDefaultsStore::Value::stringValue() const {
    switch (_kind) {
        case Kind::Bool:
        case Kind::Integer:
            return std::to_string(_integer);
        case Kind::Float:
            return defaults_store_detail::formatReal(_real, 7);
        case Kind::Double:
            return defaults_store_detail::formatReal(_real, 16);
        case Kind::String:
            return _string;
    }
    return std::string();
}

bool UserDefaultsStore::Value::operator==(const Value& other) const {
    return _kind == other._kind && _integer == other._integer && _string == other._string &&
           (_real == other._real || (std::isnan(_real) && std::isnan(other._real)));
}

std::shared_ptr<UserDefaultsStore> UserDefaultsStore::standard() {
    const std::string path = Paths::documents() + kFileName;
    std::shared_ptr<UserDefaultsStore> previous;
    std::lock_guard<std::mutex> lock(defaults_store_detail::standardMutex);
    auto& store = defaults_store_detail::standardStore;
    if (!store || store->filePath() != path) {
        previous = std::move(store);
        if (previous) previous->synchronize();
        store = std::make_shared<UserDefaultsStore>(path);
    }
    return store;
}

UserDefaultsStore::UserDefaultsStore(std::string filePath) : _filePath(std::move(filePath)) {
    if (!load()) {
        std::fprintf(stderr, "UserDefaultsStore: ignoring unreadable settings file %s\n", _filePath.c_str());
    }
}

UserDefaultsStore::~UserDefaultsStore() {
    synchronize();
}

std::optional<UserDefaultsStore::Value> UserDefaultsStore::objectForKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(_mutex);
    auto found = _values.find(key);
    if (found == _values.end()) return std::nullopt;
    return found->second;
}

void UserDefaultsStore::setObject(const std::string& key, Value value) {
    std::lock_guard<std::mutex> lock(_mutex);
    _values[key] = std::move(value);
    _dirty = true;
}

void UserDefaultsStore::removeObject(const std::string& key) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_values.erase(key) > 0) _dirty = true;
}

bool UserDefaultsStore::synchronize() {
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_dirty) return true;
    if (!writeLocked()) {
        std::fprintf(stderr, "UserDefaultsStore: can not write %s\n", _filePath.c_str());
        return false;
    }
    _dirty = false;
    return true;
}

// A missing file is an empty store (true); a file that cannot be trusted gives false.
bool UserDefaultsStore::load() {
    struct stat st {};
    if (::stat(_filePath.c_str(), &st) != 0) return true;
    if (!S_ISREG(st.st_mode) || static_cast<unsigned long long>(st.st_size) > kMaxFileBytes) return false;

    tinyxml2::XMLDocument doc;
    if (doc.LoadFile(_filePath.c_str()) != tinyxml2::XML_SUCCESS) return false;
    const tinyxml2::XMLElement* root = doc.RootElement();
    if (root && std::strcmp(root->Name(), "plist") == 0) root = root->FirstChildElement();
    if (!root || std::strcmp(root->Name(), "dict") != 0) return false;

    std::map<std::string, Value> values;
    for (const tinyxml2::XMLElement* key = root->FirstChildElement(); key;) {
        const tinyxml2::XMLElement* element = key->NextSiblingElement();
        if (std::strcmp(key->Name(), "key") != 0 || !element) return false;
        const char* kind = element->Name();
        const std::string text = defaults_store_detail::elementText(element);
        if (std::strcmp(kind, "true") == 0 || std::strcmp(kind, "false") == 0) {
            values[defaults_store_detail::elementText(key)] = Value::fromBool(kind[0] == 't');
        } else if (std::strcmp(kind, "integer") == 0) {
            char* end = nullptr;
            errno = 0;
            const long long number = std::strtoll(text.c_str(), &end, 10);
            if (end == text.c_str() || *end != '\0' || errno == ERANGE) return false;
            values[defaults_store_detail::elementText(key)] = Value::fromInteger(number);
        } else if (std::strcmp(kind, "real") == 0) {
            char* end = nullptr;
            const double number = std::strtod(text.c_str(), &end);
            if (end == text.c_str() || *end != '\0') return false;
            values[defaults_store_detail::elementText(key)] = Value::fromDouble(number);
        } else if (std::strcmp(kind, "string") == 0) {
            values[defaults_store_detail::elementText(key)] = Value::fromString(text);
        }
        // Other kinds are not written by this store; they are passed over.
        key = element->NextSiblingElement();
    }
    _values = std::move(values);
    return true;
}

bool UserDefaultsStore::writeLocked() {
    tinyxml2::XMLPrinter printer(nullptr, false);
    printer.PushHeader(false, true);
    printer.PushUnknown(
        "DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\"");
    printer.OpenElement("plist");
    printer.PushAttribute("version", "1.0");
    printer.OpenElement("dict");
    for (const auto& entry : _values) {
        printer.OpenElement("key");
        printer.PushText(entry.first.c_str());
        printer.CloseElement();
        const Value& value = entry.second;
        switch (value.kind()) {
            case Value::Kind::Bool:
                printer.OpenElement(value.boolValue() ? "true" : "false");
                break;
            case Value::Kind::Integer:
                printer.OpenElement("integer");
                printer.PushText(value.stringValue().c_str());
                break;
            case Value::Kind::Float:
                printer.OpenElement("real");
                printer.PushText(defaults_store_detail::formatReal(value.doubleValue(), 9).c_str());
                break;
            case Value::Kind::Double:
                printer.OpenElement("real");
                printer.PushText(defaults_store_detail::formatReal(value.doubleValue(), 17).c_str());
                break;
            case Value::Kind::String:
                printer.OpenElement("string");
                printer.PushText(value.stringValue().c_str());
                break;
        }
        printer.CloseElement();
    }
    printer.CloseElement();
    printer.CloseElement();
    return defaults_store_detail::writeAtomically(
        _filePath, std::string(printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1)));
}

}  // namespace sim
