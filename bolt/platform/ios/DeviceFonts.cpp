/*
 * Resolves font names and characters to open FreeType faces, with fontconfig telling what is
 * installed. Names are looked up in a catalogue built on first use, while character fallbacks and
 * the last resort for the system font go through fontconfig's matcher. Both routes end in
 * openFace, which keeps usable faces in _faces until the destructor closes them; the other caches
 * only borrow those pointers. Nothing here locks the mutex, so callers must hold it. Registering a
 * new file marks the catalogue stale, and the next lookup by name rebuilds it.
 */
#include "bolt/platform/ios/DeviceFonts.h"

#include <algorithm>
#include <cstdlib>

#include "bolt/foundation/Log.h"

namespace bolt {
namespace device_text {

namespace device_fonts_detail {

// DejaVu stands in for the device's system font.
const char* const kSystemFamily = "DejaVu Sans";

std::string lowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// A property can hold several values, such as family names in different languages, so the index
// runs until fontconfig reports no match. The strings belong to the pattern, hence the copies.
std::vector<std::string> stringsOf(FcPattern* pattern, const char* object) {
    std::vector<std::string> values;
    FcChar8* value = nullptr;
    for (int n = 0; FcPatternGetString(pattern, object, n, &value) == FcResultMatch; ++n) {
        values.push_back(lowerAscii(reinterpret_cast<const char*>(value)));
    }
    return values;
}

int intOf(FcPattern* pattern, const char* object, int fallback) {
    int value = 0;
    return FcPatternGetInteger(pattern, object, 0, &value) == FcResultMatch ? value : fallback;
}

std::string fileStem(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    // Only the last extension goes, so "Foo.Bar.ttf" gives "Foo.Bar"; a name whose only dot comes
    // first is kept whole.
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

bool contains(const std::vector<std::string>& values, const std::string& wanted) {
    return std::find(values.begin(), values.end(), wanted) != values.end();
}

}  // namespace device_fonts_detail

FontLibrary& FontLibrary::instance() {
    static FontLibrary library;
    return library;
}

FontLibrary::FontLibrary() {
    if (FT_Init_FreeType(&_library) != 0) {
        _library = nullptr;
        printLog("Device: the font rasteriser could not start");
    }
    _config = FcInitLoadConfigAndFonts();
    if (!_config) printLog("Device: the font configuration could not be loaded");
}

FontLibrary::~FontLibrary() {
    // Faces are closed before their library, because FT_Done_FreeType destroys those still open
    // and closing them afterwards would free them twice. _byName, _fallbacks and _system repeat
    // pointers from this map, so they need no closing.
    for (auto& entry : _faces) {
        if (entry.second) FT_Done_Face(entry.second);
    }
    if (_library) FT_Done_FreeType(_library);
    if (_config) FcConfigDestroy(_config);
}

void FontLibrary::loadCatalogue() {
    _catalogue.clear();
    // Set even when there is no configuration, so the empty catalogue is not rebuilt on each
    // lookup.
    _catalogueLoaded = true;
    if (!_config) return;
    FcPattern* any = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_FULLNAME, FC_POSTSCRIPT_NAME,
                                            FC_WEIGHT, FC_SLANT, static_cast<char*>(nullptr));
    FcFontSet* fonts = (any && objects) ? FcFontList(_config, any, objects) : nullptr;
    if (fonts) {
        for (int i = 0; i < fonts->nfont; ++i) {
            FcPattern* font = fonts->fonts[i];
            FcChar8* file = nullptr;
            if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
            Entry entry;
            entry.file = reinterpret_cast<const char*>(file);
            entry.index = device_fonts_detail::intOf(font, FC_INDEX, 0);
            entry.stem = device_fonts_detail::lowerAscii(device_fonts_detail::fileStem(entry.file));
            entry.postscriptNames = device_fonts_detail::stringsOf(font, FC_POSTSCRIPT_NAME);
            entry.fullNames = device_fonts_detail::stringsOf(font, FC_FULLNAME);
            entry.families = device_fonts_detail::stringsOf(font, FC_FAMILY);
            entry.weight = device_fonts_detail::intOf(font, FC_WEIGHT, FC_WEIGHT_REGULAR);
            entry.slant = device_fonts_detail::intOf(font, FC_SLANT, FC_SLANT_ROMAN);
            _catalogue.push_back(std::move(entry));
        }
        FcFontSetDestroy(fonts);
    }
    if (objects) FcObjectSetDestroy(objects);
    if (any) FcPatternDestroy(any);
    // The listing order is the font cache's; lookups must not depend on it.
    std::sort(_catalogue.begin(), _catalogue.end(), [](const Entry& a, const Entry& b) {
        return a.file != b.file ? a.file < b.file : a.index < b.index;
    });
}

FT_Face FontLibrary::openFace(const std::string& file, int index) {
    // The index is in the key because a collection file holds several faces. Requests for the same
    // pair share one FT_Face, so a pixel size set on it stays until the next one is set.
    const auto key = std::make_pair(file, index);
    const auto found = _faces.find(key);
    if (found != _faces.end()) return found->second;
    FT_Face face = nullptr;
    if (!_library || FT_New_Face(_library, file.c_str(), index, &face) != 0) {
        printLog("Device: cannot open the font file %s", file.c_str());
        face = nullptr;
    } else if (!FT_IS_SCALABLE(face)) {
        // Strike-only fonts cannot be drawn at any size or outlined.
        FT_Done_Face(face);
        face = nullptr;
    }
    // Null is stored too, so an unusable file is not opened again.
    _faces[key] = face;
    return face;
}

FT_Face FontLibrary::faceNamed(const std::string& name) {
    if (name.empty()) return nullptr;
    if (!_catalogueLoaded) loadCatalogue();
    const std::string wanted = device_fonts_detail::lowerAscii(name);
    const auto known = _byName.find(wanted);
    if (known != _byName.end()) return known->second;
    FT_Face face = findInCatalogue(wanted);
    _byName[wanted] = face;
    return face;
}

// Tries the specific names across the whole catalogue before any family name, so a family match
// cannot hide an exact one. The argument must already be lower-case, as the catalogue's names are.
FT_Face FontLibrary::findInCatalogue(const std::string& wanted) {
    for (const Entry& entry : _catalogue) {
        if (device_fonts_detail::contains(entry.postscriptNames, wanted) ||
            device_fonts_detail::contains(entry.fullNames, wanted) || entry.stem == wanted) {
            return openFace(entry.file, entry.index);
        }
    }
    // A family name stands for its upright face closest to the regular weight.
    const Entry* best = nullptr;
    int bestScore = 0;
    for (const Entry& entry : _catalogue) {
        if (!device_fonts_detail::contains(entry.families, wanted)) continue;
        // Slant outweighs weight: with regular at 80, an upright bold at 200 scores 120, while a
        // regular italic scores 1000. A tie keeps the earlier entry in the sorted order.
        const int score =
            (entry.slant == FC_SLANT_ROMAN ? 0 : 1000) + std::abs(entry.weight - FC_WEIGHT_REGULAR);
        if (!best || score < bestScore) {
            best = &entry;
            bestScore = score;
        }
    }
    return best ? openFace(best->file, best->index) : nullptr;
}

FT_Face FontLibrary::faceForPattern(FcPattern* pattern) {
    if (!_config || !pattern) return nullptr;
    // FcFontMatch expects both substitutions to have been applied. They modify the caller's
    // pattern, which the caller still destroys.
    FcConfigSubstitute(_config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(_config, pattern, &result);
    if (!match) return nullptr;
    FT_Face face = nullptr;
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        // The path belongs to the match, so the face is opened before the match is destroyed.
        face = openFace(reinterpret_cast<const char*>(file), device_fonts_detail::intOf(match, FC_INDEX, 0));
    }
    FcPatternDestroy(match);
    return face;
}

FT_Face FontLibrary::systemFace() {
    if (_systemLooked) return _system;
    // Makes the first answer final, null included; fonts registered later do not change it.
    _systemLooked = true;
    _system = faceNamed(device_fonts_detail::kSystemFamily);
    if (!_system) {
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
        _system = faceForPattern(pattern);
        if (pattern) FcPatternDestroy(pattern);
    }
    if (!_system) printLog("Device: no system font is installed");
    return _system;
}

FT_Face FontLibrary::fallbackFaceFor(char32_t character) {
    const auto found = _fallbacks.find(character);
    if (found != _fallbacks.end()) return found->second;
    FT_Face face = nullptr;
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* characters = FcCharSetCreate();
    if (pattern && characters && FcCharSetAddChar(characters, character) &&
        FcPatternAddCharSet(pattern, FC_CHARSET, characters)) {
        face = faceForPattern(pattern);
        // The matcher returns the nearest font even if it lacks the character, and glyph index 0
        // means missing. The face is dropped without closing it, since _faces owns it.
        if (face && FT_Get_Char_Index(face, character) == 0) face = nullptr;
    }
    if (characters) FcCharSetDestroy(characters);
    if (pattern) FcPatternDestroy(pattern);
    _fallbacks[character] = face;
    return face;
}

bool FontLibrary::registerFontFile(const std::string& path) {
    if (_registeredFiles.count(path)) return true;
    if (!_config || !FcConfigAppFontAddFile(_config, reinterpret_cast<const FcChar8*>(path.c_str()))) {
        return false;
    }
    _registeredFiles.insert(path);
    // Names and characters that had no face may have one now, so their cached answers go. _faces
    // stays, because pointers already handed out must remain valid.
    _catalogueLoaded = false;
    _byName.clear();
    _fallbacks.clear();
    return true;
}

}  // namespace device_text
}  // namespace bolt
