#pragma once

// Scene and trigger documents for the tests, written once as a tree and rendered both as JSON text
// and as a binary-JSON image, with the members in the tree's order (binary scenes find entries by
// position).

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>
#include <utility>
#include <vector>

#include "bolt/editor-support/layout/json/BJsonWriter.h"

namespace studio {
namespace scene_test {

struct Tree {
    enum Kind { Object, Array, Text, Number };
    Kind kind = Object;
    std::string key;
    std::string value;
    std::vector<Tree> children;
};

inline Tree object(std::string key, std::vector<Tree> members) {
    return {Tree::Object, std::move(key), std::string(), std::move(members)};
}
inline Tree array(std::string key, std::vector<Tree> elements) {
    return {Tree::Array, std::move(key), std::string(), std::move(elements)};
}
inline Tree text(std::string key, std::string value) {
    return {Tree::Text, std::move(key), std::move(value), {}};
}
inline Tree number(std::string key, std::string value) {
    return {Tree::Number, std::move(key), std::move(value), {}};
}

inline std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out + "\"";
}

// Members are written with their keys, array elements without.
inline std::string jsonText(const Tree& tree, bool withKey = false) {
    std::string out = withKey ? quoted(tree.key) + ":" : std::string();
    switch (tree.kind) {
    case Tree::Text:
        return out + quoted(tree.value);
    case Tree::Number:
        return out + tree.value;
    case Tree::Object:
    case Tree::Array: {
        const bool isObject = tree.kind == Tree::Object;
        out += isObject ? "{" : "[";
        for (size_t i = 0; i < tree.children.size(); ++i)
            out += (i ? "," : "") + jsonText(tree.children[i], isObject);
        return out + (isObject ? "}" : "]");
    }
    }
    return out;
}

// The binary-JSON file image of the tree, as the editor's exporter writes it.
inline std::vector<char> binaryImage(const Tree& root) {
    rapidjson::Document document;
    document.Parse(jsonText(root).c_str());
    std::vector<char> image;
    std::string error;
    EXPECT_TRUE(BJsonWriter::write(document, &image, &error)) << error;
    return image;
}

}  // namespace scene_test
}  // namespace studio
