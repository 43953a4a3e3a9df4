#include "bolt/text-and-drawing/FontAtlasRegistry.h"

#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bolt/director/ContentScale.h"
#include "bolt/director/DirectorHooks.h"
#include "bolt/foundation/math/NumberCast.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/text-and-drawing/FontAtlas.h"
#include "bolt/text-and-drawing/FontCharMap.h"
#include "bolt/text-and-drawing/FontFNT.h"
#include "bolt/text-and-drawing/FontFreeType.h"

namespace bolt {

namespace font_atlas_registry_detail {

// Never destroyed: atlases that outlive main may still give themselves back.
std::unordered_map<std::string, FontAtlas*>& table() {
    static auto* atlases = [] {
        auto* made = new std::unordered_map<std::string, FontAtlas*>();
        made->max_load_factor(1.0f);
        return made;
    }();
    return *atlases;
}

// Purged atlases, out of the table but still held by the labels that have not given them back.
std::unordered_set<FontAtlas*>& unlinked() {
    static auto* atlases = new std::unordered_set<FontAtlas*>();
    return *atlases;
}

FontAtlas* getOrMake(const std::string& key, const std::function<Font*()>& makeFont) {
    auto& atlases = table();
    const auto found = atlases.find(key);
    if (found != atlases.end()) {
        found->second->retain();
        return found->second;
    }
    Font* font = makeFont();
    if (!font) return nullptr;
    FontAtlas* atlas = font->buildFontAtlas();
    if (!atlas) return nullptr;
    atlases[key] = atlas;
    registerDirectorPurgeStep(DirectorPurgeSlot::FontAtlases, &FontAtlasRegistry::purgeCachedData);
    return atlas;
}

}  // namespace font_atlas_registry_detail

namespace fard = font_atlas_registry_detail;

std::string FontAtlasRegistry::makeAtlasKey(const std::string& name, int size, GlyphCollection glyphs,
                                            bool distanceFieldEnabled) {
    std::string key = name;
    switch (glyphs) {
        case GlyphCollection::DYNAMIC:
            key += "_DYNAMIC_";
            break;
        case GlyphCollection::NEHE:
            key += "_NEHE_";
            break;
        case GlyphCollection::ASCII:
            key += "_ASCII_";
            break;
        case GlyphCollection::CUSTOM:
            key += "_CUSTOM_";
            break;
    }
    if (distanceFieldEnabled) key += "df";
    key += std::to_string(size);
    return key;
}

namespace font_atlas_registry_detail {

bool effectiveDistanceField(const TTFConfig& config) {
    return config.distanceFieldEnabled && config.outlineSize <= 0;
}

int effectiveSize(const TTFConfig& config) {
    if (!effectiveDistanceField(config)) return config.fontSize;
    // Every distance-field atlas of a file is rendered at one size, whatever size labels show.
    return clampToInteger<int>(50.0f / usableContentScaleFactor());
}

}  // namespace font_atlas_registry_detail

std::string FontAtlasRegistry::makeTTFAtlasKey(const TTFConfig& config) {
    return makeAtlasKey(config.fontFilePath, fard::effectiveSize(config), GlyphCollection::DYNAMIC,
                        fard::effectiveDistanceField(config)) +
           "_outline_" + std::to_string(config.outlineSize);
}

FontAtlas* FontAtlasRegistry::getTTFAtlas(const TTFConfig& config) {
    const bool distanceField = fard::effectiveDistanceField(config);
    const int size = fard::effectiveSize(config);
    return fard::getOrMake(makeTTFAtlasKey(config), [&]() -> Font* {
        return FontFreeType::create(config.fontFilePath, size, config.glyphs, config.customGlyphs,
                                    distanceField, config.outlineSize);
    });
}

FontAtlas* FontAtlasRegistry::getBMFontAtlas(const std::string& fontFileName, const Vec2& imageOffset) {
    // The offset is not part of the key: later requests get the atlas made with the first offset.
    return fard::getOrMake(makeAtlasKey(fontFileName, 0, GlyphCollection::CUSTOM, false),
                           [&]() -> Font* { return FontFNT::create(fontFileName, imageOffset); });
}

FontAtlas* FontAtlasRegistry::getCharMapAtlas(const std::string& plistFile) {
    return fard::getOrMake(makeAtlasKey(plistFile, 0, GlyphCollection::CUSTOM, false),
                           [&]() -> Font* { return FontCharMap::create(plistFile); });
}

std::string FontAtlasRegistry::makeCharMapAtlasKey(const std::string& charMapFile, int itemWidth,
                                                   int itemHeight, int startCharMap) {
    const std::string name = "name:" + charMapFile + "_" + std::to_string(itemWidth) + "_" +
                             std::to_string(itemHeight) + "_" + std::to_string(startCharMap);
    return makeAtlasKey(name, 0, GlyphCollection::CUSTOM, false);
}

std::string FontAtlasRegistry::makeCharMapAtlasKey(Texture2D* texture, int itemWidth, int itemHeight,
                                                   int startCharMap) {
    // "texture:", not "name:": a file whose name is a number must not meet a texture of that GL name.
    const std::string name = "texture:" + std::to_string(texture ? texture->getName() : 0u) + "_" +
                             std::to_string(itemWidth) + "_" + std::to_string(itemHeight) + "_" +
                             std::to_string(startCharMap);
    return makeAtlasKey(name, 0, GlyphCollection::CUSTOM, false);
}

FontAtlas* FontAtlasRegistry::getCharMapAtlas(Texture2D* texture, int itemWidth, int itemHeight,
                                              int startCharMap) {
    if (!texture) return nullptr;
    return fard::getOrMake(makeCharMapAtlasKey(texture, itemWidth, itemHeight, startCharMap), [&]() -> Font* {
        return FontCharMap::create(texture, itemWidth, itemHeight, startCharMap);
    });
}

FontAtlas* FontAtlasRegistry::getCharMapAtlas(const std::string& charMapFile, int itemWidth, int itemHeight,
                                              int startCharMap) {
    return fard::getOrMake(
        makeCharMapAtlasKey(charMapFile, itemWidth, itemHeight, startCharMap),
        [&]() -> Font* { return FontCharMap::create(charMapFile, itemWidth, itemHeight, startCharMap); });
}

bool FontAtlasRegistry::releaseAtlas(FontAtlas* atlas) {
    if (!atlas) return false;
    auto& atlases = fard::table();
    for (auto entry = atlases.begin(); entry != atlases.end(); ++entry) {
        if (entry->second != atlas) continue;
        if (atlas->getReferenceCount() == 1) atlases.erase(entry);
        atlas->release();
        return true;
    }
    // A purged atlas leaves the set when it is destroyed (forgetAtlas).
    if (!fard::unlinked().count(atlas)) return false;
    atlas->release();
    return true;
}

void FontAtlasRegistry::purgeCachedData() {
    // The purge events make labels give atlases back (and take new ones) while this runs: walk a
    // copy, holding each atlas for the time of its purge.
    std::vector<FontAtlas*> atlases;
    atlases.reserve(fard::table().size());
    for (const auto& entry : fard::table()) {
        entry.second->retain();
        atlases.push_back(entry.second);
    }
    for (FontAtlas* atlas : atlases) {
        atlas->purgePages();
        // Nobody gave it back during its events: it is still in use, and its users give it back
        // later through releaseAtlas.
        atlas->release();
    }
}

void FontAtlasRegistry::unlinkAtlas(FontAtlas* atlas) {
    auto& atlases = fard::table();
    for (auto entry = atlases.begin(); entry != atlases.end(); ++entry) {
        if (entry->second != atlas) continue;
        atlases.erase(entry);
        fard::unlinked().insert(atlas);
        return;
    }
}

void FontAtlasRegistry::forgetAtlas(FontAtlas* atlas) {
    fard::unlinked().erase(atlas);
    auto& atlases = fard::table();
    for (auto entry = atlases.begin(); entry != atlases.end(); ++entry) {
        if (entry->second == atlas) {
            atlases.erase(entry);
            return;
        }
    }
}

FontAtlas* FontAtlasRegistry::findAtlas(const std::string& key) {
    const auto found = fard::table().find(key);
    return found == fard::table().end() ? nullptr : found->second;
}

size_t FontAtlasRegistry::getAtlasCount() {
    return fard::table().size();
}

}  // namespace bolt
