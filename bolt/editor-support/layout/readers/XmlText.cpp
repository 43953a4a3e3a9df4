#include "bolt/editor-support/layout/readers/XmlText.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bolt/editor-support/layout/converter/SldToSlbConverter.h"
#include "bolt/foundation/Utils.h"

namespace studio {

bool xmlBool(const char* text) {
    return text != nullptr && std::strcmp(text, "True") == 0;
}

int64_t xmlInt(const char* text) {
    if (text == nullptr) return 0;
    // strtoll stops at the first character that is not part of the number and saturates on
    // overflow, which keeps a huge value from being undefined.
    errno = 0;
    long long value = std::strtoll(text, nullptr, 10);
    return static_cast<int64_t>(value);
}

namespace {

// The decimal number at the start of the text (white space, sign, digits, fraction, exponent): no
// hexadecimal form and no "inf" or "nan", which strtod alone would also accept.
std::string decimalPrefix(const char* text) {
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    bool digits = false;
    while (*p >= '0' && *p <= '9') ++p, digits = true;
    if (*p == '.') {
        ++p;
        while (*p >= '0' && *p <= '9') ++p, digits = true;
    }
    if (!digits) return std::string();
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        if (*e == '+' || *e == '-') ++e;
        if (*e >= '0' && *e <= '9') {
            while (*e >= '0' && *e <= '9') ++e;
            p = e;
        }
    }
    return std::string(start, p);
}

}  // namespace

int32_t xmlInt32(const char* text) {
    return static_cast<int32_t>(static_cast<uint32_t>(xmlInt(text)));
}

float textToSingle(const char* text) {
    const double value = bolt::utils::stringToDouble(text);
    return static_cast<float>(std::max(-double{FLT_MAX}, std::min(double{FLT_MAX}, value)));
}

float xmlFloat(const char* text) {
    if (text == nullptr) return 0.0f;
    std::string number = decimalPrefix(text);
    if (number.empty()) return 0.0f;
    double value = std::strtod(number.c_str(), nullptr);
    // A value beyond single precision would make the narrowing undefined: it saturates instead.
    if (value > FLT_MAX) return FLT_MAX;
    if (value < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(value);
}

int xmlResourceType(const char* text) {
    return SldToSlbConverter::getInstance()->resolveResourceType(text);
}

}  // namespace studio
