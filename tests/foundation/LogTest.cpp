#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "bolt/foundation/Log.h"

namespace bolt {
namespace log_test {

// Ordinary lines stay as they were on standard output; warnings and errors go to standard error
// with their level in front, and every line reaches the capture and the sink alike.
TEST(LogTest, LevelsChooseTheStreamAndTheLead) {
    struct Case {
        LogLevel level;
        const char* line;  // as written, newline included
        bool onStderr;
    };
    std::vector<std::string> sunk;
    setLogSink([&sunk](const std::string& line) { sunk.push_back(line); });
    for (const Case& c :
         {Case{LogLevel::Info, "plain 7\n", false}, Case{LogLevel::Warning, "warning: plain 7\n", true},
          Case{LogLevel::Error, "error: plain 7\n", true}}) {
        SCOPED_TRACE(c.line);
        LogCapture capture;
        sunk.clear();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        printLogAt(c.level, "plain %d", 7);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.onStderr ? err : out, c.line);
        EXPECT_EQ(c.onStderr ? out : err, "");
        EXPECT_EQ(capture.text(), c.line);
        EXPECT_EQ(sunk, std::vector<std::string>{c.line});
    }
    setLogSink(nullptr);
}

// Turned off, the standard streams get nothing at any level; the capture and the sink still do.
TEST(LogTest, StandardStreamsCanBeTurnedOff) {
    std::vector<std::string> sunk;
    setLogSink([&sunk](const std::string& line) { sunk.push_back(line); });
    LogCapture capture;
    setLogToStandardStreams(false);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    printLog("quiet %d", 1);
    printLogAt(LogLevel::Error, "quiet %d", 2);
    setLogToStandardStreams(true);
    printLog("loud");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "loud\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(capture.text(), "quiet 1\nerror: quiet 2\nloud\n");
    EXPECT_EQ(sunk.size(), 3u);
    setLogSink(nullptr);
}

TEST(LogTest, MacrosAndPrintLogKeepTheirMeaning) {
    LogCapture capture;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    printLog("as %s", "before");
    BOLT_LOG("logged %d", 1);
    BOLT_LOG_WARN("careful %d", 2);
    BOLT_LOG_ERROR("broken %d", 3);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "as before\nlogged 1\n");
    EXPECT_EQ(err, "warning: careful 2\nerror: broken 3\n");
    EXPECT_EQ(capture.text(), "as before\nlogged 1\nwarning: careful 2\nerror: broken 3\n");
}

// A line longer than the buffer is cut, never overrun, and the lead still counts within it.
TEST(LogTest, LongLinesAreCutToTheBuffer) {
    const std::string text(20000, 'x');
    for (LogLevel level : {LogLevel::Info, LogLevel::Error}) {
        LogCapture capture;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        printLogAt(level, "%s", text.c_str());
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        const std::string line = capture.text();
        EXPECT_EQ(line.size(), 16380u + 1u);
        EXPECT_EQ(line.back(), '\n');
        EXPECT_EQ(line.rfind(level == LogLevel::Error ? "error: x" : "xx", 0), 0u);
    }
}

// A variadic wrapper of the caller's own, as scripts' and libraries' loggers are.
void forwardToLog(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
void forwardToLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    printLogV(format, args);
    va_end(args);
}

// The argument-list form writes what printLog writes: the line on standard output with its
// newline, to the capture and the sink, cut to the same buffer.
TEST(LogTest, PrintLogVWritesWhatPrintLogWrites) {
    std::vector<std::string> sunk;
    setLogSink([&sunk](const std::string& line) { sunk.push_back(line); });
    {
        LogCapture capture;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        forwardToLog("%s %d %.2f %c", "mixed", -12, 0.5, 'z');
        forwardToLog("%s", "");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "mixed -12 0.50 z\n\n");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(capture.text(), "mixed -12 0.50 z\n\n");
        EXPECT_EQ(sunk, (std::vector<std::string>{"mixed -12 0.50 z\n", "\n"}));
    }
    setLogSink(nullptr);

    LogCapture capture;
    testing::internal::CaptureStdout();
    forwardToLog("%s", std::string(20000, 'y').c_str());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(capture.text(), std::string(16380, 'y') + "\n");
}

}  // namespace log_test
}  // namespace bolt
