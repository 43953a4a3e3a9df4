/*
 * Keeps named animations in one shared cache and fills it from property lists. A file is read into
 * a dictionary, the sprite sheets it lists are loaded, and then the parser for its format turns
 * each entry into an Animation. The sheets must come first, because the parsers look frames up by
 * name in the sprite-frame cache and drop those they do not find. Small helpers check the type and
 * range of the values read, so one bad entry costs a log line and that entry, while its neighbours
 * are still added. The cache lives until destroyInstance, which is also registered as a director
 * reset step.
 */
#include "bolt/scene/sprites/AnimationCache.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "bolt/director/DirectorHooks.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/scene/sprites/SpriteFrameCache.h"

namespace bolt {

namespace animation_cache_detail {

// Owns the single reference that new gave the cache. It is not autoreleased, so destroyInstance
// has to release it.
AnimationCache* sharedCache = nullptr;

// Delays and delay units beyond this are damage, not timing: refused so that durations stay finite.
constexpr double kMaxDelay = 1.0e6;

// A number read from an animation file: numeric kinds, or text that is a number through and
// through. False for anything else.
bool numberOf(const Value& value, double& out) {
    switch (value.getType()) {
        case Value::Type::BYTE:
        case Value::Type::INTEGER:
        case Value::Type::FLOAT:
        case Value::Type::DOUBLE:
            out = value.asDouble();
            return true;
        case Value::Type::STRING: {
            const std::string text = value.asString();
            const std::size_t first = text.find_first_not_of(" \t\r\n");
            // Blank text holds no number, and first would be no valid index for the substr below.
            if (first == std::string::npos) return false;
            const std::size_t last = text.find_last_not_of(" \t\r\n");
            const std::string trimmed = text.substr(first, last - first + 1);
            char* end = nullptr;
            std::strtod(trimmed.c_str(), &end);
            // strtod is used here only to find where the number ends. " 0.5 " is trimmed to "0.5"
            // and read to its end, while "0.5s" stops at the "s" and is refused. Words such as
            // "inf" and "nan" do pass, which is why the callers also test for finite values.
            if (end != trimmed.c_str() + trimmed.size()) return false;
            out = value.asDouble();
            return true;
        }
        default:
            return false;
    }
}

// A delay read from the dictionary: absent gives fallback (true), unreadable or out of range false.
bool delayOf(const ValueMap& dictionary, const char* key, float fallback, float& out) {
    const auto found = dictionary.find(key);
    // A key that is present but holds a null value counts as absent.
    if (found == dictionary.end() || found->second.isNull()) {
        out = fallback;
        return true;
    }
    double number = 0.0;
    // The finite test is needed beside the range: NaN compares false with both limits and would
    // slip through. 0 and 1.0e6 are accepted, -0.1 is refused, and on refusal out keeps its old
    // value.
    if (!numberOf(found->second, number) || !std::isfinite(number) || number < 0.0 || number > kMaxDelay) {
        return false;
    }
    out = static_cast<float>(number);
    return true;
}

// The result points into the dictionary, so it may be used only while that dictionary lives and is
// not changed. A missing key and a value of another type both give null.
const ValueMap* mapAt(const ValueMap& dictionary, const char* key) {
    const auto found = dictionary.find(key);
    if (found == dictionary.end() || found->second.getType() != Value::Type::MAP) return nullptr;
    return &found->second.asValueMap();
}

// The counterpart of mapAt for lists, with the same limit on how long the pointer may be used.
const ValueVector* vectorAt(const ValueMap& dictionary, const char* key) {
    const auto found = dictionary.find(key);
    if (found == dictionary.end() || found->second.getType() != Value::Type::VECTOR) return nullptr;
    return &found->second.asValueVector();
}

// Logs the cause itself in both failing cases, so the parsers can just skip the frame when this
// gives null.
SpriteFrame* spriteFrameNamed(const Value& name, const std::string& animationName) {
    if (name.getType() != Value::Type::STRING) {
        printLog("AnimationCache: a frame name of animation '%s' is not a text", animationName.c_str());
        return nullptr;
    }
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name.asString());
    if (!frame) {
        printLog(
            "AnimationCache: animation '%s' refers to frame '%s', which is not in the sprite-frame cache",
            animationName.c_str(), name.asString().c_str());
    }
    return frame;
}

}  // namespace animation_cache_detail

AnimationCache* AnimationCache::getInstance() {
    using animation_cache_detail::sharedCache;
    if (!sharedCache) {
        sharedCache = new (std::nothrow) AnimationCache();
        if (!sharedCache) return nullptr;
        sharedCache->init();
        // Registered each time a cache is made, not once per process, so a cache created after a
        // reset is registered too.
        registerDirectorResetStep(DirectorResetSlot::AnimationCache, &AnimationCache::destroyInstance);
    }
    return sharedCache;
}

void AnimationCache::destroyInstance() {
    AnimationCache* cache = animation_cache_detail::sharedCache;
    // Cleared before the release, so that a getInstance call made while the old cache is being
    // destroyed creates a new one instead of returning the dying one.
    animation_cache_detail::sharedCache = nullptr;
    if (cache) cache->release();
}

bool AnimationCache::init() {
    return true;
}

AnimationCache::~AnimationCache() = default;

void AnimationCache::addAnimation(Animation* animation, const std::string& name) {
    if (!animation) {
        printLog("AnimationCache: no animation to add under '%s'", name.c_str());
        return;
    }
    _animations.insert(name, animation);
}

void AnimationCache::removeAnimation(const std::string& name) {
    if (name.empty()) return;
    _animations.erase(name);
}

Animation* AnimationCache::getAnimation(const std::string& name) const {
    return _animations.at(name);
}

// Format 1 gives each animation a list of frame names and one delay in seconds, and every frame
// lasts one unit. Frames that cannot be found are dropped and the rest still play: three names
// with one missing and a delay of 0.2 give two frames and 0.4 seconds.
void AnimationCache::parseVersion1(const ValueMap& animations) {
    using namespace animation_cache_detail;
    for (const auto& entry : animations) {
        const std::string& name = entry.first;
        if (entry.second.getType() != Value::Type::MAP) {
            printLog("AnimationCache: animation '%s' skipped: not a dictionary", name.c_str());
            continue;
        }
        const ValueMap& dictionary = entry.second.asValueMap();
        const ValueVector* frameNames = vectorAt(dictionary, "frames");
        if (!frameNames || frameNames->empty()) {
            printLog("AnimationCache: animation '%s' skipped: no frames", name.c_str());
            continue;
        }
        float delay = 0.0f;
        const auto delayEntry = dictionary.find("delay");
        // Format 1 requires a delay. delayOf reports success for an absent key, so its presence
        // has to be tested separately.
        if (delayEntry == dictionary.end() || !delayOf(dictionary, "delay", 0.0f, delay)) {
            printLog("AnimationCache: animation '%s' skipped: no readable \"delay\"", name.c_str());
            continue;
        }

        Vector<AnimationFrame*> frames(static_cast<ssize_t>(frameNames->size()));
        for (const Value& frameName : *frameNames) {
            SpriteFrame* spriteFrame = spriteFrameNamed(frameName, name);
            if (!spriteFrame) continue;
            frames.pushBack(AnimationFrame::create(spriteFrame, 1.0f, ValueMap()));
        }
        // The list in the file was not empty, but every name in it may have failed the lookup.
        if (frames.empty()) {
            printLog("AnimationCache: animation '%s' skipped: none of its frames is cached", name.c_str());
            continue;
        }
        // Format 1 has no loop count and no restore flag of its own, so its animations play once
        // and leave the last frame showing.
        Animation* animation = Animation::create(frames, delay, 1);
        if (!animation) continue;
        animation->setRestoreOriginalFrame(false);
        addAnimation(animation, name);
    }
}

// Format 2 describes each frame by its own dictionary, with a sprite frame name, a length in units
// and an optional notification. With a delayPerUnit of 0.1, frames of 1 and 3 units last 0.1 and
// 0.3 seconds, 0.4 in total. The loop count and the restore flag belong to the animation as a
// whole.
void AnimationCache::parseVersion2(const ValueMap& animations) {
    using namespace animation_cache_detail;
    for (const auto& entry : animations) {
        const std::string& name = entry.first;
        if (entry.second.getType() != Value::Type::MAP) {
            printLog("AnimationCache: animation '%s' skipped: not a dictionary", name.c_str());
            continue;
        }
        const ValueMap& dictionary = entry.second.asValueMap();

        unsigned int loops = 1;
        const auto loopsEntry = dictionary.find("loops");
        // An absent or null count keeps the default of one loop. A value that is no number, or is
        // negative, drops the whole animation instead of falling back to one.
        if (loopsEntry != dictionary.end() && !loopsEntry->second.isNull()) {
            double number = 0.0;
            if (!numberOf(loopsEntry->second, number) || !std::isfinite(number) || number < 0.0) {
                printLog("AnimationCache: animation '%s' skipped: \"loops\" is not a count", name.c_str());
                continue;
            }
            loops = static_cast<unsigned int>(loopsEntry->second.asInt());
        }
        const auto restoreEntry = dictionary.find("restoreOriginalFrame");
        // An absent key means false, and the end test has to come first because the iterator may
        // not be read otherwise.
        const bool restoreOriginalFrame = restoreEntry != dictionary.end() && restoreEntry->second.asBool();

        const ValueVector* frameList = vectorAt(dictionary, "frames");
        if (!frameList || frameList->empty()) {
            printLog("AnimationCache: animation '%s' skipped: no frames", name.c_str());
            continue;
        }
        float delayPerUnit = 0.0f;
        // Unlike the delay of format 1 this one is optional. Without it the unit is 0 seconds, so
        // the duration is 0 whatever units the frames give.
        if (!delayOf(dictionary, "delayPerUnit", 0.0f, delayPerUnit)) {
            printLog("AnimationCache: animation '%s' skipped: \"delayPerUnit\" is not a delay", name.c_str());
            continue;
        }

        Vector<AnimationFrame*> frames(static_cast<ssize_t>(frameList->size()));
        for (const Value& frameValue : *frameList) {
            if (frameValue.getType() != Value::Type::MAP) {
                printLog("AnimationCache: a frame of animation '%s' is not a dictionary", name.c_str());
                continue;
            }
            const ValueMap& frameDictionary = frameValue.asValueMap();
            const auto frameName = frameDictionary.find("spriteframe");
            if (frameName == frameDictionary.end()) {
                printLog("AnimationCache: a frame of animation '%s' names no sprite frame", name.c_str());
                continue;
            }
            SpriteFrame* spriteFrame = spriteFrameNamed(frameName->second, name);
            if (!spriteFrame) continue;
            float delayUnits = 0.0f;
            // Absent units read as 0, which keeps the frame but gives it no time. An unreadable
            // value drops only this frame, not the animation.
            if (!delayOf(frameDictionary, "delayUnits", 0.0f, delayUnits)) {
                printLog("AnimationCache: a frame of animation '%s' skipped: \"delayUnits\" is not a delay",
                         name.c_str());
                continue;
            }
            // The notification becomes the frame's user info. When it is missing or not a
            // dictionary, the frame gets an empty map and is still added.
            const ValueMap* notification = mapAt(frameDictionary, "notification");
            frames.pushBack(
                AnimationFrame::create(spriteFrame, delayUnits, notification ? *notification : ValueMap()));
        }

        Animation* animation = Animation::create(frames, delayPerUnit, loops);
        if (!animation) continue;
        animation->setRestoreOriginalFrame(restoreOriginalFrame);
        addAnimation(animation, name);
    }
}

void AnimationCache::addAnimationsWithDictionary(const ValueMap& dictionary, const std::string& plist) {
    using namespace animation_cache_detail;
    const auto animationsEntry = dictionary.find("animations");
    // Tested before any sheet is loaded, so a dictionary without animations leaves the
    // sprite-frame cache untouched.
    if (animationsEntry == dictionary.end()) {
        printLog("AnimationCache: '%s' has no \"animations\"", plist.c_str());
        return;
    }
    if (animationsEntry->second.getType() != Value::Type::MAP) {
        printLog("AnimationCache: the \"animations\" of '%s' are not a dictionary", plist.c_str());
        return;
    }

    // Dictionaries without "properties" are read as format 1, and so are those whose properties
    // name no format.
    int format = 1;
    const auto propertiesEntry = dictionary.find("properties");
    if (propertiesEntry != dictionary.end()) {
        if (propertiesEntry->second.getType() != Value::Type::MAP) {
            printLog("AnimationCache: the \"properties\" of '%s' are not a dictionary", plist.c_str());
            return;
        }
        const ValueMap& properties = propertiesEntry->second.asValueMap();
        const auto formatEntry = properties.find("format");
        if (formatEntry == properties.end()) {
            printLog("AnimationCache: the \"properties\" of '%s' give no format; reading format 1",
                     plist.c_str());
        } else {
            format = formatEntry->second.asInt();
        }

        const auto sheetsEntry = properties.find("spritesheets");
        // A "spritesheets" value of the wrong type is only logged. Parsing goes on, since the
        // frames may already be in the sprite-frame cache.
        if (sheetsEntry != properties.end() && sheetsEntry->second.getType() != Value::Type::VECTOR) {
            printLog("AnimationCache: the \"spritesheets\" of '%s' are not a list", plist.c_str());
        } else if (sheetsEntry != properties.end()) {
            for (const Value& sheet : sheetsEntry->second.asValueVector()) {
                const std::string sheetName = sheet.getType() == Value::Type::STRING ? sheet.asString() : "";
                // Checked as it will be loaded, after the filename-lookup dictionary.
                const std::string sheetPath = pathInsideFileTree(sheetName, plist);
                // An empty path means the name was refused. Only this sheet is passed over; the
                // others in the list are still loaded.
                if (sheetPath.empty()) {
                    printLog("AnimationCache: sheet '%s' named by '%s' refused: not a name inside its folder",
                             sheetName.c_str(), plist.c_str());
                    continue;
                }
                SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheetPath);
            }
        }
    }

    const ValueMap& animations = animationsEntry->second.asValueMap();
    switch (format) {
        case 1:
            parseVersion1(animations);
            break;
        case 2:
            parseVersion2(animations);
            break;
        default:
            printLog("AnimationCache: animation format %d of '%s' is not supported", format, plist.c_str());
            break;
    }
}

void AnimationCache::addAnimationsWithFile(const std::string& plist) {
    FileUtils* files = FileUtils::getInstance();
    if (!files) return;
    // The full path serves only to stop early with a warning when the file is not found. Reading
    // and parsing both go by plist, the name that sheet names are resolved against.
    const std::string fullPath = files->fullPathOrWarn("AnimationCache", plist);
    if (fullPath.empty()) return;
    // A file that cannot be read has been named by its reader, with the line and the cause.
    ValueMap dictionary;
    if (!files->readValueMapFromFile(plist, &dictionary)) return;
    addAnimationsWithDictionary(dictionary, plist);
}

}  // namespace bolt
