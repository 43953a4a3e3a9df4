/*
 * Checks that dispatchToVisitor() on a legacy string, dictionary or array calls the visitor method
 * for that type. One visitor records the calls with the object passed, the other overrides a
 * single method and leaves the rest to the base class.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/legacy/DataVisitor.h"
#include "bolt/foundation/legacy/LegacyArray.h"
#include "bolt/foundation/legacy/LegacyDictionary.h"
#include "bolt/foundation/legacy/LegacyString.h"

namespace bolt {
namespace data_visitor_test {

class Recorder : public DataVisitor {
public:
    void visitString(const __String* value) override { calls.push_back({"string", value}); }
    void visitDictionary(const __Dictionary* value) override { calls.push_back({"dictionary", value}); }
    void visitArray(const __Array* value) override { calls.push_back({"array", value}); }
    // Holds plain pointers without retaining them, so the visited objects must outlive the
    // recorder's use.
    std::vector<std::pair<std::string, const Ref*>> calls;
};

// Only cares about arrays; the other kinds fall to the defaults, which do nothing.
class ArrayCounter : public DataVisitor {
public:
    void visitArray(const __Array* value) override { elements += value->count(); }
    ssize_t elements = 0;
};

TEST(DataVisitorTest, EachContainerReachesTheOperationForItsType) {
    // Comes first because the create() calls rely on it to keep their objects alive during the
    // test.
    AutoreleasePool pool;
    const __String* text = __String::create("t");
    const __Dictionary* dictionary = __Dictionary::create();
    __Array* array = __Array::createWithObject(__String::create("element"));

    Recorder recorder;
    text->dispatchToVisitor(recorder);
    dictionary->dispatchToVisitor(recorder);
    array->dispatchToVisitor(recorder);
    // Comparing pointers as well as names proves that the visitor received the object itself.
    const std::vector<std::pair<std::string, const Ref*>> expected = {
        {"string", text}, {"dictionary", dictionary}, {"array", array}};
    EXPECT_EQ(recorder.calls, expected);

    ArrayCounter counter;
    text->dispatchToVisitor(counter);
    dictionary->dispatchToVisitor(counter);
    array->dispatchToVisitor(counter);
    // The 1 is the array's single element; the string and dictionary add nothing.
    EXPECT_EQ(counter.elements, 1);
}

}  // namespace data_visitor_test
}  // namespace bolt
