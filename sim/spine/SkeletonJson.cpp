/*
 * Turns skeleton JSON text into a new spSkeletonData. The text is first parsed into a rapidjson
 * document under a nesting limit; a Reader then walks that document section by section, checking
 * types, ranges and references, and resolving names to indices through maps it fills on the way.
 * The sections must be read in order, since slots refer to bones, skins to slots and bones, and
 * animations to bones, slots and events. A refusal stops the whole read: the half-built data is
 * freed, the caller gets null and the first message ends up in the json object's error.
 */
#include "sim/spine/SkeletonJson.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <cmath>
#include <memory>
#include <unordered_map>

#include "sim/spine/Animation.h"
#include "sim/spine/Atlas.h"
#include "sim/spine/Attachment.h"
#include "sim/spine/Extension.h"
#include "sim/spine/SkeletonData.h"

namespace {

using Value = rapidjson::Value;

// Thirty-two open levels are accepted and the thirty-third is refused. The deepest path read
// below, from the root to a key of a bone timeline, uses seven.
constexpr int kMaxNesting = 32;
constexpr rapidjson::SizeType kMaxItems = 4096;  // bones, slots, skins, attachments per skin, keys, ...
// The highest index is therefore 65534, and the cast to unsigned short in triangles() loses
// nothing.
constexpr std::size_t kMaxMeshVertices = 65535;  // indices are 16 bits
constexpr std::size_t kMaxMeshIndices = 6 * kMaxMeshVertices;
constexpr int kMaxBonesPerVertex = 8;
// The file scale is held to the same limit, so a scaled coordinate reaches at most 1e18, well
// inside the range of a float.
constexpr double kMaxMagnitude = 1e9;  // coordinates, times, angles, scales

// Passes the parser's events to the document, refusing nesting deeper than kMaxNesting.
template <typename Handler>
struct DepthLimit {
    Handler& handler;
    // Objects and arrays open at the moment, counted together.
    int depth = 0;
    bool Null() { return handler.Null(); }
    bool Bool(bool b) { return handler.Bool(b); }
    bool Int(int i) { return handler.Int(i); }
    bool Uint(unsigned i) { return handler.Uint(i); }
    bool Int64(int64_t i) { return handler.Int64(i); }
    bool Uint64(uint64_t i) { return handler.Uint64(i); }
    bool Double(double d) { return handler.Double(d); }
    bool RawNumber(const char* s, rapidjson::SizeType n, bool copy) { return handler.RawNumber(s, n, copy); }
    bool String(const char* s, rapidjson::SizeType n, bool copy) { return handler.String(s, n, copy); }
    bool Key(const char* s, rapidjson::SizeType n, bool copy) { return handler.Key(s, n, copy); }
    // Counts before testing, so a refused opening leaves depth at kMaxNesting + 1. Returning false
    // makes the parser stop with a termination error, and Generator uses the leftover depth to
    // tell this case from bad syntax.
    bool StartObject() { return ++depth <= kMaxNesting && handler.StartObject(); }
    bool EndObject(rapidjson::SizeType n) {
        --depth;
        return handler.EndObject(n);
    }
    bool StartArray() { return ++depth <= kMaxNesting && handler.StartArray(); }
    bool EndArray(rapidjson::SizeType n) {
        --depth;
        return handler.EndArray(n);
    }
};

// The callable that Document::Populate runs, with the document as its handler; this lets
// DepthLimit stand between parser and document. Returning true tells Populate to take the finished
// value as the root. The parse result is kept here because Populate does not hand it back.
struct Generator {
    const char* text;
    std::size_t length;
    rapidjson::ParseResult result;
    bool tooDeep = false;
    template <typename Handler>
    bool operator()(Handler& handler) {
        // The stream is bounded by length, so text needs no terminating zero.
        rapidjson::MemoryStream stream(text, length);
        rapidjson::Reader reader;
        DepthLimit<Handler> limited{handler};
        // The iterative parser keeps its state on its own heap stack, so nested input does not use
        // up the call stack.
        result = reader.Parse<rapidjson::kParseIterativeFlag>(stream, limited);
        tooDeep = limited.depth > kMaxNesting;
        return !result.IsError();
    }
};

// Builds one spSkeletonData and serves for one read, since read() gives data_ away at the end. The
// bool helpers share a convention: false means fail() has recorded a message, and callers pass it
// straight up. Until the release, data_ owns the finished parts, so an early return frees them
// with the reader.
class Reader {
public:
    explicit Reader(spSkeletonJson* json) : json_(json), data_(new spSkeletonData) {}

    spSkeletonData* read(const Value& root) {
        if (!root.IsObject()) return fail("the skeleton file is not a JSON object");
        // The order is a dependency: readSlots() looks in boneIndex_, readSkins() in slotIndex_
        // and the bone list, and readAnimations() in all three maps. The chain stops at the first
        // section that fails.
        if (!readSkeletonInfo(root) || !readBones(root) || !readSlots(root) || !readSkins(root) ||
            !readEvents(root) || !readAnimations(root))
            return nullptr;
        // From here the caller owns the data and frees it with spSkeletonData_dispose.
        return data_.release();
    }

    const std::string& error() const { return error_; }

private:
    // Keeps the first message and ignores later ones. The nullptr result lets methods that return
    // a pointer write "return fail(...)" directly; nullptr_t does not convert implicitly to bool,
    // so the bool methods add ", false".
    std::nullptr_t fail(const std::string& message) {
        if (error_.empty()) error_ = message;
        return nullptr;
    }

    // Optional members: absent keeps the default; present must have the right type and range.
    bool number(const Value& object, const char* key, float fallback, float* out) {
        auto member = object.FindMember(key);
        if (member == object.MemberEnd()) {
            *out = fallback;
            return true;
        }
        return toFloat(member->value, key, out);
    }

    bool toFloat(const Value& value, const char* what, float* out) {
        if (!value.IsNumber()) return fail(std::string("\"") + what + "\" must be a number"), false;
        double number = value.GetDouble();
        // The negated comparison also refuses a NaN, for which <= is false. The test runs on the
        // double, before the cast, because converting a double beyond the range of float is
        // undefined.
        if (!(std::fabs(number) <= kMaxMagnitude))
            return fail(std::string("\"") + what + "\" out of range"), false;
        *out = static_cast<float>(number);
        return true;
    }

    // Tests the value and not how it was written, so 3.0 passes as 3 while 2.5 fails the floor
    // comparison. low and high are inclusive and are checked before the cast, which would be
    // undefined for a number outside int.
    bool toInt(const Value& value, const char* what, int low, int high, int* out) {
        if (!value.IsNumber()) return fail(std::string("\"") + what + "\" must be a number"), false;
        double number = value.GetDouble();
        if (!(number >= low && number <= high) || number != std::floor(number))
            return fail(std::string("\"") + what + "\" must be a whole number in range"), false;
        *out = static_cast<int>(number);
        return true;
    }

    bool integer(const Value& object, const char* key, int fallback, int* out) {
        auto member = object.FindMember(key);
        if (member == object.MemberEnd()) {
            *out = fallback;
            return true;
        }
        // The range is that of an int without its lowest value, -2147483648, which is refused.
        return toInt(member->value, key, -2147483647, 2147483647, out);
    }

    bool boolean(const Value& object, const char* key, bool fallback, bool* out) {
        auto member = object.FindMember(key);
        if (member == object.MemberEnd()) {
            *out = fallback;
            return true;
        }
        // The numbers 0 and 1 are not taken as booleans.
        if (!member->value.IsBool()) return fail(std::string("\"") + key + "\" must be true or false"), false;
        *out = member->value.GetBool();
        return true;
    }

    // required: absent is an error; otherwise absent keeps fallback.
    bool text(const Value& object, const char* key, bool required, const std::string& fallback,
              std::string* out) {
        auto member = object.FindMember(key);
        if (member == object.MemberEnd()) {
            if (required) return fail(std::string("missing \"") + key + "\""), false;
            *out = fallback;
            return true;
        }
        // A member that is present but null is an error here; only leaving it out selects the
        // fallback.
        if (!member->value.IsString()) return fail(std::string("\"") + key + "\" must be a string"), false;
        // Passing the length keeps a string whole even when it contains a zero character.
        out->assign(member->value.GetString(), member->value.GetStringLength());
        return true;
    }

    // When the member is absent rgba is left untouched, so callers put their default in first.
    // Each pair of digits makes one channel: in "ff8000ff" the second pair gives 8 * 16 + 0 = 128,
    // and 128 / 255 is about 0.502. A bad digit may leave earlier channels already written, so the
    // values must not be used after a failure.
    bool color(const Value& object, const char* key, float* rgba) {
        auto member = object.FindMember(key);
        if (member == object.MemberEnd()) return true;
        if (!member->value.IsString() || member->value.GetStringLength() != 8)
            return fail(std::string("\"") + key + "\" must be eight hex digits rrggbbaa"), false;
        const char* digits = member->value.GetString();
        for (int i = 0; i < 4; ++i) {
            int channel = 0;
            for (int k = 0; k < 2; ++k) {
                char c = digits[i * 2 + k];
                int digit = c >= '0' && c <= '9'   ? c - '0'
                            : c >= 'a' && c <= 'f' ? c - 'a' + 10
                            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                   : -1;
                if (digit < 0)
                    return fail(std::string("\"") + key + "\" must be eight hex digits rrggbbaa"), false;
                channel = channel * 16 + digit;
            }
            rgba[i] = channel / 255.0f;
        }
        return true;
    }

    // The member as an array (absent: null), at most kMaxItems long.
    bool array(const Value& object, const char* key, const Value** out,
               rapidjson::SizeType limit = kMaxItems) {
        *out = nullptr;
        auto member = object.FindMember(key);
        // True with a null *out means absent, and the caller decides what that implies:
        // readBones() takes it as no bones, while floats() makes it an error.
        if (member == object.MemberEnd()) return true;
        if (!member->value.IsArray()) return fail(std::string("\"") + key + "\" must be an array"), false;
        if (member->value.Size() > limit)
            return fail(std::string("\"") + key + "\" has too many items"), false;
        *out = &member->value;
        return true;
    }

    // Follows the contract of array(), for objects: absent gives true and a null *out, while a
    // wrong type or too many members fails.
    bool objectMember(const Value& object, const char* key, const Value** out) {
        *out = nullptr;
        auto member = object.FindMember(key);
        if (member == object.MemberEnd()) return true;
        if (!member->value.IsObject()) return fail(std::string("\"") + key + "\" must be an object"), false;
        if (member->value.MemberCount() > kMaxItems)
            return fail(std::string("\"") + key + "\" has too many members"), false;
        *out = &member->value;
        return true;
    }

    // Calls read(name, value) for every member of members, each of which must be an object.
    template <typename Read>
    bool eachObject(const Value& members, const char* what, Read read) {
        // Repeats the count check of objectMember() because inner levels, such as the slots inside
        // a skin, come here without passing through it. members must already be known to be an
        // object, which holds both for results of objectMember() and for the values this loop
        // hands to read.
        if (members.MemberCount() > kMaxItems) return fail(std::string("too many ") + what + "s"), false;
        // A name written twice in the JSON object is visited twice, so each callback has its own
        // way of dealing with repeats.
        for (const auto& member : members.GetObject()) {
            if (!member.value.IsObject()) return fail(std::string("a ") + what + " must be an object"), false;
            if (!read(std::string(member.name.GetString(), member.name.GetStringLength()), member.value))
                return false;
        }
        return true;
    }

    // The same for the object under key (absent: nothing to read).
    template <typename Read>
    bool eachObject(const Value& object, const char* key, const char* what, Read read) {
        const Value* members;
        if (!objectMember(object, key, &members)) return false;
        return !members || eachObject(*members, what, read);
    }

    // Reads a required list and multiplies its numbers by scale. Callers pass 1 when the list
    // holds something other than plain lengths. The range check in toFloat() applies to the number
    // as written, before scaling.
    bool floats(const Value& object, const char* key, std::vector<float>* out, std::size_t limit,
                float scale) {
        const Value* list;
        if (!array(object, key, &list, static_cast<rapidjson::SizeType>(limit))) return false;
        if (!list) return fail(std::string("missing \"") + key + "\""), false;
        out->resize(list->Size());
        for (rapidjson::SizeType i = 0; i < list->Size(); ++i) {
            if (!toFloat((*list)[i], key, &(*out)[i])) return false;
            (*out)[i] *= scale;
        }
        return true;
    }

    bool readSkeletonInfo(const Value& root) {
        const Value* info;
        if (!objectMember(root, "skeleton", &info)) return false;
        if (!info) return true;
        // Width and height are stored as written, without the file scale that bones and
        // attachments take.
        return number(*info, "width", 0, &data_->width) && number(*info, "height", 0, &data_->height);
    }

    // A parent is looked up only among the bones already stored. That one rule ensures that
    // parents precede their children, which the world transform update depends on, and that no
    // bone can be its own ancestor.
    bool readBones(const Value& root) {
        const Value* bones;
        if (!array(root, "bones", &bones)) return false;
        if (!bones) return true;
        float scale = json_->scale;
        for (const Value& item : bones->GetArray()) {
            if (!item.IsObject()) return fail("a bone must be an object"), false;
            auto bone = std::make_unique<spBoneData>();
            std::string parentName;
            if (!text(item, "name", true, "", &bone->name) || !text(item, "parent", false, "", &parentName))
                return false;
            if (boneIndex_.count(bone->name)) return fail("bone name used twice: " + bone->name), false;
            // Tests for the member and not for an empty name. With "parent" given as an empty
            // string the lookup still runs, and it fails unless an earlier bone has that name.
            if (item.HasMember("parent")) {
                auto parent = boneIndex_.find(parentName);
                if (parent == boneIndex_.end())
                    return fail("parent bone not found (parents come first): " + parentName), false;
                // The raw pointer stays valid while the list grows, since the vector moves its
                // unique_ptrs and not the bones.
                bone->parent = data_->bones[static_cast<std::size_t>(parent->second)].get();
            }
            if (!number(item, "length", 0, &bone->length) || !number(item, "x", 0, &bone->x) ||
                !number(item, "y", 0, &bone->y) || !number(item, "rotation", 0, &bone->rotation) ||
                !number(item, "scaleX", 1, &bone->scaleX) || !number(item, "scaleY", 1, &bone->scaleY))
                return false;
            // Only lengths and positions take the file scale. With scale 0.5 an x of 40 becomes
            // 20, while a rotation of 90 stays 90.
            bone->length *= scale;
            bone->x *= scale;
            bone->y *= scale;
            // The current list size is the position the bone is about to take. Index and map entry
            // must be set before push_back, because the move leaves the local pointer empty.
            bone->index = static_cast<int>(data_->bones.size());
            boneIndex_[bone->name] = bone->index;
            data_->bones.push_back(std::move(bone));
        }
        return true;
    }

    bool readSlots(const Value& root) {
        const Value* slots;
        if (!array(root, "slots", &slots)) return false;
        if (!slots) return true;
        for (const Value& item : slots->GetArray()) {
            if (!item.IsObject()) return fail("a slot must be an object"), false;
            auto slot = std::make_unique<spSlotData>();
            std::string boneName;
            // The setup attachment's name is stored without a check, as the skins that could hold
            // it are read later.
            if (!text(item, "name", true, "", &slot->name) || !text(item, "bone", true, "", &boneName) ||
                !text(item, "attachment", false, "", &slot->attachmentName) ||
                !boolean(item, "additive", false, &slot->additiveBlending))
                return false;
            // Names must be unique because skins, animations and draw orders address slots by
            // name.
            if (slotIndex_.count(slot->name)) return fail("slot name used twice: " + slot->name), false;
            auto bone = boneIndex_.find(boneName);
            if (bone == boneIndex_.end()) return fail("slot bone not found: " + boneName), false;
            slot->boneData = data_->bones[static_cast<std::size_t>(bone->second)].get();
            float rgba[4] = {1, 1, 1, 1};
            if (!color(item, "color", rgba)) return false;
            slot->r = rgba[0];
            slot->g = rgba[1];
            slot->b = rgba[2];
            slot->a = rgba[3];
            slot->index = static_cast<int>(data_->slots.size());
            slotIndex_[slot->name] = slot->index;
            data_->slots.push_back(std::move(slot));
        }
        return true;
    }

    // The atlas region an attachment draws (null when reading without an atlas).
    bool region(const std::string& path, const spAtlasRegion** out) {
        *out = nullptr;
        // Reading without an atlas succeeds with a null region, and readAttachment() then leaves
        // out the setRegion calls.
        if (!json_->atlas) return true;
        *out = spAtlas_findRegion(json_->atlas, path.c_str());
        if (!*out) return fail("atlas region not found: " + path), false;
        return true;
    }

    // Reads index triples, each index from 0 to vertexCount - 1, so a mesh of four vertices takes
    // 0 to 3. vertexCount must lie between 1 and kMaxMeshVertices; both mesh branches refuse empty
    // input and limit their lists before calling this.
    bool triangles(const Value& item, std::size_t vertexCount, std::vector<unsigned short>* out) {
        const Value* list;
        if (!array(item, "triangles", &list, static_cast<rapidjson::SizeType>(kMaxMeshIndices))) return false;
        // A missing list fails, but an empty one passes as zero triples.
        if (!list || list->Size() % 3 != 0)
            return fail("mesh \"triangles\" must be a list of index triples"), false;
        out->resize(list->Size());
        for (rapidjson::SizeType i = 0; i < list->Size(); ++i) {
            int index;
            if (!toInt((*list)[i], "triangles", 0, static_cast<int>(vertexCount) - 1, &index)) return false;
            (*out)[i] = static_cast<unsigned short>(index);
        }
        return true;
    }

    // floatCount is the number of floats in "vertices", which also has two per vertex, so the
    // sizes must be equal: four vertices need eight of each. The scale of 1 keeps texture
    // coordinates as written.
    bool regionUVs(const Value& item, std::size_t floatCount, std::vector<float>* out) {
        if (!floats(item, "uvs", out, 2 * kMaxMeshVertices, 1)) return false;
        if (out->size() != floatCount) return fail("mesh \"uvs\" must give one u, v pair per vertex"), false;
        return true;
    }

    // Fills in members that both mesh types share. It must run after triangles(), because
    // trianglesCount is taken from the finished list. That count is of indices, so two triangles
    // give 6.
    template <typename Mesh>
    bool meshColorAndRegion(const Value& item, const std::string& path, Mesh* mesh) {
        float rgba[4] = {1, 1, 1, 1};
        if (!color(item, "color", rgba)) return false;
        mesh->r = rgba[0];
        mesh->g = rgba[1];
        mesh->b = rgba[2];
        mesh->a = rgba[3];
        mesh->path = path;
        mesh->trianglesCount = static_cast<int>(mesh->triangles.size());
        return true;
    }

    // Builds one attachment and passes its ownership to the caller, or returns null after fail().
    // name is the key within the skin, while path, which defaults to it, is what the atlas is
    // searched for, so attachments with different names can draw the same region.
    spAttachment* readAttachment(const Value& item, const std::string& name) {
        if (!item.IsObject()) return fail("an attachment must be an object");
        std::string type, path;
        if (!text(item, "type", false, "region", &type) || !text(item, "path", false, name, &path))
            return nullptr;
        const spAtlasRegion* atlasRegion;
        // Done before the type is examined, so with an atlas each type needs a region that exists.
        if (!region(path, &atlasRegion)) return nullptr;
        float scale = json_->scale;
        if (type == "region") {
            auto attachment = std::make_unique<spRegionAttachment>();
            // The default size is the region's original size, and it goes through the same scaling
            // below as a size written in the file. An original width of 100 with scale 0.5 gives
            // 50. Without an atlas the default is 0.
            float ownWidth = atlasRegion ? static_cast<float>(atlasRegion->originalWidth()) : 0;
            float ownHeight = atlasRegion ? static_cast<float>(atlasRegion->originalHeight()) : 0;
            float rgba[4] = {1, 1, 1, 1};
            if (!number(item, "x", 0, &attachment->x) || !number(item, "y", 0, &attachment->y) ||
                !number(item, "rotation", 0, &attachment->rotation) ||
                !number(item, "scaleX", 1, &attachment->scaleX) ||
                !number(item, "scaleY", 1, &attachment->scaleY) ||
                !number(item, "width", ownWidth, &attachment->width) ||
                !number(item, "height", ownHeight, &attachment->height) || !color(item, "color", rgba))
                return nullptr;
            attachment->x *= scale;
            attachment->y *= scale;
            attachment->width *= scale;
            attachment->height *= scale;
            attachment->r = rgba[0];
            attachment->g = rgba[1];
            attachment->b = rgba[2];
            attachment->a = rgba[3];
            attachment->path = path;
            attachment->name = name;
            // Position and size have been scaled by now, so both this call and the offset update
            // work from the final values.
            if (atlasRegion) spRegionAttachment_setRegion(attachment.get(), atlasRegion);
            spRegionAttachment_updateOffset(attachment.get());
            return attachment.release();
        }
        if (type == "mesh") {
            auto mesh = std::make_unique<spMeshAttachment>();
            if (!floats(item, "vertices", &mesh->vertices, 2 * kMaxMeshVertices, scale)) return nullptr;
            // Must come before triangles(), whose highest allowed index would be -1 for an empty
            // list, and which relies on half the size being the number of vertices.
            if (mesh->vertices.empty() || mesh->vertices.size() % 2 != 0)
                return fail("mesh \"vertices\" must be x, y pairs");
            if (!regionUVs(item, mesh->vertices.size(), &mesh->regionUVs) ||
                !triangles(item, mesh->vertices.size() / 2, &mesh->triangles) ||
                !meshColorAndRegion(item, path, mesh.get()))
                return nullptr;
            // Counts floats and not vertices, so four vertices give 8.
            mesh->verticesCount = static_cast<int>(mesh->vertices.size());
            mesh->name = name;
            // Gives uvs the same size as regionUVs. Without an atlas region the zeros remain.
            mesh->uvs.assign(mesh->regionUVs.size(), 0);
            if (atlasRegion) spMeshAttachment_setRegion(mesh.get(), atlasRegion);
            return mesh.release();
        }
        // Skinned vertices come as one flat stream: for each vertex a bone count, then bone index,
        // x, y and weight for each of its bones. The stream 2, 0, 5, 0, 0.75, 1, -3, 0, 0.25 is
        // one vertex on bones 0 and 1. With scale 1 it puts 2, 0, 1 in bones and 5, 0, 0.75, -3,
        // 0, 0.25 in weights.
        if (type == "skinnedmesh") {
            auto mesh = std::make_unique<spSkinnedMeshAttachment>();
            std::vector<float> stream;
            // Read with scale 1 because the stream mixes counts, indices and weights with
            // coordinates. Only x and y take the file scale, inside the loop below.
            if (!floats(item, "vertices", &stream, 2 * kMaxMeshVertices * (1 + 4 * kMaxBonesPerVertex), 1) ||
                !floats(item, "uvs", &mesh->regionUVs, 2 * kMaxMeshVertices, 1))
                return nullptr;
            // The number of vertices comes from the uvs, since the stream does not state it.
            // Refusing an empty list also keeps the index range in triangles() valid.
            if (mesh->regionUVs.empty() || mesh->regionUVs.size() % 2 != 0)
                return fail("skinned mesh \"uvs\" must be u, v pairs");
            std::size_t vertexCount = mesh->regionUVs.size() / 2, at = 0;
            int boneCount = static_cast<int>(data_->bones.size());
            for (std::size_t v = 0; v < vertexCount; ++v) {
                // The counts inside the stream decide how far at moves, so the size is tested
                // before the count and again before each group of four.
                if (at >= stream.size()) return fail("skinned mesh \"vertices\" ends early");
                float count = stream[at++];
                // Checked as a float before the cast. It also limits the inner loop to eight
                // passes.
                if (!(count >= 1 && count <= kMaxBonesPerVertex) || count != std::floor(count))
                    return fail("skinned mesh vertex bone count must be 1..8");
                mesh->bones.push_back(static_cast<int>(count));
                for (int k = 0; k < static_cast<int>(count); ++k) {
                    if (at + 4 > stream.size()) return fail("skinned mesh \"vertices\" ends early");
                    float bone = stream[at];
                    // The bones are complete by now, so the index can be held against their
                    // number. With at most kMaxItems bones, a float represents each index exactly.
                    if (!(bone >= 0 && bone < boneCount) || bone != std::floor(bone))
                        return fail("skinned mesh bone index out of range");
                    mesh->bones.push_back(static_cast<int>(bone));
                    mesh->weights.push_back(stream[at + 1] * scale);
                    mesh->weights.push_back(stream[at + 2] * scale);
                    mesh->weights.push_back(stream[at + 3]);
                    at += 4;
                }
            }
            // Leftover values mean that the stream and the uvs disagree on the number of vertices.
            if (at != stream.size()) return fail("skinned mesh \"vertices\" longer than its \"uvs\"");
            if (!triangles(item, vertexCount, &mesh->triangles) ||
                !meshColorAndRegion(item, path, mesh.get()))
                return nullptr;
            mesh->uvsCount = static_cast<int>(mesh->regionUVs.size());
            mesh->name = name;
            mesh->uvs.assign(mesh->regionUVs.size(), 0);
            if (atlasRegion) spSkinnedMeshAttachment_setRegion(mesh.get(), atlasRegion);
            return mesh.release();
        }
        return fail("unknown attachment type: " + type);
    }

    // Two nested eachObject() passes walk the skins and their slots, and the loop inside walks the
    // attachments. A skin joins data_ only after it has been read whole; until then the local
    // unique_ptr frees it on failure.
    bool readSkins(const Value& root) {
        return eachObject(root, "skins", "skin", [&](const std::string& skinName, const Value& slots) {
            auto skin = std::make_unique<spSkin>();
            skin->name = skinName;
            bool read =
                eachObject(slots, "skin's slot", [&](const std::string& slotName, const Value& attachments) {
                    auto slot = slotIndex_.find(slotName);
                    if (slot == slotIndex_.end()) return fail("skin slot not found: " + slotName), false;
                    for (const auto& member : attachments.GetObject()) {
                        // Counts the attachments of the whole skin, across its slots; eachObject()
                        // limits only the number of slots.
                        if (skin->attachments.size() >= kMaxItems)
                            return fail("too many attachments in skin " + skin->name), false;
                        std::string name(member.name.GetString(), member.name.GetStringLength());
                        spAttachment* attachment = readAttachment(member.value, name);
                        if (!attachment) return false;
                        // A name repeated under the same slot replaces the earlier attachment, so
                        // the last one in the file stays.
                        spSkin_addAttachment(skin.get(), slot->second, name.c_str(), attachment);
                    }
                    return true;
                });
            if (!read) return false;
            // Must come before the move, which empties skin. The object itself stays in place, so
            // the pointer remains valid. If "default" occurs twice, the first one is kept.
            if (skin->name == "default" && !data_->defaultSkin) data_->defaultSkin = skin.get();
            data_->skins.push_back(std::move(skin));
            return true;
        });
    }

    bool readEvents(const Value& root) {
        return eachObject(root, "events", "event", [&](const std::string& name, const Value& item) {
            auto event = std::make_unique<spEventData>();
            event->name = name;
            if (!integer(item, "int", 0, &event->intValue) || !number(item, "float", 0, &event->floatValue) ||
                !text(item, "string", false, "", &event->stringValue))
                return false;
            // emplace does nothing when the name is already present, so event keys use the first
            // event of that name, as spSkeletonData_findEvent does. Repeated names are accepted
            // here, unlike those of bones and slots.
            eventIndex_.emplace(name, static_cast<int>(data_->events.size()));
            data_->events.push_back(std::move(event));
            return true;
        });
    }

    // Reads the keys of one timeline: times ascending from 0, curves; calls value(key) for each.
    template <typename ReadValue>
    bool keys(const Value& list, std::vector<float>* times, std::vector<spCurveType>* curves, float* duration,
              ReadValue readValue) {
        // Refusing an empty list is what makes times->back() valid after the loop.
        // readAnimations() leaves out empty draw order and event lists before they get here.
        if (!list.IsArray() || list.Empty())
            return fail("a timeline must be a non-empty array of keys"), false;
        // Needed because the key lists of bones and slots arrive without passing through array().
        if (list.Size() > kMaxItems) return fail("a timeline has too many keys"), false;
        for (const Value& key : list.GetArray()) {
            if (!key.IsObject()) return fail("a key must be an object"), false;
            float time;
            if (!number(key, "time", 0, &time)) return false;
            // Equal times are allowed: 0, 0.5, 0.5 passes and 0, 0.5, 0.4 does not. A key without
            // "time" counts as 0, so it is refused after a later time.
            if (time < 0 || (!times->empty() && time < times->back()))
                return fail("key times must be ascending from 0"), false;
            // Must precede readValue, because readEventKeys() takes the current key's time from
            // times.back().
            times->push_back(time);
            // Attachment, draw order and event timelines pass null, and a "curve" in their keys is
            // then ignored.
            if (curves) {
                std::string curve;
                if (!text(key, "curve", false, "linear", &curve)) return false;
                if (curve != "linear" && curve != "stepped")
                    return fail("a curve is \"linear\" or \"stepped\": " + curve), false;
                curves->push_back(curve == "stepped" ? SP_CURVE_STEPPED : SP_CURVE_LINEAR);
            }
            if (!readValue(key)) return false;
        }
        // A timeline can raise the duration but not lower it, so with timelines ending at 1.2 and
        // 0.8 it is at least 1.2, whichever is read first.
        if (times->back() > *duration) *duration = times->back();
        return true;
    }

    // Each bone's object maps a timeline type to its keys, and each entry becomes one timeline of
    // the animation. An unknown type fails the read, so a misspelt one is not silently dropped.
    bool readBoneTimelines(const Value& bones, spAnimation* animation) {
        return eachObject(
            bones, "bone's timeline list", [&](const std::string& boneName, const Value& timelines) {
                auto bone = boneIndex_.find(boneName);
                if (bone == boneIndex_.end()) return fail("animated bone not found: " + boneName), false;
                float scale = json_->scale;
                for (const auto& member : timelines.GetObject()) {
                    std::string type(member.name.GetString(), member.name.GetStringLength());
                    if (type == "rotate") {
                        auto timeline = std::make_unique<spRotateTimeline>();
                        timeline->boneIndex = bone->second;
                        if (!keys(member.value, &timeline->times, &timeline->curves, &animation->duration,
                                  [&](const Value& key) {
                                      float angle;
                                      if (!number(key, "angle", 0, &angle)) return false;
                                      // One angle per key keeps angles in step with times and
                                      // curves.
                                      timeline->angles.push_back(angle);
                                      return true;
                                  }))
                            return false;
                        animation->timelines.push_back(std::move(timeline));
                    } else if (type == "translate" || type == "scale") {
                        bool translate = type == "translate";
                        // Translate and scale share the keys() call below through this base
                        // pointer. The concrete timeline is made first, while its boneIndex and
                        // values can still be reached by type.
                        std::unique_ptr<spCurveTimeline> timeline;
                        std::vector<float>* values;
                        if (translate) {
                            auto t = std::make_unique<spTranslateTimeline>();
                            t->boneIndex = bone->second;
                            // Points into the timeline object, which stays where it is when its
                            // unique_ptr is moved.
                            values = &t->values;
                            timeline = std::move(t);
                        } else {
                            auto t = std::make_unique<spScaleTimeline>();
                            t->boneIndex = bone->second;
                            values = &t->values;
                            timeline = std::move(t);
                        }
                        // A missing coordinate is 0 for translate and 1 for scale. Only
                        // translation is a length, so only it takes the file scale: with scale
                        // 0.5, a translate key of x 10 and y 4 is stored as 5 and 2.
                        float fallback = translate ? 0 : 1, factor = translate ? scale : 1;
                        if (!keys(member.value, &timeline->times, &timeline->curves, &animation->duration,
                                  [&](const Value& key) {
                                      float x, y;
                                      if (!number(key, "x", fallback, &x) || !number(key, "y", fallback, &y))
                                          return false;
                                      values->push_back(x * factor);
                                      values->push_back(y * factor);
                                      return true;
                                  }))
                            return false;
                        animation->timelines.push_back(std::move(timeline));
                    } else {
                        return fail("unknown bone timeline: " + type), false;
                    }
                }
                return true;
            });
    }

    bool readSlotTimelines(const Value& slots, spAnimation* animation) {
        return eachObject(
            slots, "slot's timeline list", [&](const std::string& slotName, const Value& timelines) {
                auto slot = slotIndex_.find(slotName);
                if (slot == slotIndex_.end()) return fail("animated slot not found: " + slotName), false;
                for (const auto& member : timelines.GetObject()) {
                    std::string type(member.name.GetString(), member.name.GetStringLength());
                    if (type == "color") {
                        auto timeline = std::make_unique<spColorTimeline>();
                        timeline->slotIndex = slot->second;
                        if (!keys(member.value, &timeline->times, &timeline->curves, &animation->duration,
                                  [&](const Value& key) {
                                      float rgba[4] = {1, 1, 1, 1};
                                      if (!color(key, "color", rgba)) return false;
                                      // Four floats for each key, so the colour of key i starts at
                                      // values[4 * i].
                                      timeline->values.insert(timeline->values.end(), rgba, rgba + 4);
                                      return true;
                                  }))
                            return false;
                        animation->timelines.push_back(std::move(timeline));
                    } else if (type == "attachment") {
                        auto timeline = std::make_unique<spAttachmentTimeline>();
                        timeline->slotIndex = slot->second;
                        if (!keys(member.value, &timeline->times, nullptr, &animation->duration,
                                  [&](const Value& key) {
                                      auto name = key.FindMember("name");
                                      // A missing name and an explicit null both store an empty
                                      // string, so names keeps one entry for each time.
                                      if (name == key.MemberEnd() || name->value.IsNull()) {
                                          timeline->names.emplace_back();
                                          return true;
                                      }
                                      if (!name->value.IsString())
                                          return fail("an attachment key's \"name\" is a string or null"),
                                                 false;
                                      // The name is stored without looking for it in a skin.
                                      timeline->names.emplace_back(name->value.GetString(),
                                                                   name->value.GetStringLength());
                                      return true;
                                  }))
                            return false;
                        animation->timelines.push_back(std::move(timeline));
                    } else {
                        return fail("unknown slot timeline: " + type), false;
                    }
                }
                return true;
            });
    }

    bool readDrawOrder(const Value& list, spAnimation* animation) {
        auto timeline = std::make_unique<spDrawOrderTimeline>();
        std::size_t slotCount = data_->slots.size();
        if (!keys(list, &timeline->times, nullptr, &animation->duration, [&](const Value& key) {
                const Value* order;
                if (!array(key, "order", &order)) return false;
                // Added before the order is examined, so a key without "order" still gets an
                // entry, an empty list, and drawOrders stays parallel to times.
                timeline->drawOrders.emplace_back();
                if (!order) return true;
                // The right length and no repeats together mean that each slot occurs exactly
                // once. With slots a, b, c at 0, 1, 2, the order c, a, b is stored as 2, 0, 1.
                if (order->Size() != slotCount) return fail("a draw order must name every slot once"), false;
                std::vector<bool> seen(slotCount, false);
                for (const Value& name : order->GetArray()) {
                    if (!name.IsString()) return fail("a draw order lists slot names"), false;
                    auto slot = slotIndex_.find(std::string(name.GetString(), name.GetStringLength()));
                    if (slot == slotIndex_.end() || seen[static_cast<std::size_t>(slot->second)])
                        return fail("a draw order must name every slot once"), false;
                    seen[static_cast<std::size_t>(slot->second)] = true;
                    timeline->drawOrders.back().push_back(slot->second);
                }
                return true;
            }))
            return false;
        animation->timelines.push_back(std::move(timeline));
        return true;
    }

    bool readEventKeys(const Value& list, spAnimation* animation) {
        auto timeline = std::make_unique<spEventTimeline>();
        // A local list for the order check in keys(); each event carries its own copy of the time.
        std::vector<float> times;
        if (!keys(list, &times, nullptr, &animation->duration, [&](const Value& key) {
                std::string name;
                if (!text(key, "name", true, "", &name)) return false;
                auto found = eventIndex_.find(name);
                if (found == eventIndex_.end()) return fail("event not found: " + name), false;
                spEventData* data = data_->events[static_cast<std::size_t>(found->second)].get();
                auto event = std::make_unique<spEvent>();
                event->data = data;
                event->time = times.back();
                // A key starts from the values of its event definition and overrides those it
                // gives itself. With a definition of int 5 and a key that gives only "float" 2,
                // the result is int 5 and float 2.
                if (!integer(key, "int", data->intValue, &event->intValue) ||
                    !number(key, "float", data->floatValue, &event->floatValue) ||
                    !text(key, "string", false, data->stringValue, &event->stringValue))
                    return false;
                timeline->events.push_back(std::move(event));
                return true;
            }))
            return false;
        animation->timelines.push_back(std::move(timeline));
        return true;
    }

    bool readAnimations(const Value& root) {
        return eachObject(root, "animations", "animation", [&](const std::string& name, const Value& item) {
            auto animation = std::make_unique<spAnimation>();
            animation->name = name;
            const Value *bones, *slots, *drawOrder, *events;
            if (!objectMember(item, "bones", &bones) || !objectMember(item, "slots", &slots) ||
                !array(item, "drawOrder", &drawOrder) || !array(item, "events", &events))
                return false;
            // Empty lists are passed over because keys() refuses them. The order of these calls is
            // also the order of the timelines in the animation: bones, slots, draw order, events.
            if ((bones && !readBoneTimelines(*bones, animation.get())) ||
                (slots && !readSlotTimelines(*slots, animation.get())) ||
                (drawOrder && !drawOrder->Empty() && !readDrawOrder(*drawOrder, animation.get())) ||
                (events && !events->Empty() && !readEventKeys(*events, animation.get())))
                return false;
            data_->animations.push_back(std::move(animation));
            return true;
        });
    }

    // Not owned. It supplies the scale and the atlas and must outlive the reader.
    spSkeletonJson* json_;
    std::unique_ptr<spSkeletonData> data_;
    std::string error_;
    std::unordered_map<std::string, int> boneIndex_, slotIndex_, eventIndex_;  // first of each name
};

// Where a parse error stands, as a person finds it in an editor: "line L, column C" (from 1).
std::string placeOf(const char* text, std::size_t size, std::size_t offset) {
    // Keeps the loop inside the text.
    if (offset > size) offset = size;
    std::size_t line = 1, lineStart = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(offset - lineStart + 1);
}

}  // namespace

// atlas may be null, in which case attachments load without regions. The scale is taken from this
// object during a read, so it has to be set before reading.
spSkeletonJson* spSkeletonJson_create(spAtlas* atlas) {
    auto* json = new spSkeletonJson;
    json->atlas = atlas;
    return json;
}

void spSkeletonJson_dispose(spSkeletonJson* json) {
    delete json;
}

spSkeletonData* spSkeletonJson_readSkeletonData(spSkeletonJson* json, const char* text, int length) {
    // After a successful read the error is empty, with no message left from an earlier one.
    json->error.clear();
    // A negative length has to be refused before the casts to size_t below, which would turn it
    // into a huge one.
    if (!text || length <= 0 || length > SP_MAX_FILE_BYTES) {
        json->error = "skeleton text empty or too large";
        return nullptr;
    }
    // The reader multiplies by the scale without further checks, so it is tested once here. The
    // negated form refuses a NaN as well.
    if (!(std::fabs(json->scale) <= kMaxMagnitude)) {
        json->error = "scale out of range";
        return nullptr;
    }
    rapidjson::Document document;
    Generator generator{text, static_cast<std::size_t>(length), {}};
    document.Populate(generator);
    // After a parse error Populate has not set a root, so the document must not go on to the
    // reader.
    if (generator.result.IsError()) {
        // A refusal by DepthLimit reaches rapidjson as a general termination error, so it gets a
        // message of its own.
        json->error = generator.tooDeep
                          ? std::string("JSON nested too deeply")
                          : "not valid JSON: " +
                                placeOf(text, static_cast<std::size_t>(length), generator.result.Offset()) +
                                ": " + rapidjson::GetParseError_En(generator.result.Code());
        return nullptr;
    }
    Reader reader(json);
    spSkeletonData* data = reader.read(document);
    // The message belongs to the reader, so it is taken before the reader is destroyed on return.
    if (!data) json->error = reader.error();
    return data;
}

spSkeletonData* spSkeletonJson_readSkeletonDataFile(spSkeletonJson* json, const char* path) {
    json->error.clear();
    if (!path) {
        json->error = "no skeleton path";
        return nullptr;
    }
    int length = 0;
    char* text = spGetHostHooks()->readWholeFile(path, &length);
    if (!text || length <= 0) {
        // A buffer that comes back with a length of 0 is still released.
        spFree(text);
        json->error = std::string("cannot read skeleton file ") + path;
        return nullptr;
    }
    spSkeletonData* data = spSkeletonJson_readSkeletonData(json, text, length);
    // The text can go at once, because the skeleton data holds its own copies of the names and
    // numbers.
    spFree(text);
    return data;
}
