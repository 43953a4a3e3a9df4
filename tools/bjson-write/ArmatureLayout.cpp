#include "tools/bjson-write/ArmatureLayout.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <unordered_set>
#include <utility>

namespace bjson_write {
namespace {

using rapidjson::Value;
using Allocator = rapidjson::Document::AllocatorType;

// What the JSON reader takes for an absent version.
constexpr double kDefaultVersion = 0.1;
// What the JSON reader takes for an absent colour channel.
constexpr double kDefaultChannel = 255;

bool isContainer(const Value& value) {
    return value.IsObject() || value.IsArray();
}

bool named(const Value& name, const char* key) {
    return name.GetStringLength() == std::strlen(key) &&
           std::memcmp(name.GetString(), key, name.GetStringLength()) == 0;
}

// Values are moved out of the parsed document, never copied: a copy would recurse as deep as the
// input nests, and the writer is the one to refuse a document nested too deep.
class Arranger {
public:
    explicit Arranger(Allocator& allocator) : _allocator(allocator) {}

    Value root(Value& source) {
        Placed out(*this);
        // The JSON reader takes the scale first, then every armature, animation and texture in that
        // order (the animations read with the last armature's version); the binary reader follows
        // the file's order.
        out.take(source, "content_scale");
        out.take(source, "armature_data", [&](Value& v) { return eachElement(v, &Arranger::armature); });
        out.take(source, "animation_data", [&](Value& v) { return eachElement(v, &Arranger::animation); });
        out.take(source, "texture_data", [&](Value& v) { return eachElement(v, &Arranger::texture); });
        out.take(source, "config_file_path");
        out.takeRest(source);
        return out.done();
    }

private:
    using Arrange = std::function<Value(Value&)>;

    // An object being built: each member name once, the first one given (the one the JSON reader
    // reads; the binary reader would read some names again).
    class Placed {
    public:
        explicit Placed(Arranger& arranger) : _arranger(arranger) {}

        void put(const char* key, Value value) {
            if (!_names.insert(key).second) return;
            _object.AddMember(_arranger.text(key), value, _arranger._allocator);
        }
        // The source's first member of that name, arranged.
        void take(Value& source, const char* key, const Arrange& arrange = nullptr) {
            if (Value* value = find(source, key)) put(key, arrange ? arrange(*value) : std::move(*value));
        }
        // The members not taken yet, in their order; `arrange` gets each with its name.
        void takeRest(Value& source,
                      const std::function<Value(const Value& name, Value&)>& arrange = nullptr) {
            if (!source.IsObject()) return;
            for (auto member = source.MemberBegin(); member != source.MemberEnd(); ++member) {
                if (!_names.emplace(member->name.GetString(), member->name.GetStringLength()).second)
                    continue;
                Value value = arrange ? arrange(member->name, member->value) : std::move(member->value);
                _object.AddMember(member->name, value, _arranger._allocator);
            }
        }
        Value done() { return std::move(_object); }

    private:
        Arranger& _arranger;
        Value _object{rapidjson::kObjectType};
        std::unordered_set<std::string> _names;
    };

    Value text(const char* value) {
        return Value(value, static_cast<rapidjson::SizeType>(std::strlen(value)), _allocator);
    }

    static Value* find(Value& object, const char* key) {
        if (!object.IsObject()) return nullptr;
        for (auto member = object.MemberBegin(); member != object.MemberEnd(); ++member)
            if (named(member->name, key)) return &member->value;
        return nullptr;
    }

    Value eachElement(Value& array, Value (Arranger::*arrange)(Value&)) {
        if (!array.IsArray()) return std::move(array);
        for (Value& element : array.GetArray()) element = (this->*arrange)(element);
        return std::move(array);
    }

    static Value numberOr(Value* value, double fallback) {
        return value && value->IsNumber() ? std::move(*value) : Value(fallback);
    }
    Value stringOr(Value* value, const char* fallback) {
        return value && value->IsString() ? std::move(*value) : text(fallback);
    }

    // Version, name and bones at positions 1 to 3. Position 0 is not read; the editor keeps the
    // version's text there.
    Value armature(Value& source) {
        Placed out(*this);
        Value* version = find(source, "version");
        const double number = version && version->IsNumber() ? version->GetDouble() : kDefaultVersion;
        if (Value* given = find(source, "strVersion")) {
            out.put("strVersion", std::move(*given));
        } else {
            char buffer[32];
            const auto written = std::to_chars(buffer, buffer + sizeof(buffer) - 1, number);
            *written.ptr = '\0';
            out.put("strVersion", text(buffer));
        }
        out.put("version", Value(number));
        out.put("name", stringOr(find(source, "name"), ""));
        Value* bones = find(source, "bone_data");
        out.put("bone_data", bones && bones->IsArray() ? eachElement(*bones, &Arranger::bone)
                                                       : Value(rapidjson::kArrayType));
        out.takeRest(source);
        return out.done();
    }

    // Plain values before objects and arrays: in a file before version 1.1 the binary reader takes
    // a bone's or a frame's first child for its colour when that child has children, and the JSON
    // reader finds no colour in an object. A record of objects and arrays only leads with "z": 0,
    // the order both readers take when it is absent (or not a number).
    Value scalarsFirst(Value object) {
        Value out(rapidjson::kObjectType);
        const bool anyScalar = std::any_of(object.MemberBegin(), object.MemberEnd(),
                                           [](const auto& member) { return !isContainer(member.value); });
        if (!anyScalar && object.MemberCount() > 0) {
            out.AddMember(text("z"), Value(0), _allocator);
            object.RemoveMember("z");
        }
        for (const bool containers : {false, true}) {
            for (auto member = object.MemberBegin(); member != object.MemberEnd(); ++member) {
                if (isContainer(member->value) == containers)
                    out.AddMember(member->name, member->value, _allocator);
            }
        }
        return out;
    }

    Value bone(Value& source) {
        if (!source.IsObject()) return std::move(source);
        Placed out(*this);
        out.takeRest(source, [&](const Value& name, Value& value) {
            if (named(name, "display_data")) return eachElement(value, &Arranger::display);
            if (named(name, "color")) return colour(value);
            return std::move(value);
        });
        return scalarsFirst(out.done());
    }

    // Name, kind and skin at positions 0 to 2; a sprite display is read only with a skin element.
    Value display(Value& source) {
        Placed out(*this);
        out.put("name", stringOr(find(source, "name"), ""));
        out.put("displayType", numberOr(find(source, "displayType"), 0));
        Value* skins = find(source, "skin_data");
        if (skins && skins->IsArray() && !skins->Empty()) {
            out.put("skin_data", std::move(*skins));
        } else {
            Value defaultSkin(rapidjson::kArrayType);
            defaultSkin.PushBack(Value(rapidjson::kObjectType), _allocator);
            out.put("skin_data", std::move(defaultSkin));
        }
        out.takeRest(source);
        return out.done();
    }

    // Exactly alpha, red, green and blue, in that order.
    Value colour(Value& source) {
        if (!source.IsObject()) return std::move(source);
        Placed out(*this);
        for (const char* channel : {"a", "r", "g", "b"})
            out.put(channel, numberOr(find(source, channel), kDefaultChannel));
        return out.done();
    }

    Value animation(Value& source) { return withMember(source, "mov_data", &Arranger::movement); }

    // The JSON reader takes a movement's "sc" only beside a "dr"; the binary reader takes it alone too.
    Value movement(Value& source) {
        if (source.IsObject() && !find(source, "dr")) {
            while (source.RemoveMember("sc")) {
            }
        }
        return withMember(source, "mov_bone_data", &Arranger::track);
    }
    Value track(Value& source) { return withMember(source, "frame_data", &Arranger::frame); }

    Value frame(Value& source) {
        if (!source.IsObject()) return std::move(source);
        Placed out(*this);
        out.takeRest(source, [&](const Value& name, Value& value) {
            return named(name, "color") ? colour(value) : std::move(value);
        });
        return scalarsFirst(out.done());
    }

    // A pivot the JSON leaves out is 0 to the JSON reader and 0.5 to the binary one: it is written.
    Value texture(Value& source) {
        if (!source.IsObject()) return std::move(source);
        Value arranged = withMember(source, "contour_data", &Arranger::contour);
        Placed out(*this);
        out.put("pX", numberOr(find(arranged, "pX"), 0));
        out.put("pY", numberOr(find(arranged, "pY"), 0));
        out.takeRest(arranged);
        return out.done();
    }
    Value contour(Value& source) { return withMember(source, "vertex", &Arranger::vertex); }

    // x and y at positions 0 and 1.
    Value vertex(Value& source) {
        Placed out(*this);
        out.put("x", numberOr(find(source, "x"), 0));
        out.put("y", numberOr(find(source, "y"), 0));
        out.takeRest(source);
        return out.done();
    }

    // The object with the elements of its array member `key` arranged.
    Value withMember(Value& source, const char* key, Value (Arranger::*arrange)(Value&)) {
        if (!source.IsObject()) return std::move(source);
        Placed out(*this);
        out.takeRest(source, [&](const Value& name, Value& value) {
            return named(name, key) ? eachElement(value, arrange) : std::move(value);
        });
        return out.done();
    }

    Allocator& _allocator;
};

}  // namespace

bool isArmatureDocument(const rapidjson::Value& root) {
    return root.IsObject() && root.HasMember("armature_data");
}

void arrangeArmatureDocument(rapidjson::Document* document) {
    Value arranged = Arranger(document->GetAllocator()).root(*document);
    static_cast<Value&>(*document) = arranged;
}

}  // namespace bjson_write
