/*
 * Checks that SAXParser turns an XML document into start, text and end calls on its delegator, and
 * that bad input yields false, a log line and no calls. A Recorder flattens each call into a line
 * of text, so a test compares the whole walk, including its order, with one list. A delegator has
 * to be set before parsing; without one the parse fails.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/SAXParser.h"

namespace bolt {
namespace sax_parser_test {

// Writes each event as one line of text so that a whole walk compares as a list.
class Recorder : public SAXDelegator {
public:
    void onStartElement(void* ctx, const char* name, const char** atts) override {
        checkContext(ctx);
        // An element without attributes must still come with a non-null array that is merely
        // empty. A null one leaves a marker in the list, which fails the comparison.
        if (!atts) {
            events.push_back(std::string("start ") + name + " <null attribute array>");
            return;
        }
        std::string line = std::string("start ") + name;
        // Names and values alternate and a null name ends the array, hence the step of two.
        for (const char** p = atts; *p; p += 2) {
            line += std::string(" ") + p[0] + "=" + (p[1] ? p[1] : "<null value>");
            // Stepping over a missing value could run past the end of the array, so the loop stops
            // here.
            if (!p[1]) break;
        }
        events.push_back(line);
    }
    void onEndElement(void* ctx, const char* name) override {
        checkContext(ctx);
        events.push_back(std::string("end ") + name);
    }
    void onText(void* ctx, const char* s, size_t len) override {
        checkContext(ctx);
        // The text is taken by its length, without relying on a terminating null.
        events.push_back("text [" + std::string(s, len) + "]");
    }
    std::vector<std::string> events;

private:
    // Each call must carry the delegator itself as its context. A mismatch becomes an extra event,
    // so any list comparison catches it.
    void checkContext(void* ctx) {
        if (ctx != this) events.push_back("<context is not the delegate>");
    }
};

struct WalkCase {
    const char* label;
    std::string xml;
    std::vector<std::string> expected;
};

TEST(SAXParserTest, WalksDocumentsIntoDelegateCalls) {
    // Text with entities must arrive as one decoded run: &#65; and &#x42; are the decimal and
    // hexadecimal codes for A and B. Whitespace inside an element is kept, while the declaration
    // and comments produce no event at all.
    const WalkCase cases[] = {
        {"attributes in document order", R"(<r a="1" b="2"/>)", {"start r a=1 b=2", "end r"}},
        {"no attributes", "<r/>", {"start r", "end r"}},
        {"declaration and comments are silent",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!-- head --><r><!-- inner --></r>",
         {"start r", "end r"}},
        {"empty element has no text", "<r></r>", {"start r", "end r"}},
        {"entities arrive decoded",
         "<r>a &amp; b &lt;c&gt; &quot;&#65;&#x42;</r>",
         {"start r", "text [a & b <c> \"AB]", "end r"}},
        {"attribute entities decoded", R"(<r v="x&amp;y"/>)", {"start r v=x&y", "end r"}},
        {"whitespace preserved", "<r>  a   b  </r>", {"start r", "text [  a   b  ]", "end r"}},
        {"cdata is text", "<r><![CDATA[<x>&]]></r>", {"start r", "text [<x>&]", "end r"}},
        {"depth-first document order",
         "<a k=\"v\"><b>x</b><c/>y</a>",
         {"start a k=v", "start b", "text [x]", "end b", "start c", "end c", "text [y]", "end a"}},
        {"utf-8 names and text",
         "<\xC3\xA9 n=\"\xE2\x82\xAC\">\xE6\x97\xA5</\xC3\xA9>",
         {"start \xC3\xA9 n=\xE2\x82\xAC", "text [\xE6\x97\xA5]", "end \xC3\xA9"}},
    };
    for (const auto& c : cases) {
        Recorder recorder;
        SAXParser parser;
        // The other tests parse without calling init, so it is not a precondition.
        ASSERT_TRUE(parser.init("UTF-8"));
        parser.setDelegator(&recorder);
        EXPECT_TRUE(parser.parse(c.xml.data(), c.xml.size())) << c.label;
        EXPECT_EQ(recorder.events, c.expected) << c.label;
    }
}

TEST(SAXParserTest, ReadsOnlyTheGivenLengthWithoutTerminator) {
    // The bytes after the length would make the document malformed if they were read.
    const char bytes[] = {'<', 'r', '>', 'o', 'k', '<', '/', 'r', '>', '<', '<', '<'};
    Recorder recorder;
    SAXParser parser;
    parser.setDelegator(&recorder);
    // The nine bytes are <r>, ok and </r>: 3 + 2 + 4. The three stray brackets behind them must
    // stay unread.
    EXPECT_TRUE(parser.parse(bytes, 9));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"start r", "text [ok]", "end r"}));
}

TEST(SAXParserTest, MalformedOrMissingInputAnswersFalseAndLogsWithoutEvents) {
    const std::string cases[] = {
        "<a><b></a>", "<a>", "not xml at all", "<a x=1/>", "", "   ",
    };
    for (const auto& xml : cases) {
        LogCapture log;
        Recorder recorder;
        SAXParser parser;
        parser.setDelegator(&recorder);
        EXPECT_FALSE(parser.parse(xml.data(), xml.size())) << xml;
        // The first two inputs open an element correctly before they fail, so the parser may not
        // report anything until it knows that the whole document is well formed.
        EXPECT_TRUE(recorder.events.empty()) << xml;
        EXPECT_TRUE(log.contains("SAXParser")) << xml;
    }

    LogCapture log;
    Recorder recorder;
    SAXParser parser;
    parser.setDelegator(&recorder);
    // Neither the null pointer nor the largest possible size may lead to a read; both calls must
    // be refused on their arguments.
    EXPECT_FALSE(parser.parse(nullptr, 10));
    EXPECT_FALSE(parser.parse("<r/>", static_cast<size_t>(-1)));
    EXPECT_TRUE(recorder.events.empty());
}

TEST(SAXParserTest, ParseWithoutDelegatorAnswersFalse) {
    LogCapture log;
    SAXParser parser;
    EXPECT_FALSE(parser.parse("<r/>", 4));
    EXPECT_TRUE(log.contains("SAXParser"));
}

TEST(SAXParserTest, ParseFileReadsTheWholeFile) {
    const std::string path = testing::TempDir() + "sax_parser_test_map.xml";
    const std::string xml = "<?xml version=\"1.0\"?>\n<map w=\"2\"><layer name=\"ground\">1,2</layer></map>";
    // Binary mode writes the newline unchanged on every platform.
    FILE* f = std::fopen(path.c_str(), "wb");
    // A fatal check, because the writes below need an open file.
    ASSERT_NE(f, nullptr);
    std::fwrite(xml.data(), 1, xml.size(), f);
    std::fclose(f);

    Recorder recorder;
    SAXParser parser;
    parser.setDelegator(&recorder);
    EXPECT_TRUE(parser.parseFile(path));
    // The newline between the declaration and the root element lies outside any element and gives
    // no text event.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"start map w=2", "start layer name=ground",
                                                         "text [1,2]", "end layer", "end map"}));
    std::remove(path.c_str());
}

TEST(SAXParserTest, ParseFileOfMissingFileAnswersFalseWithoutEvents) {
    LogCapture log;
    Recorder recorder;
    SAXParser parser;
    parser.setDelegator(&recorder);
    EXPECT_FALSE(parser.parseFile(testing::TempDir() + "sax_parser_test_no_such_file.xml"));
    EXPECT_TRUE(recorder.events.empty());
    // The log line has to name the file that could not be read.
    EXPECT_TRUE(log.contains("sax_parser_test_no_such_file.xml"));
}

}  // namespace sax_parser_test
}  // namespace bolt
