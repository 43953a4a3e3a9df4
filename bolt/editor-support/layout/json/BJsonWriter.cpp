#include "bolt/editor-support/layout/json/BJsonWriter.h"

#include <zlib.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "bolt/editor-support/layout/json/BJsonLoader.h"

// The files are little-endian: records are copied out as the structs they are.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "binary-JSON files are written on little-endian hosts");

namespace studio {

// Named, not anonymous: the library is built in unity batches.
namespace bjson_writer_detail {

constexpr size_t kMaxChildren = 255;   // a node's child count is one byte
constexpr size_t kMaxClasses = 32768;  // class indexes are int16
constexpr size_t kClassEntrySize = 12;
constexpr size_t kAttributeEntrySize = 8;
constexpr size_t kNodeSize = sizeof(stExpBJsonNode);
// Booleans of one member name share an attribute record whatever their value: the value text decides.
constexpr char kBooleanLetter = 'N' + 2;
constexpr size_t kNoStep = static_cast<size_t>(-1);

bool isContainer(const rapidjson::Value& value) {
    return value.IsObject() || value.IsArray();
}

// RapidJSON's type numbering is the format's, except that both booleans share one type letter.
char typeLetter(const rapidjson::Value& value) {
    return value.IsBool() ? kBooleanLetter : static_cast<char>('N' + value.GetType());
}

void putU32(char* at, uint32_t value) {
    std::memcpy(at, &value, sizeof(value));
}

// Where a value lies: the key of an object member or the index of an array element.
struct Place {
    std::string_view key;
    size_t index;
    bool keyed;
};

// Lays a document out breadth first: every node's children are consecutive records, placed when
// the node itself is reached, so that the walk needs no recursion however deep the input is.
class Encoder {
public:
    bool encode(const rapidjson::Value& root);

    const std::string& error() const { return _error; }
    size_t bodySize() const {
        return _classes.size() + _attributes.size() + _nodes.size() * kNodeSize + _pool.size();
    }
    // The body: class table, attribute area, node area, string pool.
    std::string body() const;
    uint32_t attributeStart() const { return static_cast<uint32_t>(_classes.size()); }
    uint32_t nodeStart() const { return static_cast<uint32_t>(_classes.size() + _attributes.size()); }
    uint32_t poolStart() const { return static_cast<uint32_t>(nodeStart() + _nodes.size() * kNodeSize); }

private:
    // A container waiting for its children to be laid out.
    struct Pending {
        const rapidjson::Value* value;
        uint32_t keyOffset;
        int depth;
        size_t record;
        size_t step;
    };
    // The way from the root to a container, kept only to name the place of a refusal.
    struct Step {
        size_t parent;
        Place place;
    };

    bool layOut(const Pending& container, std::deque<Pending>* pending);
    bool classOf(const rapidjson::Value& object, int16_t* classIndex);
    bool valueText(const rapidjson::Value& value, uint32_t* offset);
    // `value` must outlive the encoder unless `keepCopy` is set: the pool's index refers to it.
    bool text(std::string_view value, uint32_t* offset, bool keepCopy = false);
    bool fail(const std::string& why);

    std::string _classes, _attributes, _pool;
    std::vector<stExpBJsonNode> _nodes;
    std::unordered_map<std::string_view, uint32_t> _texts;
    std::deque<std::string> _copies;  // number texts the index refers to
    std::unordered_map<std::string, int16_t> _shapes;
    std::vector<Step> _steps;
    // The container being laid out and, while one of its children is written, that child.
    size_t _step = kNoStep;
    const Place* _child = nullptr;
    std::string _error;
};

bool Encoder::encode(const rapidjson::Value& root) {
    uint32_t empty = 0;
    text("", &empty);  // offset 0: the key of the root and of array elements
    if (!isContainer(root)) return fail("is neither an object nor an array");
    _nodes.resize(1);
    _steps.push_back({kNoStep, {}});
    std::deque<Pending> pending{{&root, empty, 0, 0, 0}};
    while (!pending.empty()) {
        const Pending container = pending.front();
        pending.pop_front();
        if (!layOut(container, &pending)) return false;
    }
    return true;
}

bool Encoder::layOut(const Pending& container, std::deque<Pending>* pending) {
    _step = container.step;
    _child = nullptr;
    const rapidjson::Value& value = *container.value;
    const bool object = value.IsObject();
    const size_t count = object ? value.MemberCount() : value.Size();
    if (count > kMaxChildren)
        return fail("holds " + std::to_string(count) + (object ? " members" : " elements") +
                    "; a node holds at most " + std::to_string(kMaxChildren));
    if (count > 0 && container.depth >= BJsonLoader::kMaxDepth)
        return fail("is nested deeper than " + std::to_string(BJsonLoader::kMaxDepth) + " levels");
    if (bodySize() + count * kNodeSize > BJsonLoader::kMaxBodySize)
        return fail("makes the body larger than " + std::to_string(BJsonLoader::kMaxBodySize) + " bytes");

    int16_t classIndex = -1;
    if (object && !classOf(value, &classIndex)) return false;
    const size_t first = _nodes.size();
    _nodes.resize(first + count);
    _nodes[container.record] = {classIndex,
                                -1,
                                static_cast<uint8_t>(count),
                                {0, 0, 0},
                                container.keyOffset,
                                count ? static_cast<uint32_t>(first * kNodeSize) : 0u};

    int16_t attributeIndex = 0;
    for (size_t i = 0; i < count; ++i) {
        const auto* member = object ? &value.MemberBegin()[static_cast<rapidjson::SizeType>(i)] : nullptr;
        const rapidjson::Value& child = object ? member->value : value[static_cast<rapidjson::SizeType>(i)];
        const Place place{object ? std::string_view(member->name.GetString(), member->name.GetStringLength())
                                 : std::string_view(),
                          i, object};
        _child = &place;
        stExpBJsonNode node = {-1, -1, 0, {0, 0, 0}, 0, 0};
        if (isContainer(child)) {
            // A nested object or array carries its key as its value text; array elements have none.
            uint32_t key = 0;
            if (object && !text(place.key, &key)) return false;
            _steps.push_back({container.step, place});
            pending->push_back({&child, key, container.depth + 1, first + i, _steps.size() - 1});
            continue;
        }
        if (!valueText(child, &node.valueOffset)) return false;
        if (object) {
            // Key and type come from the attribute record of the object's class.
            node.classIndex = classIndex;
            node.attributeIndex = attributeIndex++;
        } else {
            // A typed leaf: its type where a count would be, its key (always "") where children would be.
            node.attributeIndex = 0;
            node.childCount = static_cast<uint8_t>(child.GetType());
        }
        _nodes[first + i] = node;
    }
    return true;
}

// Objects whose primitive members have the same names and types in the same order share one class;
// its attribute records list those members. Classes are nameless, so that a nameless object's key
// (the class name in its stead) reads back as the empty text it is.
bool Encoder::classOf(const rapidjson::Value& object, int16_t* classIndex) {
    std::string shape;
    for (auto member = object.MemberBegin(); member != object.MemberEnd(); ++member) {
        if (isContainer(member->value)) continue;
        const std::string_view name(member->name.GetString(), member->name.GetStringLength());
        if (name.find('\0') != std::string_view::npos)
            return fail("has a member name with a NUL byte, which the format cannot hold");
        shape += typeLetter(member->value);
        shape.append(name.data(), name.size());
        shape += '\0';
    }
    const auto known = _shapes.find(shape);
    if (known != _shapes.end()) {
        *classIndex = known->second;
        return true;
    }
    if (_shapes.size() >= kMaxClasses)
        return fail("makes more than " + std::to_string(kMaxClasses) + " object shapes");

    char entry[kClassEntrySize] = {};
    putU32(entry + 8, static_cast<uint32_t>(_attributes.size()));  // name: offset 0, the empty text
    for (auto member = object.MemberBegin(); member != object.MemberEnd(); ++member) {
        if (isContainer(member->value)) continue;
        char record[kAttributeEntrySize] = {typeLetter(member->value), 0, 0, 0};
        uint32_t name = 0;
        if (!text({member->name.GetString(), member->name.GetStringLength()}, &name)) return false;
        putU32(record + 4, name);
        _attributes.append(record, sizeof(record));
    }
    _classes.append(entry, sizeof(entry));
    *classIndex = static_cast<int16_t>(_shapes.size());
    _shapes.emplace(std::move(shape), *classIndex);
    return true;
}

// Every value is stored as text: numbers in decimal (a double in the shortest text that reads back
// as the same double), booleans "0"/"1", null "null".
bool Encoder::valueText(const rapidjson::Value& value, uint32_t* offset) {
    char buffer[40];
    std::to_chars_result written{buffer, std::errc()};
    switch (value.GetType()) {
        case rapidjson::kNullType:
            return text("null", offset);
        case rapidjson::kFalseType:
            return text("0", offset);
        case rapidjson::kTrueType:
            return text("1", offset);
        case rapidjson::kStringType:
            return text({value.GetString(), value.GetStringLength()}, offset);
        case rapidjson::kNumberType:
            if (value.IsUint64()) {
                written = std::to_chars(buffer, buffer + sizeof(buffer), value.GetUint64());
            } else if (value.IsInt64()) {
                written = std::to_chars(buffer, buffer + sizeof(buffer), value.GetInt64());
            } else {
                if (!std::isfinite(value.GetDouble())) return fail("is a number that is not finite");
                written = std::to_chars(buffer, buffer + sizeof(buffer), value.GetDouble());
            }
            return text({buffer, static_cast<size_t>(written.ptr - buffer)}, offset, true);
        default:
            return fail("is not a value");
    }
}

// Texts are NUL-terminated in the pool and stored once, however many nodes share them.
bool Encoder::text(std::string_view value, uint32_t* offset, bool keepCopy) {
    if (value.find('\0') != std::string_view::npos)
        return fail("has a text with a NUL byte, which the format cannot hold");
    const auto known = _texts.find(value);
    if (known != _texts.end()) {
        *offset = known->second;
        return true;
    }
    if (bodySize() + value.size() + 1 > BJsonLoader::kMaxBodySize)
        return fail("makes the body larger than " + std::to_string(BJsonLoader::kMaxBodySize) + " bytes");
    if (keepCopy) value = _copies.emplace_back(value);
    *offset = static_cast<uint32_t>(_pool.size());
    _pool.append(value.data(), value.size());
    _pool += '\0';
    _texts.emplace(value, *offset);
    return true;
}

// The refusal names its place as a path of member keys and element indexes ("/children/3/name").
bool Encoder::fail(const std::string& why) {
    std::vector<const Place*> places;
    if (_child) places.push_back(_child);
    for (size_t at = _step; at != kNoStep && _steps[at].parent != kNoStep; at = _steps[at].parent)
        places.push_back(&_steps[at].place);
    std::string path;
    for (auto it = places.rbegin(); it != places.rend(); ++it)
        path += "/" + ((*it)->keyed ? std::string((*it)->key) : std::to_string((*it)->index));
    _error = (path.empty() ? std::string("the root") : "the value at " + path) + " " + why;
    return false;
}

std::string Encoder::body() const {
    std::string body;
    body.reserve(bodySize());
    body += _classes;
    body += _attributes;
    body.append(reinterpret_cast<const char*>(_nodes.data()), _nodes.size() * kNodeSize);
    body += _pool;
    return body;
}

}  // namespace bjson_writer_detail

bool BJsonWriter::write(const rapidjson::Value& root, std::vector<char>* image, std::string* error,
                        bool compress) {
    image->clear();
    bjson_writer_detail::Encoder encoder;
    if (!encoder.encode(root)) {
        if (error) *error = encoder.error();
        return false;
    }
    const std::string body = encoder.body();
    std::string stored;
    if (compress) {
        uLongf length = compressBound(body.size());
        stored.assign(length, '\0');
        if (compress2(reinterpret_cast<Bytef*>(&stored[0]), &length,
                      reinterpret_cast<const Bytef*>(body.data()), body.size(), Z_BEST_COMPRESSION) != Z_OK) {
            if (error) *error = "the body does not compress";
            return false;
        }
        stored.resize(length);
    }

    // The first 64 bytes and the field at 72 are not read: they stay zero.
    image->assign(BJsonLoader::kHeaderSize, '\0');
    char* header = image->data();
    using bjson_writer_detail::putU32;
    putU32(header + 64, static_cast<uint32_t>(body.size()));
    putU32(header + 68, static_cast<uint32_t>(stored.size()));
    putU32(header + 76, encoder.attributeStart());
    putU32(header + 80, encoder.nodeStart());
    putU32(header + 84, encoder.poolStart());
    const std::string& payload = compress ? stored : body;
    image->insert(image->end(), payload.begin(), payload.end());
    return true;
}

}  // namespace studio
