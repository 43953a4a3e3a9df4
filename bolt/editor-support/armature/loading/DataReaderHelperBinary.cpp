// The binary form of armature data files: the JSON form's keys in the editor's binary-JSON
// container. Most values are found by key, some by their position among a node's children; the
// container's loader checks every node, count and text offset before the walk, and the walk checks
// that a node has the positional children it reads before it reads them.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "bolt/editor-support/armature/ArmatureDataManager.h"
#include "bolt/editor-support/armature/data/AnimationData.h"
#include "bolt/editor-support/armature/data/ArmatureData.h"
#include "bolt/editor-support/armature/data/DisplayData.h"
#include "bolt/editor-support/armature/data/TextureData.h"
#include "bolt/editor-support/armature/data/detail/CreateRecord.h"
#include "bolt/editor-support/armature/loading/DataReaderHelper.h"
#include "bolt/editor-support/layout/json/BJsonLoader.h"
#include "bolt/foundation/Utils.h"

namespace studio {
// Named, not anonymous: the build may compile this file together with the other readers.
namespace armature_binary_detail {

// The type code getValueType gives for a node with keyed children. The root must have it before
// the walk starts, and a colour node must have it before its channels are read.
constexpr int kObjectType = 3;
// Below this data version a track's frames carry durations and the track gets a closing frame;
// from it on they carry their frame indices.
constexpr float kFrameIndexVersion = 0.3f;
// Below this version skews of neighbouring frames are brought within half a turn of each other.
constexpr float kNormalisedSkewVersion = 1.0f;
// From this version a node's colour is its "color" member; before, its first child.
constexpr float kColorKeyVersion = 1.1f;

// One walk over a loaded container.
class BinaryWalk {
public:
    // Both pointers are borrowed: the loader and the context have to outlive the walk, which runs
    // entirely inside loadBinaryContent.
    BinaryWalk(BJsonLoader* loader, LoadContext* context) : _loader(loader), _context(context) {}

    void readRoot(stExpBJsonNode* root);

private:
    // Children as a range; a node without children gives an empty one.
    struct Children {
        // May be null, but only together with a count of 0, so begin() and end() are then equal
        // and a loop over the range does nothing.
        stExpBJsonNode* first;
        int count;
        stExpBJsonNode* begin() const { return first; }
        stExpBJsonNode* end() const { return first + count; }
        // Does no bounds check: callers compare the index with count first.
        stExpBJsonNode& operator[](int index) const { return first[index]; }
    };
    // The count is dropped to 0 when the loader gives no child array, so callers need to test only
    // count and not the pointer as well.
    Children children(stExpBJsonNode* node) const {
        const int count = node->getChildCount();
        stExpBJsonNode* first = node->getChildren(_loader);
        return {first, first ? count : 0};
    }

    // An exact, case-sensitive match, so "cX" and "cx" are different keys.
    bool keyIs(stExpBJsonNode& node, const char* key) const { return std::strcmp(node.getKeyName(_loader), key) == 0; }
    // Makes a string of its own, so that names kept in records do not point into the byte image,
    // which is gone once loadBinaryContent returns.
    std::string text(stExpBJsonNode& node) const { return node.getValueText(_loader); }
    // Stored as float, held to float's range.
    float number(stExpBJsonNode& node) const {
        // The text is parsed as a double and clamped before the cast, because casting a double
        // beyond float's range is undefined. A text of "1e300" therefore ends as the largest
        // float, about 3.4e38.
        const double value = bolt::utils::stringToDouble(node.getValueText(_loader));
        constexpr double kLargest = std::numeric_limits<float>::max();
        return static_cast<float>(std::min(std::max(value, -kLargest), kLargest));
    }
    // The decimal integer the text starts with, held to int32's range (0 for none).
    int32_t integer(stExpBJsonNode& node) const {
        // Parsing in 64 bits leaves room to see an overflow before narrowing: "3000000000" becomes
        // 2147483647, "12.7" becomes 12 and "abc" becomes 0. For numbers too long even for 64
        // bits, strtoll itself stops at the limit of its type.
        const long long value = std::strtoll(node.getValueText(_loader), nullptr, 10);
        constexpr long long kLowest = std::numeric_limits<int32_t>::min();
        constexpr long long kHighest = std::numeric_limits<int32_t>::max();
        return static_cast<int32_t>(std::min(std::max(value, kLowest), kHighest));
    }
    // Holds a count of frames between 0 and kMaxFrameCount, so "-5" gives 0. Durations and frame
    // indices go through here, which keeps the sums in readMovementBone bounded.
    int32_t frameCount(stExpBJsonNode& node) const {
        return std::min(std::max(integer(node), 0), DataReaderHelper::kMaxFrameCount);
    }
    // Only the exact text "1" is true; "0", an empty text and even "true" are all false.
    bool boolean(stExpBJsonNode& node) const { return std::strcmp(node.getValueText(_loader), "1") == 0; }

    // Takes one record from the allowance the context carries for the whole file. On false the
    // caller makes nothing and returns null, or ends its loop.
    bool takeRecord() { return DataReaderHelper::takeRecord(_context); }

    // Each reader below returns either null or a record whose ownership passes to the caller.
    // Callers wrap the result in an Owned or give it straight to handOver, so that no path loses
    // it.
    ArmatureData* readArmature(stExpBJsonNode* node);
    BoneData* readBone(stExpBJsonNode* node);
    DisplayData* readDisplay(stExpBJsonNode* node);
    AnimationData* readAnimation(stExpBJsonNode* node);
    MovementData* readMovement(stExpBJsonNode* node);
    MovementBoneData* readMovementBone(stExpBJsonNode* node);
    FrameData* readFrame(stExpBJsonNode* node);
    TextureData* readTexture(stExpBJsonNode* node);
    ContourData* readContour(stExpBJsonNode* node);
    // Position, order, skew, scale and colour of a bone or a frame; true for a child it used.
    bool readTransformKey(stExpBJsonNode& child, BaseData* data);
    void readOlderColor(stExpBJsonNode* node, BaseData* data);
    void readColorChannels(stExpBJsonNode& color, BaseData* data);

    // Needed by nearly every node call, since a node finds its key, text and children through the
    // loader.
    BJsonLoader* _loader;
    // Carries state between the readers as well as results out: readRoot sets contentScale,
    // readArmature sets dataVersion, and the readers below them use both.
    LoadContext* _context;
};

// Walks the root's children in file order and hands over each finished armature, animation and
// texture as soon as it is read. Because of that order, a content_scale or an armature's version
// affects only what is read after it.
void BinaryWalk::readRoot(stExpBJsonNode* root) {
    // Set first, so a file without a content_scale keeps its coordinates as stored.
    _context->contentScale = 1.0f;
    const Children rootChildren = children(root);
    for (stExpBJsonNode& child : rootChildren) {
        if (keyIs(child, "content_scale")) {
            _context->contentScale = number(child);
        } else if (keyIs(child, "armature_data")) {
            // No Owned stands between the two calls: the released pointer goes straight to
            // handOver, which is responsible for it from then on.
            for (stExpBJsonNode& element : children(&child))
                if (ArmatureData* armature = readArmature(&element)) DataReaderHelper::handOver(armature, _context);
        } else if (keyIs(child, "animation_data")) {
            for (stExpBJsonNode& element : children(&child))
                if (AnimationData* animation = readAnimation(&element))
                    DataReaderHelper::handOver(animation, _context);
        } else if (keyIs(child, "texture_data")) {
            for (stExpBJsonNode& element : children(&child))
                if (TextureData* texture = readTexture(&element)) DataReaderHelper::handOver(texture, _context);
        }
    }
    if (!DataReaderHelper::autoLoadsSpriteSheets(_context)) return;
    // A second pass over the same children, so the sprite sheets are added after the records,
    // wherever the file puts their list.
    for (stExpBJsonNode& child : rootChildren) {
        if (!keyIs(child, "config_file_path")) continue;
        for (stExpBJsonNode& sheet : children(&child)) DataReaderHelper::addListedSpriteSheet(text(sheet), _context, false);
    }
}

// Reads by position and not by key, so the order of the children is part of the format here.
ArmatureData* BinaryWalk::readArmature(stExpBJsonNode* node) {
    // Version, name and bones at positions 1 to 3; the first child is not read.
    const Children fields = children(node);
    // The count is tested first: it guards fields[1] to fields[3] below, and a node that is too
    // short uses up no record.
    if (fields.count < 4 || !takeRecord()) return nullptr;
    auto armature = detail::newRecord<ArmatureData>();
    armature->dataVersion = number(fields[1]);
    // Has to be set before the bones are read, as it decides where their colours are found. It
    // also stays set after this armature, so animations that follow are read under the version of
    // the last armature before them.
    _context->dataVersion = armature->dataVersion;
    armature->name = text(fields[2]);
    for (stExpBJsonNode& element : children(&fields[3])) {
        // Owned keeps its claim on the bone during the add and gives it up at the end of each
        // round; a null bone is skipped and the loop goes on.
        detail::Owned<BoneData> bone(readBone(&element));
        if (bone) armature->addBoneData(bone.get());
    }
    // Gives the record up to the caller; an early exit before this would have freed it.
    return armature.release();
}

// Shared by readBone and readFrame, which offer each child here first and try their own keys only
// when this returns false.
bool BinaryWalk::readTransformKey(stExpBJsonNode& child, BaseData* data) {
    const char* key = child.getKeyName(_loader);
    if (std::strcmp(key, "x") == 0) {
        // Positions are the only values here that are scaled: with a content scale of 0.5, an "x"
        // of 120 is stored as 60. Skews and scales stay as written.
        data->x = number(child) * _context->contentScale;
    } else if (std::strcmp(key, "y") == 0) {
        data->y = number(child) * _context->contentScale;
    } else if (std::strcmp(key, "z") == 0) {
        data->zOrder = integer(child);
    } else if (std::strcmp(key, "kX") == 0) {
        data->skewX = number(child);
    } else if (std::strcmp(key, "kY") == 0) {
        data->skewY = number(child);
    } else if (std::strcmp(key, "cX") == 0) {
        data->scaleX = number(child);
    } else if (std::strcmp(key, "cY") == 0) {
        data->scaleY = number(child);
    } else if (std::strcmp(key, "color") == 0 && _context->dataVersion >= kColorKeyVersion) {
        // Set as soon as the key is met, even if readColorChannels then finds the channels
        // incomplete and leaves them alone.
        data->hasColor = true;
        readColorChannels(child, data);
    } else {
        // Also reached for a "color" key in data older than kColorKeyVersion; the callers have no
        // branch for it, so it is passed over.
        return false;
    }
    return true;
}

// Files before the "color" key kept a node's colour as its first child.
void BinaryWalk::readOlderColor(stExpBJsonNode* node, BaseData* data) {
    // The counterpart of the version test in readTransformKey: 1.0 data takes its colour here, 1.1
    // data there, and no version does both.
    if (_context->dataVersion >= kColorKeyVersion) return;
    const Children fields = children(node);
    // A first child without children of its own is a plain value and not a colour, so the record
    // keeps hasColor as it was.
    if (fields.count == 0 || children(&fields[0]).count == 0) return;
    data->hasColor = true;
    readColorChannels(fields[0], data);
}

// Alpha, red, green and blue in that order; a colour that does not have all four keeps the
// channels whole.
void BinaryWalk::readColorChannels(stExpBJsonNode& color, BaseData* data) {
    const Children channels = children(&color);
    // Channels are taken by position, so exactly four are required; with three there would be no
    // telling which one is absent.
    if (color.getValueType(_loader) != kObjectType || channels.count != 4) return;
    data->alpha = integer(channels[0]);
    data->red = integer(channels[1]);
    data->green = integer(channels[2]);
    data->blue = integer(channels[3]);
}

// Children may come in any order and an absent key leaves the field as the new record had it.
// Unknown keys are ignored.
BoneData* BinaryWalk::readBone(stExpBJsonNode* node) {
    if (!takeRecord()) return nullptr;
    auto bone = detail::newRecord<BoneData>();
    for (stExpBJsonNode& child : children(node)) {
        if (readTransformKey(child, bone.get())) continue;
        if (keyIs(child, "name")) {
            bone->name = text(child);
        } else if (keyIs(child, "parent")) {
            bone->parentName = text(child);
        } else if (keyIs(child, "display_data")) {
            for (stExpBJsonNode& element : children(&child)) {
                detail::Owned<DisplayData> display(readDisplay(&element));
                if (display) bone->addDisplayData(display.get());
            }
        }
    }
    // Done apart from the loop because the older colour is known by its place as first child and
    // not by a key.
    readOlderColor(node, bone.get());
    return bone.release();
}

DisplayData* BinaryWalk::readDisplay(stExpBJsonNode* node) {
    // Name, kind and skin at positions 0 to 2.
    const Children fields = children(node);
    // A display needs its three positional children, and the key of the second is checked to
    // confirm the layout before its value is trusted as the kind.
    if (fields.count < 3 || !keyIs(fields[1], "displayType")) return nullptr;
    const int32_t kind = integer(fields[1]);
    stExpBJsonNode* skin = nullptr;
    if (kind == DISPLAY_SPRITE) {
        // The skin is looked up before a record is taken, so a sprite without one is dropped at no
        // cost. Only the first skin is used.
        const Children skins = children(&fields[2]);
        if (skins.count == 0) return nullptr;
        skin = &skins[0];
    }
    if (!takeRecord()) return nullptr;

    detail::Owned<DisplayData> display;
    switch (kind) {
        case DISPLAY_SPRITE: {
            // Held under its own type for now, because skinTransform belongs to sprite displays
            // and cannot be reached through the base pointer.
            auto sprite = detail::newRecord<SpriteDisplayData>();
            sprite->displayName = text(fields[0]);
            BaseData& transform = sprite->skinTransform;
            // Reads only position, scale and skew; order and colour keys in a skin are ignored,
            // which is why readTransformKey is not used.
            for (stExpBJsonNode& child : children(skin)) {
                const char* key = child.getKeyName(_loader);
                if (std::strcmp(key, "x") == 0) transform.x = number(child);
                else if (std::strcmp(key, "y") == 0) transform.y = number(child);
                else if (std::strcmp(key, "cX") == 0) transform.scaleX = number(child);
                else if (std::strcmp(key, "cY") == 0) transform.scaleY = number(child);
                else if (std::strcmp(key, "kX") == 0) transform.skewX = number(child);
                else if (std::strcmp(key, "kY") == 0) transform.skewY = number(child);
            }
            // Scaled once after the loop, so the result is the same however the skin orders or
            // repeats its keys.
            transform.x *= _context->contentScale;
            transform.y *= _context->contentScale;
            display.reset(sprite.release());
            break;
        }
        case DISPLAY_ARMATURE:
            display = detail::newRecord<ArmatureDisplayData>();
            display->displayName = text(fields[0]);
            break;
        case DISPLAY_PARTICLE:
            display = detail::newRecord<ParticleDisplayData>();
            // Unlike the other kinds, a particle display finds its file by key among all its
            // children, not by position.
            for (stExpBJsonNode& child : fields) {
                // A particle file outside the bundle or the update folder leaves the display unnamed.
                std::string path;
                if (keyIs(child, "plist") && DataReaderHelper::listedFilePath(text(child), *_context, &path))
                    display->displayName = path;
            }
            break;
        default:
            // An unknown kind becomes a sprite display without a name or skin values.
            display = detail::newRecord<SpriteDisplayData>();
            break;
    }
    // Written after the switch so that every branch gets the number from the file, including kinds
    // the switch does not know.
    display->displayType = kind;
    return display.release();
}

AnimationData* BinaryWalk::readAnimation(stExpBJsonNode* node) {
    if (!takeRecord()) return nullptr;
    auto animation = detail::newRecord<AnimationData>();
    for (stExpBJsonNode& child : children(node)) {
        if (keyIs(child, "name")) {
            animation->name = text(child);
        } else if (keyIs(child, "mov_data")) {
            for (stExpBJsonNode& element : children(&child)) {
                detail::Owned<MovementData> movement(readMovement(&element));
                if (movement) animation->addMovement(movement.get());
            }
        }
    }
    return animation.release();
}

// Keys absent from the file leave the new record's own values in place, so the defaults of a
// movement are those newRecord gives it.
MovementData* BinaryWalk::readMovement(stExpBJsonNode* node) {
    if (!takeRecord()) return nullptr;
    auto movement = detail::newRecord<MovementData>();
    for (stExpBJsonNode& child : children(node)) {
        const char* key = child.getKeyName(_loader);
        if (std::strcmp(key, "name") == 0) {
            movement->name = text(child);
        } else if (std::strcmp(key, "lp") == 0) {
            movement->loop = boolean(child);
        } else if (std::strcmp(key, "drTW") == 0) {
            // The three lengths go through frameCount and so cannot be negative; the easing type
            // below is a plain integer and may be.
            movement->durationTween = frameCount(child);
        } else if (std::strcmp(key, "to") == 0) {
            movement->durationTo = frameCount(child);
        } else if (std::strcmp(key, "dr") == 0) {
            movement->duration = frameCount(child);
        } else if (std::strcmp(key, "sc") == 0) {
            movement->scale = number(child);
        } else if (std::strcmp(key, "twE") == 0) {
            movement->easingType = integer(child);
        } else if (std::strcmp(key, "mov_bone_data") == 0) {
            for (stExpBJsonNode& element : children(&child)) {
                detail::Owned<MovementBoneData> track(readMovementBone(&element));
                if (track) movement->addMovementBoneData(track.get());
            }
        }
    }
    return movement.release();
}

// Collects the frames of one bone's track. In data below 0.3 it also turns durations into start
// indices, using track->duration as the running total.
MovementBoneData* BinaryWalk::readMovementBone(stExpBJsonNode* node) {
    if (!takeRecord()) return nullptr;
    auto track = detail::newRecord<MovementBoneData>();
    const bool framesHaveDurations = _context->dataVersion < kFrameIndexVersion;
    for (stExpBJsonNode& child : children(node)) {
        if (keyIs(child, "name")) {
            track->name = text(child);
        } else if (keyIs(child, "dl")) {
            track->delay = number(child);
        } else if (keyIs(child, "frame_data")) {
            for (stExpBJsonNode& element : children(&child)) {
                detail::Owned<FrameData> frame(readFrame(&element));
                // readFrame returns null only when the file's records are used up, so no later
                // frame could be read either.
                if (!frame) break;
                if (framesHaveDurations) {
                    // Each duration is held to kMaxFrameCount, and so is their sum.
                    frame->frameIndex = static_cast<int32_t>(track->duration);
                    // Durations of 5, 10 and 5 give the frames indices 0, 5 and 15 and leave the
                    // track with 20. Once the total reaches kMaxFrameCount it stays there, and
                    // later frames share that index.
                    track->duration = static_cast<float>(
                        std::min(frame->frameIndex + frame->duration, DataReaderHelper::kMaxFrameCount));
                }
                track->addFrameData(frame.get());
            }
        }
    }
    // Both steps need the complete list of frames, so they wait for the end of the loop. Data of
    // version 0.2 goes through both, 0.5 through this one only, and 1.0 through neither.
    if (_context->dataVersion < kNormalisedSkewVersion) DataReaderHelper::normaliseSkews(track.get());
    if (framesHaveDurations) DataReaderHelper::addClosingFrame(track.get());
    return track.release();
}

FrameData* BinaryWalk::readFrame(stExpBJsonNode* node) {
    if (!takeRecord()) return nullptr;
    auto frame = detail::newRecord<FrameData>();
    for (stExpBJsonNode& child : children(node)) {
        if (readTransformKey(child, frame.get())) continue;
        const char* key = child.getKeyName(_loader);
        if (std::strcmp(key, "twE") == 0) {
            frame->easingType = integer(child);
        } else if (std::strcmp(key, "dI") == 0) {
            frame->displayIndex = integer(child);
        } else if (std::strcmp(key, "bd_src") == 0) {
            // Read as a signed number and then cast, so a negative value wraps round to a large
            // unsigned one.
            frame->blendFunc.src = static_cast<uint32_t>(integer(child));
        } else if (std::strcmp(key, "bd_dst") == 0) {
            frame->blendFunc.dst = static_cast<uint32_t>(integer(child));
        } else if (std::strcmp(key, "tweenFrame") == 0) {
            frame->tweened = boolean(child);
        } else if (std::strcmp(key, "evt") == 0) {
            frame->eventName = text(child);
        } else if (std::strcmp(key, "dr") == 0) {
            // Of "dr" and "fi" only the one that belongs to the data version is used; the other is
            // ignored even when it is present. In a 0.2 file "dr" counts, from 0.3 on "fi" does.
            if (_context->dataVersion < kFrameIndexVersion) frame->duration = frameCount(child);
        } else if (std::strcmp(key, "fi") == 0) {
            if (_context->dataVersion >= kFrameIndexVersion) frame->frameIndex = frameCount(child);
        } else if (std::strcmp(key, "twEP") == 0) {
            // At most 255 values: a node holds no more children.
            const Children values = children(&child);
            // An empty list leaves the frame's easing parameters untouched; setEasingParams is not
            // called with nothing.
            if (values.count == 0) continue;
            std::vector<float> params;
            for (stExpBJsonNode& value : values) params.push_back(number(value));
            // The pointer is good only for this call, as the vector ends with the branch.
            frame->setEasingParams(params.data(), static_cast<int32_t>(params.size()));
        }
    }
    readOlderColor(node, frame.get());
    return frame.release();
}

// Sizes and pivots are stored as written: contentScale is not applied to textures or their
// contours.
TextureData* BinaryWalk::readTexture(stExpBJsonNode* node) {
    if (!takeRecord()) return nullptr;
    auto texture = detail::newRecord<TextureData>();
    for (stExpBJsonNode& child : children(node)) {
        const char* key = child.getKeyName(_loader);
        if (std::strcmp(key, "name") == 0) {
            texture->name = text(child);
        } else if (std::strcmp(key, "width") == 0) {
            texture->width = number(child);
        } else if (std::strcmp(key, "height") == 0) {
            texture->height = number(child);
        } else if (std::strcmp(key, "pX") == 0) {
            texture->pivotX = number(child);
        } else if (std::strcmp(key, "pY") == 0) {
            texture->pivotY = number(child);
        } else if (std::strcmp(key, "contour_data") == 0) {
            for (stExpBJsonNode& element : children(&child)) {
                detail::Owned<ContourData> contour(readContour(&element));
                if (contour) texture->addContourData(contour.get());
            }
        }
    }
    return texture.release();
}

// Uses the first "vertex" list only, and each vertex takes a record of its own besides the
// contour's.
ContourData* BinaryWalk::readContour(stExpBJsonNode* node) {
    if (!takeRecord()) return nullptr;
    auto contour = detail::newRecord<ContourData>();
    for (stExpBJsonNode& child : children(node)) {
        if (!keyIs(child, "vertex")) continue;
        // Stored last to first. A vertex without both coordinates is not one.
        const Children vertices = children(&child);
        // Stored vertices A, B, C are added as C, B, A. The index is signed, so an empty list
        // starts at -1 and the loop does not run.
        for (int index = vertices.count - 1; index >= 0; --index) {
            const Children coordinates = children(&vertices[index]);
            // Tested before takeRecord, so a skipped entry does not use up a record.
            if (coordinates.count < 2) continue;
            if (!takeRecord()) break;
            // The coordinates go by position, x first and y second, whatever their keys are.
            contour->addVertex(bolt::Vec2(number(coordinates[0]), number(coordinates[1])));
        }
        break;
    }
    return contour.release();
}

}  // namespace armature_binary_detail

using armature_binary_detail::BinaryWalk;

// The entry point for binary data. Input that is too short, that the loader rejects or whose root
// is not an object ends the call before the context is touched.
void DataReaderHelper::loadBinaryContent(const unsigned char* bytes, std::size_t size, LoadContext* context) {
    if (!bytes || size < BJsonLoader::kHeaderSize) return;
    // The loader reads in place and may rewrite texts: it gets its own copy.
    std::vector<char> image(bytes, bytes + size);
    // Declared after image and so destroyed before it: the loader never outlives the bytes it
    // reads in place.
    BJsonLoader loader;
    if (!loader.loadBinaryData(image.data(), image.size())) return;
    stExpBJsonNode* root = loader.getRootNode();
    if (!root || root->getValueType(&loader) != armature_binary_detail::kObjectType) return;
    // The walk is a temporary: whatever has to last has been handed over through the context by
    // the time this line ends.
    BinaryWalk(&loader, context).readRoot(root);
}

}  // namespace studio
