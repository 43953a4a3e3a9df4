/*
 * Turns a tree of plain structs into the bytes of a builder file. The prop helpers pair a type
 * number with the items listed for it, and FileWriter walks the finished File, sending its
 * numbers, floats and strings to an Encoder. Strings go through one table shared by the whole
 * file: the body holds only indexes into it, and the table fills up while the body is encoded. The
 * body therefore has to be complete before the header, which carries the table, can be written in
 * front of it. The structs hold their parts by value, so copying a node copies everything below
 * it.
 */
#pragma once

// Writes builder files (".btbi") from a description: the tests' fixtures, the fuzzer's seeds and
// the demo's screens are made with it. Header-only and free of the engine, so a small tool can
// include it too (tools/make-btbi-sample.cpp shows how).
//
//   btbi_writer::File file;
//   file.root = btbi_writer::Node("BTLayer");
//   file.root.properties.push_back(btbi_writer::prop::size("contentSize", 480, 320));
//   std::vector<uint8_t> bytes = btbi_writer::write(file);
//
// Values are lists of items (unsigned and signed integers, floats, bytes, flags, string
// references), written as given: the writer does not check that a property's items fit its
// type, so malformed files can be described as easily as good ones.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace btbi_writer {

// The kind decides both the encoding and the field that is read: integer for Unsigned, Signed,
// Byte and Flag, real for Float and RawFloat, text for Ref. It has no default, so it must be set
// when an item is made by hand.
struct Item {
    enum Kind { Unsigned, Signed, Float, RawFloat, Byte, Flag, Ref };
    Kind kind;
    int64_t integer = 0;
    float real = 0.0f;
    std::string text;
};

// v should be 0 or more, since the unsigned encoding has no form for negative numbers; S takes
// those.
inline Item U(int64_t v) {
    return Item{Item::Unsigned, v, 0.0f, {}};
}
inline Item S(int64_t v) {
    return Item{Item::Signed, v, 0.0f, {}};
}
// A float in its shortest form (type bytes 0 to 4 where they fit).
inline Item F(float v) {
    return Item{Item::Float, 0, v, {}};
}
// A float always as type byte 5 and four little-endian bytes.
inline Item RawF(float v) {
    return Item{Item::RawFloat, 0, v, {}};
}
// Keeps the low eight bits, so 300 becomes 44 and -1 becomes 255.
inline Item B(int v) {
    return Item{Item::Byte, v & 0xff, 0.0f, {}};
}
inline Item Flag(bool v) {
    return Item{Item::Flag, v ? 1 : 0, 0.0f, {}};
}
// Holds the text itself. It becomes a table index only when the item is written, so items can be
// built before any table exists.
inline Item Ref(const std::string& s) {
    return Item{Item::Ref, 0, 0.0f, s};
}

// Property type numbers.
enum Type {
    // These numbers go into the file as they are, so changing one changes what is written. Some
    // types share a payload, such as kText and kString with one string reference each, and only
    // the number tells them apart.
    kPosition = 0,
    kSize = 1,
    kPoint = 2,
    kLockedPoint = 3,
    kLockedScale = 4,
    kDegrees = 5,
    kInteger = 6,
    kFloat = 7,
    kFloatWithVariance = 8,
    kFlag = 9,
    kSpriteFrame = 10,
    kTexture = 11,
    kByte = 12,
    kColour = 13,
    kColourWithVariance = 14,
    kFlip = 15,
    kBlendFunction = 16,
    kBitmapFontFile = 17,
    kText = 18,
    kFontName = 19,
    kLabelledInteger = 20,
    kMenuCallback = 21,
    kAnimation = 22,
    kNestedFile = 23,
    kString = 24,
    kControlCallback = 25,
    kScaledFloat = 26,
    kFloatPair = 27,
};

// type is a plain int, so numbers outside the enumeration can be written too. The count of items
// is not written: a reader has to know from the type how many follow.
struct Property {
    int type = 0;
    std::string name;
    int platform = 0;
    std::vector<Item> value;
};

// The property type is written once for the whole AnimatedProperty, so the items of all its
// keyframes should suit that one type.
struct Keyframe {
    float time = 0.0f;
    int easing = 1;
    float easingOption = 0.0f;  // written for easing types 2 to 7
    std::vector<Item> value;    // as the property type wants (none for most types)
};

struct AnimatedProperty {
    std::string name;
    int type = 0;
    std::vector<Keyframe> keyframes;
};

// sequenceId is not compared with the ids in File::sequences; keeping the two in step is up to the
// caller.
struct AnimatedSequence {
    int sequenceId = 0;
    std::vector<AnimatedProperty> properties;
};

struct Node {
    // Needed because the constructor below suppresses the implicit one, and File holds a root that
    // is filled in later.
    Node() = default;
    explicit Node(std::string cls) : className(std::move(cls)) {}
    std::string className;
    std::string controllerName;  // written for script-controlled files only
    int assignmentType = 0;
    // Left out of the file while assignmentType is 0, whatever the text.
    std::string assignmentName;
    std::vector<AnimatedSequence> animated;
    std::vector<Property> properties;
    std::vector<Property> extraProperties;
    std::vector<Node> children;
};

struct CallbackKeyframe {
    float time = 0.0f;
    std::string name;
    int targetType = 1;
};

struct SoundKeyframe {
    float time = 0.0f;
    std::string file;
    float pitch = 1.0f, pan = 0.0f, gain = 1.0f;
};

struct Sequence {
    float duration = 0.0f;
    std::string name;
    int id = 0;
    // Written in the signed form, unlike id, because the default of -1 has no unsigned encoding.
    int chainedId = -1;
    std::vector<CallbackKeyframe> callbacks;
    std::vector<SoundKeyframe> sounds;
};

struct File {
    int version = 5;
    // One switch for the whole file: when set, a controller name is written for each node of the
    // tree, not just the root.
    bool scriptControlled = false;
    std::vector<Sequence> sequences;
    int autoPlaySequenceId = -1;
    Node root;
};

namespace prop {

// The other helpers call this without a platform, so theirs is 0. For another value, call make
// directly or set the field on the returned property.
inline Property make(int type, const std::string& name, std::vector<Item> value, int platform = 0) {
    Property p;
    p.type = type;
    p.name = name;
    p.platform = platform;
    p.value = std::move(value);
    return p;
}
inline Property position(const std::string& n, float x, float y, int type = 0) {
    return make(kPosition, n, {F(x), F(y), U(type)});
}
inline Property size(const std::string& n, float w, float h, int type = 0) {
    return make(kSize, n, {F(w), F(h), U(type)});
}
inline Property point(const std::string& n, float x, float y) {
    return make(kPoint, n, {F(x), F(y)});
}
inline Property lockedPoint(const std::string& n, float x, float y) {
    return make(kLockedPoint, n, {F(x), F(y)});
}
inline Property scale(const std::string& n, float x, float y, int type = 0) {
    return make(kLockedScale, n, {F(x), F(y), U(type)});
}
inline Property degrees(const std::string& n, float v) {
    return make(kDegrees, n, {F(v)});
}
// Signed and unsigned items of the same number differ in the file: 3 reaches raw as 7 here, but as
// 4 when made with U.
inline Property integer(const std::string& n, int v) {
    return make(kInteger, n, {S(v)});
}
inline Property floatValue(const std::string& n, float v) {
    return make(kFloat, n, {F(v)});
}
inline Property floatWithVariance(const std::string& n, float v, float w) {
    return make(kFloatWithVariance, n, {F(v), F(w)});
}
inline Property flag(const std::string& n, bool v) {
    return make(kFlag, n, {Flag(v)});
}
inline Property spriteFrame(const std::string& n, const std::string& sheet, const std::string& frame) {
    return make(kSpriteFrame, n, {Ref(sheet), Ref(frame)});
}
inline Property texture(const std::string& n, const std::string& file) {
    return make(kTexture, n, {Ref(file)});
}
inline Property byteValue(const std::string& n, int v) {
    return make(kByte, n, {B(v)});
}
inline Property colour(const std::string& n, int r, int g, int b) {
    return make(kColour, n, {B(r), B(g), B(b)});
}
// The array references accept exactly four floats each, so another length does not compile. The
// four colour values come first and the four variances after them, not in pairs.
inline Property colourWithVariance(const std::string& n, const float (&c)[4], const float (&v)[4]) {
    return make(kColourWithVariance, n,
                {F(c[0]), F(c[1]), F(c[2]), F(c[3]), F(v[0]), F(v[1]), F(v[2]), F(v[3])});
}
inline Property flip(const std::string& n, bool x, bool y) {
    return make(kFlip, n, {Flag(x), Flag(y)});
}
inline Property blend(const std::string& n, int src, int dst) {
    return make(kBlendFunction, n, {U(src), U(dst)});
}
inline Property bitmapFont(const std::string& n, const std::string& file) {
    return make(kBitmapFontFile, n, {Ref(file)});
}
inline Property text(const std::string& n, const std::string& v) {
    return make(kText, n, {Ref(v)});
}
inline Property fontName(const std::string& n, const std::string& v) {
    return make(kFontName, n, {Ref(v)});
}
inline Property labelledInteger(const std::string& n, int v) {
    return make(kLabelledInteger, n, {S(v)});
}
inline Property menuCallback(const std::string& n, const std::string& selector, int target) {
    return make(kMenuCallback, n, {Ref(selector), U(target)});
}
inline Property nestedFile(const std::string& n, const std::string& file) {
    return make(kNestedFile, n, {Ref(file)});
}
inline Property string(const std::string& n, const std::string& v) {
    return make(kString, n, {Ref(v)});
}
// Like menuCallback with the events number added at the end.
inline Property controlCallback(const std::string& n, const std::string& selector, int target, int events) {
    return make(kControlCallback, n, {Ref(selector), U(target), U(events)});
}
inline Property scaledFloat(const std::string& n, float v, int type = 0) {
    return make(kScaledFloat, n, {F(v), U(type)});
}
inline Property floatPair(const std::string& n, float x, float y) {
    return make(kFloatPair, n, {F(x), F(y)});
}

}  // namespace prop

// The bit-level encoder of the format.
class Encoder {
public:
    std::vector<uint8_t> out;

    // v >= 1: n zero bits, a one bit, then the n bits below the top bit of v, most significant
    // first; the last byte is padded.
    void raw(uint64_t v) {
        // n ends as the position of the top set bit. For v = 5 (binary 101) n is 2, and the bits
        // sent are 0, 0, 1, 0, 1, which make the byte 0x14. A reader counts the leading zeros to
        // learn how many bits follow the one.
        int n = 0;
        while ((v >> (n + 1)) != 0) ++n;
        for (int i = 0; i < n; ++i) bit(false);
        bit(true);
        for (int i = n - 1; i >= 0; --i) bit(((v >> i) & 1) != 0);
        // Starting the next value on a fresh byte lets byte() append whole bytes right after, and
        // lets FileWriter join the output of two encoders without shifting bits.
        _bit = 0;
    }
    // The added one makes room for 0, as raw needs at least 1: 0 becomes the byte 0x01, and 4 goes
    // out as raw(5).
    void unsignedInt(int64_t v) { raw(static_cast<uint64_t>(v) + 1); }
    // Interleaves the signs so that small magnitudes stay short: 0, -1, 1, -2, 2 reach raw as 1,
    // 2, 3, 4, 5.
    void signedInt(int64_t v) {
        raw(v >= 0 ? static_cast<uint64_t>(v) * 2 + 1 : static_cast<uint64_t>(-v) * 2);
    }
    void byte(int v) { out.push_back(static_cast<uint8_t>(v)); }
    // Takes the first form that fits: 480 is a type byte 4 followed by signedInt(480), while 2.5
    // is 05 00 00 20 40. NaN fails the comparisons before the raw form and so ends up there.
    void floatValue(float v, bool forceRaw = false) {
        if (!forceRaw) {
            if (v == 0.0f && !std::signbit(v)) return byte(0);
            if (v == 1.0f) return byte(1);
            if (v == -1.0f) return byte(2);
            if (v == 0.5f) return byte(3);
            // The size limit also keeps infinity out, which equals its own floor and could not be
            // converted to an integer.
            if (std::floor(v) == v && std::fabs(v) < 1e6f) {
                byte(4);
                return signedInt(static_cast<int64_t>(v));
            }
        }
        byte(5);
        // memcpy reads the bit pattern without breaking the aliasing rules, and the shifts put the
        // low byte first on any host.
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        for (int i = 0; i < 4; ++i) byte(static_cast<int>((bits >> (8 * i)) & 0xff));
    }
    // The length comes first in two bytes, high byte first, so 300 bytes of text start with 01 2C;
    // no terminator follows. Two bytes count up to 65535, which is the limit for s.
    void string(const std::string& s) {
        byte(static_cast<int>((s.size() >> 8) & 0xff));
        byte(static_cast<int>(s.size() & 0xff));
        out.insert(out.end(), s.begin(), s.end());
    }

private:
    // Bits fill a byte from the lowest up. A zero byte is added when _bit is 0, so the unused high
    // bits of a value's last byte stay zero.
    void bit(bool one) {
        if (_bit == 0) out.push_back(0);
        if (one) out.back() = static_cast<uint8_t>(out.back() | (1u << _bit));
        _bit = (_bit + 1) % 8;
    }
    int _bit = 0;
};

// Writes the body first, interning strings, then the header and the table before it.
class FileWriter {
public:
    std::vector<uint8_t> write(const File& file) {
        // Keeps strings of an earlier call out of the new table when one writer is used again.
        _table.clear();
        _index.clear();
        Encoder body;
        for (const Sequence& s : file.sequences) {
            body.floatValue(s.duration);
            ref(body, s.name);
            body.unsignedInt(s.id);
            body.signedInt(s.chainedId);
            body.unsignedInt(static_cast<int64_t>(s.callbacks.size()));
            for (const CallbackKeyframe& k : s.callbacks) {
                body.floatValue(k.time);
                ref(body, k.name);
                body.unsignedInt(k.targetType);
            }
            body.unsignedInt(static_cast<int64_t>(s.sounds.size()));
            for (const SoundKeyframe& k : s.sounds) {
                body.floatValue(k.time);
                ref(body, k.file);
                body.floatValue(k.pitch);
                body.floatValue(k.pan);
                body.floatValue(k.gain);
            }
        }
        body.signedInt(file.autoPlaySequenceId);
        node(body, file.root, file.scriptControlled);

        // By now ref has seen the strings of the whole file, so the table's size and order are
        // final. The sequence count is written last in the header and so lands right before the
        // sequences that open the body.
        Encoder head;
        for (char c : std::string("ibtb")) head.byte(c);
        head.unsignedInt(file.version);
        head.byte(file.scriptControlled ? 1 : 0);
        head.unsignedInt(static_cast<int64_t>(_table.size()));
        for (const std::string& s : _table) head.string(s);
        head.unsignedInt(static_cast<int64_t>(file.sequences.size()));
        head.out.insert(head.out.end(), body.out.begin(), body.out.end());
        return head.out;
    }

private:
    // Gives each distinct string one entry, numbered by first use: the first string is 0, the next
    // new one is 1, and a repeat of the first writes 0 again. The index is the table size before
    // push_back, which keeps _index and _table in step.
    void ref(Encoder& e, const std::string& s) {
        auto found = _index.find(s);
        if (found == _index.end()) {
            found = _index.emplace(s, static_cast<int64_t>(_table.size())).first;
            _table.push_back(s);
        }
        e.unsignedInt(found->second);
    }
    // The kind leaves no trace in the output: U(0) and Flag(true) both come out as the byte 0x01.
    // Only the property type tells a reader which was meant.
    void items(Encoder& e, const std::vector<Item>& value) {
        for (const Item& item : value) {
            switch (item.kind) {
                case Item::Unsigned:
                    e.unsignedInt(item.integer);
                    break;
                case Item::Signed:
                    e.signedInt(item.integer);
                    break;
                case Item::Float:
                    e.floatValue(item.real);
                    break;
                case Item::RawFloat:
                    e.floatValue(item.real, true);
                    break;
                case Item::Byte:
                    e.byte(static_cast<int>(item.integer));
                    break;
                case Item::Flag:
                    e.byte(item.integer ? 1 : 0);
                    break;
                case Item::Ref:
                    ref(e, item.text);
                    break;
            }
        }
    }
    void property(Encoder& e, const Property& p) {
        e.unsignedInt(p.type);
        ref(e, p.name);
        e.byte(p.platform);
        items(e, p.value);
    }
    // Writes a node and then its children depth first, so the recursion is as deep as the tree.
    // The optional names have no marker of their own: the header's script flag and the assignment
    // type written just before tell a reader whether one follows.
    void node(Encoder& e, const Node& n, bool scriptControlled) {
        ref(e, n.className);
        if (scriptControlled) ref(e, n.controllerName);
        e.unsignedInt(n.assignmentType);
        if (n.assignmentType != 0) ref(e, n.assignmentName);
        e.unsignedInt(static_cast<int64_t>(n.animated.size()));
        for (const AnimatedSequence& s : n.animated) {
            e.unsignedInt(s.sequenceId);
            e.unsignedInt(static_cast<int64_t>(s.properties.size()));
            for (const AnimatedProperty& p : s.properties) {
                ref(e, p.name);
                e.unsignedInt(p.type);
                e.unsignedInt(static_cast<int64_t>(p.keyframes.size()));
                for (const Keyframe& k : p.keyframes) {
                    e.floatValue(k.time);
                    e.unsignedInt(k.easing);
                    // A reader must make the same range test on the easing number, since nothing
                    // else shows that the option is there.
                    if (k.easing >= 2 && k.easing <= 7) e.floatValue(k.easingOption);
                    items(e, k.value);
                }
            }
        }
        // Both counts come before either list, so a reader has to keep the first to know where the
        // extra properties begin.
        e.unsignedInt(static_cast<int64_t>(n.properties.size()));
        e.unsignedInt(static_cast<int64_t>(n.extraProperties.size()));
        for (const Property& p : n.properties) property(e, p);
        for (const Property& p : n.extraProperties) property(e, p);
        e.unsignedInt(static_cast<int64_t>(n.children.size()));
        for (const Node& child : n.children) node(e, child, scriptControlled);
    }

    std::vector<std::string> _table;
    std::map<std::string, int64_t> _index;
};

// Uses a new writer for each call, so no strings carry over between files.
inline std::vector<uint8_t> write(const File& file) {
    return FileWriter().write(file);
}

}  // namespace btbi_writer
