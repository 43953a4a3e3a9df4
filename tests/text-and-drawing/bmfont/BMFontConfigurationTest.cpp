/*
 * Checks how BMFontConfiguration reads bitmap font descriptions in text and binary form, which
 * malformed ones it refuses, and how long it caches them. The tests write description files into
 * the fixture's folders, then load them with create, or with getOrLoad where caching matters.
 * Well-formed input is compared with the FontSpec it was written from; refused input must give
 * null, a log line with the reason and no cache entry. The cache is shared and keyed by file name,
 * so a test that rewrites a file must purge before it can see the new content.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bolt/director/Director.h"
#include "bolt/director/DirectorHooks.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/text-and-drawing/BMFontConfiguration.h"
#include "bolt/text-and-drawing/FontFNT.h"
#include "tests/text-and-drawing/bmfont/FontFilesTestSupport.h"

namespace bolt {
namespace {

using font_files_test::binaryForm;
using font_files_test::FontSpec;
using font_files_test::textForm;

class BMFontConfigurationTest : public font_files_test::FontFilesTest {
protected:
    // Each character is id, x, y, width, height, x offset, y offset and advance; each kerning is
    // first, second and amount. The negative offsets exercise signed reading, and 128512 (0x1F600)
    // does not fit in 16 bits.
    static FontSpec sampleFont() {
        FontSpec font;
        font.chars = {
            {65, 0, 0, 32, 32, 1, 2, 30},   {66, 32, 0, 32, 32, -3, 4, 33},  {67, 0, 32, 32, 32, 0, -5, 28},
            {86, 32, 32, 20, 20, 2, 6, 21}, {128512, 40, 40, 8, 8, 0, 0, 9},
        };
        font.kernings = {{65, 86, -4}, {86, 65, -3}, {66, 67, 2}};
        return font;
    }

    // Line height, padding and page name are not set by sampleFont, so the values expected here
    // are FontSpec's defaults. A failing ASSERT leaves only this helper, not the test that called
    // it.
    void expectSampleFont(const BMFontConfiguration& configuration) {
        EXPECT_EQ(configuration.getCommonHeight(), 32);
        EXPECT_EQ(configuration.getPadding().top, 1);
        EXPECT_EQ(configuration.getPadding().right, 2);
        EXPECT_EQ(configuration.getPadding().bottom, 3);
        EXPECT_EQ(configuration.getPadding().left, 4);
        EXPECT_EQ(configuration.getPageFileName(), "font.png");
        EXPECT_EQ(configuration.getAtlasName(), folders.bundle + "font.png");
        ASSERT_NE(configuration.getCharacterSet(), nullptr);
        EXPECT_EQ(*configuration.getCharacterSet(),
                  (BMFontConfiguration::CharacterSet{65, 66, 67, 86, 128512}));
        for (const auto& c : sampleFont().chars) {
            SCOPED_TRACE(c.id);
            const BMFontDef* definition = configuration.findFontDefinition(c.id);
            ASSERT_NE(definition, nullptr);
            EXPECT_EQ(definition->rect, Rect(c.x, c.y, c.width, c.height));
            EXPECT_EQ(definition->xOffset, c.xOffset);
            EXPECT_EQ(definition->yOffset, c.yOffset);
            EXPECT_EQ(definition->xAdvance, c.xAdvance);
        }
        EXPECT_EQ(configuration.getKerningPairCount(), 3u);
        for (const auto& k : sampleFont().kernings) {
            // No sample amount is 0, so a lookup that reports success without writing the amount
            // is caught.
            int amount = 0;
            // The order within a pair counts: 65 then 86 gives -4, while 86 then 65 gives -3.
            EXPECT_TRUE(configuration.findKerning(BMFontConfiguration::pairKey(k.first, k.second), amount));
            EXPECT_EQ(amount, k.amount);
        }
    }
};

TEST_F(BMFontConfigurationTest, TextAndBinaryFormsReadTheSameDescription) {
    writeText("text.fnt", textForm(sampleFont()));
    writeText("binary.fnt", binaryForm(sampleFont()));

    BMFontConfiguration* text = BMFontConfiguration::create("text.fnt");
    BMFontConfiguration* binary = BMFontConfiguration::create("binary.fnt");
    ASSERT_NE(text, nullptr);
    ASSERT_NE(binary, nullptr);
    {
        SCOPED_TRACE("text form");
        expectSampleFont(*text);
    }
    {
        SCOPED_TRACE("binary form");
        expectSampleFont(*binary);
    }
    // Equal sizes are required first because the loop indexes both lists. It compares the read
    // order, which the lookups by id above cannot show.
    ASSERT_EQ(text->getFontDefinitions().size(), binary->getFontDefinitions().size());
    for (size_t i = 0; i < text->getFontDefinitions().size(); ++i) {
        EXPECT_EQ(text->getFontDefinitions()[i].charID, binary->getFontDefinitions()[i].charID) << i;
    }
}

TEST_F(BMFontConfigurationTest, TextLinesAreReadByTheirLeadingWords) {
    // At 608 characters this is longer than the 511 allowed for a char line, yet a line with an
    // unknown leading word is passed over and does not refuse the file.
    const std::string longComment = "comment " + std::string(600, 'x');
    // Mixes both kinds of line end and puts a tab after one "char". The "chars" and "charset"
    // lines begin with the same four letters but must not be taken for characters.
    writeText("lines.fnt",
              "info face=\"x\" padding=0,0,0,0\n"
              "common lineHeight=20 base=16 scaleW=64 scaleH=64 pages=2\r\n"
              "page id=0 file=\"first.png\"\n"
              "page id=1 file=\"sub/second.png\"\n"
              "chars count=3\n"
              "charset=\"none\"\n" +
                  longComment +
                  "\n"
                  "char id=65 x=1 y=2 width=3 height=4 xoffset=-5 yoffset=6 xadvance=7 page=0 chnl=15\n"
                  "char\tid=65 x=10.5 y=20 width=30 height=40 xoffset=50 yoffset=60 xadvance=70000\r\n"
                  "kerning first=65 second=66 amount=-2\n"
                  "char id=66 x=1 y=1 width=1 height=1 xoffset=0 yoffset=0 xadvance=9");

    BMFontConfiguration* configuration = BMFontConfiguration::create("lines.fnt");
    ASSERT_NE(configuration, nullptr);
    EXPECT_EQ(configuration->getCommonHeight(), 20);
    // A later page line replaces the earlier one: one page is used.
    EXPECT_EQ(configuration->getAtlasName(), folders.bundle + "sub/second.png");
    // The later definition of a character counts; both stay in the read order.
    EXPECT_EQ(configuration->getFontDefinitions().size(), 2u);
    const BMFontDef* a = configuration->findFontDefinition(65);
    ASSERT_NE(a, nullptr);
    // The x of 10.5 keeps its fraction, so rectangles are not read as whole numbers.
    EXPECT_EQ(a->rect, Rect(10.5f, 20, 30, 40));
    EXPECT_EQ(a->xOffset, 50);
    // Advances are 16-bit: 70000 keeps its low 16 bits.
    EXPECT_EQ(a->xAdvance, 70000 - 65536);
    // The last line has no newline, so it is not read.
    EXPECT_EQ(configuration->findFontDefinition(66), nullptr);
    EXPECT_EQ(*configuration->getCharacterSet(), BMFontConfiguration::CharacterSet{65});
    int amount = 0;
    EXPECT_TRUE(configuration->findKerning(BMFontConfiguration::pairKey(65, 66), amount));
    EXPECT_EQ(amount, -2);
}

TEST_F(BMFontConfigurationTest, BinaryBlocksAreReadByTypeAndSize) {
    std::string bytes = "BMF";
    // The header is the three letters followed by a byte of 3; blocks come after it, each with its
    // type and size.
    font_files_test::putU8(bytes, 3);
    std::string common;
    font_files_test::putU16(common, 18);
    font_files_test::putBlock(bytes, 2, common);                  // only the line height: all that is read
    font_files_test::putBlock(bytes, 9, std::string(7, '\x7f'));  // unknown blocks are skipped
    // The length is given because the text contains NULs: 14 bytes for the first name and 8 for
    // the second. The first name is used here, whereas in text form the last page line wins.
    font_files_test::putBlock(bytes, 3, std::string("pages/one.png\0two.png\0", 22));
    std::string chars;
    // A record is 20 bytes: a 32-bit id, seven 16-bit values and a closing 16-bit zero. The values
    // are in the order x, y, width, height, x offset, y offset and advance, so 0xFFFF lands in the
    // x offset.
    for (uint32_t id : {65u, 66u}) {
        font_files_test::putU32(chars, id);
        for (unsigned value : {1u, 2u, 3u, 4u, 0xFFFFu, 6u, 7u}) font_files_test::putU16(chars, value);
        font_files_test::putU16(chars, 0);
    }
    // The block is now 45 bytes long, and 45 / 20 gives two whole records.
    chars += std::string(5, '\0');  // not a whole record: left alone
    font_files_test::putBlock(bytes, 4, chars);
    writeText("blocks.fnt", bytes);

    BMFontConfiguration* configuration = BMFontConfiguration::create("blocks.fnt");
    ASSERT_NE(configuration, nullptr);
    EXPECT_EQ(configuration->getCommonHeight(), 18);
    EXPECT_EQ(configuration->getAtlasName(), folders.bundle + "pages/one.png");
    EXPECT_EQ(*configuration->getCharacterSet(), (BMFontConfiguration::CharacterSet{65, 66}));
    const BMFontDef* b = configuration->findFontDefinition(66);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->rect, Rect(1, 2, 3, 4));
    EXPECT_EQ(b->xOffset, -1);  // signed 16-bit
    // No kerning block was written, and its absence is not an error.
    EXPECT_FALSE(configuration->hasKerning());
}

struct MalformedCase {
    const char* name;
    std::string bytes;
    const char* reason;  // part of the log line
};

// Puts a valid header in front of the blocks, so that a refusal comes from the blocks and not from
// the header.
std::string binaryWith(const std::string& blocks) {
    std::string bytes = "BMF";
    bytes.push_back(3);
    return bytes + blocks;
}

// Gives a well-formed block; cases that need a damaged one cut or extend the result.
std::string block(unsigned type, const std::string& data) {
    std::string out;
    font_files_test::putBlock(out, type, data);
    return out;
}

TEST_F(BMFontConfigurationTest, MalformedDescriptionsAreRefusedWithALogLine) {
    const std::string head = "common lineHeight=10\n";
    const std::string charLine = "char id=65 x=0 y=0 width=1 height=1 xoffset=0 yoffset=0 xadvance=1";
    std::string cutBlock = block(4, std::string(20, '\0'));
    // Drops the last data byte but leaves the size field alone, so the block promises 20 bytes and
    // has 19.
    cutBlock.resize(cutBlock.size() - 1);
    // The sizes sit just over the limits: 251 letters and ".png" make a name of 255, and the 66
    // characters of charLine with 450 spaces make a line of 516. In "sub/../../a.png" the first
    // ".." only undoes "sub" and the second one leaves the folder. The NUL case takes its length
    // from sizeof, since a plain conversion would stop at the first byte.
    const std::vector<MalformedCase> cases = {
        {"char line without xadvance", head + "char id=65 x=0 y=0 width=1 height=1 xoffset=0 yoffset=0\n",
         "without its xadvance"},
        {"char line with a word for x",
         head + "char id=65 x=left y=0 width=1 height=1 xoffset=0 yoffset=0 xadvance=1\n",
         "without its x value"},
        {"page line without quotes", head + "page id=0 file=a.png\n", "quoted"},
        {"page name climbing", head + "page id=0 file=\"../a.png\"\n", "outside"},
        {"page name climbing from a folder", head + "page id=0 file=\"sub/../../a.png\"\n", "outside"},
        {"absolute page name", head + "page id=0 file=\"/etc/passwd\"\n", "outside"},
        {"empty page name", head + "page id=0 file=\"\"\n", "outside"},
        {"page name too long", head + "page id=0 file=\"" + std::string(251, 'a') + ".png\"\n",
         "longer than 254"},
        {"char line too long", head + charLine + std::string(450, ' ') + "\n", "longer than 511"},
        {"common line without its value", "common lineHeight= base=1\n", "lineHeight"},
        {"kerning line without amount", head + "kerning first=65 second=66\n", "kerning"},
        {"a NUL first byte", std::string("\0common lineHeight=1\n", sizeof("\0common lineHeight=1\n") - 1),
         "NUL"},
        {"binary header cut short", "BMF", "header"},
        {"binary block past the end", binaryWith(cutBlock), "past the end"},
        {"binary block header cut short", binaryWith(block(2, std::string("\x0a\x00", 2)) + "\x04\x14"),
         "past the end"},
        {"binary info block cut short", binaryWith(block(1, std::string(10, '\0'))), "info block"},
        {"binary common block cut short", binaryWith(block(2, "\x0a")), "common block"},
        {"binary page name without NUL", binaryWith(block(3, "a.png")), "NUL"},
        {"binary page name climbing", binaryWith(block(3, std::string("../a.png\0", 9))), "outside"},
    };
    for (const MalformedCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeText("bad.fnt", c.bytes);
        // All cases use the same file name, so an entry left from an earlier round would be
        // returned without reading the new bytes.
        BMFontConfiguration::purgeCache();
        // A new capture in each round keeps the reason logged for one case from satisfying the
        // next.
        LogCapture log;
        EXPECT_EQ(BMFontConfiguration::getOrLoad("bad.fnt"), nullptr);
        // A refusal is not cached, so a corrected file can be loaded later without a purge.
        EXPECT_EQ(BMFontConfiguration::findCached("bad.fnt"), nullptr);
        EXPECT_TRUE(log.contains("bitmap font \"bad.fnt\" refused")) << log.text();
        EXPECT_TRUE(log.contains(c.reason)) << log.text();
        EXPECT_EQ(FontFNT::create("bad.fnt"), nullptr);
    }
}

TEST_F(BMFontConfigurationTest, APageNameTheLookupDictionaryTurnsOutsideIsRefused) {
    writeText("font.fnt", textForm(sampleFont()));
    ValueMap aliases;
    // The name in the description is acceptable by itself; it leaves the folder only through this
    // alias. The check therefore has to cover the name after the lookup as well.
    aliases["font.png"] = Value("../../outside.png");
    FileUtils::getInstance()->setFilenameLookupDictionary(aliases);
    LogCapture log;
    EXPECT_EQ(BMFontConfiguration::create("font.fnt"), nullptr);
    EXPECT_TRUE(log.contains("refused")) << log.text();
}

TEST_F(BMFontConfigurationTest, MissingFilesAreNamedAndEmptyFilesGiveNothingSilently) {
    writeText("empty.fnt", "");
    {
        LogCapture log;
        EXPECT_EQ(BMFontConfiguration::getOrLoad("empty.fnt"), nullptr);
        // Compares the whole log, so even an unrelated line would fail here.
        EXPECT_EQ(log.text(), "");
    }
    const std::string warning = "warning: bitmap font: cannot find \"fonts/missing.fnt\" in any search path\n";
    {
        LogCapture log;
        EXPECT_EQ(BMFontConfiguration::getOrLoad("fonts/missing.fnt"), nullptr);
        EXPECT_EQ(log.text(), warning);
    }
    LogCapture log;
    EXPECT_EQ(FontFNT::create("fonts/missing.fnt"), nullptr);
    // The font passes the failure on without a second message: the text is exactly the one
    // warning.
    EXPECT_EQ(log.text(), warning);
}

TEST_F(BMFontConfigurationTest, AFileIsReadOnceUntilTheDirectorPurgesTheCache) {
    FontSpec font = sampleFont();
    writeText("font.fnt", textForm(font));
    // The configuration alone does not need the image, but FontFNT::create further down does.
    writeQuadrants("font.png");
    BMFontConfiguration* first = BMFontConfiguration::getOrLoad("font.fnt");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(BMFontConfiguration::getOrLoad("font.fnt"), first);

    // Not read again while cached.
    font.lineHeight = 40;
    // The file now says 40, and the 32 read next can only come from the cache.
    writeText("font.fnt", textForm(font));
    EXPECT_EQ(BMFontConfiguration::getOrLoad("font.fnt")->getCommonHeight(), 32);

    FontFNT* holder = FontFNT::create("font.fnt");
    ASSERT_NE(holder, nullptr);
    // Holds a reference of the test's own, so the font is certain to outlive the purge.
    holder->retain();
    director->purgeCachedData();
    EXPECT_EQ(BMFontConfiguration::findCached("font.fnt"), nullptr);
    // The font keeps the configuration it holds.
    EXPECT_EQ(holder->getConfiguration()->getCommonHeight(), 32);
    holder->release();

    BMFontConfiguration* reread = BMFontConfiguration::getOrLoad("font.fnt");
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->getCommonHeight(), 40);

    // The director's reset (at its end) empties the cache too.
    const int slot = static_cast<int>(DirectorResetSlot::BitmapFontConfigurations);
    // The reload just above left an entry in the cache, so finding none afterwards shows that this
    // reset step removed it.
    runDirectorResetSteps(slot, slot + 1);
    EXPECT_EQ(BMFontConfiguration::findCached("font.fnt"), nullptr);
}

}  // namespace
}  // namespace bolt
