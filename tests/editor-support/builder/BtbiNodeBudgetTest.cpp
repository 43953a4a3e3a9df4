// One load reads a bounded number of node records, those of its nested files included: small files
// that each place the next many times over are refused as a whole, with one log line.

#include <gtest/gtest.h>

#include <string>

#include "tests/editor-support/builder/BuilderTestSupport.h"

namespace builder {
namespace btbi_budget_test {

using namespace btbi_writer;
using BtbiNodeBudgetTest = builder_test::BuilderTest;

// `placeholders` placeholders of `inner` under a plain root.
File fanOut(int placeholders, const std::string& inner) {
    File file;
    file.root = Node("BTNode");
    for (int i = 0; i < placeholders; ++i) {
        Node holder("BTBFile");
        holder.properties = {prop::nestedFile("btbFile", inner)};
        file.root.children.push_back(holder);
    }
    return file;
}

TEST_F(BtbiNodeBudgetTest, NestedFilesShareOneNodeBudgetPerLoad) {
    // A leaf of 150 nodes placed 150 times: each file is small, the load is not.
    File leaf;
    leaf.root = Node("BTNode");
    leaf.root.children.assign(149, Node("BTNode"));
    writeFile("leaf.btbi", leaf);
    writeFile("wide.btbi", fanOut(150, "leaf"));
    static_assert(151 + 150 * 150 > BTBReader::kMaxNodesPerLoad, "the fan-out goes past the budget");
    BTBReader* r = newReader();
    r->setBTBRootPath(scratch.path() + "/");
    EXPECT_EQ(r->load(scratch.file("wide")), nullptr);
    EXPECT_TRUE(log.contains("nodes, nothing loaded")) << log.text();

    // The next load starts a budget of its own; a fan-out inside it loads whole.
    writeFile("narrow.btbi", fanOut(10, "leaf"));
    bolt::Node* root = r->load(scratch.file("narrow"));
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildren().size(), 10u);
    EXPECT_EQ(root->getChildren()[9]->getChildren().size(), 149u);
}

}  // namespace btbi_budget_test
}  // namespace builder
