#include "bolt/foundation/Log.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace bolt {

namespace log_detail {
constexpr int kMaxLogLength = 16 * 1024;
// Never destroyed: a worker thread may still log while the process exits, and static
// initialisers may log before this file's globals would have been constructed.
struct State {
    std::mutex mutex;
    LogSink sink;
    int captures = 0;
    std::string captured;
};
State& state() {
    static State* s = new State();
    return *s;
}
}  // namespace log_detail

void printLog(const char* format, ...) {
    char buffer[log_detail::kMaxLogLength];
    va_list args;
    va_start(args, format);
    // Room for the newline and the terminator.
    int n = std::vsnprintf(buffer, log_detail::kMaxLogLength - 3, format, args);
    va_end(args);
    if (n < 0) n = 0;
    std::size_t len = std::min<std::size_t>(static_cast<std::size_t>(n), log_detail::kMaxLogLength - 4);
    buffer[len++] = '\n';
    buffer[len] = '\0';

    std::lock_guard<std::mutex> lock(log_detail::state().mutex);
    std::fwrite(buffer, 1, len, stdout);
    std::fflush(stdout);
    if (log_detail::state().captures > 0) log_detail::state().captured.append(buffer, len);
    if (log_detail::state().sink) log_detail::state().sink(std::string(buffer, len));
}

void setLogSink(LogSink sink) {
    std::lock_guard<std::mutex> lock(log_detail::state().mutex);
    log_detail::state().sink = std::move(sink);
}

LogCapture::LogCapture() {
    std::lock_guard<std::mutex> lock(log_detail::state().mutex);
    if (log_detail::state().captures++ == 0) log_detail::state().captured.clear();
}

LogCapture::~LogCapture() {
    std::lock_guard<std::mutex> lock(log_detail::state().mutex);
    --log_detail::state().captures;
}

std::string LogCapture::text() const {
    std::lock_guard<std::mutex> lock(log_detail::state().mutex);
    return log_detail::state().captured;
}

void LogCapture::clear() {
    std::lock_guard<std::mutex> lock(log_detail::state().mutex);
    log_detail::state().captured.clear();
}

}  // namespace bolt
