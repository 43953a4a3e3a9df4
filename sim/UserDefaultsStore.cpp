/*
 * Keeps typed settings in memory and saves them as a property list. The constructor clears
 * leftover scratch files, loads what it can read and sets a damaged file aside before any write
 * can replace it. Setters change the map under the store's mutex and mark it dirty; synchronize,
 * also run by the destructor, writes the whole map when it is dirty. standard() shares one store
 * for the process under a mutex of its own, and replaces it when the Documents path changes.
 * Values convert between kinds on reading, with text parsed by the helpers at the top.
 */
#include "sim/UserDefaultsStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <tinyxml2.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "sim/AtomicFile.h"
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
    // " -007" is true, as the scan stops at '7'; "0.5" is false, as it stops at the point.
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
        // Stopping here keeps the sum far from overflowing long long. The limit is INT_MAX + 1
        // because INT_MIN has that magnitude; "99999999999" stops after ten digits and is clamped
        // below.
        if (magnitude > static_cast<long long>(INT_MAX) + 1) break;
    }
    const long long value = negative ? -magnitude : magnitude;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// Reads the leading number and ignores what follows: "1.5x" gives 1.5, and a text without a number
// gives 0.
double textDouble(const std::string& text) {
    return std::strtod(text.c_str(), nullptr);
}

int clampToInt(double value) {
    // Converting a NaN or an out-of-range double to int is undefined, so both are settled before
    // the cast. NaN must go first, as it fails both comparisons. In range the fraction is cut off:
    // -3.9 gives -3.
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

// Writes the given number of significant digits. The words for NaN and the infinities are ones
// strtod accepts, so load can read them back.
std::string formatReal(double value, int digits) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "+infinity" : "-infinity";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
    return buffer;
}

const char kBase64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string toBase64(const std::string& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
        // Three bytes fill 24 bits, taken out as four 6-bit digits; '=' replaces the digits that
        // missing bytes would have filled. "Hi" is 0x486900 here, which gives 18, 6 and 36, so
        // "SGk=".
        unsigned chunk = static_cast<unsigned char>(bytes[i]) << 16;
        if (n > 1) chunk |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (n > 2) chunk |= static_cast<unsigned char>(bytes[i + 2]);
        out.push_back(kBase64Digits[(chunk >> 18) & 63]);
        out.push_back(kBase64Digits[(chunk >> 12) & 63]);
        out.push_back(n > 1 ? kBase64Digits[(chunk >> 6) & 63] : '=');
        out.push_back(n > 2 ? kBase64Digits[chunk & 63] : '=');
    }
    return out;
}

// Whitespace between digits is allowed (line-wrapped data); anything else that is not a digit or
// the final padding makes the text unreadable.
bool fromBase64(const std::string& text, std::string& bytes) {
    bytes.clear();
    unsigned chunk = 0;
    int bits = 0;
    size_t padding = 0;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        // The zero byte is excluded by hand because strchr would match it with the end of the
        // digit string.
        const char* digit = c ? std::strchr(kBase64Digits, c) : nullptr;
        if (!digit || padding > 0) return false;
        chunk = (chunk << 6) | static_cast<unsigned>(digit - kBase64Digits);
        bits += 6;
        // A byte is taken as soon as eight bits are waiting. For "SGk=" the first comes after 12
        // bits, leaving 4, the second after 6 more; the last 2 bits are filler and are dropped.
        // Older bits shift out of the unsigned chunk harmlessly, as only the low ones are used.
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>((chunk >> bits) & 0xFF));
        }
    }
    return padding <= 2;
}

bool isXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Bytes XML 1.0 cannot carry even as character references, and DEL, which strict readers refuse.
bool needsBase64(const std::string& text) {
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up are written as they are, in a file declared as UTF-8.
        if ((byte < 0x20 && !isXmlSpace(c)) || byte == 0x7F) return true;
    }
    return false;
}

// Element text that reads back exactly: markup characters escaped, carriage returns (which
// parsers turn into new lines) and leading or trailing whitespace (which parsers may drop, and
// do drop when it is all there is) written as character references.
std::string escapeText(const std::string& text) {
    size_t first = 0;
    while (first < text.size() && isXmlSpace(text[first])) ++first;
    // The range from first to last is the text without its outer whitespace. If there is nothing
    // but whitespace, first is already the size, so the whole text counts as edge.
    size_t last = text.size();
    while (last > first && isXmlSpace(text[last - 1])) --last;
    std::string out;
    out.reserve(text.size() + 16);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool edge = i < first || i >= last;
        if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (c == '\r' || (edge && isXmlSpace(c))) {
            // " a\r" is written as "&#32;a&#13;".
            out += "&#" + std::to_string(static_cast<int>(c)) + ";";
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// One <name>text</name> element of the written file.
void appendElement(std::string& out, const char* name, const std::string& text, const char* attributes = "") {
    out += "\t<";
    out += name;
    // The attributes come with their own leading space, and may be followed by the encoding one.
    out += attributes;
    if (needsBase64(text)) {
        out += " encoding=\"base64\">" + toBase64(text);
    } else {
        out += ">" + escapeText(text);
    }
    out += "</";
    out += name;
    out += ">\n";
}

// The text of a key or value element; false when it is marked base64 and is not.
bool elementText(const tinyxml2::XMLElement* element, std::string& text) {
    const char* raw = element->GetText();
    // tinyxml2 gives null for an element without text, which is how an empty string comes back
    // from the file.
    text = raw ? raw : "";
    const char* encoding = element->Attribute("encoding");
    if (!encoding) return true;
    // An encoding other than base64 is treated as damage instead of being taken as plain text.
    if (std::strcmp(encoding, "base64") != 0) return false;
    std::string decoded;
    if (!fromBase64(text, decoded)) return false;
    text = std::move(decoded);
    return true;
}

bool sameContents(const std::string& a, const std::string& b) {
    std::FILE* fa = std::fopen(a.c_str(), "rb");
    std::FILE* fb = fa ? std::fopen(b.c_str(), "rb") : nullptr;
    bool same = fa && fb;
    char bufferA[8192], bufferB[8192];
    while (same) {
        const size_t na = std::fread(bufferA, 1, sizeof bufferA, fa);
        const size_t nb = std::fread(bufferB, 1, sizeof bufferB, fb);
        // The sizes are compared first, so memcmp looks only at bytes read from both files.
        if (na != nb || std::memcmp(bufferA, bufferB, na) != 0) same = false;
        // A short read is the end of the file. Files of exactly 8192 bytes take a second round
        // that reads 0 from both and ends as equal.
        if (na < sizeof bufferA) break;
    }
    if (fa) std::fclose(fa);
    if (fb) std::fclose(fb);
    return same;
}

bool copyFile(const std::string& from, const std::string& to) {
    std::FILE* in = std::fopen(from.c_str(), "rb");
    if (!in) return false;
    // O_EXCL makes this fail if the name exists, so a file already there is not overwritten; 0600
    // keeps the copy readable by its owner only.
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    std::FILE* out = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
    if (fd >= 0 && !out) ::close(fd);
    bool ok = out != nullptr;
    char buffer[8192];
    while (ok) {
        const size_t n = std::fread(buffer, 1, sizeof buffer, in);
        if (n > 0 && std::fwrite(buffer, 1, n, out) != n) ok = false;
        if (n < sizeof buffer) {
            if (std::ferror(in)) ok = false;
            break;
        }
    }
    std::fclose(in);
    // fclose writes out what is still buffered, so a full disk may show up only here.
    if (out && std::fclose(out) != 0) ok = false;
    // out is set only when this call created the file, so a file that was there before is not
    // removed.
    if (!ok && out) ::unlink(to.c_str());
    return ok;
}

}  // namespace defaults_store_detail

bool UserDefaultsStore::writeFileAtomically(const std::string& path, const std::string& contents) {
    // The sim:: is needed: without it the name would find this member and call itself without end.
    return sim::writeFileAtomically(path, contents);
}

namespace defaults_store_detail {

// Guards the pointer below, not the contents of the store, which has its own mutex. Where both are
// held, in standard(), this one is taken first; keep that order to avoid a deadlock.
std::mutex standardMutex;
std::shared_ptr<UserDefaultsStore> standardStore;

}  // namespace defaults_store_detail

// The factories set the kind and the one field that goes with it. The other fields keep their
// initial values, which operator== depends on because it compares them as well.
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
    // Widening a float to double loses nothing; the kind remembers that fewer digits are
    // meaningful when it is turned into text.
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

UserDefaultsStore::Value UserDefaultsStore::Value::fromLegacyText(std::string value) {
    // Stored like a string; only the kind differs, which changes boolValue and adds an attribute
    // in the file.
    Value v = fromString(std::move(value));
    v._kind = Kind::LegacyText;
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
        case Kind::LegacyText:
            // Only the exact word counts here: legacy "1" or "YES" is false, while the same text
            // as a String is true.
            return _string == "true";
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
            // Reals are clamped where integers wrap: 3e9 gives INT_MAX, but the integer 4294967297
            // gives 1.
            return defaults_store_detail::clampToInt(_real);
        case Kind::String:
        case Kind::LegacyText:
            return defaults_store_detail::textInt(_string);
    }
    return 0;
}

float UserDefaultsStore::Value::floatValue() const {
    // Goes through doubleValue, so an integer or a text is first read as a double and then rounded
    // to float.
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
        case Kind::LegacyText:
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
            // Seven digits show 0.1f as "0.1" and not as 0.100000001. This is text for callers;
            // writeLocked uses more digits so that the value survives the file.
            return defaults_store_detail::formatReal(_real, 7);
        case Kind::Double:
            return defaults_store_detail::formatReal(_real, 16);
        case Kind::String:
        case Kind::LegacyText:
            return _string;
    }
    return std::string();
}

bool UserDefaultsStore::Value::operator==(const Value& other) const {
    // Values of different kinds are never equal, even when they convert alike: Bool true is not
    // Integer 1. Two NaNs count as equal, which plain == on doubles would deny.
    return _kind == other._kind && _integer == other._integer && _string == other._string &&
           (_real == other._real || (std::isnan(_real) && std::isnan(other._real)));
}

std::shared_ptr<UserDefaultsStore> UserDefaultsStore::standard() {
    // Without a Documents folder the settings live in memory only (an empty path writes nothing).
    const std::string documents = Paths::documents();
    const std::string path = documents.empty() ? std::string() : documents + kFileName;
    // Declared before the lock, so it is destroyed after the lock is released: if this was the
    // last owner, the old store's destructor runs outside the mutex.
    std::shared_ptr<UserDefaultsStore> previous;
    std::lock_guard<std::mutex> lock(defaults_store_detail::standardMutex);
    auto& store = defaults_store_detail::standardStore;
    if (!store || store->filePath() != path) {
        previous = std::move(store);
        // Changes are written to the old path now, as other owners may keep the old store alive
        // and put off its destructor.
        if (previous) previous->synchronize();
        store = std::make_shared<UserDefaultsStore>(path);
    }
    return store;
}

UserDefaultsStore::UserDefaultsStore(std::string filePath) : _filePath(std::move(filePath)) {
    // Scratch files go first, before this store can have a write of its own under way. The damaged
    // file is kept in the constructor because the first successful write replaces it.
    removeScratchFiles(_filePath);
    if (!load()) keepDamagedFile();
}

UserDefaultsStore::~UserDefaultsStore() {
    // Last chance to save; a failure here has no caller to hear of it beyond the warning.
    synchronize();
}

std::optional<UserDefaultsStore::Value> UserDefaultsStore::objectForKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(_mutex);
    auto found = _values.find(key);
    if (found == _values.end()) return std::nullopt;
    // Returns a copy, so the caller holds nothing that another thread could change once the lock
    // is gone.
    return found->second;
}

void UserDefaultsStore::setObject(const std::string& key, Value value) {
    std::lock_guard<std::mutex> lock(_mutex);
    _values[key] = std::move(value);
    // Set even when the new value equals the old one, so the next synchronize writes the file
    // anyway.
    _dirty = true;
}

void UserDefaultsStore::removeObject(const std::string& key) {
    std::lock_guard<std::mutex> lock(_mutex);
    // Removing a key that is not there leaves the store clean and causes no write.
    if (_values.erase(key) > 0) _dirty = true;
}

bool UserDefaultsStore::synchronize() {
    std::lock_guard<std::mutex> lock(_mutex);
    return synchronizeLocked();
}

// The caller must hold _mutex. On failure _dirty stays set, so the next call tries again.
bool UserDefaultsStore::synchronizeLocked() {
    if (!_dirty) return true;
    // Without a Documents folder the settings live in memory only; the folders said why.
    if (_filePath.empty()) return false;
    if (!writeLocked()) {
        // Saved at once, because fprintf may change errno before strerror reads it.
        const int why = errno;
        // A game that flushes every frame would repeat it every frame.
        if (!_writeFailureReported)
            std::fprintf(stderr, "warning: the settings could not be written to %s: %s\n", _filePath.c_str(),
                         std::strerror(why));
        _writeFailureReported = true;
        return false;
    }
    // A success rearms the warning, so a later run of failures is reported once more.
    _writeFailureReported = false;
    _dirty = false;
    return true;
}

bool UserDefaultsStore::synchronizeStandardWithin(std::chrono::milliseconds patience) {
    // One deadline covers both locks together. It limits the waiting only: once the locks are
    // held, the write takes as long as it takes.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    const auto lockBefore = [deadline](std::mutex& mutex) {
        // std::mutex has no timed lock, so this polls each millisecond. The first try comes before
        // the clock is read, so a free mutex is taken even with zero patience.
        while (!mutex.try_lock()) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    };
    if (!lockBefore(defaults_store_detail::standardMutex)) return false;
    const std::shared_ptr<UserDefaultsStore> store = defaults_store_detail::standardStore;
    // Released before waiting for the store, so standard() is not held up meanwhile; the shared
    // pointer keeps the store alive.
    defaults_store_detail::standardMutex.unlock();
    // No store has been made, so there is nothing to save; none is created just for this.
    if (!store) return true;
    if (!lockBefore(store->_mutex)) return false;
    const bool written = store->synchronizeLocked();
    store->_mutex.unlock();
    return written;
}

// A write killed between mkstemp and rename leaves a full copy of the settings behind. Called
// before this process writes the file.
void UserDefaultsStore::removeScratchFiles(const std::string& filePath) {
    sim::removeScratchFiles(filePath);
}

// Keeps the damaged file under the first free backup name (a hard link, or a copy where links
// are not possible). A backup that already holds these bytes is reused, so a file that stays
// damaged over many starts is kept once.
void UserDefaultsStore::keepDamagedFile() {
    // An empty file or something that is not a file holds nothing to keep.
    struct stat original {};
    if (::stat(_filePath.c_str(), &original) != 0 || !S_ISREG(original.st_mode) || original.st_size == 0) {
        std::fprintf(stderr, "UserDefaultsStore: ignoring unreadable settings file %s\n", _filePath.c_str());
        return;
    }
    for (int n = 1; n <= 100; ++n) {
        std::string candidate = _filePath + kDamagedSuffix;
        // The names tried are the plain suffix, then "-2" up to "-100".
        if (n > 1) candidate += "-" + std::to_string(n);
        struct stat existing {};
        // lstat looks at the name itself, so a symbolic link whose target is gone still counts as
        // taken.
        if (::lstat(candidate.c_str(), &existing) == 0) {
            // The same device and inode mean a hard link made on an earlier start, which needs no
            // comparison of bytes.
            if ((existing.st_dev == original.st_dev && existing.st_ino == original.st_ino) ||
                (S_ISREG(existing.st_mode) && defaults_store_detail::sameContents(candidate, _filePath))) {
                _backupPath = candidate;
                break;
            }
            continue;
        }
        // A link is enough to keep the old bytes: a save puts a new file in place by rename
        // instead of writing into this one.
        if (::link(_filePath.c_str(), candidate.c_str()) == 0 ||
            defaults_store_detail::copyFile(_filePath, candidate)) {
            _backupPath = candidate;
        }
        // The first free name ends the search whether or not the backup worked; _backupPath stays
        // empty if it failed, or if the hundred names were taken.
        break;
    }
    if (_backupPath.empty()) {
        std::fprintf(stderr, "UserDefaultsStore: %s is damaged and could not be kept aside\n",
                     _filePath.c_str());
    } else {
        std::fprintf(
            stderr,
            "UserDefaultsStore: %s is damaged; its readable entries are kept, the file as it was is %s\n",
            _filePath.c_str(), _backupPath.c_str());
    }
}

// A missing file is an empty store (true). Entries that cannot be read are passed over and the
// rest kept; any such damage gives false.
bool UserDefaultsStore::load() {
    using defaults_store_detail::elementText;
    struct stat st {};
    // This is also the way of a memory-only store: stat fails on an empty path, and the store
    // starts empty.
    if (::stat(_filePath.c_str(), &st) != 0) return true;
    // Checked before parsing, so a directory or an oversized file is not read into memory. It
    // counts as damage, and the constructor then tries to keep it aside.
    if (!S_ISREG(st.st_mode) || static_cast<unsigned long long>(st.st_size) > kMaxFileBytes) return false;

    tinyxml2::XMLDocument doc;
    if (doc.LoadFile(_filePath.c_str()) != tinyxml2::XML_SUCCESS) return false;
    const tinyxml2::XMLElement* root = doc.RootElement();
    // The dict may stand inside a plist element or be the root itself.
    if (root && std::strcmp(root->Name(), "plist") == 0) root = root->FirstChildElement();
    if (!root || std::strcmp(root->Name(), "dict") != 0) return false;

    bool sound = true;
    std::map<std::string, Value> values;
    // Keys and values are siblings that alternate, so the body moves the cursor itself, and each
    // path through it must do so.
    for (const tinyxml2::XMLElement* key = root->FirstChildElement(); key;) {
        if (std::strcmp(key->Name(), "key") != 0) {  // a value without its key
            sound = false;
            key = key->NextSiblingElement();
            continue;
        }
        const tinyxml2::XMLElement* element = key->NextSiblingElement();
        if (!element || std::strcmp(element->Name(), "key") == 0) {  // a key without its value
            sound = false;
            // The next element is a key of its own, or null, which ends the loop. With key a, key
            // b and a string, a is dropped and b gets the string.
            key = element;
            continue;
        }
        // Moved on before the checks below, so their continue cannot loop for ever on a bad entry.
        // The key's own element is then reached as the value's previous sibling.
        key = element->NextSiblingElement();
        std::string name, text;
        if (!elementText(element->PreviousSiblingElement(), name) || !elementText(element, text)) {
            sound = false;
            continue;
        }
        const char* kind = element->Name();
        if (std::strcmp(kind, "true") == 0 || std::strcmp(kind, "false") == 0) {
            values[name] = Value::fromBool(kind[0] == 't');
        } else if (std::strcmp(kind, "integer") == 0) {
            char* end = nullptr;
            // strtoll sets errno on overflow but does not clear it, so an older ERANGE would make
            // a good number look bad.
            errno = 0;
            const long long number = std::strtoll(text.c_str(), &end, 10);
            // The empty text needs its own test: end would point at its terminator, and it would
            // pass as 0. Trailing characters, as in "12x", are damage.
            if (text.empty() || *end != '\0' || errno == ERANGE) {
                sound = false;
                continue;
            }
            values[name] = Value::fromInteger(number);
        } else if (std::strcmp(kind, "real") == 0) {
            char* end = nullptr;
            const double number = std::strtod(text.c_str(), &end);
            if (text.empty() || *end != '\0') {
                sound = false;
                continue;
            }
            // The file has one element for both real kinds, so a value saved as Float comes back
            // as Double.
            values[name] = Value::fromDouble(number);
        } else if (std::strcmp(kind, "string") == 0) {
            const char* legacy = element->Attribute("legacy");
            values[name] = legacy && std::strcmp(legacy, "true") == 0 ? Value::fromLegacyText(std::move(text))
                                                                      : Value::fromString(std::move(text));
        }
        // Other kinds are not written by this store; they are passed over.
    }
    // Replaced in one step after the loop; an earlier return leaves the store empty. There is no
    // lock because the constructor calls this, before another thread can know the store.
    _values = std::move(values);
    return sound;
}

// The caller must hold _mutex, as this walks the map. The complete text is built in memory first,
// so the file is replaced by a finished one or not at all.
bool UserDefaultsStore::writeLocked() {
    using defaults_store_detail::appendElement;
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n";
    for (const auto& entry : _values) {
        appendElement(out, "key", entry.first);
        const Value& value = entry.second;
        switch (value.kind()) {
            case Value::Kind::Bool:
                out += value.boolValue() ? "\t<true/>\n" : "\t<false/>\n";
                break;
            case Value::Kind::Integer:
                appendElement(out, "integer", value.stringValue());
                break;
            case Value::Kind::Float:
                // Nine significant digits identify any float and seventeen any double, so parsing
                // gives the same number back. The 7 and 16 of stringValue would not be enough.
                appendElement(out, "real", defaults_store_detail::formatReal(value.doubleValue(), 9));
                break;
            case Value::Kind::Double:
                appendElement(out, "real", defaults_store_detail::formatReal(value.doubleValue(), 17));
                break;
            case Value::Kind::String:
                appendElement(out, "string", value.stringValue());
                break;
            case Value::Kind::LegacyText:
                // load looks for this attribute to restore the LegacyText kind; without it the
                // entry would return as a String and its boolValue could change.
                appendElement(out, "string", value.stringValue(), " legacy=\"true\"");
                break;
        }
    }
    out += "</dict>\n</plist>\n";
    // synchronizeLocked reads errno right after a failure, so do not add work after this call that
    // could overwrite it.
    return writeFileAtomically(_filePath, out);
}

}  // namespace sim
