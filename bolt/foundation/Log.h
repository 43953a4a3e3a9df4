#pragma once

#include <cstdarg>
#include <cstddef>
#include <functional>
#include <string>

namespace bolt {

// How much a log line matters. Ordinary lines go to standard output as they are; warnings and
// errors go to standard error, led by "warning: " or "error: ", so a user sees them apart from
// the program's own output and scripts can tell them by their stream and their word.
enum class LogLevel { Info, Warning, Error };

// Formats printf-style into a 16 KB buffer (at most 16380 characters are kept), appends a newline,
// writes the line to standard output and flushes. Safe from any thread.
void printLog(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// printLog with an argument list, for callers that wrap the log in a variadic function of their
// own. The list is used up, as with vprintf.
void printLogV(const char* format, va_list args)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 0)))
#endif
    ;

// The same at a level: Info is printLog; Warning and Error write the led line to standard error.
void printLogAt(LogLevel level, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// Whether log lines are written to standard output and standard error (they are by default).
// Programs that feed the engine millions of refused inputs turn this off; sinks, listeners and
// captures still get every line.
void setLogToStandardStreams(bool on);

// Where log lines go besides standard output: one replaceable sink. The sink receives each line
// with its newline (a warning or an error with its leading word); it must be thread-safe.
using LogSink = std::function<void(const std::string& line)>;
void setLogSink(LogSink sink);

// A receiver of every log line that comes and goes with its owner (the debug console of a
// director): any number may listen at once, and none of them is disturbed by setLogSink. It gets
// the line with its newline, zero-terminated, under the log's lock: it must be quick, must not log,
// and must copy what it keeps.
class LogListener {
public:
    virtual ~LogListener() = default;
    virtual void logLine(const char* line, std::size_t length) = 0;
};
void addLogListener(LogListener* listener);
// Once this returns, the listener is no longer being called from any thread.
void removeLogListener(LogListener* listener);

// Tests capture what was logged; the capture sees every line while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    std::string text() const;
    bool contains(const std::string& needle) const { return text().find(needle) != std::string::npos; }
    void clear();
};

}  // namespace bolt

#define BOLT_LOG(...) ::bolt::printLog(__VA_ARGS__)
#define BOLT_LOG_WARN(...) ::bolt::printLogAt(::bolt::LogLevel::Warning, __VA_ARGS__)
#define BOLT_LOG_ERROR(...) ::bolt::printLogAt(::bolt::LogLevel::Error, __VA_ARGS__)
