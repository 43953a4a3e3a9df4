#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "bolt/foundation/Ref.h"
#include "bolt/foundation/math/Geometry.h"

namespace bolt {

// One character of a bitmap font: where it lies in the page image (pixels) and how to place it.
struct BMFontDef {
    uint32_t charID = 0;
    Rect rect;
    int16_t xOffset = 0;
    int16_t yOffset = 0;
    int16_t xAdvance = 0;
};

// Read and kept; nothing draws with it.
struct BMFontPadding {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// A bitmap-font description (the text or the binary form that BMFont-style tools write): its
// characters, kerning pairs, line height and one page image. Read once per file name and kept in a
// process-wide cache until the director purges it.
//
// Descriptions arrive with hot updates, so the reader trusts nothing in them: every block size and
// record count is checked against the bytes it has, lines and page names have fixed limits, and a
// page name may only lead beside or below the description (no ".." climb, no absolute path). A
// description that breaks any of this is refused whole with a log line. Main thread only.
class BMFontConfiguration : public Ref {
public:
    using CharacterSet = std::set<uint32_t>;

    // The longest text line and page name read.
    static constexpr size_t kMaxLineLength = 511;
    static constexpr size_t kMaxPageNameLength = 254;

    // The cached configuration of that file name (not retained for the caller), read and cached
    // when there is none; null when the file cannot be read or is refused.
    static BMFontConfiguration* getOrLoad(const std::string& fntFile);
    // A new autoreleased configuration read from the file, or null.
    static BMFontConfiguration* create(const std::string& fntFile);
    // A new autoreleased configuration with nothing read yet, to parse description bytes into.
    static BMFontConfiguration* createEmpty();
    // Releases every cached configuration; the next getOrLoad reads its file again. Fonts keep the
    // configurations they hold.
    static void purgeCache();
    // Tests: the cached configuration of a name, or null.
    static BMFontConfiguration* findCached(const std::string& fntFile);

    // The pair key of a kerning pair: only the low 16 bits of each character count.
    static uint32_t pairKey(uint32_t first, uint32_t second) { return (first << 16) | (second & 0xFFFFu); }

    ~BMFontConfiguration() override;

    // Reads the file into this configuration and resolves its page image beside it. Null for a file
    // that cannot be read or is empty (silently) and for a refused one (with a log line).
    std::unique_ptr<CharacterSet> readDescription(const std::string& fntFile);
    // Parses description bytes of either form without touching any file; the page name is kept as
    // written (getPageFileName). Null, with the reason in `error`, when the description is refused.
    std::unique_ptr<CharacterSet> parseDescription(const unsigned char* data, size_t size,
                                                   std::string& error);
    // The binary form, header included.
    std::unique_ptr<CharacterSet> readBinaryDescription(const unsigned char* data, size_t size,
                                                        std::string& error);
    std::unique_ptr<CharacterSet> readTextDescription(const unsigned char* data, size_t size,
                                                      std::string& error);

    // One NUL-terminated text line each, its leading word already recognised. False, with the
    // reason in `error`, when a value the font uses is missing or malformed.
    bool readCommonLine(const char* line, std::string& error);
    bool readPageLine(const char* line, std::string& error);
    bool readCharLine(const char* line, BMFontDef& characterDefinition, std::string& error);
    bool readKerningLine(const char* line, std::string& error);

    int getCommonHeight() const { return _commonHeight; }
    const BMFontPadding& getPadding() const { return _padding; }
    // The page name as the description wrote it, and the full path of the page image (empty until
    // readDescription resolved it, or when the description names no page).
    const std::string& getPageFileName() const { return _pageFileName; }
    const std::string& getAtlasName() const { return _atlasName; }
    // The ids the description defines; null until a description was read.
    const CharacterSet* getCharacterSet() const { return _characterSet.get(); }

    // Every definition in the order read (a character defined twice appears twice; the later one
    // counts).
    const std::vector<BMFontDef>& getFontDefinitions() const { return _fontDefinitions; }
    // The latest definition of the id, or null.
    const BMFontDef* findFontDefinition(uint32_t charID) const;
    size_t getCharacterCount() const { return _definitionIndex.size(); }

    bool hasKerning() const { return !_kerning.empty(); }
    // The amount stored under a pair key; false when there is none.
    bool findKerning(uint32_t key, int& amount) const;
    size_t getKerningPairCount() const { return _kerning.size(); }

private:
    BMFontConfiguration();

    void clear();
    void addDefinition(const BMFontDef& definition);
    bool setPageFileName(const char* name, size_t length, std::string& error);

    std::vector<BMFontDef> _fontDefinitions;
    std::unordered_map<uint32_t, size_t> _definitionIndex;  // id -> latest entry of _fontDefinitions
    int _commonHeight = 0;
    BMFontPadding _padding;
    std::string _pageFileName;
    std::string _atlasName;
    std::unordered_map<uint32_t, int> _kerning;
    std::unique_ptr<CharacterSet> _characterSet;
};

}  // namespace bolt
