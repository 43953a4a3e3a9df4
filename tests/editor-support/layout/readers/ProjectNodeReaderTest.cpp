/*
 * Checks the tables that the nested project reader and the audio reader write from XML, down to
 * which fields are stored at all. ConvertedOptions does the shared work: it parses the text, lets
 * the reader write its table, verifies the finished buffer and exposes the typed root. The
 * table-driven tests pin down how file names, numbers and flags are read from attribute text. The
 * last test shows that neither reader creates a node from its options.
 */
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <string>

#include "bolt/editor-support/layout/readers/ComAudioReader.h"
#include "bolt/editor-support/layout/readers/ProjectNodeReader.h"

namespace studio {
namespace {

// The table a reader writes for the first element of an XML text, in a finished buffer that
// verifies as that table.
template <class Table, class Reader>
struct ConvertedOptions {
    ConvertedOptions(Reader* reader, const std::string& xml) {
        // The fatal assertions of the test library return from the function and cannot be used in
        // a constructor, so failures are only recorded here and the tests assert on options
        // themselves.
        EXPECT_EQ(document.Parse(xml.c_str()), tinyxml2::XML_SUCCESS) << xml;
        const auto offset = reader->createOptionsFromXml(document.FirstChildElement(), &builder);
        // The reader returns an untyped table offset; it is retyped so that the buffer is finished
        // with the table expected by the test.
        builder.Finish(flatbuffers::Offset<Table>(offset.o));
        flatbuffers::Verifier verifier(builder.GetBufferPointer(), builder.GetSize());
        const auto* table = flatbuffers::GetRoot<flatbuffers::Table>(builder.GetBufferPointer());
        EXPECT_TRUE(reader->verifyOptions(verifier, table));
        options = flatbuffers::GetRoot<Table>(builder.GetBufferPointer());
    }
    tinyxml2::XMLDocument document;
    // Owns the memory that options points into, so the whole struct must stay alive while the
    // table is read.
    flatbuffers::FlatBufferBuilder builder;
    const Table* options = nullptr;
};

TEST(ProjectNodeReader, NestedFileIsNamedByItsBinaryLayout) {
    struct Case {
        const char* children;
        const char* fileName;  // null: no file name stored
    };
    // The name is cut at its last '.' and ".slb" is added, without regard to folders:
    // "ui/shop/item.csd" becomes "ui/shop/item.slb", but "ui.v2/item" is cut inside the folder
    // name and becomes "ui.slb". An empty path still gives ".slb", a missing Path stores nothing,
    // and the last FileData wins.
    const Case cases[] = {
        {R"(<FileData Type="Normal" Path="ui/shop/item.csd" />)", "ui/shop/item.slb"},
        {R"(<FileData Path="ui.v2/item" />)", "ui.slb"},  // the only '.' is in a folder name
        {R"(<FileData Path="item" />)", "item.slb"},
        {R"(<FileData Path="" />)", ".slb"},
        {R"(<FileData Path="first.csd" /><FileData Path="second.csd" />)", "second.slb"},
        {R"(<FileData Type="Normal" />)", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.children);
        ConvertedOptions<SlbProjectNodeOptions, ProjectNodeReader> made(
            ProjectNodeReader::getInstance(),
            std::string(R"(<AbstractNodeData Name="slot">)") + c.children + "</AbstractNodeData>");
        ASSERT_NE(made.options, nullptr);
        if (c.fileName == nullptr) {
            EXPECT_EQ(made.options->fileName(), nullptr);
        } else {
            ASSERT_NE(made.options->fileName(), nullptr);
            EXPECT_EQ(made.options->fileName()->str(), c.fileName);
        }
        // The common options are written even when no file is named.
        EXPECT_NE(made.options->nodeOptions(), nullptr);
    }
}

// A project converted in memory nests projects converted in memory: there the path stays as the
// editor wrote it.
TEST(ProjectNodeReader, InMemoryProjectsKeepTheNestedPathAsWritten) {
    tinyxml2::XMLDocument document;
    ASSERT_EQ(
        document.Parse(
            R"(<AbstractNodeData InnerActionSpeed="0.5"><FileData Path="ui/item.csd" /></AbstractNodeData>)"),
        tinyxml2::XML_SUCCESS);
    // The same element is written once with each naming, so a difference in the file name can come
    // only from that argument; the speed must be equal in both.
    for (const auto naming :
         {ProjectNodeReader::NestedFileName::AsWritten, ProjectNodeReader::NestedFileName::BinaryLayout}) {
        flatbuffers::FlatBufferBuilder builder;
        builder.Finish(
            ProjectNodeReader::writeOptionsFromXml(document.FirstChildElement(), &builder, naming));
        const auto* options = flatbuffers::GetRoot<SlbProjectNodeOptions>(builder.GetBufferPointer());
        ASSERT_NE(options->fileName(), nullptr);
        EXPECT_EQ(options->fileName()->str(),
                  naming == ProjectNodeReader::NestedFileName::AsWritten ? "ui/item.csd" : "ui/item.slb");
        EXPECT_FLOAT_EQ(options->innerActionSpeed(), 0.5f);
    }
}

TEST(ProjectNodeReader, InnerActionSpeedDefaultsToOneAndZeroIsNotStored) {
    struct Case {
        const char* attributes;
        float speed;
        bool stored;
    };
    // The default of 1 applies only when the attribute is absent. Text that starts with a number
    // counts up to where the number ends, so "0.5x" is 0.5, and text with no number, such as
    // "fast", gives 0 and not 1.
    const Case cases[] = {
        {R"(InnerActionSpeed="2.5")", 2.5f, true},   {"", 1.0f, true},
        {R"(InnerActionSpeed="0")", 0.0f, false},    {R"(InnerActionSpeed="0.5x")", 0.5f, true},
        {R"(InnerActionSpeed="fast")", 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        ConvertedOptions<SlbProjectNodeOptions, ProjectNodeReader> made(
            ProjectNodeReader::getInstance(), std::string("<AbstractNodeData ") + c.attributes + " />");
        ASSERT_NE(made.options, nullptr);
        EXPECT_FLOAT_EQ(made.options->innerActionSpeed(), c.speed);
        // The getter returns 0 for an absent field as well as for a stored 0, so the field's
        // presence is checked directly. Flatbuffers leaves out a value equal to the schema's
        // default, which is 0 here, and that is why the reader has to store the 1 explicitly.
        EXPECT_EQ(reinterpret_cast<const flatbuffers::Table*>(made.options)
                      ->CheckField(SlbProjectNodeOptions::VT_INNERACTIONSPEED),
                  c.stored);
    }
}

TEST(ComAudioReader, AudioOptionsFollowTheEditorsTextRules) {
    struct Case {
        const char* attributes;
        bool loop;
        int volume;
    };
    // Loop needs the exact text "True". Volume is cut towards zero and not rounded: 80.9 gives 80,
    // 0.7 gives 0 and -3.5 gives -3.
    const Case cases[] = {
        {R"(Loop="True" Volume="80.9")", true, 80},
        {R"(Loop="true" Volume="0.7")", false, 0},
        {R"(Volume="-3.5")", false, -3},
        {R"(Volume="1e30")", false, 2147483647},  // no int holds it: the top of the range
        {"", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        ConvertedOptions<SlbComAudioOptions, ComAudioReader> made(
            ComAudioReader::getInstance(),
            std::string(R"(<AbstractNodeData Name="bell" )") + c.attributes +
                R"(><FileData Type="Normal" Path="sounds/bell.mp3" Plist="" /></AbstractNodeData>)");
        ASSERT_NE(made.options, nullptr);
        EXPECT_EQ(made.options->loop(), c.loop);
        EXPECT_EQ(made.options->volume(), c.volume);
        // None of the cases mentions this flag, and it reads as false in each.
        EXPECT_FALSE(made.options->enabled());
        ASSERT_NE(made.options->name(), nullptr);
        EXPECT_EQ(made.options->name()->str(), "bell");
        ASSERT_NE(made.options->fileNameData(), nullptr);
        EXPECT_EQ(made.options->fileNameData()->path()->str(), "sounds/bell.mp3");
        EXPECT_EQ(made.options->fileNameData()->resourceType(), 0);
    }
}

TEST(ProjectNodeReader, NeitherReaderMakesANodeItself) {
    flatbuffers::FlatBufferBuilder builder;
    // An empty project node table serves for both readers, as the audio reader is expected to
    // return null for it too.
    builder.Finish(CreateSlbProjectNodeOptions(builder));
    const auto* table = flatbuffers::GetRoot<flatbuffers::Table>(builder.GetBufferPointer());
    EXPECT_EQ(ProjectNodeReader::getInstance()->createNodeWithOptions(table), nullptr);
    EXPECT_EQ(ComAudioReader::getInstance()->createNodeWithOptions(table), nullptr);
}

}  // namespace
}  // namespace studio
