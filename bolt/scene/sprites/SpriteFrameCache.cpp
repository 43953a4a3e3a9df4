/*
 * Turns sprite sheets into named frames and answers lookups by frame name or alias. Each loading
 * route ends in addFramesFromDictionary, which finds the sheet's format, has buildFrame read each
 * new entry through a FrameFields, and stores the result in _spriteFrames. Routes that start from
 * a file also note the sheet name in _loadedFileNames once its dictionary was accepted, and a
 * noted name is not read again. Removal that may cost a sheet some frames therefore has to deal
 * with that set too, or the sheet would be skipped on its next load. Texture names found inside a
 * sheet pass through pathInsideFileTree before anything is loaded from them.
 */
#include "bolt/scene/sprites/SpriteFrameCache.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <new>
#include <vector>

#include "bolt/director/Director.h"
#include "bolt/director/DirectorHooks.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/math/GeometryText.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/renderer/textures/TextureCache.h"

namespace bolt {

namespace sprite_frame_cache_detail {

// Null until the first getInstance and again after destroyInstance. The cache's creation reference
// belongs to this pointer and is given up in destroyInstance.
SpriteFrameCache* sharedCache = nullptr;

// Sheet geometry is in pixels and no texture comes near this size. The bound refuses the
// infinities and absurd values a damaged sheet can carry, so that nothing downstream converts
// them to integers out of range.
constexpr float kMaxSheetValue = 1048576.0f;

// True when the whole text, apart from blanks around it, is one number as strtod reads it. The
// blanks are cut first because strtod skips leading ones but stops at trailing ones. " 12 "
// passes; "12px" fails because parsing ends at the "p"; blank text fails at once.
bool isNumberText(const std::string& part) {
    const std::size_t first = part.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return false;
    const std::size_t last = part.find_last_not_of(" \t\r\n");
    const std::string trimmed = part.substr(first, last - first + 1);
    char* end = nullptr;
    std::strtod(trimmed.c_str(), &end);
    return end == trimmed.c_str() + trimmed.size();
}

// The bound is inclusive and holds for both signs, so an offset of -3 passes. Infinity and NaN
// fail the isfinite test.
bool withinSheetRange(float value) {
    return std::isfinite(value) && std::fabs(value) <= kMaxSheetValue;
}

// {a,b} with two numbers, split the way the shared text readers split it.
bool isPairText(const std::string& text) {
    std::vector<std::string> parts;
    // The split has to succeed before parts is indexed; the short-circuit keeps the two element
    // reads from running on a failed split.
    return splitBracedPair(text, parts) && isNumberText(parts[0]) && isNumberText(parts[1]);
}

// {{x,y},{w,h}} with four numbers, split the way parseRectString splits it.
bool isRectText(const std::string& text) {
    const std::size_t left = text.find('{');
    std::size_t right = text.find('}');
    // Moves on from the first closing brace to the third, which is the outer one in a well-formed
    // rectangle. With fewer than three the search ends at npos and the text is refused below.
    for (int i = 1; i < 3 && right != std::string::npos; ++i) right = text.find('}', right + 1);
    if (left == std::string::npos || right == std::string::npos || right < left) return false;
    // Drops the outer braces: "{{2,4},{30,40}}" leaves "{2,4},{30,40}". The first "}" is then at
    // index 4 and the comma after it at index 5, giving the halves "{2,4}" and "{30,40}".
    // Searching for the comma from pointEnd is what skips the one inside the point.
    const std::string content = text.substr(left + 1, right - left - 1);
    const std::size_t pointEnd = content.find('}');
    if (pointEnd == std::string::npos) return false;
    const std::size_t comma = content.find(',', pointEnd);
    if (comma == std::string::npos) return false;
    return isPairText(content.substr(0, comma)) && isPairText(content.substr(comma + 1));
}

// Reads the fields of one frame dictionary. The first field that cannot be read leaves a problem
// behind and every later read answers zero, so a builder reads on and checks once at the end.
class FrameFields {
public:
    // Keeps a reference to the dictionary, not a copy, so the dictionary must outlive the reader.
    explicit FrameFields(const ValueMap& dictionary) : _dictionary(dictionary) {}

    bool ok() const { return _problem.empty(); }
    const std::string& problem() const { return _problem; }

    // Accepts numeric values and strings that are entirely a number; a boolean or a container is a
    // problem. An optional field that is absent or null gives zero without recording a problem.
    float number(const char* key, bool required) {
        const Value* value = find(key, required);
        if (!value) return 0.0f;
        float result = 0.0f;
        switch (value->getType()) {
            case Value::Type::BYTE:
            case Value::Type::INTEGER:
            case Value::Type::FLOAT:
            case Value::Type::DOUBLE:
                result = value->asFloat();
                break;
            case Value::Type::STRING:
                // Checked before converting, so that text such as "12px" becomes a recorded
                // problem instead of whatever asFloat makes of it.
                if (!isNumberText(value->asString())) return fail(key, "is not a number");
                result = value->asFloat();
                break;
            default:
                return fail(key, "is not a number");
        }
        // Catches what the type checks let through: the text "inf" is a number to strtod, yet it
        // is refused here.
        if (!withinSheetRange(result)) return fail(key, "is out of range");
        return result;
    }

    Rect rect(const char* key, bool required) {
        const std::string* text = textOf(key, required, "is not a rectangle");
        if (!text) return Rect::ZERO;
        // The shape is tested first, so malformed text is reported under its key and the parser is
        // handed only text that has four numbers in the expected places.
        if (!isRectText(*text)) {
            fail(key, "is not a rectangle");
            return Rect::ZERO;
        }
        const Rect result = parseRectString(*text);
        // All four numbers must be in range. One bad number gives up the whole rectangle, so no
        // partly valid one reaches buildFrame.
        return inRange(key, {result.origin.x, result.origin.y, result.size.width, result.size.height})
                   ? result
                   : Rect::ZERO;
    }

    Vec2 point(const char* key, bool required) {
        const std::string* text = textOf(key, required, "is not a point");
        if (!text) return Vec2::ZERO;
        if (!isPairText(*text)) {
            fail(key, "is not a point");
            return Vec2::ZERO;
        }
        const Vec2 result = parseVec2String(*text);
        return inRange(key, {result.x, result.y}) ? result : Vec2::ZERO;
    }

    Size size(const char* key, bool required) {
        const std::string* text = textOf(key, required, "is not a size");
        if (!text) return Size::ZERO;
        if (!isPairText(*text)) {
            fail(key, "is not a size");
            return Size::ZERO;
        }
        const Size result = parseSizeString(*text);
        return inRange(key, {result.width, result.height}) ? result : Size::ZERO;
    }

    // Absent reads as false; a dictionary or array is not a flag.
    bool flag(const char* key) {
        const Value* value = find(key, false);
        if (!value) return false;
        const Value::Type type = value->getType();
        if (type == Value::Type::VECTOR || type == Value::Type::MAP || type == Value::Type::INT_KEY_MAP) {
            fail(key, "is not a boolean");
            return false;
        }
        return value->asBool();
    }

    // The gate behind every typed read: once a problem is recorded it answers null, which makes
    // the later reads return their zero values. A null value counts as absent, so a required key
    // holding null is reported as missing.
    const Value* find(const char* key, bool required) {
        if (!ok()) return nullptr;
        const auto found = _dictionary.find(key);
        if (found == _dictionary.end() || found->second.isNull()) {
            if (required) fail(key, "is missing");
            return nullptr;
        }
        return &found->second;
    }

private:
    // Returns the address of the single _text buffer, so the result is good only until the next
    // text read. The callers finish parsing before they read another field.
    const std::string* textOf(const char* key, bool required, const char* what) {
        const Value* value = find(key, required);
        if (!value) return nullptr;
        if (value->getType() != Value::Type::STRING) {
            fail(key, what);
            return nullptr;
        }
        _text = value->asString();
        return &_text;
    }

    bool inRange(const char* key, std::initializer_list<float> values) {
        for (float value : values) {
            if (!withinSheetRange(value)) {
                fail(key, "is out of range");
                return false;
            }
        }
        return true;
    }

    // Keeps the first problem and ignores later ones, so the log names the field that broke the
    // frame. It returns zero so that number can report and return in one statement.
    float fail(const char* key, const char* what) {
        if (ok()) _problem = std::string("\"") + key + "\" " + what;
        return 0.0f;
    }

    const ValueMap& _dictionary;
    std::string _problem;
    std::string _text;
};

// Original sizes of format 0 are integers whose sign some exporters get wrong.
float absoluteWhole(float value) {
    // Bounded by kMaxSheetValue, so the conversion is defined.
    return std::fabs(static_cast<float>(static_cast<int>(value)));
}

// The frame a format 0 to 3 frame dictionary describes, or null with the problem in fields.
SpriteFrame* buildFrame(FrameFields& fields, int format, Texture2D* texture) {
    // The cases below fill these four values from differently named keys. Whatever a format lacks
    // keeps its starting value, such as rotated staying false for format 0.
    Rect rect;
    bool rotated = false;
    Vec2 offset;
    Size originalSize;
    switch (format) {
        case 0: {
            const float x = fields.number("x", true);
            const float y = fields.number("y", true);
            const float width = fields.number("width", true);
            const float height = fields.number("height", true);
            rect = Rect(x, y, width, height);
            offset.x = fields.number("offsetX", false);
            offset.y = fields.number("offsetY", false);
            // The fraction is cut before the sign is dropped: -64.7 becomes -64 and then 64. An
            // absent original size reads as zero.
            originalSize.width = absoluteWhole(fields.number("originalWidth", false));
            originalSize.height = absoluteWhole(fields.number("originalHeight", false));
            break;
        }
        case 1:
        case 2:
            rect = fields.rect("frame", true);
            // The format is tested first, so format 1 does not read "rotated" at all and a
            // malformed value under that key cannot reject its frame.
            rotated = format == 2 && fields.flag("rotated");
            offset = fields.point("offset", false);
            originalSize = fields.size("sourceSize", false);
            break;
        case 3: {
            const Size spriteSize = fields.size("spriteSize", true);
            offset = fields.point("spriteOffset", false);
            originalSize = fields.size("spriteSourceSize", false);
            const Rect textureRect = fields.rect("textureRect", true);
            rotated = fields.flag("textureRotated");
            // Only the origin comes from textureRect; the size comes from spriteSize. A
            // textureRect of {{10,20},{64,32}} with a spriteSize of {32,64} gives a rectangle at
            // 10,20 that is 32 wide and 64 high.
            rect = Rect(textureRect.origin, spriteSize);
            break;
        }
        default:
            return nullptr;
    }
    // The one check for all reads above. Without it a frame with a bad field would be built from
    // the zeros that stand in for unread values.
    if (!fields.ok()) return nullptr;
    return SpriteFrame::createWithTexture(texture, rect, rotated, offset, originalSize);
}

// Null covers both a missing key and a value of another type. The result points into the given
// dictionary, which must stay alive and unchanged while it is used.
const ValueMap* mapAt(const ValueMap& dictionary, const char* key) {
    const auto found = dictionary.find(key);
    if (found == dictionary.end() || found->second.getType() != Value::Type::MAP) return nullptr;
    return &found->second.asValueMap();
}

TextureCache* textureCache() {
    return Director::getInstance()->getTextureCache();
}

}  // namespace sprite_frame_cache_detail

// Compares whole segments between slashes, not characters: "a/../b" is refused because its second
// segment is "..", while "a..b/c" passes. Empty names and names with a leading slash are refused
// before the walk.
bool isNameInsideFileTree(const std::string& name) {
    if (name.empty() || name[0] == '/') return false;
    std::size_t start = 0;
    // The bound includes the end of the name so that a last empty segment, as in "a/", is visited
    // too. The step after it moves start past the size, which ends the loop.
    while (start <= name.size()) {
        std::size_t slash = name.find('/', start);
        if (slash == std::string::npos) slash = name.size();
        if (name.compare(start, slash - start, "..") == 0) return false;
        start = slash + 1;
    }
    return true;
}

// The empty string is the single sign of refusal, and it also comes back when there is no
// FileUtils, so callers must test for it before loading.
std::string pathInsideFileTree(const std::string& name, const std::string& ownerFile) {
    if (!isNameInsideFileTree(name)) return std::string();
    FileUtils* files = FileUtils::getInstance();
    if (!files) return std::string();
    // The dictionary is applied to the name when it is joined to the owner's folder, and again to
    // the joined path when that is looked up: both results must stay inside.
    const std::string aliased = files->lookupFilenameAlias(name);
    // An alias equal to the name means the lookup changed nothing, and the name has already been
    // tested above.
    if (aliased != name && !isNameInsideFileTree(aliased)) return std::string();
    const std::string joined = files->fullPathFromRelativeFile(name, ownerFile);
    if (!files->isAbsolutePath(joined)) {
        const std::string lookedUp = files->lookupFilenameAlias(joined);
        // Only a changed path is tested. An unchanged one carries the owner's own folder, which
        // comes from the caller and is not held to the rule for names read from files.
        if (lookedUp != joined && !isNameInsideFileTree(lookedUp)) return std::string();
    }
    return joined;
}

// Creates the cache on first use and may return null when memory runs out, so callers check the
// result.
SpriteFrameCache* SpriteFrameCache::getInstance() {
    using sprite_frame_cache_detail::sharedCache;
    if (!sharedCache) {
        sharedCache = new (std::nothrow) SpriteFrameCache();
        if (!sharedCache) return nullptr;
        sharedCache->init();
        registerDirectorResetStep(DirectorResetSlot::SpriteFrameCache, &SpriteFrameCache::destroyInstance);
        registerDirectorPurgeStep(DirectorPurgeSlot::SpriteFrames, [] {
            // The purge step looks at the shared pointer when it runs instead of capturing the
            // cache, since destroyInstance may have cleared it or a later getInstance replaced it.
            if (sprite_frame_cache_detail::sharedCache) {
                sprite_frame_cache_detail::sharedCache->removeUnusedSpriteFrames();
            }
        });
    }
    return sharedCache;
}

void SpriteFrameCache::destroyInstance() {
    SpriteFrameCache* cache = sprite_frame_cache_detail::sharedCache;
    // Cleared before the release, so the shared pointer does not refer to a cache that is being
    // destroyed.
    sprite_frame_cache_detail::sharedCache = nullptr;
    if (cache) cache->release();
}

bool SpriteFrameCache::init() {
    _spriteFrames.reserve(20);
    _spriteFramesAliases.reserve(20);
    _loadedFileNames.clear();
    return true;
}

SpriteFrameCache::~SpriteFrameCache() {
    _loadedFileNames.clear();
    _spriteFrames.clear();
    _spriteFramesAliases.clear();
}

// The result tells whether the sheet as a whole was understood, not whether every frame was
// stored: bad frames are logged and skipped and the answer is still true. The file loaders use it
// to decide whether to note the sheet as loaded.
bool SpriteFrameCache::addFramesFromDictionary(const ValueMap& dictionary, Texture2D* texture) {
    using namespace sprite_frame_cache_detail;
    const ValueMap* frames = mapAt(dictionary, "frames");
    if (!frames) {
        BOLT_LOG_WARN("SpriteFrameCache: the sheet has no \"frames\" dictionary");
        return false;
    }
    if (!texture) {
        BOLT_LOG_WARN("SpriteFrameCache: no texture for the sheet's frames");
        return true;
    }
    // A sheet without metadata, or without a "format" in it, is read as format 0.
    int format = 0;
    if (const ValueMap* metadata = mapAt(dictionary, "metadata")) {
        const auto found = metadata->find("format");
        if (found != metadata->end()) format = found->second.asInt();
    }
    if (format < 0 || format > 3) {
        BOLT_LOG_WARN("SpriteFrameCache: sheet format %d is not supported", format);
        return false;
    }

    for (const auto& entry : *frames) {
        const std::string& name = entry.first;
        // This is what lets the first sheet win, and what makes loading a sheet twice harmless to
        // frames still cached. A skipped entry is left out entirely, so its aliases are not
        // registered either.
        if (_spriteFrames.contains(name)) continue;
        if (entry.second.getType() != Value::Type::MAP) {
            BOLT_LOG_WARN("SpriteFrameCache: frame '%s' skipped: not a dictionary", name.c_str());
            continue;
        }
        const ValueMap& frameDictionary = entry.second.asValueMap();
        // A fresh reader for each entry, so a problem in one frame does not carry over to the
        // next.
        FrameFields fields(frameDictionary);
        SpriteFrame* frame = buildFrame(fields, format, texture);
        if (!frame) {
            BOLT_LOG_WARN("SpriteFrameCache: frame '%s' skipped: %s", name.c_str(), fields.problem().c_str());
            continue;
        }
        if (format == 3) {
            // This read works because buildFrame succeeded, which means no problem is recorded in
            // fields.
            const Value* aliases = fields.find("aliases", false);
            if (aliases && aliases->getType() == Value::Type::VECTOR) {
                for (const Value& alias : aliases->asValueVector()) {
                    if (alias.getType() != Value::Type::STRING || alias.asString().empty()) {
                        BOLT_LOG_WARN("SpriteFrameCache: an alias of frame '%s' is not a name", name.c_str());
                        continue;
                    }
                    // Unlike frames, a repeated alias is overwritten, so the last one wins. With
                    // frame "hero_1" listing "hero", a lookup of "hero" reaches "hero_1" unless a
                    // frame is itself called "hero".
                    _spriteFramesAliases[alias.asString()] = Value(name);
                }
            } else if (aliases) {
                BOLT_LOG_WARN("SpriteFrameCache: the aliases of frame '%s' are not a list", name.c_str());
            }
        }
        _spriteFrames.insert(name, frame);
    }
    return true;
}

void SpriteFrameCache::addSpriteFramesFromValueMap(const ValueMap& dictionary, Texture2D* texture) {
    addFramesFromDictionary(dictionary, texture);
}

void SpriteFrameCache::addSpriteFramesWithFileContent(const std::string& plistContent, Texture2D* texture) {
    // The upper limit is there because the size is passed on as an int; a longer text would not
    // survive the cast.
    if (plistContent.empty() || plistContent.size() > static_cast<std::size_t>(INT_MAX)) {
        BOLT_LOG_WARN("SpriteFrameCache: no sheet content to read");
        return;
    }
    FileUtils* files = FileUtils::getInstance();
    if (!files) return;
    const ValueMap dictionary =
        files->getValueMapFromData(plistContent.data(), static_cast<int>(plistContent.size()));
    addFramesFromDictionary(dictionary, texture);
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, Texture2D* texture) {
    // Names are compared as spelled, so "ui.plist" and "./ui.plist" count as two sheets. The
    // second is read again, but the frames already cached are kept.
    if (_loadedFileNames.count(plist)) return;
    if (!texture) {
        BOLT_LOG_WARN("SpriteFrameCache: no texture for the sheet '%s'", plist.c_str());
        return;
    }
    FileUtils* files = FileUtils::getInstance();
    if (!files) return;
    const std::string fullPath = fullPathOrWarnOnce(plist);
    // The full path serves only as the existence test, which warns once per name; the reading
    // below goes by the caller's name.
    if (fullPath.empty()) return;
    // A sheet that could not be read is not recorded, so that it loads once it is there; its
    // reader has said why, naming the file and the line.
    ValueMap dictionary;
    if (!files->readValueMapFromFile(plist, &dictionary)) return;
    if (addFramesFromDictionary(dictionary, texture)) _loadedFileNames.insert(plist);
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName) {
    // The texture comes first: when it cannot be had, the sheet is not read and no frames are
    // added.
    Texture2D* texture = sheetTexture(textureFileName, plist);
    if (!texture) return;
    addSpriteFramesWithFile(plist, texture);
}

// The dictionary must be read before the texture is known, because the sheet may name its own
// texture. The frames are then added from that same dictionary, so the file is read once.
void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    using namespace sprite_frame_cache_detail;
    FileUtils* files = FileUtils::getInstance();
    if (!files) return;
    const std::string fullPath = fullPathOrWarnOnce(plist);
    if (fullPath.empty()) return;
    if (_loadedFileNames.count(plist)) return;

    // Its reader has said why a sheet could not be read, naming the file and the line.
    ValueMap dictionary;
    if (!files->readValueMapFromFile(plist, &dictionary)) return;

    std::string texturePath;
    if (const ValueMap* metadata = mapAt(dictionary, "metadata")) {
        const auto found = metadata->find("textureFileName");
        // A null name is treated like an absent one and falls back to the name derived from the
        // sheet. A value of another type stops the load instead.
        if (found != metadata->end() && !found->second.isNull()) {
            if (found->second.getType() != Value::Type::STRING) {
                BOLT_LOG_WARN("SpriteFrameCache: the texture name of the sheet '%s' is not a text",
                              plist.c_str());
                return;
            }
            texturePath = found->second.asString();
        }
    }
    if (!texturePath.empty()) {
        const std::string resolved = pathInsideFileTree(texturePath, plist);
        if (resolved.empty()) {
            BOLT_LOG_WARN(
                "SpriteFrameCache: texture name '%s' of the sheet '%s' refused: it leaves the sheet's tree",
                texturePath.c_str(), plist.c_str());
            return;
        }
        texturePath = resolved;
    } else {
        // With no name in the sheet, the texture is taken to lie beside it: "ui/icons.plist" gives
        // "ui/icons.png".
        texturePath = plist;
        const std::size_t dot = texturePath.rfind('.');
        if (dot != std::string::npos) texturePath.erase(dot);
        texturePath += ".png";
    }

    Texture2D* texture = sheetTexture(texturePath, plist);
    if (!texture) return;
    // Noted only after the dictionary was accepted, so a sheet with no "frames" or an unsupported
    // format is tried again on the next call.
    if (addFramesFromDictionary(dictionary, texture)) _loadedFileNames.insert(plist);
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const {
    return _loadedFileNames.count(plist) != 0;
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& frameName) {
    if (!frame) {
        BOLT_LOG_WARN("SpriteFrameCache: no frame to add under '%s'", frameName.c_str());
        return;
    }
    // Replaces a frame already under the name, unlike loading from a sheet, which keeps the cached
    // one.
    _spriteFrames.insert(frameName, frame);
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    // Frames come before aliases, so an alias cannot hide a frame of the same name.
    if (SpriteFrame* frame = _spriteFrames.at(name)) return frame;
    const auto alias = _spriteFramesAliases.find(name);
    if (alias == _spriteFramesAliases.end()) return nullptr;
    const std::string target = alias->second.asString();
    // Follows one step only: the target is looked up among frames, not among aliases. When the
    // target frame has been removed, the alias stays behind and the answer is null.
    return target.empty() ? nullptr : _spriteFrames.at(target);
}

// An empty result means the file was not found, and callers stop on it. The file is looked for on
// every call, so one that appears later is found even though its absence was warned about.
std::string SpriteFrameCache::fullPathOrWarnOnce(const std::string& filename) {
    FileUtils* files = FileUtils::getInstance();
    if (!files) return std::string();
    if (!files->isFileExist(filename)) {
        if (_missingFiles.firstTime(filename)) files->warnFileNotFound("SpriteFrameCache", filename);
        return std::string();
    }
    return files->fullPathForFilename(filename);
}

// The null result covers a missing file, a missing texture cache and a failed load alike; callers
// just stop.
Texture2D* SpriteFrameCache::sheetTexture(const std::string& texturePath, const std::string& plist) {
    if (fullPathOrWarnOnce(texturePath).empty()) return nullptr;
    TextureCache* textures = sprite_frame_cache_detail::textureCache();
    Texture2D* texture = textures ? textures->addImage(texturePath) : nullptr;
    if (!texture) {
        BOLT_LOG_WARN("SpriteFrameCache: texture '%s' of the sheet '%s' could not be loaded",
                      texturePath.c_str(), plist.c_str());
    }
    return texture;
}

SpriteFrame* SpriteFrameCache::spriteFrameByNameOrWarn(const char* who, const std::string& name) {
    SpriteFrame* frame = getSpriteFrameByName(name);
    // The order matters: firstTime is asked only for a name that was not found, so successful
    // lookups do not use up that name's one warning.
    if (!frame && _missingFrameNames.firstTime(name))
        BOLT_LOG_WARN("%s: no sprite frame named \"%s\"", who, name.c_str());
    return frame;
}

// The three containers are emptied together. If the loaded names stayed, each sheet would be taken
// as present and its frames would not come back.
void SpriteFrameCache::removeSpriteFrames() {
    _spriteFrames.clear();
    _spriteFramesAliases.clear();
    _loadedFileNames.clear();
}

void SpriteFrameCache::removeUnusedSpriteFrames() {
    // Names are gathered first and erased afterwards, because erasing inside the loop would
    // disturb the map being walked.
    std::vector<std::string> unused;
    for (const auto& entry : _spriteFrames) {
        // A count of one is the cache's own reference. A frame that a sprite animation or other
        // code still retains has a higher count and stays.
        if (entry.second->getReferenceCount() == 1) unused.push_back(entry.first);
    }
    if (unused.empty()) return;
    _spriteFrames.erase(unused);
    // Sheets that lost frames must be able to load them again.
    _loadedFileNames.clear();
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    if (name.empty()) return;
    const auto alias = _spriteFramesAliases.find(name);
    // A name registered as an alias stands for its target: with "b" pointing to "a", removing "b"
    // erases the frame "a".
    const std::string target = alias == _spriteFramesAliases.end() ? std::string() : alias->second.asString();
    if (!target.empty()) {
        _spriteFrames.erase(target);
        _spriteFramesAliases.erase(target);
    } else {
        _spriteFrames.erase(name);
    }
    // The cache does not record which sheet a frame came from, so all sheet names are forgotten.
    // Loading a sheet again then restores the lost frame and leaves those still cached as they
    // are.
    _loadedFileNames.clear();
}

// Matches by name alone, so a frame of the same name goes even if another sheet supplied it.
// Entries are not parsed here, and names the cache does not hold are passed over.
void SpriteFrameCache::removeSpriteFramesFromValueMap(const ValueMap& dictionary) {
    const ValueMap* frames = sprite_frame_cache_detail::mapAt(dictionary, "frames");
    if (!frames) return;
    std::vector<std::string> present;
    for (const auto& entry : *frames) {
        if (_spriteFrames.contains(entry.first)) present.push_back(entry.first);
    }
    _spriteFrames.erase(present);
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
    FileUtils* files = FileUtils::getInstance();
    if (!files) return;
    const std::string fullPath = files->fullPathForFilename(plist);
    // A file that cannot be found is treated as an empty dictionary, so that it shares one warning
    // with a file that cannot be read.
    const ValueMap dictionary = fullPath.empty() ? ValueMap() : files->getValueMapFromFile(fullPath);
    if (dictionary.empty()) {
        BOLT_LOG_WARN("SpriteFrameCache: sheet '%s' could not be read to remove its frames", plist.c_str());
        return;
    }
    removeSpriteFramesFromValueMap(dictionary);
    // Reached only when the sheet could be read. The name must be spelled as it was when loading,
    // since that spelling is what was noted.
    _loadedFileNames.erase(plist);
}

void SpriteFrameCache::removeSpriteFramesFromFileContent(const std::string& plistContent) {
    if (plistContent.empty() || plistContent.size() > static_cast<std::size_t>(INT_MAX)) return;
    FileUtils* files = FileUtils::getInstance();
    if (!files) return;
    const ValueMap dictionary =
        files->getValueMapFromData(plistContent.data(), static_cast<int>(plistContent.size()));
    if (!dictionary.empty()) removeSpriteFramesFromValueMap(dictionary);
}

// Compares texture pointers, not names or contents, and erases after the walk for the same reason
// as removeUnusedSpriteFrames.
void SpriteFrameCache::removeSpriteFramesFromTexture(Texture2D* texture) {
    std::vector<std::string> matching;
    for (const auto& entry : _spriteFrames) {
        if (entry.second->getTexture() == texture) matching.push_back(entry.first);
    }
    _spriteFrames.erase(matching);
}

}  // namespace bolt
