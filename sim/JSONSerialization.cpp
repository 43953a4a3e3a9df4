/*
 * Turns native values into JSON text and JSON text into native values. For reading, RapidJSON's
 * reader walks the text and reports each piece to Builder, which assembles containers on a stack
 * of its own and leaves the finished value in its root. For writing, Writer recurses through the
 * value and appends to one string. Both directions stop at the first problem and answer with an
 * empty optional, filling in the error text if the caller passed a place for it.
 */
#include "sim/JSONSerialization.h"

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <vector>

namespace sim {

namespace json_detail {

// Appends the text between quotes, escaping quotes, backslashes, slashes and control characters.
// Bytes from 0x80 up are copied as they are, so UTF-8 sequences stay whole.
void appendQuoted(std::string& out, const std::string& text) {
    out += '"';
    for (const char c : text) {
        // Where plain char is signed, a UTF-8 byte such as 0xC3 is negative and would pass the
        // test for values below 0x20; the unsigned copy prevents that.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '/':
                out += "\\/";
                break;  // the platform's writer escapes the slash too
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                if (byte < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

// Serves for one text, because the output accumulates in _out. Once write() answers false, _out
// holds a broken beginning and only error() is of use.
class Writer {
public:
    explicit Writer(bool pretty) : _pretty(pretty) {}

    // Here depth is the nesting level of the value itself: its children are indented for depth + 1
    // and its closing bracket for depth. With pretty output, an array inside a top-level
    // dictionary is written at depth 1, so its elements get four blanks and its closing bracket
    // two.
    bool write(const NativeValue& value, int depth) {
        switch (value.kind()) {
            case NativeValue::Kind::Nil:
                _out += "null";
                return true;
            case NativeValue::Kind::String:
                appendQuoted(_out, value.stringValue());
                return true;
            case NativeValue::Kind::Number:
                return writeNumber(value);
            case NativeValue::Kind::Dictionary: {
                _out += '{';
                bool first = true;
                for (const auto& entry : value.dictionary()) {
                    if (!first) _out += ',';
                    first = false;
                    newline(depth + 1);
                    appendQuoted(_out, entry.first);
                    _out += _pretty ? " : " : ":";
                    // A failure deep inside passes straight up through every level, so the first
                    // error message is the one that stays.
                    if (!write(entry.second, depth + 1)) return false;
                }
                // An empty container gets no line break, so it comes out as {} even in pretty
                // output.
                if (!first) newline(depth);
                _out += '}';
                return true;
            }
            case NativeValue::Kind::Array: {
                _out += '[';
                bool first = true;
                for (const NativeValue& element : value.array()) {
                    if (!first) _out += ',';
                    first = false;
                    newline(depth + 1);
                    if (!write(element, depth + 1)) return false;
                }
                if (!first) newline(depth);
                _out += ']';
                return true;
            }
            // A value with no class name is reported as NSData, the rest under their own class
            // name.
            default:
                _error = "Invalid type in JSON write (" +
                         (value.className().empty() ? std::string("NSData") : value.className()) + ")";
                return false;
        }
    }

    const std::string& text() const { return _out; }
    const std::string& error() const { return _error; }

private:
    bool writeNumber(const NativeValue& value) {
        const char type = value.numberType();
        // The stored type decides, not the value: a boolean prints as true or false, while a 1
        // held as another type goes on to be printed as a number.
        if (type == NativeValue::kBool) {
            _out += value.boolValue() ? "true" : "false";
            return true;
        }
        // JSON has no notation for NaN or infinity. Integers cannot hold either, so just the two
        // floating types are tested.
        if ((type == NativeValue::kFloat || type == NativeValue::kDouble) &&
            !std::isfinite(value.doubleValue())) {
            _error = std::isnan(value.doubleValue()) ? "Invalid number value (NaN) in JSON write"
                                                     : "Invalid number value (infinite) in JSON write";
            return false;
        }
        _out += value.description();
        return true;
    }

    void newline(int depth) {
        if (!_pretty) return;
        _out += '\n';
        _out.append(static_cast<size_t>(depth) * 2, ' ');
    }

    bool _pretty;
    std::string _out;
    std::string _error;
};

// Builds the value as the reader walks the text, so nesting costs heap, not stack.
class Builder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Builder> {
public:
    bool Null() { return add(NativeValue()); }
    bool Bool(bool value) { return add(NativeValue::fromBool(value)); }
    bool Int(int value) { return add(NativeValue::fromLongLong(value)); }
    bool Uint(unsigned value) { return add(NativeValue::fromLongLong(value)); }
    bool Int64(int64_t value) { return add(NativeValue::fromLongLong(value)); }
    // RapidJSON also reports positive integers here when they merely exceed 32 bits, so 5000000000
    // has to be turned back into a signed number. From 9223372036854775808 on, the value no longer
    // fits long long and stays unsigned.
    bool Uint64(uint64_t value) {
        if (value <= static_cast<uint64_t>(LLONG_MAX))
            return add(NativeValue::fromLongLong(static_cast<long long>(value)));
        return add(NativeValue::fromUnsignedLongLong(value));
    }
    bool Double(double value) { return add(NativeValue::fromDouble(value)); }
    bool String(const char* text, rapidjson::SizeType length, bool) {
        return add(NativeValue::fromString(std::string(text, length)));
    }
    // The key waits in its own container's entry until the value is complete. Objects nested in
    // that value have entries and keys of their own, so they cannot overwrite it.
    bool Key(const char* text, rapidjson::SizeType length, bool) {
        _open.back().key.assign(text, length);
        return true;
    }
    bool StartObject() { return open(true); }
    bool StartArray() { return open(false); }
    // The contents must be moved out before the pop, which destroys the entry, and added after it,
    // when the top of the stack is the parent. For the inner object of [{}], add() then finds the
    // outer array on top.
    bool EndObject(rapidjson::SizeType) {
        NativeValue value = NativeValue::fromDictionary(std::move(_open.back().dictionary));
        _open.pop_back();
        return add(std::move(value));
    }
    bool EndArray(rapidjson::SizeType) {
        NativeValue value = NativeValue::fromArray(std::move(_open.back().array));
        _open.pop_back();
        return add(std::move(value));
    }

    bool tooDeep() const { return _tooDeep; }
    const NativeValue& root() const { return _root; }

private:
    // A container whose end has not been read yet. Depending on isObject, either dictionary and
    // key or array is in use; the other stays empty.
    struct Open {
        bool isObject;
        NativeDictionary dictionary;
        NativeArray array;
        std::string key;
    };

    // The test comes before the push, so 512 containers may be open at once and the 513th is
    // refused. Answering false makes the reader stop.
    bool open(bool isObject) {
        if (_open.size() >= static_cast<size_t>(JSONSerialization::kMaxReadDepth)) {
            _tooDeep = true;
            return false;
        }
        _open.push_back(Open{isObject, {}, {}, {}});
        return true;
    }

    // Puts a finished value where it belongs: the root if nothing is open, else the innermost open
    // container. Assigning through the key replaces an earlier value, so {"a":1,"a":2} leaves 2.
    bool add(NativeValue value) {
        if (_open.empty()) {
            _root = std::move(value);
        } else if (_open.back().isObject) {
            _open.back().dictionary[_open.back().key] = std::move(value);
        } else {
            _open.back().array.push_back(std::move(value));
        }
        return true;
    }

    std::vector<Open> _open;
    NativeValue _root;
    bool _tooDeep = false;
};

}  // namespace json_detail

std::optional<NativeValue> JSONSerialization::JSONObjectWithData(const std::string& data, bool allowFragments,
                                                                 std::string* error) {
    rapidjson::MemoryStream stream(data.data(), data.size());
    rapidjson::Reader reader;
    json_detail::Builder builder;
    // The iterative flag keeps the reader itself from recursing on nested input, which Builder
    // relies on too. Encoding validation makes invalid UTF-8 an error, and full precision parses
    // doubles exactly rather than by the faster approximation.
    constexpr unsigned kFlags =
        rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag | rapidjson::kParseFullPrecisionFlag;
    const rapidjson::ParseResult result = reader.Parse<kFlags>(stream, builder);
    // When Builder refuses a container, the reader knows only that its handler stopped it, so
    // tooDeep() is asked first to give the real reason.
    if (!result) {
        if (error) {
            *error = builder.tooDeep() ? "Too many nested arrays or dictionaries"
                                       : std::string(rapidjson::GetParseError_En(result.Code())) + " at byte " +
                                             std::to_string(result.Offset());
        }
        return std::nullopt;
    }
    // The reader takes a zero byte for the end of the text: whatever follows one is garbage too.
    if (stream.Tell() != data.size()) {
        if (error) *error = "Garbage at end at byte " + std::to_string(stream.Tell());
        return std::nullopt;
    }
    // Checked after parsing, so malformed text is reported as such first. A lone 5 parses well and
    // is turned down here unless fragments are allowed.
    if (!allowFragments && !builder.root().isDictionary() && !builder.root().isArray()) {
        if (error) *error = "JSON text did not start with array or object and option to allow fragments not set.";
        return std::nullopt;
    }
    return builder.root();
}

std::optional<std::string> JSONSerialization::dataWithJSONObject(const NativeValue& object,
                                                                 bool prettyPrinted, std::string* error) {
    if (!object.isDictionary() && !object.isArray()) {
        if (error) *error = "Invalid top-level type in JSON write";
        return std::nullopt;
    }
    json_detail::Writer writer(prettyPrinted);
    // The top-level container starts at depth 0, so its closing bracket is not indented.
    if (!writer.write(object, 0)) {
        if (error) *error = writer.error();
        return std::nullopt;
    }
    return writer.text();
}

}  // namespace sim
