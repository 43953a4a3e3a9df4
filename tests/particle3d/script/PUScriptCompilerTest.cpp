/*
 * Compiles short particle scripts into abstract node trees and compares them with a compact text
 * dump or walks their nodes directly. The table covers how headers, values and braces shape the
 * tree; the tests after it cover parent links, deep copies, caching by file and the limit on
 * nesting. Those that compile files share one PUScriptCompiler instance, whose cache outlasts a
 * single call, so each works on paths in its own scratch folder.
 */
#include <gtest/gtest.h>

#include "tests/particle3d/support/puscriptSupport.h"

namespace bolt {
namespace {

using puscript_test::compile;
using puscript_test::ScratchFolder;

// In the expected tree an object reads type:name[other header values]{children} and a property
// reads name(values), with siblings separated by a space. So emitter Box a b with an empty body
// becomes emitter:Box[a b]{}.
struct CompileCase {
    const char* name;
    const char* text;
    const char* tree;
};

class PUScriptCompilerCases : public ::testing::TestWithParam<CompileCase> {};

TEST_P(PUScriptCompilerCases, BuildsTheAbstractTree) {
    ::testing::internal::CaptureStdout();
    // Whatever is printed to stdout during compilation is captured and discarded, and the capture
    // ends before the expectations run so that their messages still appear.
    const auto result = compile(GetParam().text);
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(result.compiled) << GetParam().name;
    EXPECT_EQ(result.dump(), GetParam().tree) << GetParam().name;
}

// Tests are named by index, from case0 on, because gtest does not accept the spaces and
// punctuation of the case names; those show up in failure messages instead. In the unclosed case,
// o turns from an object into a property whose values are a and a nested property named {, which
// in turn holds p(1).
INSTANTIATE_TEST_SUITE_P(
    Texts, PUScriptCompilerCases,
    ::testing::Values(
        CompileCase{"objects and properties", "system s {\n technique t {\n  material m\n }\n}",
                    "system:s[]{technique:t[]{material(m)}}"},
        CompileCase{"a name and two more header words", "emitter Box a b {\n}", "emitter:Box[a b]{}"},
        CompileCase{"a quoted first header word is a value, not the name", "material \"q n\" x {\n}",
                    "material:[q n x]{}"},
        CompileCase{"a colon is a value and its base names are dropped", "emitter E : base other {\n}",
                    "emitter:E[:]{}"},
        CompileCase{"a variable reference keeps its dollar sign", "p $v 2", "p($v 2)"},
        CompileCase{"an unclosed body becomes a nested property", "o a {\n p 1\n", "o(a {(p(1)))"},
        CompileCase{"directives become plain properties", "import a from b\nset $v 3", "import(a b) set($v 3)"},
        CompileCase{"an object without name", "system {\n}", "system:[]{}"},
        CompileCase{"a stray closing brace is an atom", "}", "}"}),
    [](const ::testing::TestParamInfo<CompileCase>& info) { return "case" + std::to_string(info.index); });

TEST(PUScriptCompiler, NodesKnowTheirParentsFileAndLine) {
    // The file name is just a label passed along with the text and handed on to the nodes; no such
    // file is written.
    const auto result = compile("system s {\n  scale 1 2 3\n}", "fx/a.pu");
    ASSERT_EQ(result.nodes.size(), 1u);
    const auto& system = static_cast<const PUObjectAbstractNode&>(*result.nodes[0]);
    EXPECT_EQ(system.parent, nullptr);
    ASSERT_EQ(system.children.size(), 1u);
    const auto& scale = static_cast<const PUPropertyAbstractNode&>(*system.children[0]);
    EXPECT_EQ(scale.parent, &system);
    EXPECT_EQ(scale.file, "fx/a.pu");
    // Lines count from 1, and scale stands on the second.
    EXPECT_EQ(scale.line, 2u);
    ASSERT_EQ(scale.values.size(), 3u);
    // Values are nodes too, and their parent is the property that holds them.
    EXPECT_EQ(scale.values[2]->parent, &scale);
}

TEST(PUScriptCompiler, DuplicateIsDeepAndReparented) {
    auto result = compile("system s x {\n  scale 1 2 3\n  technique t {\n  }\n}");
    auto& system = static_cast<PUObjectAbstractNode&>(*result.nodes[0]);
    // The copy is expected to carry the same context pointer, not a clone of what it points to.
    struct Marker : Ref {} marker;
    system.context = &marker;
    std::unique_ptr<PUAbstractNode> copy = system.duplicate();
    // Equal dumps show equal content; the pointer checks below show that the nodes are separate
    // and linked to the copy.
    EXPECT_EQ(puscript_test::dumpNode(*copy), puscript_test::dumpNode(system));
    auto& object = static_cast<PUObjectAbstractNode&>(*copy);
    EXPECT_EQ(object.context, &marker);
    ASSERT_EQ(object.children.size(), 2u);
    EXPECT_NE(object.children[0].get(), system.children[0].get());
    EXPECT_EQ(object.children[0]->parent, copy.get());
    EXPECT_EQ(object.values[0]->parent, copy.get());
    const auto& scale = static_cast<const PUPropertyAbstractNode&>(*object.children[0]);
    // One level further down, the parent has to be the copied property. A copy that fixed only its
    // direct children would still point into the original tree here.
    EXPECT_EQ(scale.values[0]->parent, &scale);
}

TEST(PUScriptCompiler, TextWithNothingToParseGivesNothing) {
    // The last text does hold tokens, but none that can begin an object or property. A lone
    // closing brace is different: it compiles to an atom, as the table shows.
    for (const char* text : {"", "// only a comment\n/* and a block */", "\n\n  \t", "\"q\" $v : {"}) {
        EXPECT_FALSE(compile(text).compiled) << text;
    }
}

TEST(PUScriptCompiler, FilesAreCompiledOncePerName) {
    ScratchFolder folder;
    const std::string path = folder.write("once.pu", "system s {\n}");
    PUScriptCompiler* compiler = PUScriptCompiler::getInstance();
    // Starts out false, so the true expected below must have been set by the call.
    bool first = false;
    PUAbstractNodeList* nodes = compiler->compileFile(path, first);
    ASSERT_NE(nodes, nullptr);
    EXPECT_TRUE(first);
    // The second call answers from the cache: the changed file is not read.
    folder.write("once.pu", "other o {\n}");
    // The same list pointer comes back, so callers share one tree and a change made through it
    // would be seen by later callers.
    EXPECT_EQ(compiler->compileFile(path, first), nodes);
    EXPECT_FALSE(first);
    EXPECT_EQ(puscript_test::dumpNodes(*nodes), "system:s[]{}");
}

TEST(PUScriptCompiler, AFileWithNothingToParseIsReadAgain) {
    ScratchFolder folder;
    const std::string path = folder.write("comments.pu", "// nothing yet\n");
    PUScriptCompiler* compiler = PUScriptCompiler::getInstance();
    bool first = false;
    // A null result still counts as a first compilation, and it is not cached. That is why the
    // rewritten file is picked up further down, whereas a file that produced nodes would keep its
    // old tree.
    EXPECT_EQ(compiler->compileFile(path, first), nullptr);
    EXPECT_TRUE(first);
    EXPECT_EQ(compiler->compileFile(folder.path() + "/missing.pu", first), nullptr);
    folder.write("comments.pu", "system s {\n}");
    PUAbstractNodeList* nodes = compiler->compileFile(path, first);
    ASSERT_NE(nodes, nullptr);
    EXPECT_TRUE(first);
    EXPECT_EQ(puscript_test::dumpNodes(*nodes), "system:s[]{}");
}

TEST(PUScriptCompiler, ImportsAreNotFollowed) {
    // A script importing itself stays one property: no file is read for an import, so nothing
    // recurses.
    ScratchFolder folder;
    // Written twice because the text has to contain its own path, which is known only once the
    // file has been written.
    const std::string path = folder.write("self.pu", "");
    folder.write("self.pu", "import " + path + " from " + path + "\nsystem s {\n}");
    bool first = false;
    PUAbstractNodeList* nodes = PUScriptCompiler::getInstance()->compileFile(path, first);
    ASSERT_NE(nodes, nullptr);
    EXPECT_EQ(puscript_test::dumpNodes(*nodes), "import(" + path + " " + path + ") system:s[]{}");
}

TEST(PUScriptCompiler, DeepNestingStaysBounded) {
    // Far deeper than any stack would take if every level recursed.
    std::string text;
    // No level is ever closed, so each header becomes a property whose last value is a { property
    // holding the next level.
    for (int i = 0; i < 200000; ++i) text += "a {\n";
    ::testing::internal::CaptureStdout();
    const auto result = compile(text);
    ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(result.compiled);
    int depth = 0;
    // Follows the last value of each property in a loop, since a recursive walk would itself need
    // stack for each level. The cast holds because, with nothing closed, the chain is made of
    // properties and not objects.
    for (const PUAbstractNode* node = result.nodes[0].get(); node != nullptr; ++depth) {
        const auto* property = static_cast<const PUPropertyAbstractNode*>(node);
        node = property->values.empty() || property->values.back()->type != PUAbstractNode::Property
                   ? nullptr
                   : property->values.back().get();
    }
    // With a limit of 3, for example, the chain would count 6 nodes, however many more levels the
    // text opens.
    EXPECT_EQ(depth, 2 * ScriptParser::MAX_NESTING);  // a header and its unclosed body per level
}

}  // namespace
}  // namespace bolt
