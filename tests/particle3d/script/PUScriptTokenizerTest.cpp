/*
 * Checks how script text is cut into tokens, their kinds, lexemes and line numbers. Most checks
 * are table rows that hold a text and the printed form of its whole token list, so a surplus or
 * lost token fails as well. Two tests call the tokenizer directly, since they look at the log and
 * at the file name stored in each token, which the printed form does not show.
 */
#include <gtest/gtest.h>

#include "bolt/foundation/Log.h"
#include "tests/particle3d/support/puscriptSupport.h"

namespace bolt {
namespace {

using puscript_test::tokenize;

struct TokenCase {
    const char* name;
    std::string text;
    const char* tokens;
};

class PUScriptTokenizerCases : public ::testing::TestWithParam<TokenCase> {};

TEST_P(PUScriptTokenizerCases, YieldsTheTokens) {
    EXPECT_EQ(tokenize(GetParam().text), GetParam().tokens) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PUScriptTokenizerCases,
    ::testing::Values(
        TokenCase{"crlf runs become one line end carrying the line it ends", "a b\r\n\r\nc",
                  "word:a@1 word:b@1 nl:\\r@1 word:c@3"},
        TokenCase{"a lone cr and a lf-cr pair count as line ends", "a\rb\n\rc", "word:a@1 nl:\\r@1 word:b@2 nl:\\n@2 word:c@4"},
        TokenCase{"a line comment swallows its line end", "a b // note\nc d", "word:a@1 word:b@1 word:c@2 word:d@2"},
        TokenCase{"a word then a brace splits; a brace then letters does not", "x{ {y }}",
                  "word:x@1 open:{@1 word:{y@1 close:}@1 close:}@1"},
        TokenCase{"variables keep their dollar sign; a lone one is a variable", "$name: $",
                  "var:$name@1 colon::@1 var:$@1"},
        TokenCase{"an escaped quote stays in the string; other escapes are kept", "\"a\\\"b\\q\"",
                  "quoted:\"a\"b\\q\"@1"},
        TokenCase{"a doubled backslash yields nothing by itself", "\"a\\\\b\"", "quoted:\"a\\b\"@1"},
        TokenCase{"two backslashes before the closing quote do not end the string", "\"a\\\\\" b\"",
                  "quoted:\"a\" b\"@1"},
        TokenCase{"quoted strings span lines and take the line they end on", "\"a\nb\" c", "quoted:\"a\\nb\"@2 word:c@2"},
        TokenCase{"a block comment followed by a word", "/* c\n\n */x", "word:x@3"},
        TokenCase{"a slash after a closing comment opens a line comment", "/* c *//rest\ny", "word:y@2"},
        TokenCase{"an asterisk after a closing comment opens a block comment", "/* a */* b */z", "word:z@1"},
        TokenCase{"comment markers inside a word are not comments", "a//b c/*d", "word:a//b@1 word:c/*d@1"},
        TokenCase{"a slash that starts a token and is not a comment", "/x /{", "word:/x@1 word:/@1 open:{@1"},
        TokenCase{"a last slash is dropped", "a /", "word:a@1"},
        TokenCase{"control and high bytes are word characters", "a\vb\x01\xff c", "word:a\vb\x01\xff@1 word:c@1"},
        TokenCase{"quotes and dollars inside a word stay in it", "a\"b$c", "word:a\"b$c@1"},
        TokenCase{"a special ends a variable", "$v{", "var:$v@1 open:{@1"},
        TokenCase{"an open block comment ends silently", "a /* b", "word:a@1"},
        TokenCase{"empty text", "", ""},
        TokenCase{"only blanks", " \t ", ""},
        TokenCase{"only line ends give one line end", "\n\r\n\n", "nl:\\n@1"}),
    [](const ::testing::TestParamInfo<TokenCase>& info) { return "case" + std::to_string(info.index); });

TEST(PUScriptTokenizer, StringOpenAtTheEndIsDroppedWithAWarning) {
    LogCapture log;
    PUTextTokenList list;
    PUScriptTokenizer().scan("abc \"open\nstill open", "open-string.pu", list);
    EXPECT_EQ(log.text(),
              "warning: Particle script: \"open-string.pu\" line 1: this quoted text is never closed (a '\"' "
              "is missing)\n");
    // This has to be an ASSERT, because the next line reads the first element.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->lexeme, "abc");
}

TEST(PUScriptTokenizer, EveryTokenCarriesTheFileName) {
    PUTextTokenList tokens;
    PUScriptTokenizer().scan("a {\n}", "effects/fire.pu", tokens);
    // The four tokens are the word, the opening brace, the line end and the closing brace.
    ASSERT_EQ(tokens.size(), 4u);
    for (const auto& token : tokens) EXPECT_EQ(token->file, "effects/fire.pu");
}

}  // namespace
}  // namespace bolt
