/*
 * Turns sprite elements into flatbuffers tables and tables into sprites, then checks the tables,
 * the sprites' properties and the pixels they draw. Converting an element also yields the list of
 * sheets its frames need. Building a sprite straight from a table does not load those sheets, so a
 * test that wants a frame drawn adds its sheet to the frame cache first. An image that cannot be
 * shown still gives a sprite, with a marker label in it that the tests read back as text. The last
 * test takes the longer path through a layout file and StudioLoader, where the sheets are loaded
 * on the way.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bolt/editor-support/layout/loader/StudioLoader.h"
#include "bolt/editor-support/layout/readers/SpriteReader.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/scene/sprites/Sprite.h"
#include "tests/editor-support/layout/readers/widgets/ImageReaderTestSupport.h"
#include "tests/scene/SpriteFrameTestSupport.h"

namespace studio {
namespace sprite_reader_test {

using bolt::Sprite;
using Strings = std::vector<std::string>;
using image_reader_test::isLit;
using image_reader_test::isRed;

class SpriteReaderTest : public image_reader_test::ImageReaderTest {
protected:
    // A shared instance: the last test expects the object factory to give this same pointer for
    // the name "SpriteReader".
    SpriteReader* reader = SpriteReader::getInstance();

    // The sprite a project element makes, as the loader makes it from the converted table.
    Sprite* spriteFrom(const std::string& xml) {
        const flatbuffers::Table* options = convert(reader, xml);
        // A failed conversion gives null, and so does a node that is not a Sprite, so callers
        // assert on the result before they use it.
        if (options == nullptr) return nullptr;
        return dynamic_cast<Sprite*>(reader->createNodeWithOptions(options));
    }

    // A 64 x 64 red sheet image with one 20 x 20 frame "dot", described by sheet.plist (its full
    // path returned).
    std::string writeRedSheet() {
        // The frame is smaller than the sheet, so a sprite that showed the whole image would have
        // a 64 x 64 texture rect and not the 20 x 20 one that the drawing test expects.
        writeImage("sheet.png", 64, 64, [](int, int) { return bolt::renderer_test::kRed; });
        bolt::ValueMap frameList;
        frameList["dot"] =
            bolt::Value(bolt::sprite_frame_test::frame2("{{0,0},{20,20}}", false, "{0,0}", "{20,20}"));
        // Writing the sheet does not put "dot" in the frame cache. The missing-frame cases rely on
        // that, and the drawing test adds the sheet itself.
        return writePlist("sheet.plist", bolt::sprite_frame_test::sheet(2, frameList, "sheet.png"));
    }
};

// Looks at the converted tables only. No sprite is built, so none of the named images and sheets
// has to exist.
TEST_F(SpriteReaderTest, FileDataElementsBuildTheReferenceAndListTheSheetsOfFrames) {
    struct Case {
        const char* what;
        bool simulator;
        const char* xml;
        // 0 stands for a file and 1 for a sprite frame. Only the frame cases list a sheet, and a
        // frame without a Plist still lists one entry, the empty name.
        int type;
        const char* path;
        const char* plist;
        Strings sheets;
    };
    const Case cases[] = {
        {"no FileData: an empty file reference", false, "<AbstractNodeData/>", 0, "", "", {}},
        {"a plain file",
         false,
         R"(<AbstractNodeData><FileData Type="Normal" Path="a.png"/></AbstractNodeData>)",
         0,
         "a.png",
         "",
         {}},
        {"a default image",
         false,
         R"(<AbstractNodeData><FileData Type="Default" Path="a.png"/></AbstractNodeData>)",
         0,
         "a.png",
         "",
         {}},
        {"a frame: its sheet is listed for the loader",
         false,
         R"(<AbstractNodeData><FileData Type="MarkedSubImage" Path="dot" Plist="s.plist"/></AbstractNodeData>)",
         1,
         "dot",
         "s.plist",
         {"s.plist"}},
        {"a frame in an in-memory conversion is a file",
         true,
         R"(<AbstractNodeData><FileData Type="MarkedSubImage" Path="dot" Plist="s.plist"/></AbstractNodeData>)",
         0,
         "dot",
         "s.plist",
         {}},
        {"an unknown type text is a frame",
         false,
         R"(<AbstractNodeData><FileData Type="PlistSubImage" Path="dot"/></AbstractNodeData>)",
         1,
         "dot",
         "",
         {""}},
        {"a second FileData overwrites what it names",
         false,
         R"(<AbstractNodeData><FileData Type="Normal" Path="a.png" Plist="x.plist"/>)"
         R"(<FileData Path="b.png"/><Other Path="c.png"/></AbstractNodeData>)",
         0,
         "b.png",
         "x.plist",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set again for each case because the converter is shared: left at true by the in-memory
        // case, it would turn the unknown-type case after it from a frame into a file.
        converter->isSimulator = c.simulator;
        const flatbuffers::Table* options = convert(reader, c.xml);
        ASSERT_NE(options, nullptr);
        const SlbSpriteOptions* table = optionsAs<SlbSpriteOptions>(options);
        ASSERT_NE(table->nodeOptions(), nullptr);
        ASSERT_NE(table->fileNameData(), nullptr);
        EXPECT_EQ(table->fileNameData()->resourceType(), c.type);
        EXPECT_EQ(table->fileNameData()->path()->str(), c.path);
        EXPECT_EQ(table->fileNameData()->plistFile()->str(), c.plist);
        // The list must hold this conversion's sheets alone. The in-memory case expects an empty
        // list right after a case that listed "s.plist".
        EXPECT_EQ(sheets, c.sheets);
    }
}

// A missing image never makes the build fail: each case must give a sprite that carries one label
// and still has its name and tag.
TEST_F(SpriteReaderTest, AnImageThatCannotBeShownLeavesAnEmptySpriteWithALabelNamingWhatIsMissing) {
    writeImage("red.png", 20, 20, [](int, int) { return bolt::renderer_test::kRed; });
    // The sheet and its image exist on disk but are not cached, which separates a missing frame
    // from a missing sheet.
    const std::string sheetFullPath = writeRedSheet();
    // A sheet whose image is gone.
    bolt::ValueMap frameList;
    frameList["lost"] = bolt::Value(bolt::sprite_frame_test::frame2("{{0,0},{8,8}}"));
    writePlist("orphan.plist", bolt::sprite_frame_test::sheet(2, frameList, "gone.png"));
    // An image that exists, named by its full path: outside the bundle, as a layout must not name it.
    const std::string outside =
        writeImage("elsewhere/red.png", 20, 20, [](int, int) { return bolt::renderer_test::kRed; });

    struct Case {
        const char* what;
        std::string fileData;
        Strings labels;
        const char* frameWarning = "";  // for a frame that is itself missing, as a script's look-up says it
    };
    // For a frame the label names what is gone behind it: the sheet, or the sheet's image if the
    // sheet is there. When neither can be blamed, the text before " missed" is empty and the
    // frame's name appears in the log alone.
    const Case cases[] = {
        {"a missing file", R"(Type="Normal" Path="gone.png")", {"gone.png missed"}},
        {"an existing file reached through \"..\"",
         R"(Type="Normal" Path="elsewhere/../red.png")",
         {"elsewhere/../red.png missed"}},
        {"an existing file named by its full path",
         "Type=\"Normal\" Path=\"" + outside + "\"",
         {outside + " missed"}},
        {"a frame whose sheet is missing: the sheet is named",
         R"(Type="MarkedSubImage" Path="dot" Plist="none.plist")",
         {"none.plist missed"}},
        {"a frame not in the cache, its sheet and image there: the frame is missing",
         R"(Type="MarkedSubImage" Path="dot" Plist="sheet.plist")",
         {" missed"},
         "warning: StudioLoader: no sprite frame named \"dot\"\n"},
        {"a frame of no sheet, not in the cache (a misspelt name): the frame is missing",
         R"(Type="PlistSubImage" Path="ui/buton" Plist="")",
         {" missed"},
         "warning: StudioLoader: no sprite frame named \"ui/buton\"\n"},
        {"a frame not in the cache whose sheet's image is missing: the image is named",
         R"(Type="MarkedSubImage" Path="lost" Plist="orphan.plist")",
         {"gone.png missed"}},
        {"a frame whose sheet is named by its full path",
         "Type=\"MarkedSubImage\" Path=\"dot\" Plist=\"" + sheetFullPath + "\"",
         {sheetFullPath + " missed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A capture per case, because the comparison below is with the whole text and a warning
        // from an earlier case would break it.
        bolt::LogCapture log;
        Sprite* sprite = spriteFrom("<AbstractNodeData Name=\"s\" Tag=\"7\"><FileData " + c.fileData +
                                    "/></AbstractNodeData>");
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(markers(sprite), c.labels);
        // A missing frame must log exactly its one warning. The other cases may log something
        // else, as long as it does not speak of a sprite frame.
        if (*c.frameWarning != '\0') {
            EXPECT_EQ(log.text(), c.frameWarning);
        } else {
            EXPECT_FALSE(log.contains("no sprite frame")) << log.text();
        }
        // The common options still apply.
        EXPECT_EQ(sprite->getName(), "s");
        EXPECT_EQ(sprite->getTag(), 7);
    }
}

TEST_F(SpriteReaderTest, ASpriteDrawsItsImageFileOrItsCachedFrame) {
    writeImage("red.png", 20, 20, [](int, int) { return bolt::renderer_test::kRed; });
    writeRedSheet();
    // The reader takes "dot" from the cache. Without this line the second case would end in the "
    // missed" label, as in the test above.
    frames->addSpriteFramesWithFile("sheet.plist");
    const char* const fileData[] = {R"(Type="Normal" Path="red.png")",
                                    R"(Type="MarkedSubImage" Path="dot" Plist="sheet.plist")"};
    for (const char* file : fileData) {
        SCOPED_TRACE(file);
        Sprite* sprite = spriteFrom(
            std::string("<AbstractNodeData><Size X=\"20\" Y=\"20\"/><Position X=\"100\" Y=\"100\"/>"
                        "<AnchorPoint ScaleX=\"0.5\" ScaleY=\"0.5\"/><FileData ") +
            file + "/></AbstractNodeData>");
        ASSERT_NE(sprite, nullptr);
        EXPECT_TRUE(markers(sprite).empty());
        EXPECT_EQ(sprite->getTextureRect().size, bolt::Size(20, 20));
        show(sprite);
        // Anchored at its centre: 20 x 20 around (100, 100), nothing beyond.
        EXPECT_GT(countPixels(91, 91, 108, 108, isRed), 300);
        // The two strips stop at 87 and start at 112, a little away from the edges at 90 and 110,
        // so a softened edge pixel is not taken for a sprite that is too large.
        EXPECT_EQ(countPixels(60, 60, 87, 140, isLit), 0);
        EXPECT_EQ(countPixels(112, 60, 140, 140, isLit), 0);
        // Otherwise the first sprite's red pixels would still be there to satisfy the second case.
        sprite->removeFromParent();
    }
}

TEST_F(SpriteReaderTest, TheColoursOwnAlphaAndTrueFlipsApplyAfterTheCommonOptions) {
    writeImage("red.png", 20, 20, [](int, int) { return bolt::renderer_test::kRed; });
    struct Case {
        const char* what;
        const char* xml;
        int opacity;
        bolt::Color3B color;
        bool flipX, flipY;
    };
    // None of these elements names an image, so the colour, alpha and flips must reach a sprite
    // without one too. Between the two alphas, a colour A of 128 replaces the common 255, while an
    // opaque A of 255 leaves the common 100 in place.
    const Case cases[] = {
        {"the colour's alpha wins over the common alpha",
         R"(<AbstractNodeData Alpha="255"><CColor A="128" R="255" G="255" B="255"/></AbstractNodeData>)", 128,
         bolt::Color3B::WHITE, false, false},
        {"the common alpha with an opaque colour",
         R"(<AbstractNodeData Alpha="100"><CColor A="255" R="10" G="20" B="30"/></AbstractNodeData>)", 100,
         bolt::Color3B(10, 20, 30), false, false},
        {"no colour element: white and opaque", "<AbstractNodeData/>", 255, bolt::Color3B::WHITE, false,
         false},
        {"flips", R"(<AbstractNodeData FlipX="True" FlipY="True"/>)", 255, bolt::Color3B::WHITE, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sprite* sprite = spriteFrom(c.xml);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->getOpacity(), c.opacity);
        EXPECT_EQ(sprite->getColor(), c.color);
        EXPECT_EQ(sprite->isFlippedX(), c.flipX);
        EXPECT_EQ(sprite->isFlippedY(), c.flipY);
    }

    // A false flip is never applied: the sprite keeps the flip it had.
    const flatbuffers::Table* options =
        convert(reader, R"(<AbstractNodeData FlipX="False"><FileData Path="red.png"/></AbstractNodeData>)");
    ASSERT_NE(options, nullptr);
    // Made by hand with the flip already on: a sprite fresh from the reader is unflipped and could
    // not show whether a false value had been applied.
    Sprite* flipped = Sprite::create();
    flipped->setFlippedX(true);
    reader->setPropsWithOptions(flipped, options);
    EXPECT_TRUE(flipped->isFlippedX());
    // The FileData has no Type, and its path is still loaded as a plain image file.
    EXPECT_TRUE(markers(flipped).empty());
}

TEST_F(SpriteReaderTest, ATableWithoutItsPartsMarksTheImageMissing) {
    // No common options, no resource table: nothing is read from what is absent.
    flatbuffers::FlatBufferBuilder bare;
    // The converter writes both parts even for an empty element, so a table without them has to be
    // built directly.
    const flatbuffers::Table* options = verified(reader, bare, CreateSlbSpriteOptions(bare));
    ASSERT_NE(options, nullptr);
    Sprite* sprite = dynamic_cast<Sprite*>(reader->createNodeWithOptions(options));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(markers(sprite), Strings{" missed"});
    EXPECT_EQ(sprite->getOpacity(), 255);
}

TEST_F(SpriteReaderTest, SpritesOfAProjectLoadFromALayoutFile) {
    // Compared with the singleton, so a factory that made a new reader would not pass.
    ASSERT_EQ(bolt::ObjectFactory::getInstance()->createObject("SpriteReader"), reader);
    writeRedSheet();
    writeText("sprites.slb", reader_test::projectLayoutBytes(R"(
            <AbstractNodeData Name="dot" ctype="SpriteObjectData" FlipY="True">
              <Size X="20" Y="20"/>
              <Position X="90" Y="90"/>
              <FileData Type="MarkedSubImage" Path="dot" Plist="sheet.plist"/>
            </AbstractNodeData>
            <AbstractNodeData Name="gone" ctype="SpriteObjectData">
              <FileData Type="Normal" Path="gone.png"/>
            </AbstractNodeData>)"));

    // The loader adds the listed sheet to the frame cache before it builds the sprite.
    bolt::Node* screen = bolt::StudioLoader::createNode("sprites.slb");
    ASSERT_NE(screen, nullptr);
    auto* dot = dynamic_cast<Sprite*>(screen->getChildByName("dot"));
    ASSERT_NE(dot, nullptr);
    EXPECT_TRUE(markers(dot).empty());
    EXPECT_TRUE(dot->isFlippedY());
    auto* gone = dynamic_cast<Sprite*>(screen->getChildByName("gone"));
    ASSERT_NE(gone, nullptr);
    // One sprite's missing file does not stop the load: its sibling is built complete, and the
    // label sits in this one alone.
    EXPECT_EQ(markers(gone), Strings{"gone.png missed"});
    show(screen);
    // With no AnchorPoint element the sprite extends from its position instead of around it, so a
    // 20 x 20 sprite at (90, 90) fills the same square as the centred one at (100, 100) in the
    // drawing test. The flip cannot show in a frame of one colour.
    EXPECT_GT(countPixels(91, 91, 108, 108, isRed), 300);
}

}  // namespace sprite_reader_test
}  // namespace studio
