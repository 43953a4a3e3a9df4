/*
 * Formats log lines and hands each one to the standard streams, the captures, the sink and the
 * listeners. The print functions all end in writeLine, which formats into its own buffer without
 * the lock and then delivers under the one mutex that also guards the settings. That mutex is not
 * recursive, so a sink or listener must not log, or change the log's settings, from inside its
 * callback.
 */
#include "bolt/foundation/Log.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace bolt {

namespace log_detail {
constexpr int kMaxLogLength = 16 * 1024;
// Never destroyed: a worker thread may still log while the process exits, and static
// initialisers may log before this file's globals would have been constructed.
struct State {
    std::mutex mutex;
    LogSink sink;
    std::vector<LogListener*> listeners;
    bool standardStreams = true;
    // Counts the live LogCapture objects, which all share the one text below.
    int captures = 0;
    std::string captured;
};
State& state() {
    static State* s = new State();
    return *s;
}

// The level's lead, the formatted text and a newline, cut to the buffer; then one write under the
// lock so lines from different threads never interleave.
void writeLine(LogLevel level, const char* format, va_list args) {
    // Lives on the stack, so a thread that logs needs 16 KB to spare there.
    char buffer[kMaxLogLength];
    const char* lead = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
    const std::size_t leadLength = std::strlen(lead);
    std::memcpy(buffer, lead, leadLength);
    // Room for the newline and the terminator.
    int n = std::vsnprintf(buffer + leadLength, kMaxLogLength - 3 - leadLength, format, args);
    // A formatting error still produces a line, holding just the lead and the newline.
    if (n < 0) n = 0;
    // vsnprintf returns the length the full text would have had, not what it stored. An Info text
    // of 20000 characters is cut to 16380, with the newline at index 16380 and the terminator at
    // 16381, inside the 16384 bytes.
    std::size_t len =
        leadLength + std::min<std::size_t>(static_cast<std::size_t>(n), kMaxLogLength - 4 - leadLength);
    buffer[len++] = '\n';
    buffer[len] = '\0';

    FILE* stream = level == LogLevel::Info ? stdout : stderr;
    std::lock_guard<std::mutex> lock(state().mutex);
    if (state().standardStreams) {
        std::fwrite(buffer, 1, len, stream);
        // Flushed line by line, so a crash does not lose lines still held in the stream's buffer.
        std::fflush(stream);
    }
    if (state().captures > 0) state().captured.append(buffer, len);
    if (state().sink) state().sink(std::string(buffer, len));
    for (LogListener* listener : state().listeners) listener->logLine(buffer, len);
}
}  // namespace log_detail

void printLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    log_detail::writeLine(LogLevel::Info, format, args);
    va_end(args);
}

void printLogV(const char* format, va_list args) {
    log_detail::writeLine(LogLevel::Info, format, args);
}

void printLogAt(LogLevel level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    log_detail::writeLine(level, format, args);
    va_end(args);
}

void setLogToStandardStreams(bool on) {
    std::lock_guard<std::mutex> lock(log_detail::state().mutex);
    log_detail::state().standardStreams = on;
}

void setLogSink(LogSink sink) {
    std::lock_guard<std::mutex> lock(log_detail::state().mutex);
    // An empty function turns the sink off, since writeLine tests it before calling.
    log_detail::state().sink = std::move(sink);
}

void addLogListener(LogListener* listener) {
    if (!listener) return;
    std::lock_guard<std::mutex> lock(log_detail::state().mutex);
    auto& listeners = log_detail::state().listeners;
    // Adding a listener twice keeps one entry, so it gets each line once.
    if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

void removeLogListener(LogListener* listener) {
    // Delivery holds this same lock, so taking it waits for a line in progress; the owner may
    // destroy the listener afterwards.
    std::lock_guard<std::mutex> lock(log_detail::state().mutex);
    auto& listeners = log_detail::state().listeners;
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

LogCapture::LogCapture() {
    std::lock_guard<std::mutex> lock(log_detail::state().mutex);
    // Only the first of several overlapping captures empties the text; a later one also sees what
    // was logged before it began.
    if (log_detail::state().captures++ == 0) log_detail::state().captured.clear();
}

LogCapture::~LogCapture() {
    std::lock_guard<std::mutex> lock(log_detail::state().mutex);
    // The text stays in memory until the next first capture clears it.
    --log_detail::state().captures;
}

std::string LogCapture::text() const {
    std::lock_guard<std::mutex> lock(log_detail::state().mutex);
    return log_detail::state().captured;
}

void LogCapture::clear() {
    std::lock_guard<std::mutex> lock(log_detail::state().mutex);
    // Empties the shared text, so other live captures lose their lines too.
    log_detail::state().captured.clear();
}

}  // namespace bolt
