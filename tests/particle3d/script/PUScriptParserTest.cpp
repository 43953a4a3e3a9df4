/*
 * Runs short particle script texts through the tokenizer and the parser and compares two printed
 * results: the tree of nodes and the warnings. Both come from one helper, which gives each text a
 * file name of its own, captures the log while the parser runs and prints the nodes in a compact
 * notation. A table of cases covers objects, properties, directives and broken input, where a
 * wrong script still yields a tree beside its warnings. Two separate tests build texts nested
 * deeper than the parser's limit, with and without the closing braces.
 */
#include <gtest/gtest.h>

#include "bolt/foundation/Log.h"
#include "tests/particle3d/support/puscriptSupport.h"

namespace bolt {
namespace {

struct ParseResult {
    std::string tree;
    std::string output;  // what the parser warned, each line without its "warning: ... FILE " lead
};

ParseResult parse(const std::string& text) {
    // A file name of each parse's own: a warning is told once per file, line and text.
    static int parses = 0;
    // The counter is raised before use, so the first parse gets "parsed-1.pu" and no name comes
    // back while the process runs.
    const std::string file = "parsed-" + std::to_string(++parses) + ".pu";
    PUTextTokenList tokens;
    PUScriptTokenizer().scan(text, file, tokens);
    PUParsedNodeList nodes;
    // The capture starts after the scan, so the output holds what the parse step logs and nothing
    // the tokenizer said.
    LogCapture log;
    ScriptParser().parse(nodes, tokens);
    ParseResult result;
    const std::string lead = "warning: Particle script: \"" + file + "\" ";
    std::string logged = log.text();
    for (std::size_t at = 0; (at = logged.find(lead, at)) != std::string::npos;)
        logged.erase(at, lead.size());
    result.output = logged;
    result.tree = puscript_test::dumpParsed(nodes);
    return result;
}

// The tree and the output are compared in full, so an empty output means that the parser must stay
// silent. The name serves only to label a failure.
struct ParseCase {
    const char* name;
    const char* text;
    const char* tree;
    const char* output;
};

class ScriptParserCases : public ::testing::TestWithParam<ParseCase> {};

// Both checks are EXPECTs, so a wrong tree does not hide a wrong warning from the same text.
TEST_P(ScriptParserCases, BuildsTheTreeAndPrints) {
    const ParseResult result = parse(GetParam().text);
    EXPECT_EQ(result.tree, GetParam().tree) << GetParam().name;
    EXPECT_EQ(result.output, GetParam().output) << GetParam().name;
}

// In the expected trees the values of a node stand in parentheses behind its name, and the
// contents of a body in a further pair behind the "{". Q: marks a quoted value, V: a variable, I:
// an import and S: a set. Line ends decide where a property stops: in "a 1 // note\nb 2\nc 3" the
// comment takes its line end with it, so b and 2 become values of a, while the plain line end
// after 2 lets c start anew.
INSTANTIATE_TEST_SUITE_P(
    Texts, ScriptParserCases,
    ::testing::Values(
        ParseCase{"an object with its brace on the next line", "emitter Box\n{\n  rate 5\n}\n",
                  "emitter(Box {(rate(5)) })", ""},
        ParseCase{"an object on one line gives the same tree", "emitter Box { rate 5 }",
                  "emitter(Box {(rate(5)) })", ""},
        ParseCase{"nested objects", "system s {\n technique t {\n  quota 3\n }\n}",
                  "system(s {(technique(t {(quota(3)) })) })", ""},
        ParseCase{"a line comment joins the next line to the property", "a 1 // note\nb 2\nc 3",
                  "a(1 b 2) c(3)", ""},
        ParseCase{"base names after a colon, one quoted", "emitter E : base \"q\"\n{\n}",
                  "emitter(E :(base Q:\"q\") { })", ""},
        ParseCase{"base names may stand on the next line", "emitter E :\n base\n{\n}",
                  "emitter(E :(base) { })", ""},
        ParseCase{"import keeps target and source unquoted and drops the word between",
                  "import \"a b\" from \"c\"\nx 1", "I:import(Q:a b Q:c) x(1)", ""},
        ParseCase{"set with a variable and a value", "set $v 5", "S:set(V:$v 5)", ""},
        ParseCase{"set with a word instead of a variable", "set word value", "S:set(V:word value)",
                  "line 1: \"set\" is not followed by a $variable\n"},
        ParseCase{"directives inside a body", "o {\nset $v \"1 2\"\n}", "o({(S:set(V:$v Q:1 2)) })", ""},
        ParseCase{"a lone closing brace at the top", "}", "}",
                  "line 1: \"}\" closes no \"{\" (one brace too many?)\n"},
        ParseCase{"a line starting with a string or a variable is skipped to the next word", "\"q\" $v x 1\n",
                  "x(1)",
                  "line 1: the text \"q\" stands before any name: it belongs to nothing\n"
                  "line 1: the variable \"$v\" stands before any name: it belongs to nothing\n"},
        ParseCase{"leading and repeated line ends", "\n\n\nx 1\n\n\ny 2", "x(1) y(2)", ""},
        ParseCase{"variables and quoted values of a property", "p $a \"b c\" d", "p(V:$a Q:b c d)", ""},
        ParseCase{"an unclosed body leaves the header without closing brace", "o {\n p 1\n", "o({(p(1)))",
                  "line 1: this \"{\" is never closed (a \"}\" is missing)\n"},
        ParseCase{
            "import without target or source", "import", "I:import",
            "line 1: \"import\" names nothing to import\nline 1: \"import\" names no file to import from\n"},
        ParseCase{"import whose source is not a word", "\n\nimport a from {", "I:import(a Q:)",
                  "line 3: \"import\" names no file to import from\n"},
        ParseCase{"set without a value", "set $v {", "S:set(V:$v Q:)",
                  "line 1: \"set\" gives its variable no value\n"},
        ParseCase{"a colon without base names", "x : {", "x(: {)",
                  "line 1: \":\" names no object to build on\nline 1: this \"{\" is never closed (a \"}\" is "
                  "missing)\n"},
        ParseCase{"a colon at the end", "x\n:", "x",
                  "line 2: \":\" stands before any name: it belongs to nothing\n"},
        ParseCase{"a colon ending the text on the header line", "x :", "x(:)",
                  "line 1: \":\" names no object to build on\n"}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return "case" + std::to_string(info.index); });

// The text opens eight bodies more than the parser keeps and closes all of them, so the braces of
// the dropped part must be matched while it is skipped. Otherwise its closing braces would end
// kept bodies too early and "after" would land in the wrong place.
TEST(ScriptParser, BodiesNestedTooDeepAreDroppedWithTheirBraces) {
    std::string text;
    for (int i = 0; i < ScriptParser::MAX_NESTING + 8; ++i) text += "a {\n";
    for (int i = 0; i < ScriptParser::MAX_NESTING + 8; ++i) text += "}\n";
    text += "after 1\n";
    const ParseResult result = parse(text);
    EXPECT_EQ(result.output, "line 33: objects nested more than 32 deep; this body is left out\n");
    // The deepest kept header stands as a property; everything after the dropped body is balanced,
    // so the property after the last brace is back at the top.
    std::string expected = "a";
    // The start value is the 33rd header, left without its body. Each round wraps one kept object
    // around it, which makes 33 names for 32 bodies.
    for (int i = 0; i < ScriptParser::MAX_NESTING; ++i) expected = "a({(" + expected + ") })";
    EXPECT_EQ(result.tree, expected + " after(1)");
}

TEST(ScriptParser, UnclosedBracesBeyondTheLimitEndCleanly) {
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "a {\n";
    const ParseResult result = parse(text);
    EXPECT_EQ(result.output,
              "line 33: objects nested more than 32 deep; this body is left out\n"
              "line 32: this \"{\" is never closed (a \"}\" is missing)\n");
}

}  // namespace
}  // namespace bolt
