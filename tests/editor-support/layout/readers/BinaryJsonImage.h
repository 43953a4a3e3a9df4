#pragma once

// Binary-JSON file images of keyed trees for the reader tests, through the binary-JSON test writer:
// the root is an array node, keyed values are nodes without class that carry their key, and keyed
// objects are class nodes whose value text is their key.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bolt/editor-support/layout/json/BJsonLoader.h"
#include "tests/editor-support/layout/json/BJsonTestWriter.h"

namespace studio {
namespace reader_test {

struct BJsonEntry {
    std::string key;
    std::string value;                 // a value entry's text
    std::vector<BJsonEntry> children;  // an object entry's members
    bool object = false;

    static BJsonEntry text(std::string key, std::string value) {
        return {std::move(key), std::move(value), {}, false};
    }
    static BJsonEntry objectOf(std::string key, std::vector<BJsonEntry> members) {
        return {std::move(key), std::string(), std::move(members), true};
    }
};

class BinaryJsonImage {
public:
    // The root node holds the entries as its children.
    explicit BinaryJsonImage(const std::vector<BJsonEntry>& entries) {
        bjson_test::BJsonWriter writer;
        const int16_t objectClass = writer.addClass("Object", {});
        // Breadth first: each node's children are consecutive records, from index `first` on.
        struct Pending {
            size_t first;
            const std::vector<BJsonEntry>* children;
        };
        writer.array(0, "", 1, static_cast<uint8_t>(entries.size()));
        std::deque<Pending> queue{{1, &entries}};
        size_t next = 1 + entries.size();
        while (!queue.empty()) {
            const Pending p = queue.front();
            queue.pop_front();
            for (size_t i = 0; i < p.children->size(); ++i) {
                const BJsonEntry& e = (*p.children)[i];
                if (e.object) {
                    writer.object(p.first + i, objectClass, e.key, next,
                                  static_cast<uint8_t>(e.children.size()));
                    queue.push_back({next, &e.children});
                    next += e.children.size();
                } else {
                    // Type 5 (string): every value of these files is a text.
                    writer.leaf(p.first + i, e.key, 5, e.value);
                }
            }
        }
        _image = writer.image();
    }

    // A loader over the image; the test fails when the loader refuses it.
    std::unique_ptr<BJsonLoader> load() {
        auto loader = std::make_unique<BJsonLoader>();
        EXPECT_TRUE(loader->loadBinaryData(_image.data(), _image.size()));
        return loader;
    }

private:
    std::vector<char> _image;
};

}  // namespace reader_test
}  // namespace studio
