#include "bolt/editor-support/layout/json/BJsonLoader.h"

#include <zlib.h>

#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "bolt/foundation/Log.h"

// The files are little-endian and node records are read as the struct they are.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "binary-JSON files are read on little-endian hosts");

namespace studio {

// Named, not anonymous: the library is built in unity batches.
namespace bjson_detail {

constexpr size_t kClassEntrySize = 12;     // uint32 unused, uint32 name, uint32 attribute list
constexpr size_t kAttributeEntrySize = 8;  // type letter, 3 bytes unused, uint32 name
constexpr size_t kNodeSize = sizeof(stExpBJsonNode);
constexpr int kLastValueType = 6;  // 'N' + 6 = 'T', a number

// The body puts its records wherever the writer did: 32-bit fields are copied out, never read in place.
uint32_t readU32(const char* at) {
    uint32_t value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

bool refuse(const char* why) {
    bolt::printLog("BJsonLoader: %s; the file is not read", why);
    return false;
}

// A boolean is stored as text: "0" is false, anything else true.
int booleanType(const char* text) {
    return std::strcmp(text, "0") == 0 ? 1 : 2;
}

}  // namespace bjson_detail

using namespace bjson_detail;

// The four areas of a body, each running to the start of the next one (or to the end of the body).
struct BJsonLoader::Layout {
    size_t classCount = 0;
    size_t attributeStart = 0, attributeEnd = 0;
    size_t nodeStart = 0, nodeCount = 0;
    size_t poolStart = 0;
    // Every pool offset up to this one has a NUL after it inside the pool.
    size_t lastTextOffset = 0;

    bool textInPool(uint32_t offset) const { return offset <= lastTextOffset; }
};

BJsonLoader::BJsonLoader() = default;
BJsonLoader::~BJsonLoader() = default;

bool BJsonLoader::loadBinaryData(char* image, size_t size) {
    if (_body) return true;
    if (image == nullptr || size < kHeaderSize) return refuse("the image is shorter than its header");

    const size_t bodySize = readU32(image + 64);
    const size_t compressedSize = readU32(image + 68);
    const size_t stored = size - kHeaderSize;
    char* body = image + kHeaderSize;
    std::unique_ptr<char[]> inflated;
    if (bodySize > kMaxBodySize) return refuse("the stated body size is out of bounds");
    if (compressedSize == 0) {
        if (bodySize > stored) return refuse("the body is shorter than its stated size");
    } else {
        if (compressedSize > stored) return refuse("the compressed body is shorter than its stated size");
        if (bodySize == 0) return refuse("the stated body size is out of bounds");
        // Inflate gives at most 1032 bytes for each byte it reads: a size the stream could never
        // fill is refused before the body is allocated, so a few bytes cannot reserve the bound.
        if (bodySize / 1032 > compressedSize)
            return refuse("the compressed body cannot fill its stated size");
        inflated.reset(new (std::nothrow) char[bodySize]);
        if (!inflated) return refuse("no memory for the body");
        uLongf produced = bodySize;
        const int status = uncompress(reinterpret_cast<Bytef*>(inflated.get()), &produced,
                                      reinterpret_cast<const Bytef*>(body), compressedSize);
        if (status != Z_OK || produced != bodySize)
            return refuse("the compressed body does not inflate to its stated size");
        body = inflated.get();
    }

    const size_t starts[] = {0, readU32(image + 76), readU32(image + 80), readU32(image + 84)};
    auto areaEnd = [&](size_t start) {
        size_t end = bodySize;
        for (size_t other : starts)
            if (other > start && other < end) end = other;
        return end;
    };
    for (size_t start : starts)
        if (start > bodySize) return refuse("an area starts outside the body");

    Layout layout;
    layout.classCount = areaEnd(0) / kClassEntrySize;
    layout.attributeStart = starts[1];
    layout.attributeEnd = areaEnd(starts[1]);
    layout.nodeStart = starts[2];
    layout.nodeCount = (areaEnd(starts[2]) - starts[2]) / kNodeSize;
    layout.poolStart = starts[3];
    const size_t poolSize = areaEnd(starts[3]) - starts[3];
    const void* lastNul = poolSize ? memrchr(body + layout.poolStart, 0, poolSize) : nullptr;
    if (lastNul == nullptr) return refuse("the string pool holds no text");
    layout.lastTextOffset =
        static_cast<size_t>(static_cast<const char*>(lastNul) - (body + layout.poolStart));
    if (layout.nodeCount == 0) return refuse("the node area holds no root");

    if (!validate(body, layout)) return false;

    _header = image;
    _body = body;
    _bodySize = bodySize;
    _attributes = body + layout.attributeStart;
    _nodes = body + layout.nodeStart;
    _pool = body + layout.poolStart;
    _root = reinterpret_cast<stExpBJsonNode*>(_nodes);
    _inflated = std::move(inflated);
    return true;
}

// Visits every record reachable from the root once, without recursion. A record reached a second
// time (a cycle, or two parents sharing children) is refused: callers walk the tree recursively and
// would never finish.
bool BJsonLoader::validate(const char* body, const Layout& layout) const {
    const char* nodes = body + layout.nodeStart;
    std::vector<bool> reached(layout.nodeCount, false);
    std::vector<std::pair<size_t, int>> pending;  // record index, depth
    reached[0] = true;
    pending.emplace_back(0, 0);
    while (!pending.empty()) {
        const auto [index, depth] = pending.back();
        pending.pop_back();
        stExpBJsonNode node;
        std::memcpy(&node, nodes + index * kNodeSize, kNodeSize);

        if (!layout.textInPool(node.valueOffset)) return refuse("a value text lies outside the string pool");
        if (node.classIndex >= 0) {
            if (static_cast<size_t>(node.classIndex) >= layout.classCount)
                return refuse("a class index is out of range");
            const char* entry = body + node.classIndex * kClassEntrySize;
            if (!layout.textInPool(readU32(entry + 4)))
                return refuse("a class name lies outside the string pool");
            if (node.attributeIndex >= 0) {
                const size_t record = layout.attributeStart + size_t{readU32(entry + 8)} +
                                      size_t(node.attributeIndex) * kAttributeEntrySize;
                if (record + kAttributeEntrySize > layout.attributeEnd)
                    return refuse("an attribute index is out of range");
                const int type = body[record] - 'N';
                if (type < 0 || type > kLastValueType) return refuse("an attribute has an unknown type");
                if (!layout.textInPool(readU32(body + record + 4)))
                    return refuse("an attribute name lies outside the string pool");
            }
        }
        if (node.isTypedLeaf()) {
            if (node.childCount > kLastValueType) return refuse("a value has an unknown type");
            if (!layout.textInPool(node.childOffset))
                return refuse("a key text lies outside the string pool");
            continue;
        }
        if (node.childCount == 0) continue;
        if (depth + 1 > kMaxDepth) return refuse("the document is nested too deeply");
        if (node.childOffset % kNodeSize != 0) return refuse("a child range is not on a record boundary");
        const size_t first = node.childOffset / kNodeSize;
        if (first + node.childCount > layout.nodeCount)
            return refuse("a child range runs outside the node area");
        for (size_t child = first; child < first + node.childCount; ++child) {
            if (reached[child]) return refuse("a node is reached twice");
            reached[child] = true;
            pending.emplace_back(child, depth + 1);
        }
    }
    return true;
}

const char* BJsonLoader::className(int classIndex) const {
    return text(readU32(_body + classIndex * kClassEntrySize + 4));
}

const char* BJsonLoader::attributeRecord(int classIndex, int attributeIndex) const {
    const uint32_t list = readU32(_body + classIndex * kClassEntrySize + 8);
    return _attributes + list + size_t(attributeIndex) * kAttributeEntrySize;
}

int stExpBJsonNode::getValueType(BJsonLoader* loader) {
    if (classIndex >= 0) {
        if (attributeIndex < 0) return 3;
        const int type = loader->attributeRecord(classIndex, attributeIndex)[0] - 'N';
        return (type == 1 || type == 2) ? booleanType(loader->text(valueOffset)) : type;
    }
    if (attributeIndex < 0) return 4;
    return (childCount == 1 || childCount == 2) ? booleanType(loader->text(valueOffset)) : childCount;
}

char* stExpBJsonNode::getValueText(BJsonLoader* loader) {
    char* value = loader->text(valueOffset);
    // The editor writes a missing string as "null"; blanking it in place makes every later read agree.
    if (std::strcmp(value, "null") == 0 && getValueType(loader) == 5) value[0] = '\0';
    return value;
}

const char* stExpBJsonNode::getKeyName(BJsonLoader* loader) {
    if (classIndex >= 0) {
        if (attributeIndex >= 0)
            return loader->text(readU32(loader->attributeRecord(classIndex, attributeIndex) + 4));
        const char* value = loader->text(valueOffset);
        return value[0] ? value : loader->className(classIndex);
    }
    if (attributeIndex < 0) return loader->text(valueOffset);
    return loader->text(childOffset);
}

int stExpBJsonNode::getChildCount() const {
    return isTypedLeaf() ? 0 : childCount;
}

stExpBJsonNode* stExpBJsonNode::getChildren(BJsonLoader* loader) {
    if (getChildCount() == 0) return nullptr;
    return reinterpret_cast<stExpBJsonNode*>(loader->_nodes + childOffset);
}

}  // namespace studio
