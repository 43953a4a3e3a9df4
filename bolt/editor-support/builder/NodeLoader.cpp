/*
 * Decodes the property list of a node record and applies the values to the node. loadNode makes
 * the node and empties the custom values; parseProperties then walks the list, picks a read method
 * by the property's type and, if the property is to be set, passes the result to the matching
 * apply method. Read methods of properties that can be animated also give the animation manager a
 * starting value. Apply methods set what a plain node has, keep some unknown names in
 * _customProperties and log the rest. All reads share the reader's one cursor, so their order is
 * the file's layout.
 */
#include "bolt/editor-support/builder/NodeLoader.h"

#include <memory>
#include <new>

#include "bolt/director/Director.h"
#include "bolt/editor-support/builder/BTBReader.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/legacy/LegacyArray.h"
#include "bolt/foundation/legacy/LegacyString.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/renderer/textures/TextureCache.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scene/sprites/Animation.h"
#include "bolt/scene/sprites/AnimationCache.h"
#include "bolt/scene/sprites/SpriteFrame.h"
#include "bolt/scene/sprites/SpriteFrameCache.h"

namespace builder {

namespace node_loader_detail {

// The names of the extra properties a file's root declares, kept in the root's user object while
// the file is read.
bool declaresExtraProperty(bolt::Node* root, const std::string& name) {
    // A missing user object and one of another class both come out as null here, and the name then
    // counts as undeclared.
    auto* names = dynamic_cast<bolt::__Array*>(root->getUserObject());
    if (!names) return false;
    for (ssize_t i = 0; i < names->count(); ++i) {
        // Entries that are not strings are skipped rather than compared.
        auto* text = dynamic_cast<bolt::__String*>(names->objectAtIndex(i));
        if (text && name == text->getCString()) return true;
    }
    return false;
}

// Appends the name to the root's list, making the list on first use. A name declared twice is
// stored twice, which does not matter to the lookup, as it stops at the first match.
void declareExtraProperty(bolt::Node* root, const std::string& name) {
    auto* names = dynamic_cast<bolt::__Array*>(root->getUserObject());
    if (!names) {
        names = bolt::__Array::create();
        if (!names) return;
        // Takes the place of any user object of another class that the root carried.
        root->setUserObject(names);
    }
    names->addObject(bolt::__String::create(name));
}

// Decides whether a read method hands its value to the animation manager. The set describes the
// node record now being read, so the answer holds only during that record's properties.
bool isAnimated(BTBReader* reader, const std::string& name) {
    return reader->getAnimatedPropertyNames().count(name) != 0;
}

}  // namespace node_loader_detail

using namespace node_loader_detail;

// Returns null when memory runs out. The loader is autoreleased, so a caller that wants to keep it
// has to retain it.
NodeLoader* NodeLoader::create() {
    auto* loader = new (std::nothrow) NodeLoader();
    if (loader) loader->autorelease();
    return loader;
}

// Only logs. The value's bytes are already consumed by the time an apply method calls this, so
// parsing goes on with the next property.
void NodeLoader::unexpectedProperty(const std::string& name) {
    bolt::printLog("Unexpected property: '%s'!\n", name.c_str());
}

bolt::Node* NodeLoader::loadNode(bolt::Node* parent, BTBReader* reader) {
    bolt::Node* node = createNode(parent, reader);
    // A loader used for a second node would otherwise still hold the custom values collected for
    // the first one.
    _customProperties.clear();
    return node;
}

// The plain loader needs neither argument: the new node is not attached to the parent here.
bolt::Node* NodeLoader::createNode(bolt::Node*, BTBReader*) {
    return bolt::Node::create();
}

// Reads two counts, then for each property its type, name reference, platform byte and value.
// Returns false once the cursor has failed or a count is negative. Properties ahead of the failing
// one are already applied by then, so after false the node is only partly set up and the caller
// should give it up.
bool NodeLoader::parseProperties(bolt::Node* node, bolt::Node* parent, BTBReader* reader) {
    BTBCursor& cursor = reader->cursor();
    const int regularCount = reader->readEncodedInt(false);
    const int extraCount = reader->readEncodedInt(false);
    // Counts arrive as int even from the unsigned form, so negative ones are refused before they
    // are added.
    if (cursor.failed() || regularCount < 0 || extraCount < 0) return false;
    // Two counts of 2147483647 add up to 4294967294, which an int cannot hold, so the sum is made
    // in 64 bits.
    const int64_t total = int64_t{regularCount} + extraCount;
    bool intoNestedRoot = false;
    // A huge count costs little on a short file: the loop ends at the first read that fails the
    // cursor.
    for (int64_t i = 0; i < total && !cursor.failed(); ++i) {
        // Regular properties come first: with 3 regular and 2 extra ones, indexes 0 to 2 are
        // regular and 3 and 4 are extra.
        const bool extra = i >= regularCount;
        const int type = reader->readEncodedInt(false);
        const std::string name = reader->readStringRef();
        const unsigned char platform = reader->readRawByte();
        // Stops before a type or name from a failed read can declare a property or reach the
        // switch.
        if (cursor.failed()) return false;
        // For any other platform number the value is still decoded, to bring the cursor to the
        // next property, but its apply method does not run.
        bool set = platform == 0 || platform == 1;

        // Extra properties of a nested-file placeholder go to the nested root, from the first one on,
        // and are applied only when the nested root declared them.
        auto* placeholder = dynamic_cast<BTBFile*>(node);
        // Without an attached nested root the extras stay with the placeholder and go through its
        // own apply methods, with no check against declared names.
        if (placeholder && placeholder->getFileRoot() && extra) {
            // Changes the local node for the rest of the loop, so the later extras reach the
            // nested root too. That is why intoNestedRoot is kept outside the loop: the cast above
            // no longer finds the placeholder in the next round.
            node = placeholder->getFileRoot();
            intoNestedRoot = true;
        }
        if (intoNestedRoot) {
            // Narrows the platform decision and never widens it: a declared name with platform
            // number 2 still stays unset.
            set = set && declaresExtraProperty(node, name);
        } else if (!placeholder && extra && node == reader->getAnimationManager()->getRootNode()) {
            // The declaring side of the same arrangement: an extra property on this file's own
            // root has its name remembered, so that a file nesting this one can set it through the
            // placeholder. The platform number plays no part in declaring. The animation manager
            // must know its root node before the root's properties are parsed, or nothing is
            // declared.
            declareExtraProperty(node, name);
        }
        if (type < 0 || type >= kBTBPropertyTypeCount) {
            // Its value has no known length: nothing after it can be read.
            bolt::printLog("Unexpected property type: '%d'!\n", type);
            // Marks the shared cursor as failed, so that code looking only at the cursor stops as
            // well.
            cursor.fail();
            return false;
        }
        // Each case reads first, whatever set says, and applies afterwards. Moving a read under
        // the condition would leave the cursor at the start of an unread value, and the next
        // property would be decoded from the wrong bytes. The second look at the cursor drops
        // values that were cut short by the end of the data.
        switch (static_cast<BTBPropertyType>(type)) {
            case BTBPropertyType::Position: {
                const bolt::Vec2 value = readPosition(node, parent, reader, name);
                if (set && !cursor.failed()) applyPosition(node, parent, name, value, reader);
                break;
            }
            case BTBPropertyType::Size: {
                const bolt::Size value = readSize(node, parent, reader);
                if (set && !cursor.failed()) applySize(node, parent, name, value, reader);
                break;
            }
            case BTBPropertyType::Point: {
                const bolt::Vec2 value = readPoint(node, parent, reader);
                if (set && !cursor.failed()) applyPoint(node, parent, name, value, reader);
                break;
            }
            case BTBPropertyType::LockedPoint: {
                const bolt::Vec2 value = readLockedPoint(node, parent, reader);
                if (set && !cursor.failed()) applyLockedPoint(node, parent, name, value, reader);
                break;
            }
            case BTBPropertyType::LockedScale: {
                const bolt::Vec2 value = readLockedScale(node, parent, reader, name);
                if (set && !cursor.failed()) applyLockedScale(node, parent, name, value, reader);
                break;
            }
            case BTBPropertyType::Degrees: {
                const float value = readDegrees(node, parent, reader, name);
                if (set && !cursor.failed()) applyDegrees(node, parent, name, value, reader);
                break;
            }
            case BTBPropertyType::Integer: {
                const int value = readInteger(node, parent, reader);
                if (set && !cursor.failed()) applyInteger(node, parent, name, value, reader);
                break;
            }
            case BTBPropertyType::Float: {
                const float value = readFloat(node, parent, reader);
                if (set && !cursor.failed()) applyFloat(node, parent, name, value, reader);
                break;
            }
            case BTBPropertyType::FloatWithVariance: {
                const bolt::Vec2 value = readFloatWithVariance(node, parent, reader);
                if (set && !cursor.failed()) applyFloatWithVariance(node, parent, name, value, reader);
                break;
            }
            case BTBPropertyType::Flag: {
                const bool value = readFlag(node, parent, reader, name);
                if (set && !cursor.failed()) applyFlag(node, parent, name, value, reader);
                break;
            }
            case BTBPropertyType::SpriteFrame: {
                bolt::SpriteFrame* value = readSpriteFrame(node, parent, reader, name);
                // The frame can be null here, for an empty frame name or an image that could not
                // be found, so an override has to expect it.
                if (set && !cursor.failed()) applySpriteFrame(node, parent, name, value, reader);
                break;
            }
            case BTBPropertyType::Texture: {
                bolt::Texture2D* value = readTexture(node, parent, reader);
                if (set && !cursor.failed()) applyTexture(node, parent, name, value, reader);
                break;
            }
            case BTBPropertyType::Byte: {
                const unsigned char value = readByte(node, parent, reader, name);
                if (set && !cursor.failed()) applyByte(node, parent, name, value, reader);
                break;
            }
            case BTBPropertyType::Colour: {
                const bolt::Color3B value = readColour(node, parent, reader, name);
                if (set && !cursor.failed()) applyColour(node, parent, name, value, reader);
                break;
            }
            case BTBPropertyType::ColourWithVariance: {
                bolt::Color4F colour, variance;
                readColourWithVariance(node, parent, reader, &colour, &variance);
                if (set && !cursor.failed())
                    applyColourWithVariance(node, parent, name, colour, variance, reader);
                break;
            }
            case BTBPropertyType::Flip: {
                bool flipX = false, flipY = false;
                readFlip(node, parent, reader, &flipX, &flipY);
                if (set && !cursor.failed()) applyFlip(node, parent, name, flipX, flipY, reader);
                break;
            }
            case BTBPropertyType::BlendFunction: {
                const bolt::BlendFunc value = readBlendFunction(node, parent, reader);
                if (set && !cursor.failed()) applyBlendFunction(node, parent, name, value, reader);
                break;
            }
            case BTBPropertyType::BitmapFontFile: {
                const std::string value = readBitmapFontFile(node, parent, reader);
                if (set && !cursor.failed()) {
                    // The root path is put in front here and not in readBitmapFontFile, so the
                    // apply method receives the full path while the read method returns the bare
                    // reference.
                    applyBitmapFontFile(node, parent, name, reader->getBTBRootPath() + value, reader);
                }
                break;
            }
            case BTBPropertyType::Text: {
                const std::string value = readText(node, parent, reader);
                if (set && !cursor.failed()) applyText(node, parent, name, value, reader);
                break;
            }
            case BTBPropertyType::FontName: {
                const std::string value = readFontName(node, parent, reader);
                if (set && !cursor.failed()) applyFontName(node, parent, name, value, reader);
                break;
            }
            case BTBPropertyType::LabelledInteger: {
                const int value = readLabelledInteger(node, parent, reader);
                if (set && !cursor.failed()) applyLabelledInteger(node, parent, name, value, reader);
                break;
            }
            case BTBPropertyType::MenuCallback: {
                // Takes ownership of the record the read method allocated and frees it when the
                // case ends, so an apply method has to copy the action and target it wants to
                // keep.
                std::unique_ptr<MenuCallbackData> value(readMenuCallback(node, parent, reader));
                // The record may be null, for instance for an unresolved name; unlike the control
                // callback below, the apply method is still called then.
                if (set && !cursor.failed()) applyMenuCallback(node, parent, name, value.get(), reader);
                break;
            }
            case BTBPropertyType::Animation: {
                bolt::Animation* value = readAnimation(node, parent, reader);
                if (set && !cursor.failed()) applyAnimation(node, parent, name, value, reader);
                break;
            }
            case BTBPropertyType::NestedFile: {
                // Loads the whole nested file, even when the property is not to be set.
                bolt::Node* value = readNestedFile(node, parent, reader);
                if (set && !cursor.failed()) applyNestedFile(node, parent, name, value, reader);
                break;
            }
            case BTBPropertyType::String: {
                const std::string value = readString(node, parent, reader);
                if (set && !cursor.failed()) applyString(node, parent, name, value, reader);
                break;
            }
            case BTBPropertyType::ControlCallback: {
                std::unique_ptr<ControlCallbackData> value(readControlCallback(node, parent, reader));
                if (set && value && !cursor.failed())
                    applyControlCallback(node, parent, name, value.get(), reader);
                break;
            }
            case BTBPropertyType::ScaledFloat: {
                const float value = readScaledFloat(node, parent, reader);
                if (set && !cursor.failed()) applyScaledFloat(node, parent, name, value, reader);
                break;
            }
            case BTBPropertyType::FloatPair: {
                const bolt::Vec2 value = readFloatPair(node, parent, reader);
                if (set && !cursor.failed()) applyFloatPair(node, parent, name, value, reader);
                break;
            }
        }
    }
    // Catches a failure in the last value, which ends the loop without passing the checks at its
    // top.
    return !cursor.failed();
}

// Readers.

bolt::Vec2 NodeLoader::readPosition(bolt::Node* node, bolt::Node* parent, BTBReader* reader,
                                    const std::string& name) {
    // Separate statements fix the order of the reads; as arguments of one call, C++ would leave
    // their order open and x and y could swap.
    const float x = reader->readEncodedFloat();
    const float y = reader->readEncodedFloat();
    const int type = reader->readEncodedInt(false);
    // Returns before the node or the animation manager can take over numbers from an incomplete
    // read.
    if (reader->cursor().failed()) return bolt::Vec2();
    const bolt::Size container = reader->getAnimationManager()->getContainerSize(parent);
    const bolt::Vec2 point = toAbsolutePosition(bolt::Vec2(x, y), type, container, name);
    node->setPosition(point);
    if (isAnimated(reader, name)) {
        // Keeps the stored numbers and their type, not the resolved point. For 50, 50 of type
        // Percent in a container of 480 by 320 the node goes to 240, 160, while the base value
        // stays 50, 50, 4.
        reader->getAnimationManager()->setBaseValue(
            bolt::Value(bolt::ValueVector{bolt::Value(x), bolt::Value(y), bolt::Value(type)}), node, name);
    }
    return point;
}

// Carries no type number, so the two floats are used as stored, without regard to the parent's
// size.
bolt::Vec2 NodeLoader::readPoint(bolt::Node*, bolt::Node*, BTBReader* reader) {
    const float x = reader->readEncodedFloat();
    const float y = reader->readEncodedFloat();
    return bolt::Vec2(x, y);
}

// Encoded like a plain point; only the property type differs, and with it the apply method that
// receives the value.
bolt::Vec2 NodeLoader::readLockedPoint(bolt::Node* node, bolt::Node* parent, BTBReader* reader) {
    return readPoint(node, parent, reader);
}

bolt::Size NodeLoader::readSize(bolt::Node*, bolt::Node* parent, BTBReader* reader) {
    const float width = reader->readEncodedFloat();
    const float height = reader->readEncodedFloat();
    const int type = reader->readEncodedInt(false);
    // Leaves before toAbsoluteSize, which would otherwise judge a type number that was never
    // properly read.
    if (reader->cursor().failed()) return bolt::Size();
    // The result is already in points, so applySize can set it directly. No base value is recorded
    // for a size, unlike for a position or a scale.
    return toAbsoluteSize(bolt::Size(width, height), type,
                          reader->getAnimationManager()->getContainerSize(parent));
}

bolt::Vec2 NodeLoader::readLockedScale(bolt::Node* node, bolt::Node*, BTBReader* reader,
                                       const std::string& name) {
    float x = reader->readEncodedFloat();
    float y = reader->readEncodedFloat();
    const int type = reader->readEncodedInt(false);
    if (reader->cursor().failed()) return bolt::Vec2();
    // Takes x and y by value, so both still hold the stored factors when they are recorded below.
    applyRelativeScale(node, x, y, type, name);
    if (isAnimated(reader, name)) {
        reader->getAnimationManager()->setBaseValue(
            bolt::Value(bolt::ValueVector{bolt::Value(x), bolt::Value(y), bolt::Value(type)}), node, name);
    }
    // Has to follow the recording of the base value. With a stored 0.5, type 1 and a resolution
    // scale of 2, the base value keeps 0.5 with its type and the returned factor is 1.0;
    // multiplied earlier, the base value would pair 1.0 with a type that still asks for scaling.
    if (type == static_cast<int>(BTBScaleType::ResolutionScaled)) {
        x *= BTBReader::getResolutionScale();
        y *= BTBReader::getResolutionScale();
    }
    return bolt::Vec2(x, y);
}

float NodeLoader::readFloat(bolt::Node*, bolt::Node*, BTBReader* reader) {
    return reader->readEncodedFloat();
}

float NodeLoader::readDegrees(bolt::Node* node, bolt::Node*, BTBReader* reader, const std::string& name) {
    const float value = reader->readEncodedFloat();
    // A failed read records nothing; the value returned in that case is dropped by
    // parseProperties.
    if (!reader->cursor().failed() && isAnimated(reader, name)) {
        reader->getAnimationManager()->setBaseValue(bolt::Value(value), node, name);
    }
    return value;
}

float NodeLoader::readScaledFloat(bolt::Node*, bolt::Node*, BTBReader* reader) {
    const float value = reader->readEncodedFloat();
    const int type = reader->readEncodedInt(false);
    // A stored 1.5 becomes 3 at a resolution scale of 2 for type 1; every other type number leaves
    // it at 1.5.
    return type == static_cast<int>(BTBScaleType::ResolutionScaled) ? value * BTBReader::getResolutionScale()
                                                                    : value;
}

int NodeLoader::readInteger(bolt::Node*, bolt::Node*, BTBReader* reader) {
    // Read in the signed form, as the value may be negative, unlike the counts and type numbers.
    return reader->readEncodedInt(true);
}

int NodeLoader::readLabelledInteger(bolt::Node*, bolt::Node*, BTBReader* reader) {
    return reader->readEncodedInt(true);
}

// Packs two numbers into one vector: x is the value and y its variance.
bolt::Vec2 NodeLoader::readFloatWithVariance(bolt::Node*, bolt::Node*, BTBReader* reader) {
    const float value = reader->readEncodedFloat();
    const float variance = reader->readEncodedFloat();
    return bolt::Vec2(value, variance);
}

bool NodeLoader::readFlag(bolt::Node* node, bolt::Node*, BTBReader* reader, const std::string& name) {
    const bool value = reader->readFlagByte();
    // The flag is recorded under the property's name, so the name must match the animated one
    // exactly.
    if (!reader->cursor().failed() && isAnimated(reader, name)) {
        reader->getAnimationManager()->setBaseValue(bolt::Value(value), node, name);
    }
    return value;
}

// Finds a frame in one of two ways, depending on whether the file names a sheet. Returns null for
// a failed read, an empty frame name or a frame that cannot be found, and applySpriteFrame then
// receives that null.
bolt::SpriteFrame* NodeLoader::readSpriteFrame(bolt::Node* node, bolt::Node*, BTBReader* reader,
                                               const std::string& name) {
    const std::string sheet = reader->readStringRef();
    // Both references are read before any return, since an early exit between them would leave the
    // second one for the next property.
    const std::string frameName = reader->readStringRef();
    if (reader->cursor().failed() || frameName.empty()) return nullptr;
    bolt::SpriteFrame* frame = nullptr;
    // Without a sheet, the frame name is the path of an image, and the frame covers all of it: a
    // texture of 64 by 32 gives the rectangle 0, 0, 64, 32.
    if (sheet.empty()) {
        bolt::TextureCache* textures = bolt::Director::getInstance()->getTextureCache();
        bolt::Texture2D* texture =
            textures ? textures->addImage(reader->getBTBRootPath() + frameName) : nullptr;
        if (texture) {
            const bolt::Size size = texture->getContentSize();
            frame = bolt::SpriteFrame::createWithTexture(texture, bolt::Rect(0, 0, size.width, size.height));
        }
    } else {
        const std::string path = reader->getBTBRootPath() + sheet;
        bolt::SpriteFrameCache* frames = bolt::SpriteFrameCache::getInstance();
        // insert reports true only for a path not yet in the set, so a sheet used by many nodes is
        // handed to the frame cache once per set.
        if (reader->getLoadedSpriteSheets().insert(path).second) frames->addSpriteFramesWithFile(path);
        // The cache is asked by frame name alone; the sheet's path plays no part in the lookup.
        frame = frames->getSpriteFrameByName(frameName);
    }
    // A frame is an object and not a plain value, so it goes through setObject. A null frame is
    // not recorded.
    if (frame && isAnimated(reader, name)) reader->getAnimationManager()->setObject(frame, node, name);
    return frame;
}

bolt::Animation* NodeLoader::readAnimation(bolt::Node*, bolt::Node*, BTBReader* reader) {
    const std::string file = BTBReader::lastPathPart(reader->getBTBRootPath() + reader->readStringRef());
    const std::string name = BTBReader::lastPathPart(reader->readStringRef());
    // Checked after both references are consumed and before the cache is touched.
    if (reader->cursor().failed() || name.empty()) return nullptr;
    bolt::AnimationCache* cache = bolt::AnimationCache::getInstance();
    // Has to come before the lookup, which can only find animations the cache already holds.
    cache->addAnimationsWithFile(file);
    return cache->getAnimation(name);
}

bolt::Texture2D* NodeLoader::readTexture(bolt::Node*, bolt::Node*, BTBReader* reader) {
    const std::string reference = reader->readStringRef();
    if (reader->cursor().failed()) return nullptr;
    const std::string file = reader->getBTBRootPath() + reference;
    if (file.empty()) return nullptr;
    bolt::TextureCache* textures = bolt::Director::getInstance()->getTextureCache();
    // Without a texture cache the result is null, and applyTexture is called with it.
    return textures ? textures->addImage(file) : nullptr;
}

unsigned char NodeLoader::readByte(bolt::Node* node, bolt::Node*, BTBReader* reader,
                                   const std::string& name) {
    const unsigned char value = reader->readRawByte();
    // Recorded as a single value; a colour, by contrast, is recorded as a map of its three parts.
    if (!reader->cursor().failed() && isAnimated(reader, name)) {
        reader->getAnimationManager()->setBaseValue(bolt::Value(value), node, name);
    }
    return value;
}

bolt::Color3B NodeLoader::readColour(bolt::Node* node, bolt::Node*, BTBReader* reader,
                                     const std::string& name) {
    // One statement per byte keeps the order red, green, blue, which the arguments of a single
    // constructor call would also need a braced list to guarantee.
    const unsigned char r = reader->readRawByte();
    const unsigned char g = reader->readRawByte();
    const unsigned char b = reader->readRawByte();
    if (!reader->cursor().failed() && isAnimated(reader, name)) {
        // The base value is a map with the keys r, g and b, so whoever reads it back has to use
        // these same keys.
        reader->getAnimationManager()->setBaseValue(
            bolt::Value(bolt::ValueMap{{"r", bolt::Value(r)}, {"g", bolt::Value(g)}, {"b", bolt::Value(b)}}),
            node, name);
    }
    return bolt::Color3B(r, g, b);
}

void NodeLoader::readColourWithVariance(bolt::Node*, bolt::Node*, BTBReader* reader, bolt::Color4F* colour,
                                        bolt::Color4F* variance) {
    // The file holds eight floats, all four of the colour and then all four of the variance. After
    // a failed read the outputs may be partly filled, but parseProperties does not pass them on.
    colour->r = reader->readEncodedFloat();
    colour->g = reader->readEncodedFloat();
    colour->b = reader->readEncodedFloat();
    colour->a = reader->readEncodedFloat();
    variance->r = reader->readEncodedFloat();
    variance->g = reader->readEncodedFloat();
    variance->b = reader->readEncodedFloat();
    variance->a = reader->readEncodedFloat();
}

// Reads one byte per axis, x first. Neither value is recorded as a base value for animation.
void NodeLoader::readFlip(bolt::Node*, bolt::Node*, BTBReader* reader, bool* flipX, bool* flipY) {
    *flipX = reader->readFlagByte();
    *flipY = reader->readFlagByte();
}

bolt::BlendFunc NodeLoader::readBlendFunction(bolt::Node*, bolt::Node*, BTBReader* reader) {
    bolt::BlendFunc blend;
    // The source factor comes first in the file. Both numbers are passed on as they are, without a
    // check that they name a blend factor.
    blend.src = static_cast<uint32_t>(reader->readEncodedInt(false));
    blend.dst = static_cast<uint32_t>(reader->readEncodedInt(false));
    return blend;
}

std::string NodeLoader::readBitmapFontFile(bolt::Node*, bolt::Node*, BTBReader* reader) {
    // Returned without the root path, which parseProperties adds; adding it here too would double
    // it.
    return reader->readStringRef();
}

std::string NodeLoader::readString(bolt::Node*, bolt::Node*, BTBReader* reader) {
    return reader->readStringRef();
}

std::string NodeLoader::readText(bolt::Node*, bolt::Node*, BTBReader* reader) {
    return reader->readStringRef();
}

std::string NodeLoader::readFontName(bolt::Node*, bolt::Node*, BTBReader* reader) {
    return reader->readStringRef();
}

// Reads a name and a target type and turns them into a method and an object to call it on. Null
// stands for no target, a script-controlled file, an unresolved name or lack of memory. The caller
// owns the returned record.
MenuCallbackData* NodeLoader::readMenuCallback(bolt::Node* node, bolt::Node*, BTBReader* reader) {
    const std::string selector = reader->readStringRef();
    const int targetType = reader->readEncodedInt(false);
    if (reader->cursor().failed() || targetType == static_cast<int>(BTBTargetType::None)) return nullptr;
    // A script-controlled file has no methods to resolve, so the node and name are only collected
    // for the script side. Each branch adds one node, one name and one events number, which keeps
    // the entries of a callback together.
    if (reader->isScriptControlled()) {
        if (targetType == static_cast<int>(BTBTargetType::Document)) {
            reader->addDocumentCallbackNode(node);
            reader->addDocumentCallbackName(selector);
            reader->addDocumentCallbackControlEvents(1);
        } else if (targetType == static_cast<int>(BTBTargetType::Owner)) {
            reader->addOwnerCallbackNode(node);
            reader->addOwnerCallbackName(selector);
            reader->addOwnerCallbackControlEvents(1);
        }
        return nullptr;
    }
    bolt::Ref* target = reader->targetOf(targetType);
    // The target can be null even for a known type, for example when the file was loaded without
    // an owner.
    if (!target || selector.empty()) return nullptr;
    MenuAction action = nullptr;
    // The target is asked first, if its class implements the resolver interface; the cast gives
    // null if it does not. The reader's own resolver is the fallback below and is asked only when
    // the target gave no method.
    if (auto* resolver = dynamic_cast<BTBSelectorResolver*>(target))
        action = resolver->resolveMenuAction(target, selector);
    if (!action && reader->getSelectorResolver())
        action = reader->getSelectorResolver()->resolveMenuAction(target, selector);
    if (!action) return nullptr;
    auto* data = new (std::nothrow) MenuCallbackData();
    if (!data) return nullptr;
    data->action = action;
    // A plain pointer that is not retained here, so the record does not keep the target alive.
    data->target = target;
    return data;
}

ControlCallbackData* NodeLoader::readControlCallback(bolt::Node* node, bolt::Node*, BTBReader* reader) {
    const std::string selector = reader->readStringRef();
    const int targetType = reader->readEncodedInt(false);
    // Read before any return, like the two values above it, so the cursor passes the whole
    // property even when the callback is dropped.
    const int controlEvents = reader->readEncodedInt(false);
    if (reader->cursor().failed() || targetType == static_cast<int>(BTBTargetType::None)) return nullptr;
    if (reader->isScriptControlled()) {
        if (targetType == static_cast<int>(BTBTargetType::Document)) {
            reader->addDocumentCallbackNode(node);
            reader->addDocumentCallbackName(selector);
            // The stored events number is passed on here, where a menu callback records a fixed 1.
            reader->addDocumentCallbackControlEvents(controlEvents);
        } else {
            reader->addOwnerCallbackNode(node);
            reader->addOwnerCallbackName(selector);
            reader->addOwnerCallbackControlEvents(controlEvents);
        }
        return nullptr;
    }
    bolt::Ref* target = reader->targetOf(targetType);
    if (!target || selector.empty()) return nullptr;
    ControlAction action = nullptr;
    // Same order as for menu callbacks: the target's own resolver wins over the reader's.
    if (auto* resolver = dynamic_cast<BTBSelectorResolver*>(target))
        action = resolver->resolveControlAction(target, selector);
    if (!action && reader->getSelectorResolver()) {
        action = reader->getSelectorResolver()->resolveControlAction(target, selector);
    }
    // parseProperties leaves out applyControlCallback for a null record, so an unresolved name
    // leaves the node without this callback.
    if (!action) return nullptr;
    auto* data = new (std::nothrow) ControlCallbackData();
    if (!data) return nullptr;
    data->action = action;
    data->target = target;
    data->controlEvents = controlEvents;
    return data;
}

bolt::Node* NodeLoader::readNestedFile(bolt::Node*, bolt::Node* parent, BTBReader* reader) {
    const std::string file = reader->readStringRef();
    if (reader->cursor().failed()) return nullptr;
    // Passes the placeholder's parent and not the placeholder, since the nested root takes the
    // placeholder's place and its sizes refer to that parent. The reader enforces the limits on
    // nesting and may return null.
    return reader->readNestedFile(file, parent);
}

bolt::Vec2 NodeLoader::readFloatPair(bolt::Node*, bolt::Node*, BTBReader* reader) {
    const float x = reader->readEncodedFloat();
    const float y = reader->readEncodedFloat();
    // Encoded like a point, but neither number is scaled or recorded for animation.
    return bolt::Vec2(x, y);
}

// Handlers.

void NodeLoader::applyPosition(bolt::Node* node, bolt::Node*, const std::string& name,
                               const bolt::Vec2& value, BTBReader*) {
    if (name == "position") {
        // The value is already resolved against the parent's size by readPosition, so no type
        // number is needed here.
        node->setPosition(value);
    } else {
        unexpectedProperty(name);
    }
}

void NodeLoader::applyPoint(bolt::Node* node, bolt::Node*, const std::string& name, const bolt::Vec2& value,
                            BTBReader*) {
    if (name == "anchorPoint") {
        node->setAnchorPoint(value);
    } else {
        unexpectedProperty(name);
    }
}

void NodeLoader::applyLockedPoint(bolt::Node*, bolt::Node*, const std::string& name, const bolt::Vec2&,
                                  BTBReader*) {
    // A plain node has no property of this type, so any name is only logged.
    unexpectedProperty(name);
}

void NodeLoader::applySize(bolt::Node* node, bolt::Node*, const std::string& name, const bolt::Size& value,
                           BTBReader*) {
    if (name == "contentSize") {
        node->setContentSize(value);
    } else {
        unexpectedProperty(name);
    }
}

void NodeLoader::applyLockedScale(bolt::Node* node, bolt::Node*, const std::string& name,
                                  const bolt::Vec2& value, BTBReader*) {
    if (name == "scale") {
        // The resolution scale is already in the value. Sending it through applyRelativeScale with
        // type 1 again would turn a stored 0.5 at scale 2 into 2.0 instead of 1.0.
        node->setScaleX(value.x);
        node->setScaleY(value.y);
    } else {
        unexpectedProperty(name);
    }
}

void NodeLoader::applyFloat(bolt::Node*, bolt::Node*, const std::string& name, float value, BTBReader*) {
    // Floats have no built-in names on a plain node, so each is kept under its own name and none
    // is logged. A name that occurs twice keeps the later value.
    _customProperties[name] = bolt::Value(value);
}

void NodeLoader::applyDegrees(bolt::Node* node, bolt::Node*, const std::string& name, float value,
                              BTBReader*) {
    if (name == "rotation") {
        node->setRotation(value);
    } else if (name == "rotationX") {
        // The names rotationX and rotationY set the skew parts of the rotation, one axis each,
        // where rotation sets the node as a whole.
        node->setRotationSkewX(value);
    } else if (name == "rotationY") {
        node->setRotationSkewY(value);
    } else {
        unexpectedProperty(name);
    }
}

void NodeLoader::applyScaledFloat(bolt::Node*, bolt::Node*, const std::string& name, float, BTBReader*) {
    unexpectedProperty(name);
}

void NodeLoader::applyInteger(bolt::Node* node, bolt::Node*, const std::string& name, int value, BTBReader*) {
    if (name == "tag") {
        node->setTag(value);
    } else {
        // Any integer other than tag becomes a custom value, so a misspelt name ends up here
        // without a log line.
        _customProperties[name] = bolt::Value(value);
    }
}

void NodeLoader::applyLabelledInteger(bolt::Node*, bolt::Node*, const std::string& name, int, BTBReader*) {
    unexpectedProperty(name);
}

void NodeLoader::applyFloatWithVariance(bolt::Node*, bolt::Node*, const std::string& name, const bolt::Vec2&,
                                        BTBReader*) {
    unexpectedProperty(name);
}

void NodeLoader::applyFloatPair(bolt::Node* node, bolt::Node*, const std::string& name,
                                const bolt::Vec2& value, BTBReader*) {
    if (name == "skew") {
        // The pair holds the skew of the x axis first and that of the y axis second.
        node->setSkewX(value.x);
        node->setSkewY(value.y);
    } else {
        unexpectedProperty(name);
    }
}

void NodeLoader::applyFlag(bolt::Node* node, bolt::Node*, const std::string& name, bool value, BTBReader*) {
    if (name == "visible") {
        node->setVisible(value);
    } else if (name == "ignoreAnchorPointForPosition") {
        node->ignoreAnchorPointForPosition(value);
    } else {
        // As with integers and floats, an unknown flag is kept as a custom value and not reported.
        _customProperties[name] = bolt::Value(value);
    }
}

void NodeLoader::applySpriteFrame(bolt::Node*, bolt::Node*, const std::string& name, bolt::SpriteFrame*,
                                  BTBReader*) {
    // The image has already been loaded by the read method at this point; only its use is refused.
    unexpectedProperty(name);
}

void NodeLoader::applyAnimation(bolt::Node*, bolt::Node*, const std::string& name, bolt::Animation*,
                                BTBReader*) {
    unexpectedProperty(name);
}

void NodeLoader::applyTexture(bolt::Node*, bolt::Node*, const std::string& name, bolt::Texture2D*,
                              BTBReader*) {
    unexpectedProperty(name);
}

void NodeLoader::applyByte(bolt::Node*, bolt::Node*, const std::string& name, unsigned char, BTBReader*) {
    unexpectedProperty(name);
}

void NodeLoader::applyColour(bolt::Node*, bolt::Node*, const std::string& name, const bolt::Color3B&,
                             BTBReader*) {
    unexpectedProperty(name);
}

void NodeLoader::applyColourWithVariance(bolt::Node*, bolt::Node*, const std::string& name,
                                         const bolt::Color4F&, const bolt::Color4F&, BTBReader*) {
    unexpectedProperty(name);
}

void NodeLoader::applyFlip(bolt::Node*, bolt::Node*, const std::string& name, bool, bool, BTBReader*) {
    unexpectedProperty(name);
}

void NodeLoader::applyBlendFunction(bolt::Node*, bolt::Node*, const std::string& name, const bolt::BlendFunc&,
                                    BTBReader*) {
    unexpectedProperty(name);
}

void NodeLoader::applyBitmapFontFile(bolt::Node*, bolt::Node*, const std::string& name, const std::string&,
                                     BTBReader*) {
    unexpectedProperty(name);
}

void NodeLoader::applyString(bolt::Node*, bolt::Node*, const std::string& name, const std::string& value,
                             BTBReader*) {
    // Strings are kept as custom values, while text, font names and font files, though read the
    // same way, are logged as unexpected.
    _customProperties[name] = bolt::Value(value);
}

void NodeLoader::applyText(bolt::Node*, bolt::Node*, const std::string& name, const std::string&,
                           BTBReader*) {
    unexpectedProperty(name);
}

void NodeLoader::applyFontName(bolt::Node*, bolt::Node*, const std::string& name, const std::string&,
                               BTBReader*) {
    unexpectedProperty(name);
}

void NodeLoader::applyMenuCallback(bolt::Node*, bolt::Node*, const std::string& name, MenuCallbackData*,
                                   BTBReader*) {
    // The record stays with parseProperties, which frees it after this call, so nothing is to be
    // deleted here.
    unexpectedProperty(name);
}

void NodeLoader::applyControlCallback(bolt::Node*, bolt::Node*, const std::string& name, ControlCallbackData*,
                                      BTBReader*) {
    unexpectedProperty(name);
}

void NodeLoader::applyNestedFile(bolt::Node*, bolt::Node*, const std::string& name, bolt::Node*, BTBReader*) {
    // The nested root is neither attached nor kept here; a plain node has no place for it.
    unexpectedProperty(name);
}

}  // namespace builder
