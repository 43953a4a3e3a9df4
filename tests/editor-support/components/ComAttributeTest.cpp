/*
 * Checks how an attribute component answers its getters from two sources: a dictionary filled by
 * the setters and, behind it, a JSON document loaded by parse or through a scene entry. Each test
 * starts with attributes.json freshly written to a temporary bundle folder, and readFrom has a new
 * component read a file through an entry. The tests cover lookup order and conversion, replacing
 * the document, limits on size and depth, and which JSON and binary entries are accepted.
 */
#include <gtest/gtest.h>

#include <string>

#include "bolt/editor-support/components/ComAttribute.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/ObjectFactory.h"
#include "tests/editor-support/components/ComponentTestSupport.h"
#include "tests/foundation/FileTestFolders.h"

namespace studio {
namespace com_attribute_test {

using component_test::binaryEntry;
using component_test::jsonEntry;
using component_test::readBinaryEntry;
using component_test::readJsonEntry;

class ComAttributeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests rely on these exact values. Among them are a null, a list and a number far
        // beyond the range of int, for the getters that cannot convert what they find.
        write("attributes.json",
              R"({"speed": 2.5, "flag": 1, "yes": true, "hp": 40, "title": "hero", "nothing": null,)"
              R"( "list": [1, 2], "huge": 1e300})");
    }
    // Runs before the fixture's members are destroyed, so the pool is emptied while the folders
    // object still exists.
    void TearDown() override { pool.clear(); }

    void write(const std::string& name, const std::string& text) {
        bolt::file_test_folders::TempFolders::write(folders.bundle + name, text);
    }
    // A component that read `file` through its scene entry.
    ComAttribute* readFrom(const std::string& file) {
        // ASSERT would need a void function, so a failed read is only recorded and the caller
        // still gets the component.
        ComAttribute* component = ComAttribute::create();
        EXPECT_TRUE(readJsonEntry(component, entryFor(file)));
        return component;
    }
    // The file name is pasted in without escaping, so it must hold no quotes or backslashes.
    static std::string entryFor(const std::string& file) {
        return jsonEntry("BTComAttribute", R"("path": ")" + file + R"(", "resourceType": 0)");
    }

    bolt::file_test_folders::TempFolders folders;
    bolt::AutoreleasePool pool{"com-attribute-test"};
};

// No document is read here, so an answer is either a set value or the default. A later set
// replaces the value even when the type differs: hp goes from the integer 7 to the text 12.
TEST_F(ComAttributeTest, TheDictionaryComesFirstAndConvertsToTheTypeAskedFor) {
    ComAttribute* component = ComAttribute::create();
    EXPECT_EQ(component->getName(), "BTComAttribute");
    EXPECT_EQ(component->getInt("hp", 5), 5);
    component->setInt("hp", 7);
    EXPECT_EQ(component->getInt("hp", 5), 7);
    component->setString("hp", "12");
    EXPECT_EQ(component->getInt("hp"), 12);
    EXPECT_FLOAT_EQ(component->getFloat("hp"), 12.0f);
    EXPECT_TRUE(component->getBool("hp"));
    EXPECT_EQ(component->getString("hp"), "12");

    component->setBool("alive", true);
    EXPECT_EQ(component->getInt("alive"), 1);
    EXPECT_EQ(component->getString("alive"), "true");
    // The text false converts to false, and because the name is present the default of true is not
    // used.
    component->setString("alive", "false");
    EXPECT_FALSE(component->getBool("alive", true));
    component->setFloat("ratio", 0.5f);
    // The fraction of 0.5 is dropped, giving 0; the default 9 is for names that are missing.
    EXPECT_EQ(component->getInt("ratio", 9), 0);
    EXPECT_FLOAT_EQ(component->getFloat("ratio"), 0.5f);
    EXPECT_EQ(component->getString("missing", "none"), "none");
}

TEST_F(ComAttributeTest, TheDocumentAnswersWhatTheDictionaryDoesNotHold) {
    ComAttribute* component = readFrom("attributes.json");
    EXPECT_FLOAT_EQ(component->getFloat("speed"), 2.5f);
    EXPECT_EQ(component->getInt("hp", 5), 40);
    EXPECT_EQ(component->getString("title"), "hero");
    EXPECT_TRUE(component->getBool("yes"));
    // Only the literal true is true.
    EXPECT_FALSE(component->getBool("flag", true));
    // A member of another type reads as the getter's zero, not as the caller's default.
    EXPECT_EQ(component->getInt("nothing", 9), 0);
    EXPECT_FLOAT_EQ(component->getFloat("nothing", 9.0f), 0.0f);
    EXPECT_FALSE(component->getBool("nothing", true));
    EXPECT_EQ(component->getString("nothing", "x"), "");
    // The document's number is not turned into text, whereas the dictionary's bool under alive
    // does read back as a string.
    EXPECT_EQ(component->getString("hp", "x"), "");
    EXPECT_EQ(component->getInt("title", 9), 0);
    EXPECT_EQ(component->getInt("list", 9), 0);
    // 1e300 is a number but fits no int, so it is treated like a member of another type.
    EXPECT_EQ(component->getInt("huge", 9), 0);
    EXPECT_EQ(component->getInt("absent", 9), 9);

    // A value set under a member's name hides the member for every getter.
    component->setFloat("speed", 1.0f);
    EXPECT_FLOAT_EQ(component->getFloat("speed"), 1.0f);
    // The text x holds no number, so the result is 0: neither the document's 40 nor the default 5.
    component->setString("hp", "x");
    EXPECT_EQ(component->getInt("hp", 5), 0);
}

TEST_F(ComAttributeTest, EachParseReplacesTheDocumentAndKeepsTheDictionary) {
    write("other.json", R"({"level": 3})");
    write("broken.json", R"({"level": )");
    ComAttribute* component = readFrom("attributes.json");
    component->setInt("kept", 1);
    // parse gets a full path here, while nested.json further down is found by its bare name. Scene
    // entries are stricter and refuse an absolute path.
    const std::string other = bolt::FileUtils::getInstance()->fullPathForFilename("other.json");
    ASSERT_TRUE(component->parse(other));
    EXPECT_EQ(component->getInt("level"), 3);
    EXPECT_FLOAT_EQ(component->getFloat("speed", 7.0f), 7.0f);

    // A failed parse still drops the document loaded before, so level gives the default 8 instead
    // of staying 3.
    EXPECT_FALSE(component->parse("broken.json"));
    EXPECT_EQ(component->getInt("level", 8), 8);
    EXPECT_FALSE(component->parse("missing.json"));
    EXPECT_EQ(component->getInt("kept"), 1);
}

// Attribute files come with scene files by hot update: a file too large is not read, and deep
// nesting cannot exhaust the stack.
TEST_F(ComAttributeTest, LargeOrDeepFilesAreBounded) {
    // The padding alone is as long as the limit, and the JSON around it takes the file past it.
    // The text is well formed, so bad syntax cannot be the reason for the refusal.
    const std::string pad(static_cast<size_t>(ComAttribute::kMaxFileSize), 'x');
    write("large.json", R"({"level": 3, "pad": ")" + pad + R"("})");
    ComAttribute* component = ComAttribute::create();
    EXPECT_FALSE(component->parse("large.json"));
    EXPECT_EQ(component->getInt("level", 8), 8);
    EXPECT_FALSE(readJsonEntry(component, entryFor("large.json")));

    // Brackets are balanced at any depth; nested(2) gives [[]] as the value of deep.
    const auto nested = [](int depth) {
        return R"({"level": 3, "deep": )" + std::string(depth, '[') + std::string(depth, ']') + "}";
    };
    write("nested.json", nested(20));
    EXPECT_TRUE(component->parse("nested.json"));
    EXPECT_EQ(component->getInt("level"), 3);
    // The level of 3 read from nested.json must be gone after this refusal, which the default 8
    // shows.
    write("deep.json", nested(200000));
    EXPECT_FALSE(component->parse("deep.json"));
    EXPECT_EQ(component->getInt("level", 8), 8);
}

TEST_F(ComAttributeTest, SceneEntriesMustNameOnePlainFileBelowTheSearchPaths) {
    // Must not be empty: the absolute case below is meant to fail for being absolute, although the
    // file exists.
    const std::string absolute = bolt::FileUtils::getInstance()->fullPathForFilename("attributes.json");
    ASSERT_FALSE(absolute.empty());
    write("data/inner.json", R"({"hp": 1})");
    // The entry with two dots also leads to an existing file, so it is refused for its form and
    // not because nothing is there. The later entries each have a wrong resource type or lack a
    // part.
    const struct {
        std::string entry;
        bool accepted;
    } cases[] = {
        {entryFor("attributes.json"), true},
        {entryFor("data/inner.json"), true},
        {entryFor("missing.json"), false},
        {entryFor(absolute), false},
        {entryFor("data/../attributes.json"), false},
        {jsonEntry("BTComAttribute", R"("path": "attributes.json", "resourceType": 1)"), false},
        {jsonEntry("BTComAttribute", R"("path": "attributes.json")"), false},
        {jsonEntry("BTComAttribute", R"("resourceType": 0)"), false},
        {R"({"fileData": {"path": "attributes.json", "resourceType": 0}})", false},
        {R"({"classname": "BTComAttribute"})", false},
    };
    // A new component for each case keeps one result from affecting the next; the trace names the
    // entry that failed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(readJsonEntry(ComAttribute::create(), c.entry), c.accepted);
    }
    ComAttribute* named = ComAttribute::create();
    ASSERT_TRUE(
        readJsonEntry(named, jsonEntry("BTComAttribute", R"("path": "attributes.json", "resourceType": 0)",
                                       R"("name": "stats")")));
    // A name in the entry replaces the default one, which is the class name used in scene files.
    EXPECT_EQ(named->getName(), "stats");
    EXPECT_FALSE(ComAttribute::create()->serialize(nullptr));
}

// In the binary form the file data is at position 3, one before the other components' place.
TEST_F(ComAttributeTest, BinaryEntriesHaveTheFileDataAtPositionThree) {
    // Reading hp as 40 shows that the file itself was loaded, not just that the entry was
    // accepted.
    ComAttribute* component = ComAttribute::create();
    ASSERT_TRUE(readBinaryEntry(component, binaryEntry("BTComAttribute", "", 3, "attributes.json", "", "0")));
    EXPECT_EQ(component->getName(), "BTComAttribute");
    EXPECT_EQ(component->getInt("hp"), 40);

    EXPECT_FALSE(readBinaryEntry(ComAttribute::create(),
                                 binaryEntry("BTComAttribute", "", 4, "attributes.json", "", "0")));
    // Type 1 is refused as in the JSON form. The case after it uses 2 to the power 32, whose low
    // 32 bits are zero, so plain narrowing would have passed it off as the accepted 0.
    EXPECT_FALSE(readBinaryEntry(ComAttribute::create(),
                                 binaryEntry("BTComAttribute", "", 3, "attributes.json", "", "1")));
    // A resource type too large for an int is no type, not 0.
    EXPECT_FALSE(readBinaryEntry(ComAttribute::create(),
                                 binaryEntry("BTComAttribute", "", 3, "attributes.json", "", "4294967296")));
}

TEST_F(ComAttributeTest, TheFactoryMakesItUnderItsName) {
    // The factory knows the class as ComAttribute, while the component's own name starts with BT.
    // The cast gives null for a missing or different object, and the ASSERT stops the test before
    // it is used.
    auto* component =
        dynamic_cast<ComAttribute*>(bolt::ObjectFactory::getInstance()->createObject("ComAttribute"));
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->getName(), "BTComAttribute");
}

}  // namespace com_attribute_test
}  // namespace studio
