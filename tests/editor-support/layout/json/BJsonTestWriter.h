#pragma once

// Writes small binary-JSON files for tests: a class table, attribute records, node records placed
// at the indexes the test gives, and a string pool, optionally compressed.

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bolt/editor-support/layout/json/BJsonLoader.h"

namespace studio {
namespace bjson_test {

class BJsonWriter {
public:
    // A class with attributes given as (type letter, name); returns its class index.
    int16_t addClass(const std::string& name, const std::vector<std::pair<char, std::string>>& attributes) {
        const uint32_t nameOffset = text(name);
        const uint32_t listOffset = static_cast<uint32_t>(_attributes.size());
        for (const auto& attribute : attributes) {
            char record[8] = {attribute.first, 0, 0, 0};
            const uint32_t attributeName = text(attribute.second);
            std::memcpy(record + 4, &attributeName, 4);
            _attributes.append(record, sizeof(record));
        }
        char entry[12] = {};
        std::memcpy(entry + 4, &nameOffset, 4);
        std::memcpy(entry + 8, &listOffset, 4);
        _classes.append(entry, sizeof(entry));
        return static_cast<int16_t>(_classes.size() / 12 - 1);
    }

    uint32_t text(const std::string& value) {
        const uint32_t offset = static_cast<uint32_t>(_pool.size());
        _pool.append(value);
        _pool.push_back('\0');
        return offset;
    }

    // Node records by index; children are the `count` records from index `first` on.
    stExpBJsonNode& node(size_t index) {
        if (nodes.size() <= index) nodes.resize(index + 1, stExpBJsonNode{-1, -1, 0, {0, 0, 0}, 0, 0});
        return nodes[index];
    }
    void object(size_t index, int16_t classIndex, const std::string& value, size_t first, uint8_t count) {
        node(index) = {classIndex, -1, count, {0, 0, 0}, text(value), childOffset(first)};
    }
    void array(size_t index, const std::string& key, size_t first, uint8_t count) {
        node(index) = {-1, -1, count, {0, 0, 0}, text(key), childOffset(first)};
    }
    // A value of a class attribute (its key and type come from the attribute record).
    void member(size_t index, int16_t classIndex, int16_t attributeIndex, const std::string& value) {
        node(index) = {classIndex, attributeIndex, 0, {0, 0, 0}, text(value), 0};
    }
    // A value without class, carrying its own key and type.
    void leaf(size_t index, const std::string& key, uint8_t type, const std::string& value) {
        node(index) = {-1, 0, type, {0, 0, 0}, text(value), text(key)};
    }
    static uint32_t childOffset(size_t first) {
        return static_cast<uint32_t>(first * sizeof(stExpBJsonNode));
    }

    std::string body() const {
        std::string body = _classes + _attributes;
        body.append(reinterpret_cast<const char*>(nodes.data()), nodes.size() * sizeof(stExpBJsonNode));
        return body + _pool;
    }
    uint32_t attributeOffset() const { return static_cast<uint32_t>(_classes.size()); }
    uint32_t nodeOffset() const { return static_cast<uint32_t>(_classes.size() + _attributes.size()); }
    uint32_t poolOffset() const {
        return static_cast<uint32_t>(nodeOffset() + nodes.size() * sizeof(stExpBJsonNode));
    }

    // The whole file image; `compressed` stores the body as one zlib stream.
    std::vector<char> image(bool compressed = false) const {
        const std::string plain = body();
        std::string stored = plain;
        if (compressed) {
            uLongf length = compressBound(plain.size());
            stored.assign(length, '\0');
            compress(reinterpret_cast<Bytef*>(&stored[0]), &length,
                     reinterpret_cast<const Bytef*>(plain.data()), plain.size());
            stored.resize(length);
        }
        std::vector<char> file(BJsonLoader::kHeaderSize, '\0');
        const uint32_t fields[] = {static_cast<uint32_t>(plain.size()),
                                   compressed ? static_cast<uint32_t>(stored.size()) : 0u,
                                   0u,
                                   attributeOffset(),
                                   nodeOffset(),
                                   poolOffset()};
        std::memcpy(file.data() + 64, fields, sizeof(fields));
        file.insert(file.end(), stored.begin(), stored.end());
        return file;
    }

    std::vector<stExpBJsonNode> nodes;

private:
    std::string _classes, _attributes, _pool;
};

inline void putU32(std::vector<char>& file, size_t at, uint32_t value) {
    std::memcpy(file.data() + at, &value, 4);
}

}  // namespace bjson_test
}  // namespace studio
