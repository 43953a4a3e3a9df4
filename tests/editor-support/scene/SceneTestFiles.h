#pragma once

// Scene and trigger documents for the tests, written once as a tree and rendered both as JSON text
// and as a binary-JSON image: objects are class nodes whose value text is their key ("" for the
// root and for array elements), arrays are nodes without class, values are typed leaves.

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "tests/editor-support/layout/json/BJsonTestWriter.h"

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

// Breadth first: each node's children are consecutive records.
inline bjson_test::BJsonWriter binaryWriter(const Tree& root) {
    bjson_test::BJsonWriter writer;
    const int16_t objectClass = writer.addClass("Object", {});
    struct Pending {
        size_t index;
        const Tree* tree;
        bool inArray;
    };
    std::deque<Pending> queue{{0, &root, true}};
    size_t next = 1;
    while (!queue.empty()) {
        const Pending p = queue.front();
        queue.pop_front();
        const Tree& t = *p.tree;
        const std::string key = p.inArray ? std::string() : t.key;
        const uint8_t count = static_cast<uint8_t>(t.children.size());
        if (t.kind == Tree::Object || t.kind == Tree::Array) {
            if (t.kind == Tree::Object)
                writer.object(p.index, objectClass, key, count ? next : 0, count);
            else
                writer.array(p.index, key, count ? next : 0, count);
            const size_t first = next;
            next += t.children.size();
            for (size_t i = 0; i < t.children.size(); ++i)
                queue.push_back({first + i, &t.children[i], t.kind == Tree::Array});
        } else {
            writer.leaf(p.index, key, t.kind == Tree::Text ? 5 : 6, t.value);
        }
    }
    return writer;
}

inline std::vector<char> binaryImage(const Tree& root) {
    return binaryWriter(root).image();
}

}  // namespace scene_test
}  // namespace studio
