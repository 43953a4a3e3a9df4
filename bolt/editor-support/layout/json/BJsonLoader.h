#pragma once

// A read-in-place view of the editor's binary-JSON files (binary UI layouts, scenes, triggers,
// action lists, armature data): an 88-byte header, then a body (optionally one zlib stream) of a
// class table, attribute records, 16-byte node records and a pool of NUL-terminated texts. Every
// value stays a text.
//
// These files arrive by hot update: loadBinaryData checks the header, every node, index, count and
// text offset against the image before it answers true, so that a walk through the accessors
// below never reads outside the image. A damaged file answers false and is not read.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace studio {

class BJsonLoader;

#pragma pack(push, 1)
struct stExpBJsonNode {
    int16_t classIndex;      // negative: no class
    int16_t attributeIndex;  // negative: no attribute
    uint8_t childCount;      // for an attribute without class: its value type
    uint8_t reserved[3];
    uint32_t valueOffset;  // value text in the string pool
    uint32_t childOffset;  // first child in the node area; for an attribute without class, its key text

    // The JSON type, RapidJSON's numbering: 0 null, 1 false, 2 true, 3 object, 4 array, 5 string, 6 number.
    int getValueType(BJsonLoader* loader);
    // The value text; a string value "null" reads (from then on) as the empty text.
    char* getValueText(BJsonLoader* loader);
    const char* getKeyName(BJsonLoader* loader);
    // The number of children. A value without class keeps its type where the count would be, and
    // has no children: it answers 0, so that no walk reads its key offset as a child range.
    int getChildCount() const;
    // The first child record, or null when the node has none.
    stExpBJsonNode* getChildren(BJsonLoader* loader);

    // A value without class but with an attribute: its own key text and type, no children.
    bool isTypedLeaf() const { return classIndex < 0 && attributeIndex >= 0; }
};
#pragma pack(pop)
static_assert(sizeof(stExpBJsonNode) == 16, "binary-JSON node records are 16 bytes");
static_assert(alignof(stExpBJsonNode) == 1, "node records are read wherever the body puts them");

class BJsonLoader {
public:
    // The file's own size fields are outside data: a larger body is refused before anything is
    // inflated or allocated, which also bounds what the check of the tree needs.
    static constexpr size_t kMaxBodySize = 64u * 1024u * 1024u;
    // Callers walk the tree recursively; deeper documents are refused.
    static constexpr int kMaxDepth = 512;
    static constexpr size_t kHeaderSize = 88;

    BJsonLoader();
    ~BJsonLoader();
    BJsonLoader(const BJsonLoader&) = delete;
    BJsonLoader& operator=(const BJsonLoader&) = delete;

    // Attaches a file image of `size` bytes, which the caller keeps alive (and writable) as long as
    // the loader and every text read through it. False when the image is not a well-formed file; a
    // loader that already holds a body keeps it and answers true.
    bool loadBinaryData(char* image, size_t size);

    stExpBJsonNode* getRootNode() const { return _root; }

private:
    friend struct stExpBJsonNode;
    struct Layout;

    bool validate(const char* body, const Layout& layout) const;
    // Texts, class and attribute records of a body that loadBinaryData accepted.
    char* text(uint32_t poolOffset) const { return _pool + poolOffset; }
    const char* className(int classIndex) const;
    const char* attributeRecord(int classIndex, int attributeIndex) const;

    char* _header = nullptr;
    stExpBJsonNode* _root = nullptr;
    char* _body = nullptr;
    size_t _bodySize = 0;
    char* _attributes = nullptr;
    char* _nodes = nullptr;
    char* _pool = nullptr;
    std::unique_ptr<char[]> _inflated;
};

}  // namespace studio
