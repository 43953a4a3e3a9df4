/*
 * Checks how attribute text becomes flags, integers, floats and resource types, including text
 * that is null, empty, out of range or just partly a number.
 */
#include <gtest/gtest.h>

#include <cfloat>

#include "bolt/editor-support/layout/converter/SldToSlbConverter.h"
#include "bolt/editor-support/layout/readers/XmlText.h"

namespace studio {
namespace {

TEST(XmlText, ValuesFollowTheEditorsTextRules) {
    EXPECT_TRUE(xmlBool("True"));
    // Null is replaced in the message, since streaming a null char pointer is undefined.
    for (const char* text : {"true", "1", "TRUE", "True ", "", static_cast<const char*>(nullptr)}) EXPECT_FALSE(xmlBool(text)) << (text ? text : "null");

    const struct {
        const char* text;
        int64_t value;
    } ints[] = {{"42", 42}, {"  -7", -7}, {"+3", 3}, {"12abc", 12}, {"", 0}, {"abc", 0}, {"0x10", 0}, {"300", 300}};
    for (const auto& c : ints) EXPECT_EQ(xmlInt(c.text), c.value) << c.text;
    EXPECT_EQ(static_cast<uint8_t>(xmlInt("300")), 44);  // alpha keeps the low 8 bits
    EXPECT_EQ(xmlInt(nullptr), 0);

    const struct {
        const char* text;
        float value;
    } floats[] = {{"1.5", 1.5f}, {"-2.25px", -2.25f}, {".5", 0.5f}, {"3e2", 300.0f}, {"3e", 3.0f},
                  {"0x1p3", 0.0f}, {"inf", 0.0f}, {"nan", 0.0f}, {"", 0.0f}, {"1e400", FLT_MAX}, {"-1e400", -FLT_MAX}};
    // "0x1p3" gives 0 because reading stops at the x, "3e" drops its unfinished exponent, and
    // 1e400 is clamped to FLT_MAX instead of becoming infinite.
    for (const auto& c : floats) EXPECT_FLOAT_EQ(xmlFloat(c.text), c.value) << c.text;
}

TEST(XmlText, MarkedSubImageIsASpriteFrameUntilTheSimulatorRuns) {
    // The flag lives on a shared converter, so it is saved and put back; the checks between are
    // non-fatal, so the restoring line is reached.
    SldToSlbConverter* converter = SldToSlbConverter::getInstance();
    const bool saved = converter->isSimulator;
    converter->isSimulator = false;
    EXPECT_EQ(xmlResourceType("Normal"), 0);
    EXPECT_EQ(xmlResourceType("Default"), 0);
    EXPECT_EQ(xmlResourceType("MarkedSubImage"), 1);
    EXPECT_EQ(xmlResourceType("PlistSubImage"), 1);
    EXPECT_EQ(xmlResourceType("normal"), 1);
    converter->isSimulator = true;
    EXPECT_EQ(xmlResourceType("MarkedSubImage"), 0);
    converter->isSimulator = saved;
}

}  // namespace
}  // namespace studio
