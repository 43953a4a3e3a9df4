#pragma once

#include <string>

#include "bolt/foundation/math/Vec2.h"
#include "bolt/text-and-drawing/TTFConfig.h"

namespace bolt {

class FontAtlas;
class Texture2D;

// The process-wide table of shared font atlases. Labels ask for the atlas of a font file at a
// size, of a bitmap-font file or of a character map, and give it back when done; every label
// asking with an equal key gets the same atlas, so they share letters and pages. An atlas's
// reference count is the number of its users. Main thread only.
class FontAtlasRegistry {
public:
    // Each get gives the caller one reference, to be given back with releaseAtlas; null when the
    // font cannot be made.
    static FontAtlas* getTTFAtlas(const TTFConfig& config);
    static FontAtlas* getBMFontAtlas(const std::string& fontFileName, const Vec2& imageOffset = Vec2::ZERO);
    static FontAtlas* getCharMapAtlas(const std::string& plistFile);
    static FontAtlas* getCharMapAtlas(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    static FontAtlas* getCharMapAtlas(const std::string& charMapFile, int itemWidth, int itemHeight,
                                      int startCharMap);

    // Gives one reference back; the last user's return removes the atlas. False for null and for an
    // atlas the registry did not hand out.
    static bool releaseAtlas(FontAtlas* atlas);
    // Purges the pages of every outline-font atlas of more than one page (memory warnings).
    static void purgeCachedData();

    static std::string makeAtlasKey(const std::string& name, int size, GlyphCollection glyphs,
                                    bool distanceFieldEnabled);
    // The key a TTF configuration's atlas is kept under.
    static std::string makeTTFAtlasKey(const TTFConfig& config);
    // The keys of character maps cut from an image file or a texture. Whole, however long the file
    // name, and never equal to each other, so two different maps never share an atlas.
    static std::string makeCharMapAtlasKey(const std::string& charMapFile, int itemWidth, int itemHeight,
                                           int startCharMap);
    static std::string makeCharMapAtlasKey(Texture2D* texture, int itemWidth, int itemHeight,
                                           int startCharMap);

    // Tests: the atlas under a key, or null; the number of keyed atlases.
    static FontAtlas* findAtlas(const std::string& key);
    static size_t getAtlasCount();

private:
    friend class FontAtlas;
    // Takes a purged atlas out of the table: later gets build a fresh one, and its users can still
    // give it back.
    static void unlinkAtlas(FontAtlas* atlas);
    // A destroyed atlas is never handed out or looked for again.
    static void forgetAtlas(FontAtlas* atlas);
};

}  // namespace bolt
