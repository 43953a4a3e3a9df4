// The JSON form of armature data files (".json", ".ExportJson"): the same records the XML form
// makes, under the editor's JSON key names. The binary form of the data uses the same names.

#include <rapidjson/document.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bolt/editor-support/armature/ArmatureDataManager.h"
#include "bolt/editor-support/armature/data/AnimationData.h"
#include "bolt/editor-support/armature/data/ArmatureData.h"
#include "bolt/editor-support/armature/data/DisplayData.h"
#include "bolt/editor-support/armature/data/TextureData.h"
#include "bolt/editor-support/armature/data/detail/CreateRecord.h"
#include "bolt/editor-support/armature/loading/DataReaderHelper.h"
#include "bolt/editor-support/layout/json/JsonAccessor.h"
#include "bolt/foundation/JsonText.h"
#include "bolt/foundation/Log.h"

namespace studio {

// Named, not anonymous: the library is built in unity batches.
namespace armature_json_detail {

using rapidjson::Value;

// The data version from which a node's colour is its "color" member (before, element 0 of a
// node given as an array).
constexpr float kColorMemberVersion = 1.1f;

// One file's read. The accessor holds no state: an instance of its own keeps the loader thread
// off the shared one.
class JsonArmatureReader {
public:
    // Borrows the context, which must outlive the reader; loadJsonContent keeps the reader only
    // for a single call.
    explicit JsonArmatureReader(LoadContext* context) : _context(context) {}

    // To be called once for a parsed document, whose values must stay alive until it returns.
    void read(const Value& root);

private:
    // Each of these returns null once the file's records are used up, and otherwise a new record
    // that the caller has to take over.
    ArmatureData* readArmature(const Value& value);
    BoneData* readBone(const Value& value);
    DisplayData* readDisplay(const Value& value);
    AnimationData* readAnimation(const Value& value);
    MovementData* readMovement(const Value& value);
    MovementBoneData* readMovementBone(const Value& value);
    FrameData* readFrame(const Value& value);
    TextureData* readTexture(const Value& value);
    ContourData* readContour(const Value& value);
    // Fills the part that bones and frames have in common. It makes no record, so it takes none
    // from the allowance.
    void readNodeTransform(const Value& value, BaseData* node);

    // A missing text becomes an empty string, because building a std::string from a null pointer
    // is undefined.
    std::string text(const Value& value, const char* key) {
        const char* found = _json.getStringValue(value, key);
        return found ? std::string(found) : std::string();
    }
    // Each element of the array `key` in order; a missing array has none.
    template <class Visit>
    void forEachElement(const Value& value, const char* key, Visit visit) {
        // A value of another type under the key is treated like a missing one: the IsArray test
        // covers both.
        const Value& array = _json.getSubValue(value, key);
        if (!array.IsArray()) return;
        // The visitor cannot end the loop. Where reading should stop early, as for a track's
        // frames, the loop is written out instead.
        for (const Value& element : array.GetArray()) visit(element);
    }

    // Shared by all the readers: it holds the scale and version they read under, the allowance of
    // records, and what is handed over.
    LoadContext* _context;
    JsonAccessor _json;
};

// Looks up each part by key, so the order of the members in the file does not matter. The order of
// the calls does: the scale comes before everything that uses it, and armatures come before
// animations because readArmature sets the data version that readFrame and finishTrack go by.
void JsonArmatureReader::read(const Value& root) {
    _context->contentScale = _json.getFloatValue(root, "content_scale", 1.0f);
    forEachElement(root, "armature_data", [this](const Value& element) {
        // The record is not wrapped in an Owned here; handOver is responsible for it from this
        // call on.
        if (ArmatureData* armature = readArmature(element)) DataReaderHelper::handOver(armature, _context);
    });
    forEachElement(root, "animation_data", [this](const Value& element) {
        if (AnimationData* animation = readAnimation(element)) DataReaderHelper::handOver(animation, _context);
    });
    forEachElement(root, "texture_data", [this](const Value& element) {
        if (TextureData* texture = readTexture(element)) DataReaderHelper::handOver(texture, _context);
    });

    if (!DataReaderHelper::autoLoadsSpriteSheets(_context)) return;
    // Names come after the records and share their allowance, so a file that has used it up adds
    // no sheets.
    const int count = _json.getArrayCount(root, "config_file_path");
    for (int i = 0; i < count; ++i) {
        const char* name = _json.getStringValueFromArray(root, "config_file_path", static_cast<unsigned>(i));
        // An entry that is not a name ends the list.
        if (!name || !DataReaderHelper::takeRecord(_context)) break;
        DataReaderHelper::addListedSpriteSheet(name, _context);
    }
}

void JsonArmatureReader::readNodeTransform(const Value& value, BaseData* node) {
    // Applies to x and y only; skew, scale and order are stored as written.
    const float scale = _context->contentScale;
    node->x = _json.getFloatValue(value, "x") * scale;
    node->y = _json.getFloatValue(value, "y") * scale;
    node->zOrder = _json.getIntValue(value, "z");
    node->skewX = _json.getFloatValue(value, "kX");
    node->skewY = _json.getFloatValue(value, "kY");
    // The default is given as 1 because an absent scale means the natural size; a 0 would make the
    // node vanish.
    node->scaleX = _json.getFloatValue(value, "cX", 1.0f);
    node->scaleY = _json.getFloatValue(value, "cY", 1.0f);

    const Value* color = nullptr;
    if (_context->dataVersion < kColorMemberVersion) {
        // RapidJSON allows an index only within the array, so the emptiness test has to come
        // before value[0].
        if (value.IsArray() && !value.Empty()) color = &value[0];
    } else {
        const Value& member = _json.getSubValue(value, "color");
        // Points into the parsed document and so is used only within this call. Anything but an
        // object counts as no colour.
        if (member.IsObject()) color = &member;
    }
    if (!color) return;
    // An absent channel is a full one.
    node->alpha = _json.getIntValue(*color, "a", 255);
    node->red = _json.getIntValue(*color, "r", 255);
    node->green = _json.getIntValue(*color, "g", 255);
    node->blue = _json.getIntValue(*color, "b", 255);
    // Reached only when a colour was found; without one the early return leaves the channels and
    // this flag as the new record had them.
    node->hasColor = true;
}

// Makes the armature with its bones and sets the version under which the rest of the file is read,
// until another armature sets it again.
ArmatureData* JsonArmatureReader::readArmature(const Value& value) {
    if (!DataReaderHelper::takeRecord(_context)) return nullptr;
    auto armature = detail::newRecord<ArmatureData>();
    armature->name = text(value, "name");
    // Read before the bones: their colours depend on it.
    armature->dataVersion = _json.getFloatValue(value, "version", 0.1f);
    // Bones, frames and tracks see the version only through the context. A file that names none
    // counts as 0.1, so its colours are looked for in element 0 of an array and its frames carry
    // durations.
    _context->dataVersion = armature->dataVersion;
    forEachElement(value, "bone_data", [&](const Value& element) {
        // Owned gives up its claim at the end of each visit, whether the bone was added or not, so
        // a failed read leaks nothing.
        detail::Owned<BoneData> bone(readBone(element));
        if (bone) armature->addBoneData(bone.get());
    });
    return armature.release();
}

// The transform needs the version set by readArmature, so a bone must not be read before its
// armature's version is known.
BoneData* JsonArmatureReader::readBone(const Value& value) {
    if (!DataReaderHelper::takeRecord(_context)) return nullptr;
    auto bone = detail::newRecord<BoneData>();
    readNodeTransform(value, bone.get());
    bone->name = text(value, "name");
    bone->parentName = text(value, "parent");
    forEachElement(value, "display_data", [&](const Value& element) {
        detail::Owned<DisplayData> display(readDisplay(element));
        if (display) bone->addDisplayData(display.get());
    });
    return bone.release();
}

// The record is taken before the kind is known, so every display costs one, whichever branch makes
// it.
DisplayData* JsonArmatureReader::readDisplay(const Value& value) {
    if (!DataReaderHelper::takeRecord(_context)) return nullptr;
    // A display without a kind is read as a sprite, name and skin included, unlike one with an
    // unknown kind, which gets neither.
    const int displayType = _json.getIntValue(value, "displayType", DISPLAY_SPRITE);
    detail::Owned<DisplayData> display;
    switch (displayType) {
        case DISPLAY_ARMATURE:
            display = detail::newRecord<ArmatureDisplayData>();
            display->displayName = text(value, "name");
            break;
        case DISPLAY_PARTICLE: {
            display = detail::newRecord<ParticleDisplayData>();
            // The property list sits next to the data file; one leading elsewhere is not used.
            std::string path;
            // The name is set only if listedFilePath accepts the entry; otherwise the display is
            // still returned, with no name.
            if (DataReaderHelper::listedFilePath(text(value, "plist"), *_context, &path)) display->displayName = path;
            break;
        }
        case DISPLAY_SPRITE: {
            auto sprite = detail::newRecord<SpriteDisplayData>();
            sprite->displayName = text(value, "name");
            // Only the first skin is read. Without one the sprite is kept and its skinTransform
            // stays as newly made.
            const Value& skin = _json.getSubValueFromArray(value, "skin_data", 0);
            if (_json.isValid(skin)) {
                BaseData& transform = sprite->skinTransform;
                // Scaled in the same way as a node's position: an x of 40 under a content scale of
                // 0.5 is stored as 20.
                transform.x = _json.getFloatValue(skin, "x") * _context->contentScale;
                transform.y = _json.getFloatValue(skin, "y") * _context->contentScale;
                transform.scaleX = _json.getFloatValue(skin, "cX", 1.0f);
                transform.scaleY = _json.getFloatValue(skin, "cY", 1.0f);
                // An absent skew is none, as for bones and frames and in the binary form.
                transform.skewX = _json.getFloatValue(skin, "kX");
                transform.skewY = _json.getFloatValue(skin, "kY");
            }
            // The sprite was held under its own type to reach skinTransform; here ownership moves
            // to the base pointer that all branches share.
            display.reset(sprite.release());
            break;
        }
        default:
            // An unknown kind shows as a sprite and keeps its number.
            display = detail::newRecord<SpriteDisplayData>();
            break;
    }
    // Set after the switch, so it holds for every branch and overrides whatever the record's
    // constructor chose.
    display->displayType = displayType;
    return display.release();
}

// The name and the movements are all an animation holds here; the timing sits in the movements and
// their tracks.
AnimationData* JsonArmatureReader::readAnimation(const Value& value) {
    if (!DataReaderHelper::takeRecord(_context)) return nullptr;
    auto animation = detail::newRecord<AnimationData>();
    animation->name = text(value, "name");
    forEachElement(value, "mov_data", [&](const Value& element) {
        detail::Owned<MovementData> movement(readMovement(element));
        if (movement) animation->addMovement(movement.get());
    });
    return animation.release();
}

MovementData* JsonArmatureReader::readMovement(const Value& value) {
    if (!DataReaderHelper::takeRecord(_context)) return nullptr;
    auto movement = detail::newRecord<MovementData>();
    // A movement loops unless the file says otherwise.
    movement->loop = _json.getBoolValue(value, "lp", true);
    // These lengths pass through frameCount, which holds them to the range of a frame count,
    // before anything is computed from them.
    movement->durationTween = DataReaderHelper::frameCount(_json.getIntValue(value, "drTW"));
    movement->durationTo = DataReaderHelper::frameCount(_json.getIntValue(value, "to"));
    movement->duration = DataReaderHelper::frameCount(_json.getIntValue(value, "dr"));
    // The speed goes with a duration: a movement without one plays at the normal speed.
    movement->scale = _json.hasMember(value, "dr") ? _json.getFloatValue(value, "sc", 1.0f) : 1.0f;
    movement->easingType = _json.getIntValue(value, "twE");
    movement->name = text(value, "name");
    forEachElement(value, "mov_bone_data", [&](const Value& element) {
        detail::Owned<MovementBoneData> track(readMovementBone(element));
        if (track) movement->addMovementBoneData(track.get());
    });
    return movement.release();
}

// Reads the frames first and leaves the work that depends on the whole track to finishTrack.
MovementBoneData* JsonArmatureReader::readMovementBone(const Value& value) {
    if (!DataReaderHelper::takeRecord(_context)) return nullptr;
    auto track = detail::newRecord<MovementBoneData>();
    track->delay = _json.getFloatValue(value, "dl");
    track->name = text(value, "name");
    const Value& frames = _json.getSubValue(value, "frame_data");
    if (frames.IsArray()) {
        for (const Value& element : frames.GetArray()) {
            detail::Owned<FrameData> frame(readFrame(element));
            // A null frame means the records are used up, so the frames read so far are kept and
            // the rest are dropped.
            if (!frame) break;
            track->addFrameData(frame.get());
        }
    }
    // Must follow the loop, as it works on the finished list. It is called even when there are no
    // frames, and is given the context because what it does depends on the data version.
    DataReaderHelper::finishTrack(track.get(), *_context);
    return track.release();
}

// Each absent key has a default: a frame with no keys at all is tweened, has no event and uses 1
// and 771 for blending.
FrameData* JsonArmatureReader::readFrame(const Value& value) {
    if (!DataReaderHelper::takeRecord(_context)) return nullptr;
    auto frame = detail::newRecord<FrameData>();
    readNodeTransform(value, frame.get());
    frame->easingType = _json.getIntValue(value, "twE");
    frame->displayIndex = _json.getIntValue(value, "dI");
    frame->blendFunc.src = static_cast<uint32_t>(_json.getIntValue(value, "bd_src", 1));
    frame->blendFunc.dst = static_cast<uint32_t>(_json.getIntValue(value, "bd_dst", 771));
    frame->tweened = _json.getBoolValue(value, "tweenFrame", true);
    frame->eventName = text(value, "evt");
    // Older data gives each frame its length, newer data its start.
    if (_context->dataVersion < 0.3f)
        frame->duration = DataReaderHelper::frameCount(_json.getIntValue(value, "dr", 1));
    else
        frame->frameIndex = DataReaderHelper::frameCount(_json.getIntValue(value, "fi"));

    const int count = _json.getArrayCount(value, "twEP");
    if (count > 0) {
        // Every parameter counts against the file's records, as contour vertices do.
        std::vector<float> params;
        // The index is tested before takeRecord, so no record is spent past the end. With four
        // parameters and two records left, the frame gets the first two.
        for (int i = 0; i < count && DataReaderHelper::takeRecord(_context); ++i)
            params.push_back(_json.getFloatValueFromArray(value, "twEP", static_cast<unsigned>(i)));
        // The pointer is valid only during this call, since the vector ends with the block.
        frame->setEasingParams(params.data(), static_cast<int32_t>(params.size()));
    }
    return frame.release();
}

// Sizes, pivots and contour points are not multiplied by contentScale, unlike the positions of
// bones and frames.
TextureData* JsonArmatureReader::readTexture(const Value& value) {
    if (!DataReaderHelper::takeRecord(_context)) return nullptr;
    auto texture = detail::newRecord<TextureData>();
    texture->name = text(value, "name");
    texture->width = _json.getFloatValue(value, "width");
    texture->height = _json.getFloatValue(value, "height");
    texture->pivotX = _json.getFloatValue(value, "pX");
    texture->pivotY = _json.getFloatValue(value, "pY");
    forEachElement(value, "contour_data", [&](const Value& element) {
        detail::Owned<ContourData> contour(readContour(element));
        if (contour) texture->addContourData(contour.get());
    });
    return texture.release();
}

ContourData* JsonArmatureReader::readContour(const Value& value) {
    if (!DataReaderHelper::takeRecord(_context)) return nullptr;
    auto contour = detail::newRecord<ContourData>();
    // The editor lists the vertices the other way round.
    const Value& vertices = _json.getSubValue(value, "vertex");
    if (vertices.IsArray()) {
        // SizeType is unsigned, so the loop counts from Size() down to 1 and reads element i - 1;
        // a test for i >= 0 would never end. Three vertices are read as elements 2, 1 and 0, and
        // an empty array gives no round at all.
        for (rapidjson::SizeType i = vertices.Size(); i > 0; --i) {
            // Each vertex takes a record, so a very long list ends the contour early and the
            // vertices read so far are kept.
            if (!DataReaderHelper::takeRecord(_context)) break;
            const Value& vertex = vertices[i - 1];
            contour->addVertex(bolt::Vec2(_json.getFloatValue(vertex, "x"), _json.getFloatValue(vertex, "y")));
        }
    }
    return contour.release();
}

}  // namespace armature_json_detail

// The entry point for JSON data: skips a byte order mark, parses the text and lets one reader fill
// the context. A text that does not parse adds nothing to it.
void DataReaderHelper::loadJsonContent(const std::string& text, LoadContext* context) {
    std::size_t start = 0;
    // The three bytes are the UTF-8 byte order mark, which some text editors put in front and
    // which is not part of the JSON. For a file that starts with it, parsing begins at byte 3, and
    // the length passed on is 3 less.
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;
    // Owns every value the reader refers to, so it has to live until read returns.
    rapidjson::Document document;
    std::string error;
    if (!bolt::JsonText::parse(&document, text.data() + start, text.size() - start, &error)) {
        // These files are written by hand too: where the text breaks is what its author needs.
        warnUnreadable(*context, "JSON", error);
        return;
    }
    armature_json_detail::JsonArmatureReader(context).read(document);
}

}  // namespace studio
