#include "sim/JSONSerialization.h"

#include <cmath>
#include <cstdio>

namespace sim {

namespace json_detail {

void appendQuoted(std::string& out, const std::string& text) {
    out += '"';
    for (const char c : text) {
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

class Writer {
public:
    explicit Writer(bool pretty) : _pretty(pretty) {}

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
                    if (!write(entry.second, depth + 1)) return false;
                }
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
        if (type == NativeValue::kBool) {
            _out += value.boolValue() ? "true" : "false";
            return true;
        }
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

}  // namespace json_detail

std::optional<std::string> JSONSerialization::dataWithJSONObject(const NativeValue& object,
                                                                 bool prettyPrinted, std::string* error) {
    if (!object.isDictionary() && !object.isArray()) {
        if (error) *error = "Invalid top-level type in JSON write";
        return std::nullopt;
    }
    json_detail::Writer writer(prettyPrinted);
    if (!writer.write(object, 0)) {
        if (error) *error = writer.error();
        return std::nullopt;
    }
    return writer.text();
}

}  // namespace sim
