/*
 * Exercises the callable wrapper used by commands: where it stores a target, how copies and moves
 * own it, and what counts as empty. Tracked supplies a target whose live instances are counted, so
 * ownership mistakes show up as a wrong count or a wrong log.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "bolt/foundation/math/Mat4.h"
#include "bolt/renderer/commands/CommandCallback.h"

namespace bolt {
namespace command_callback_tests {

// Counts live copies, so that a copy, move or reset that leaks or destroys twice shows.
struct Tracked {
    // Each constructor raises it, the move included, since a moved-from object is still destroyed
    // later.
    static int live;
    std::string* log;
    std::string text;
    Tracked(std::string* l, std::string t) : log(l), text(std::move(t)) { ++live; }
    Tracked(const Tracked& o) : log(o.log), text(o.text) { ++live; }
    Tracked(Tracked&& o) noexcept : log(o.log), text(std::move(o.text)) { ++live; }
    ~Tracked() { --live; }
    void operator()() { *log += text; }
};
int Tracked::live = 0;

TEST(CommandCallbackTest, AFrameCallbackWithItsMatrixIsKeptInPlace) {
    int calls = 0;
    Mat4 transform;
    void* renderer = &calls;
    uint32_t flags = 3;  // captured by value
    // The captures mix a reference with a matrix, a pointer and a flag by value; a value damaged
    // in storage would add 100 instead of 1.
    CommandCallback callback = [&calls, transform, renderer, flags] {
        calls += renderer && flags == 3 && transform.m[0] == 1.0f ? 1 : 100;
    };
    EXPECT_TRUE(callback.isInline());
    callback();
    CommandCallback copy = callback;
    copy();
    EXPECT_EQ(calls, 2);

    // Larger callables still work, from the heap.
    char big[CommandCallback::kInlineBytes + 1] = {1};
    // One byte over the inline size, before even counting the captured reference, so it cannot fit
    // in place.
    callback = [&calls, big] { calls += big[0]; };
    EXPECT_FALSE(callback.isInline());
    copy = callback;
    callback = nullptr;
    copy();
    EXPECT_EQ(calls, 3);
}

TEST(CommandCallbackTest, CopiesMovesAndResetsOwnTheirTargetsExactlyOnce) {
    std::string log;
    for (const size_t padding : {size_t(0), CommandCallback::kInlineBytes}) {
        SCOPED_TRACE(padding ? "on the heap" : "in place");
        {
            std::string text = "a";
            CommandCallback first;
            if (padding) {
                char pad[CommandCallback::kInlineBytes] = {};
                Tracked tracked(&log, "a");
                // The padding alone fills the inline space, so together with the tracked object it
                // forces heap storage.
                first = [tracked, pad]() mutable {
                    tracked();
                    (void)pad;
                };
            } else {
                first = Tracked(&log, text);
            }
            CommandCallback second = first;            // copy
            CommandCallback third = std::move(first);  // move
            EXPECT_FALSE(first);
            second = third;  // copy-assign over a target
            third = std::move(second);
            third();
            second = std::move(third);
            second();
            CommandCallback& alias = second;
            second = alias;  // self-assignment keeps it
            second();
            // One letter for each of the three calls, so every transfer kept a working target.
            EXPECT_EQ(log, "aaa");
            log.clear();
        }
        // The wrappers and temporaries are gone here, so anything left is a leak and a negative
        // count a double destruction.
        EXPECT_EQ(Tracked::live, 0);
    }
}

TEST(CommandCallbackTest, EmptySourcesGiveAnEmptyCallback) {
    CommandCallback callback = [] {};
    EXPECT_TRUE(callback);
    // An empty std::function has to make the wrapper empty too, not be stored as a target that
    // throws when called.
    callback = std::function<void()>();
    EXPECT_FALSE(callback);
    void (*none)() = nullptr;
    callback = none;
    EXPECT_FALSE(callback);
    callback = std::function<void()>([] {});
    EXPECT_TRUE(callback);
    callback.reset();
    EXPECT_THROW(callback(), std::bad_function_call);
}

}  // namespace command_callback_tests
}  // namespace bolt
