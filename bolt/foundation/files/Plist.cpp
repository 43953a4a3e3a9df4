/*
 * Turns XML property lists into Value trees and back, and puts text on disk. Reading starts in
 * parseTop, which empties the result, has topLevelObject check the size and parse with tinyxml2,
 * then lets a Reader recurse through the elements. A failure comes back up as false while the
 * Reader keeps its message, which parseTop logs with the source name before it clears the partial
 * result. Writing starts in serializeMap and recurses through writeDict and writeValue, which
 * leave out values that have no element. Nothing is shared between calls: the document, Reader and
 * printer each live for one.
 */
#include "bolt/foundation/files/Plist.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/XmlErrors.h"
#include "sim/AtomicFile.h"

namespace bolt {
namespace plist_detail {

using tinyxml2::XMLElement;
using tinyxml2::XMLNode;

std::string trimmed(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return std::string();
    const auto end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

// Decimal or 0x-hexadecimal, signed 64-bit or unsigned 64-bit range, then truncated to 32 bits the
// way a platform number answers intValue.
bool parseInteger(const std::string& raw, int& out) {
    const std::string text = trimmed(raw);
    size_t i = 0;
    bool negative = false;
    // One sign at most is taken, so "+-5" then fails at its second sign in the digit loop.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    unsigned base = 10;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // No digits are left for "", "-" or "0x", which would otherwise read as 0.
    if (i == text.size()) return false;
    uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        unsigned digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return false;
        }
        // Tested before the multiplication, which would wrap silently. In decimal, with magnitude
        // 1844674407370955161, a next digit of 5 gives exactly UINT64_MAX and passes, while 6 is
        // refused.
        if (magnitude > (UINT64_MAX - digit) / base) return false;
        magnitude = magnitude * base + digit;
    }
    // A negative number may reach -2^63, whose magnitude is one more than the largest positive
    // signed value, so the limit itself passes.
    if (negative && magnitude > (uint64_t(1) << 63)) return false;
    // Negating in unsigned arithmetic is defined even for 2^63 and gives the two's complement
    // bits. The low 32 of them are kept: "-1" stays -1, "4294967295" also becomes -1, and
    // "4294967297" becomes 1.
    const uint64_t bits = negative ? uint64_t(0) - magnitude : magnitude;
    out = static_cast<int32_t>(static_cast<uint32_t>(bits));
    return true;
}

// strtod stops at the first character it cannot use, so the number is accepted when that stop is
// the end of the text: "1.5x" fails. Trimming comes first because trailing blanks would count as
// unused text. The words formatReal writes for infinities and nan are read back here too.
bool parseReal(const std::string& raw, double& out) {
    const std::string text = trimmed(raw);
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size();
}

// The digits are significant digits: 9 are enough to bring a float back exactly and 17 a double.
// Infinities and nan are spelled out here, since printf's spelling of them may vary between
// platforms.
std::string formatReal(double value, int digits) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "+infinity" : "-infinity";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
    return buffer;
}

// Walks the parsed elements recursively, readValue calling readDict or readArray for a nested
// container. Each method answers false at the first problem and its callers return at once, so one
// Reader serves one document.
class Reader {
public:
    const std::string& error() const { return _error; }

    bool readDict(const XMLElement* element, int depth, ValueMap& out) {
        // The top-level container has depth 0, so depth 128 still passes and 129 is refused before
        // it recurses further.
        if (depth > plist::kMaxNesting) return fail("containers nested too deeply", element);
        for (const XMLElement* child = element->FirstChildElement(); child;) {
            if (std::strcmp(child->Name(), "key") != 0) return fail("dictionary value without a key", child);
            std::string key;
            if (!text(child, key)) return false;
            const XMLElement* valueElement = child->NextSiblingElement();
            // The children come in pairs, so a second key straight after the first means that the
            // first has no value.
            if (!valueElement || std::strcmp(valueElement->Name(), "key") == 0) {
                return fail("dictionary key without a value", child);
            }
            Value value;
            bool kept = false;
            if (!readValue(valueElement, depth + 1, value, kept)) return false;
            // A repeated key keeps its last value. A date or data value is dropped along with its
            // key, and leaves an earlier value of the same key in place.
            if (kept) out[key] = std::move(value);
            child = valueElement->NextSiblingElement();
        }
        return true;
    }

    // Elements that have no Value are skipped without a placeholder, so later ones move up: an
    // integer, a date and a string give a vector of two, with the string at index 1.
    bool readArray(const XMLElement* element, int depth, ValueVector& out) {
        if (depth > plist::kMaxNesting) return fail("containers nested too deeply", element);
        for (const XMLElement* child = element->FirstChildElement(); child;
             child = child->NextSiblingElement()) {
            Value value;
            bool kept = false;
            if (!readValue(child, depth + 1, value, kept)) return false;
            if (kept) out.push_back(std::move(value));
        }
        return true;
    }

private:
    // Returns false so that callers can write "return fail(...)". The first message stays, being
    // the one closest to the problem.
    bool fail(const char* what, const XMLElement* where) {
        if (_error.empty()) {
            char buffer[160];
            std::snprintf(buffer, sizeof buffer, "line %d: %s", where ? where->GetLineNum() : 0, what);
            _error = buffer;
        }
        return false;
    }

    // The concatenated text of an element that may hold only text (and comments).
    bool text(const XMLElement* element, std::string& out) {
        out.clear();
        for (const XMLNode* node = element->FirstChild(); node; node = node->NextSibling()) {
            if (node->ToElement()) return fail("element inside a text value", element);
            // Comments are neither elements nor text, so they drop out and the text around them is
            // joined: "12", a comment and "3" give "123".
            if (node->ToText()) out += node->Value();
        }
        return true;
    }

    // kept is false for the kinds that have no Value (dates and data): they are left out.
    bool readValue(const XMLElement* element, int depth, Value& out, bool& kept) {
        // The depth received already counts this element, as readDict and readArray add 1 before
        // calling, so it is handed on unchanged to a nested container.
        kept = true;
        const char* name = element->Name();
        std::string content;
        if (std::strcmp(name, "string") == 0) {
            if (!text(element, content)) return false;
            out = Value(std::move(content));
        } else if (std::strcmp(name, "integer") == 0) {
            int number = 0;
            if (!text(element, content)) return false;
            if (!parseInteger(content, number)) return fail("malformed integer", element);
            out = Value(number);
        } else if (std::strcmp(name, "real") == 0) {
            double number = 0;
            if (!text(element, content)) return false;
            if (!parseReal(content, number)) return fail("malformed real", element);
            out = Value(number);
        } else if (std::strcmp(name, "true") == 0 || std::strcmp(name, "false") == 0) {
            // The element's name carries the value, so whatever the element contains is not looked
            // at.
            out = Value(name[0] == 't');
        } else if (std::strcmp(name, "dict") == 0) {
            ValueMap map;
            if (!readDict(element, depth, map)) return false;
            out = Value(std::move(map));
        } else if (std::strcmp(name, "array") == 0) {
            ValueVector vector;
            if (!readArray(element, depth, vector)) return false;
            out = Value(std::move(vector));
        } else if (std::strcmp(name, "date") == 0 || std::strcmp(name, "data") == 0) {
            kept = false;
        } else {
            // An unknown element fails the whole document, unlike dates and data, which are
            // skipped.
            return fail("unknown element", element);
        }
        return true;
    }

    std::string _error;
};

// The name a warning gives the document.
const char* shownName(const char* source) {
    return source != nullptr && source[0] != '\0' ? source : "(property list data)";
}

// The top-level object of a document, or null with a warning naming it.
const XMLElement* topLevelObject(tinyxml2::XMLDocument& doc, const char* bytes, size_t size,
                                 const char* source) {
    if (!bytes || size == 0) {
        BOLT_LOG_WARN("Property list: \"%s\" is empty", shownName(source));
        return nullptr;
    }
    // Checked before Parse, so that an oversized document never costs the memory of an element
    // tree. Exactly 16777216 bytes still pass.
    if (size > plist::kMaxDocumentBytes) {
        BOLT_LOG_WARN("Property list: \"%s\" is %zu bytes, more than the %zu allowed", shownName(source),
                      size, plist::kMaxDocumentBytes);
        return nullptr;
    }
    if (doc.Parse(bytes, size) != tinyxml2::XML_SUCCESS) {
        BOLT_LOG_WARN("Property list: \"%s\" %s", shownName(source), xmlErrorText(doc).c_str());
        return nullptr;
    }
    const XMLElement* root = doc.RootElement();
    if (!root) {
        BOLT_LOG_WARN("Property list: \"%s\" has no root element", shownName(source));
        return nullptr;
    }
    // A root other than plist is taken as the top-level object itself, so a bare dict or array
    // document can be read. Inside plist the first child element counts and later ones are
    // ignored.
    if (std::strcmp(root->Name(), "plist") != 0) return root;
    const XMLElement* top = root->FirstChildElement();
    if (!top) BOLT_LOG_WARN("Property list: \"%s\" holds nothing", shownName(source));
    // The element belongs to doc, so the pointer is good only while the caller keeps doc alive. It
    // may be null here, after the warning above.
    return top;
}

// Reads the top-level container of a document: a dictionary (`Container` ValueMap) or an array.
template <class Container>
bool parseTop(const char* bytes, size_t size, const char* source, const char* kind, Container& out) {
    // Cleared before the first check, so that a caller reusing a container never sees old entries
    // after a failure.
    out.clear();
    tinyxml2::XMLDocument doc;
    const XMLElement* top = topLevelObject(doc, bytes, size, source);
    if (!top) return false;
    if (std::strcmp(top->Name(), kind) != 0) {
        BOLT_LOG_WARN("Property list: \"%s\" line %d: the top-level object is <%s>, not <%s>",
                      shownName(source), top->GetLineNum(), top->Name(), kind);
        return false;
    }
    Reader reader;
    bool read = false;
    // Decided at compile time, because readDict and readArray take different container types and
    // the call for the other one would not compile.
    if constexpr (std::is_same<Container, ValueMap>::value) {
        read = reader.readDict(top, 0, out);
    } else {
        read = reader.readArray(top, 0, out);
    }
    if (!read) {
        BOLT_LOG_WARN("Property list: \"%s\" %s", shownName(source), reader.error().c_str());
        // The Reader fills out as it goes, so entries read before the error are still in it.
        out.clear();
        return false;
    }
    return true;
}

// Declared ahead because writeDict and writeValue call each other for nested containers.
void writeValue(tinyxml2::XMLPrinter& printer, const Value& value);

// Asked before anything of an entry is written: a key whose value was then left out would make a
// dictionary that readDict refuses.
bool isWritable(const Value& value) {
    switch (value.getType()) {
        case Value::Type::NONE:
        case Value::Type::BYTE:
        case Value::Type::INT_KEY_MAP:
            return false;
        default:
            return true;
    }
}

void writeTextElement(tinyxml2::XMLPrinter& printer, const char* name, const std::string& text) {
    printer.OpenElement(name);
    // PushText escapes markup characters, so a key or string such as "a<b" comes back unchanged
    // when read.
    printer.PushText(text.c_str());
    printer.CloseElement();
}

void writeDict(tinyxml2::XMLPrinter& printer, const ValueMap& map) {
    // Pointers into the map are sorted rather than copies of its values, which may be whole trees.
    // They stay valid because the map is not changed meanwhile.
    std::vector<const ValueMap::value_type*> entries;
    entries.reserve(map.size());
    for (const auto& entry : map) {
        if (isWritable(entry.second)) entries.push_back(&entry);
    }
    // Sorting makes equal dictionaries give the same text, whatever order the map iterates in.
    std::sort(entries.begin(), entries.end(),
              [](const auto* a, const auto* b) { return a->first < b->first; });
    printer.OpenElement("dict");
    for (const auto* entry : entries) {
        writeTextElement(printer, "key", entry->first);
        writeValue(printer, entry->second);
    }
    printer.CloseElement();
}

void writeValue(tinyxml2::XMLPrinter& printer, const Value& value) {
    switch (value.getType()) {
        case Value::Type::FLOAT:
            writeTextElement(printer, "real", formatReal(value.asFloat(), 9));
            break;
        case Value::Type::DOUBLE:
            writeTextElement(printer, "real", formatReal(value.asDouble(), 17));
            break;
        case Value::Type::BOOLEAN:
            printer.OpenElement(value.asBool() ? "true" : "false");
            printer.CloseElement();
            break;
        case Value::Type::INTEGER:
            writeTextElement(printer, "integer", std::to_string(value.asInt()));
            break;
        case Value::Type::STRING:
            writeTextElement(printer, "string", value.asString());
            break;
        case Value::Type::MAP:
            writeDict(printer, value.asValueMap());
            break;
        case Value::Type::VECTOR:
            printer.OpenElement("array");
            for (const auto& element : value.asValueVector()) {
                if (isWritable(element)) writeValue(printer, element);
            }
            printer.CloseElement();
            break;
        // The types isWritable refuses end here and write nothing; writeDict and the array loop
        // filter them out beforehand.
        default:
            break;
    }
}

}  // namespace plist_detail

namespace plist {

bool parseMap(const char* bytes, size_t size, ValueMap& out, const char* source) {
    return plist_detail::parseTop(bytes, size, source, "dict", out);
}

bool parseVector(const char* bytes, size_t size, ValueVector& out, const char* source) {
    return plist_detail::parseTop(bytes, size, source, "array", out);
}

std::string serializeMap(const ValueMap& map) {
    // With no FILE given, the printer collects the text in memory; false asks for indented rather
    // than compact output.
    tinyxml2::XMLPrinter printer(nullptr, false);
    // No byte order mark, but an XML declaration. It has to come before the document type and the
    // root element.
    printer.PushHeader(false, true);
    printer.PushUnknown(
        "DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\"");
    printer.OpenElement("plist");
    printer.PushAttribute("version", "1.0");
    plist_detail::writeDict(printer, map);
    printer.CloseElement();
    // CStrSize counts the terminating null, which must not become part of the string.
    return std::string(printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1));
}

bool writeFileAtomically(const std::string& path, const std::string& contents) {
    // Scratch files of this path's writes that were killed before their rename go before this
    // process first writes it, as the settings store clears its own.
    sim::removeScratchFilesOnce(path);
    if (!sim::writeFileAtomically(path, contents)) {
        // errno is read right after the failed write, before another call can replace it.
        printLog("Property list: can not write %s (%s)", path.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

}  // namespace plist
}  // namespace bolt
