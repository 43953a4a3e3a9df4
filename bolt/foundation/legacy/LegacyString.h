#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

#include "bolt/foundation/Clonable.h"
#include "bolt/foundation/Ref.h"

namespace bolt {

class DataVisitor;

// A text as an engine object, for the older script interface and the builder-file reader.
class __String : public Ref, public Clonable {
public:
    static __String* create(const std::string& text);
    // Copies the bytes and reads them as a C string, so the text ends at the first zero byte.
    // Null for a null pointer or when the copy cannot be allocated.
    static __String* createWithData(const unsigned char* data, size_t length);
    // Output longer than 102399 characters is cut there.
    static __String* createWithFormat(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 1, 2)))
#endif
        ;
    // The whole text of the file as FileUtils reads it; empty text when it cannot be read.
    static __String* createWithContentsOfFile(const std::string& filename);

    ~__String() override;

    // False, text unchanged, for a null format or when the format buffer cannot be allocated.
    bool initWithFormatList(const char* format, va_list args)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 0)))
#endif
        ;

    const char* getCString() const {
        return _string.c_str();
    }
    unsigned int length() const {
        return static_cast<unsigned int>(_string.length());
    }

    // 0 for empty text, else atoi of it.
    int intValue() const;
    unsigned int uintValue() const;
    // 0 for empty text, else the locale-independent reading of the engine's number parser.
    float floatValue() const;
    double doubleValue() const;
    // False for empty text, "0" and "false"; true for anything else.
    bool boolValue() const;

    // strcmp of the text with the given one (a null pointer compares as empty text).
    int compare(const char* text) const;

    // True only for another __String with the same bytes.
    virtual bool isEqual(const Ref* object) const;
    virtual void dispatchToVisitor(DataVisitor& visitor) const;
    __String* clone() const override;

protected:
    explicit __String(const std::string& text);

private:
    // The array's thread-safe file reader makes strings without touching the autorelease pool.
    friend class __Array;

    std::string _string;
};

}  // namespace bolt
