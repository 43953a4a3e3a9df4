#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <fontconfig/fontconfig.h>

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace bolt {
namespace device_text {

// The installed fonts as the device's text drawing sees them: faces found by name the way the
// platform's font lookup does, the system font, and per-character fallback faces. Faces stay open
// until the process ends. Callers hold mutex() for as long as they use the library or its faces.
class FontLibrary {
public:
    static FontLibrary& instance();

    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    std::mutex& mutex() { return _mutex; }
    FT_Library library() const { return _library; }

    // The face whose PostScript name, full name, file name without extension or (for its regular
    // style) family name is `name`, ignoring ASCII case; null when no installed font has it.
    FT_Face faceNamed(const std::string& name);
    // The system font; null when none can be found.
    FT_Face systemFace();
    // Another installed face with a glyph for the character; null when there is none.
    FT_Face fallbackFaceFor(char32_t character);
    // Makes a font file (a full path) findable by name, as fonts shipped with the application are.
    bool registerFontFile(const std::string& path);

private:
    struct Entry {
        std::string file;
        int index = 0;
        std::string stem;
        std::vector<std::string> postscriptNames;
        std::vector<std::string> fullNames;
        std::vector<std::string> families;
        int weight = 0;
        int slant = 0;
    };

    FontLibrary();
    ~FontLibrary();

    void loadCatalogue();
    FT_Face findInCatalogue(const std::string& lowerCaseName);
    FT_Face openFace(const std::string& file, int index);
    FT_Face faceForPattern(FcPattern* pattern);

    std::mutex _mutex;
    FT_Library _library = nullptr;
    FcConfig* _config = nullptr;
    bool _catalogueLoaded = false;
    std::vector<Entry> _catalogue;
    std::map<std::pair<std::string, int>, FT_Face> _faces;
    std::unordered_map<std::string, FT_Face> _byName;  // lower-cased name -> face (null: none)
    std::unordered_map<char32_t, FT_Face> _fallbacks;
    std::set<std::string> _registeredFiles;
    bool _systemLooked = false;
    FT_Face _system = nullptr;
};

}  // namespace device_text
}  // namespace bolt
