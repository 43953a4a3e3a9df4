#pragma once

// A read-in-place view of the editor's binary-JSON files (binary UI layouts, scenes, triggers,
// action lists, armature data): the binary form of one JSON document. Every value stays a text.
//
// These files arrive by hot update: loadBinaryData checks the header, every node, index, count and
// text offset against the image before it answers true, so that a walk through the accessors
// below never reads outside the image. A damaged file answers false and is not read.
//
// The encoding (all fields little-endian; BJsonWriter writes it from a parsed document):
//
// Header, 88 bytes: bytes 0-63 and the uint32 at 72 are not read; uint32 at 64 the body size,
// at 68 the size of the body as one zlib stream (0: the body is stored as it is), at 76, 80 and 84
// the offsets in the body of the attribute area, the node area and the string pool. The class
// table starts the body. Each area runs to the start of the next one.
//   - class table: 12-byte records, uint32 not read, uint32 class name (pool offset), uint32 start
//     of the class's attribute list (byte offset in the attribute area);
//   - attribute area: 8-byte records, a type letter ('N' + type), 3 bytes not read, uint32 name
//     (pool offset); attribute i of a class is the i-th record of its list;
//   - node area: 16-byte stExpBJsonNode records; the first is the root; a node's children are
//     consecutive records from its child offset (bytes from the start of the node area);
//   - string pool: NUL-terminated texts, shared by every node that has the same text.
//
// Types are RapidJSON's numbers: 0 null, 1 false, 2 true, 3 object, 4 array, 5 string, 6 number.
// Every value is a text: numbers in decimal, booleans "0" (false; any other text is true), null
// "null". A string "null" reads as the empty text (the editor writes a missing string so).
//   - An object is a class node (class index >= 0, attribute index -1) whose value text is its key
//     ("" for the root and for array elements; an empty one reads as the class name) and whose
//     children are its members in order. Objects whose primitive members have the same names and
//     types in the same order share a class; the class's attribute records are those members.
//   - A primitive member is an attribute node of its object's class (class index, attribute index,
//     no children): its key and type come from the attribute record, its value text is its own.
//   - An array is a node without class or attribute (both -1) whose value text is its key and
//     whose children are its elements in order.
//   - A primitive array element is a typed leaf (class -1, attribute index 0): its type in the
//     child-count byte, its key text ("") at the child offset, no children.
//   - An object or array member is a nested node as above, its value text being its key.
// A node holds at most 255 children (the count is one byte); documents nest at most kMaxDepth
// levels below the root; a body holds at most kMaxBodySize bytes.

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
