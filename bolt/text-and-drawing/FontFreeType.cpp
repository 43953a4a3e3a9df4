/*
 * Opens font files with FreeType, renders single glyphs to 8-bit coverage and writes them into
 * atlas pages as plain coverage, as outline and glyph byte pairs, or as a distance field. A font
 * is created, opens its face, and passes into the hands of its atlas in buildFontAtlas; after that
 * a glyph goes through renderGlyph and then copyGlyphToPage. Fonts share one FreeType library and
 * one cache of file bytes. Both are counted: the bytes stay while a font uses them, and a shutdown
 * of the library waits for the last open face.
 */
#include "bolt/text-and-drawing/FontFreeType.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>

#include "bolt/director/ContentScale.h"
#include "bolt/director/DirectorHooks.h"
#include "bolt/foundation/Data.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/TextUtils.h"
#include "bolt/foundation/WarnedNames.h"
#include "bolt/text-and-drawing/FontAtlas.h"

namespace bolt {

namespace font_free_type_detail {

// FreeType reads a memory face straight from the caller's bytes without copying them, so an entry
// has to outlive the faces opened over it. The count is of fonts, and includes one whose opening
// failed until that font is destroyed.
struct FontDataEntry {
    Data data;
    unsigned int referenceCount = 0;
};

struct LibraryState {
    FT_Library library = nullptr;
    bool initialized = false;
    // Faces open now: shutting the library down would free them under their fonts, so a shutdown
    // asked for while any is open waits for the last one to close.
    int openFaces = 0;
    // Set by releaseLibrary while faces are open. The next getLibrary clears it, so a font made
    // after the request keeps the library running.
    bool releasePending = false;
};

LibraryState& libraryState() {
    static LibraryState state;
    return state;
}

// The bytes of each font file, shared by every open face of it, keyed by the name as given.
std::unordered_map<std::string, FontDataEntry>& fontDataCache() {
    static std::unordered_map<std::string, FontDataEntry> cache = [] {
        std::unordered_map<std::string, FontDataEntry> made;
        made.max_load_factor(1.0f);
        return made;
    }();
    return cache;
}

// Starts the library on first use and again after a shutdown. When FreeType cannot start, the
// state stays uninitialized and the next call tries anew.
FT_Library getLibrary() {
    LibraryState& state = libraryState();
    state.releasePending = false;
    if (!state.initialized) {
        if (FT_Init_FreeType(&state.library) != 0) return nullptr;
        state.initialized = true;
        registerDirectorResetStep(DirectorResetSlot::FontRasterizer, &FontFreeType::releaseLibrary);
    }
    return state.library;
}

// Call with no face open: FT_Done_FreeType also frees the faces still open in the library, and
// their fonts would close them a second time.
void shutDownLibrary() {
    LibraryState& state = libraryState();
    if (!state.initialized) return;
    FT_Done_FreeType(state.library);
    state.library = nullptr;
    state.initialized = false;
    state.releasePending = false;
}

constexpr int kSpread = FontFreeType::DistanceMapSpread;
constexpr int kPage = FontAtlas::kPageSize;
// The starting distance of a texel without coverage. It exceeds any distance inside the images
// transformed here, so the first real candidate replaces it.
constexpr double kFar = 1000000.0;
// The largest font size and outline, in pixels: eight pages high, and a glyph bitmap of at most
// 16 MB while it is rendered.
constexpr float kMaxPixels = 4096.0f;

// A font a label cannot use, told once per file and cause: labels are made in numbers (one per
// score, per list row) with the same font.
void warnOnce(const std::string& fontName, const std::string& why) {
    static WarnedNames told;
    if (told.firstTime(fontName + '\n' + why))
        BOLT_LOG_WARN("Label: cannot use \"%s\": %s", fontName.c_str(), why.c_str());
}
constexpr double kSqrt2 = 1.4142136;

// Gradient of the coverage at the edge texels (0 < a < 1), away from the image border.
void computeGradient(const std::vector<double>& image, int w, int h, std::vector<double>& gx,
                     std::vector<double>& gy) {
    // The border is left out because the sums below read all eight neighbours.
    for (int y = 1; y < h - 1; ++y) {
        for (int x = 1; x < w - 1; ++x) {
            const int k = y * w + x;
            if (!(image[k] > 0.0 && image[k] < 1.0)) continue;
            gx[k] = -image[k - w - 1] - kSqrt2 * image[k - 1] - image[k + w - 1] + image[k - w + 1] +
                    kSqrt2 * image[k + 1] + image[k + w + 1];
            gy[k] = -image[k - w - 1] - kSqrt2 * image[k - w] - image[k - w + 1] + image[k + w - 1] +
                    kSqrt2 * image[k + w] + image[k + w + 1];
            // Scaled to unit length. A texel whose neighbours balance out has no direction; it
            // keeps 0, 0, which edgeDistance treats like a straight edge.
            const double length = gx[k] * gx[k] + gy[k] * gy[k];
            if (length > 0.0) {
                const double root = std::sqrt(length);
                gx[k] /= root;
                gy[k] /= root;
            }
        }
    }
}

// Distance from a texel's centre to the edge that crosses it, from its coverage and the edge's
// direction.
double edgeDistance(double gx, double gy, double a) {
    // For an upright or level edge the covered share is the distance itself: coverage 0.25 puts
    // the edge 0.25 beyond the centre, coverage 0.75 gives -0.25. Positive means the centre lies
    // outside the shape.
    if (gx == 0.0 || gy == 0.0) return 0.5 - a;
    const double length = std::sqrt(gx * gx + gy * gy);
    if (length > 0.0) {
        gx /= length;
        gy /= length;
    }
    // Mirroring and swapping the axes does not change the distance, so all directions fold into
    // the case gx >= gy >= 0.
    gx = std::fabs(gx);
    gy = std::fabs(gy);
    if (gx < gy) std::swap(gx, gy);
    // a1 is the area of the corner triangle cut off when the edge passes through a texel corner.
    // Below it the covered part is a triangle, above 1 - a1 the uncovered part is one, and between
    // them the distance is linear in the area. On a diagonal a1 is 0.5: coverage 0.125 gives 0.707
    // - 0.354 = 0.354, and coverage 0.5 gives 0.
    const double a1 = 0.5 * gy / gx;
    if (a < a1) return 0.5 * (gx + gy) - std::sqrt(2.0 * gx * gy * a);
    if (a < 1.0 - a1) return (0.5 - a) * gx;
    return -0.5 * (gx + gy) + std::sqrt(2.0 * gx * gy * (1.0 - a));
}

// The anti-aliased Euclidean distance transform (Gustavson and Strand): each texel keeps the
// vector to its closest edge texel, swept down and up until nothing changes.
void distanceTransform(const std::vector<double>& image, const std::vector<double>& gradX,
                       const std::vector<double>& gradY, int w, int h, std::vector<int16_t>& distX,
                       std::vector<int16_t>& distY, std::vector<double>& dist) {
    const int n = w * h;
    for (int i = 0; i < n; ++i) {
        distX[i] = 0;
        distY[i] = 0;
        if (image[i] <= 0.0) {
            dist[i] = kFar;
        } else if (image[i] < 1.0) {
            // Negative when the texel is more than half covered. The sweeps skip values of 0 or
            // less, so such a texel keeps this first distance.
            dist[i] = edgeDistance(gradX[i], gradY[i], image[i]);
        } else {
            dist[i] = 0.0;
        }
    }

    const auto candidate = [&](int c, int cx, int cy, int nx, int ny) {
        // A vector runs from the edge texel to the texel that stores it, so subtracting it from c
        // leads back to that edge texel.
        const int closest = c - cx - cy * w;
        double a = image[closest];
        a = std::min(1.0, std::max(0.0, a));
        // The neighbour has not been reached by an edge yet, so it has nothing to pass on.
        if (a == 0.0) return kFar;
        const double dx = nx;
        const double dy = ny;
        const double d = std::sqrt(dx * dx + dy * dy);
        // The way between the centres plus the edge's place inside its own texel, seen along that
        // way. Straight below a fully covered texel this is 1 + (0.5 - 1) = 0.5; below a half
        // covered one it is 1.
        const double df =
            d == 0.0 ? edgeDistance(gradX[closest], gradY[closest], a) : edgeDistance(dx, dy, a);
        return d + df;
    };
    bool changed = false;
    // Tries the neighbour at offset `offset` with the vector step (sx, sy) for texel i.
    const auto tryNeighbour = [&](int i, int offset, int sx, int sy) {
        const int c = i + offset;
        const int cx = distX[c];
        const int cy = distY[c];
        const int nx = cx + sx;
        const int ny = cy + sy;
        const double value = candidate(c, cx, cy, nx, ny);
        // The margin makes the loop end: an accepted change lowers a distance by more than 0.001,
        // and rounding noise cannot keep the sweeps going.
        if (value < dist[i] - 1e-3) {
            distX[i] = static_cast<int16_t>(nx);
            distY[i] = static_cast<int16_t>(ny);
            dist[i] = value;
            changed = true;
        }
    };
    const int up = -w, upRight = -w + 1, right = 1, downRight = w + 1, down = w, downLeft = w - 1, left = -1,
              upLeft = -w - 1;

    do {
        changed = false;
        // Downward pass, from row 1 because row 0 has no row above; the upward pass reaches row 0.
        // The first and last columns are handled apart from the inner loop, since a left or right
        // neighbour there would be a texel of another row.
        for (int y = 1; y < h; ++y) {
            int i = y * w;
            if (dist[i] > 0) {
                tryNeighbour(i, up, 0, 1);
                tryNeighbour(i, upRight, -1, 1);
            }
            ++i;
            for (int x = 1; x < w - 1; ++x, ++i) {
                if (dist[i] <= 0) continue;
                tryNeighbour(i, left, 1, 0);
                tryNeighbour(i, upLeft, 1, 1);
                tryNeighbour(i, up, 0, 1);
                tryNeighbour(i, upRight, -1, 1);
            }
            if (w > 1 && dist[i] > 0) {
                tryNeighbour(i, left, 1, 0);
                tryNeighbour(i, upLeft, 1, 1);
                tryNeighbour(i, up, 0, 1);
            }
            // Back along the same row, so that distances also travel leftwards; the scan before
            // could not know the final value of a right neighbour.
            i = y * w + w - 2;
            for (int x = w - 2; x >= 0; --x, --i) {
                if (dist[i] <= 0) continue;
                tryNeighbour(i, right, -1, 0);
            }
        }
        // Upward pass, the mirror of the one above: it reads the row below, going right to left,
        // then runs back left to right.
        for (int y = h - 2; y >= 0; --y) {
            int i = y * w + w - 1;
            if (dist[i] > 0) {
                tryNeighbour(i, down, 0, -1);
                tryNeighbour(i, downLeft, 1, -1);
            }
            --i;
            for (int x = w - 2; x > 0; --x, --i) {
                if (dist[i] <= 0) continue;
                tryNeighbour(i, right, -1, 0);
                tryNeighbour(i, downRight, -1, -1);
                tryNeighbour(i, down, 0, -1);
                tryNeighbour(i, downLeft, 1, -1);
            }
            if (w > 1 && dist[i] > 0) {
                tryNeighbour(i, right, -1, 0);
                tryNeighbour(i, downRight, -1, -1);
                tryNeighbour(i, down, 0, -1);
            }
            i = y * w + 1;
            for (int x = 1; x < w; ++x, ++i) {
                if (dist[i] <= 0) continue;
                tryNeighbour(i, left, 1, 0);
            }
        }
    } while (changed);
}

// FreeType's bitmap of the glyph slot as packed 8-bit coverage (gray or 1-bit glyphs; other pixel
// modes give false).
bool packSlotBitmap(const FT_Bitmap& bitmap, std::vector<unsigned char>& out) {
    const int width = static_cast<int>(bitmap.width);
    const int rows = static_cast<int>(bitmap.rows);
    // The output has no padding between rows, whatever the pitch of the source, so later code can
    // index it by y * width + x.
    out.assign(static_cast<size_t>(width) * rows, 0);
    // A glyph without texels, such as a space, is a success with empty output, not a failure.
    if (width == 0 || rows == 0) return true;
    if (!bitmap.buffer) return false;
    const int pitch = bitmap.pitch;
    const int absPitch = pitch < 0 ? -pitch : pitch;
    for (int y = 0; y < rows; ++y) {
        // A negative pitch means the rows are stored bottom-up.
        const unsigned char* row =
            bitmap.buffer + static_cast<ptrdiff_t>(pitch < 0 ? rows - 1 - y : y) * absPitch;
        unsigned char* target = out.data() + static_cast<size_t>(y) * width;
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            if (absPitch < width) return false;
            // Stretches the bitmap's gray levels to 0..255: with 5 grays the top level is 4, and a
            // value of 2 becomes 2 * 255 / 4 = 127.
            const int levels = bitmap.num_grays > 1 ? bitmap.num_grays - 1 : 255;
            for (int x = 0; x < width; ++x) {
                target[x] =
                    levels == 255 ? row[x] : static_cast<unsigned char>(std::min(255, row[x] * 255 / levels));
            }
        } else if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
            if (absPitch * 8 < width) return false;
            // One bit per texel, highest bit first: x 10 is byte 1, mask 0x80 >> 2 = 0x20.
            for (int x = 0; x < width; ++x) target[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace font_free_type_detail

namespace ftd = font_free_type_detail;

// The font comes back with its creating reference and is not autoreleased; buildFontAtlas later
// gives that reference up. After a failed opening, release runs the destructor, which undoes
// whatever openFontFile had already taken.
FontFreeType* FontFreeType::create(const std::string& fontName, int fontSize, GlyphCollection glyphs,
                                   const char* customGlyphs, bool distanceFieldEnabled, int outline) {
    auto* font = new (std::nothrow) FontFreeType(distanceFieldEnabled, outline);
    if (!font) return nullptr;
    font->setGlyphCollection(glyphs, customGlyphs);
    if (!font->openFontFile(fontName, fontSize)) {
        font->release();
        return nullptr;
    }
    return font;
}

void FontFreeType::releaseLibrary() {
    ftd::LibraryState& state = ftd::libraryState();
    if (!state.initialized) return;
    if (state.openFaces > 0) {
        state.releasePending = true;
        return;
    }
    ftd::shutDownLibrary();
}

bool FontFreeType::isLibraryInitialized() {
    return ftd::libraryState().initialized;
}

unsigned int FontFreeType::getFontDataUseCount(const std::string& fontName) {
    const auto found = ftd::fontDataCache().find(fontName);
    return found == ftd::fontDataCache().end() ? 0 : found->second.referenceCount;
}

FontFreeType::FontFreeType(bool distanceFieldEnabled, int outline)
    : _distanceFieldEnabled(distanceFieldEnabled) {
    if (outline <= 0) return;
    // A distance field of a two-channel outline image means nothing: an outline wins.
    _distanceFieldEnabled = false;
    // An outline wider than a page could never be drawn; the cap keeps advances in range.
    _outlineSize = std::min(static_cast<float>(outline) * usableContentScaleFactor(), ftd::kMaxPixels);
    FT_Library library = ftd::getLibrary();
    if (library && FT_Stroker_New(library, &_stroker) == 0) {
        // The stroke radius is in 1/64 pixel: an outline of 2 at scale 2 is 4 pixels, passed as
        // 256.
        FT_Stroker_Set(_stroker, static_cast<FT_Fixed>(_outlineSize * 64.0f), FT_STROKER_LINECAP_ROUND,
                       FT_STROKER_LINEJOIN_ROUND, 0);
    } else {
        // Without a stroker the font still opens, but renderOutlineGlyph returns false, and
        // renderGlyph then fails for its glyphs.
        _stroker = nullptr;
    }
}

FontFreeType::~FontFreeType() {
    // The order of the teardown matters. The stroker was allocated by the library, which may be
    // shut down a few lines below, and the face reads the cached bytes until it is closed, so the
    // bytes go last.
    if (_stroker) FT_Stroker_Done(_stroker);
    if (_fontRef) {
        FT_Done_Face(_fontRef);
        ftd::LibraryState& state = ftd::libraryState();
        state.openFaces--;
        if (state.openFaces == 0 && state.releasePending) ftd::shutDownLibrary();
    }
    if (_holdsFontData) {
        auto found = ftd::fontDataCache().find(_fontName);
        if (found != ftd::fontDataCache().end() && --found->second.referenceCount == 0)
            ftd::fontDataCache().erase(found);
    }
}

bool FontFreeType::openFontFile(const std::string& fontName, int fontSize) {
    // Stored before anything can fail, because the destructor uses it as the key for giving back
    // the cached bytes.
    _fontName = fontName;

    auto& cache = ftd::fontDataCache();
    auto found = cache.find(fontName);
    if (found == cache.end()) {
        found = cache.emplace(fontName, ftd::FontDataEntry()).first;
        // Counted before the file is read, so a failed read leaves through the same path as a
        // success: the destructor drops the count and erases the entry at 0.
        found->second.referenceCount = 1;
        _holdsFontData = true;
        found->second.data = FileUtils::getInstance()->getDataFromFile(fontName);
    } else {
        found->second.referenceCount++;
        _holdsFontData = true;
    }
    // The reference stays good when other fonts are added: an unordered_map does not move its
    // elements when it grows.
    const Data& data = found->second.data;
    if (data.isNull()) {
        // The file service has named a file it could not find or read; an empty one is said here.
        FileUtils* files = FileUtils::getInstance();
        if (files->isFileExist(fontName) && files->getFileSize(fontName) == 0)
            ftd::warnOnce(fontName, "the file is empty");
        return false;
    }

    // Sizes under a pixel, and sizes far past what a page can hold (whose metrics would overflow
    // the integer pixel values handed on), are refused up front.
    const float pixels = static_cast<float>(fontSize) * 64.0f * usableContentScaleFactor();
    // The value is in 1/64 pixel, so the limits are 1 and 4096 pixels. Size 12 at scale 2 gives 12
    // * 64 * 2 = 1536, which is 24 pixels. The negated form also refuses a NaN.
    if (!(pixels >= 64.0f && pixels <= ftd::kMaxPixels * 64.0f)) {
        ftd::warnOnce(fontName, "font size " + std::to_string(fontSize) +
                                    " is not one a label can draw at: a positive number of points is needed");
        return false;
    }

    FT_Library library = ftd::getLibrary();
    if (!library) return false;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, data.getBytes(), static_cast<FT_Long>(data.getSize()), 0, &face) != 0) {
        ftd::warnOnce(fontName, "it is not a font (a TrueType or OpenType file is needed)");
        return false;
    }
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        // Until _fontRef is set the destructor knows nothing of the face, so the failure paths
        // from here on close it themselves.
        FT_Done_Face(face);
        ftd::warnOnce(fontName, "the font has no Unicode character map");
        return false;
    }
    // At 72 dots per inch a point is a pixel, so the size set is the pixel size worked out above.
    if (FT_Set_Char_Size(face, static_cast<FT_F26Dot6>(pixels), static_cast<FT_F26Dot6>(pixels), 72, 72) !=
        0) {
        FT_Done_Face(face);
        ftd::warnOnce(fontName, "the font cannot be drawn at size " + std::to_string(fontSize));
        return false;
    }
    // Face and open count are set together, as the destructor closes the one and lowers the other
    // together.
    _fontRef = face;
    ftd::libraryState().openFaces++;
    return true;
}

FontAtlas* FontFreeType::buildFontAtlas() {
    auto* atlas = new (std::nothrow) FontAtlas(*this);
    // Call this once per font: it spends the reference create returned. If the atlas could not be
    // made, this may destroy the font, which is why nothing of it is touched before the null
    // return.
    release();  // the atlas holds the font from here on
    if (!atlas) return nullptr;
    // A fixed glyph set is handed to the atlas right away. A missing or undecodable text leaves
    // the atlas without these letters but still returns it.
    if (_usedGlyphs != GlyphCollection::DYNAMIC) {
        const char* text = getGlyphCollectionText();
        std::u16string utf16;
        if (text && TextUtils::utf8ToUtf16(text, utf16)) atlas->prepareLetters(utf16);
    }
    return atlas;
}

std::unique_ptr<int[]> FontFreeType::getKerningsForText(const std::u16string& text,
                                                        int& outNumLetters) const {
    if (!_fontRef) return nullptr;
    outNumLetters = static_cast<int>(text.size());
    if (text.empty()) return nullptr;
    // The trailing parentheses zero the array: slot 0 and fonts without kerning need no further
    // work.
    std::unique_ptr<int[]> kernings(new (std::nothrow) int[text.size()]());
    if (!kernings) return nullptr;
    if (FT_HAS_KERNING(_fontRef) && text.size() >= 2) {
        for (size_t i = 1; i < text.size(); ++i) kernings[i] = getPairKerning(text[i - 1], text[i]);
    }
    return kernings;
}

int FontFreeType::getPairKerning(unsigned short firstChar, unsigned short secondChar) const {
    if (!_fontRef) return 0;
    const FT_UInt first = FT_Get_Char_Index(_fontRef, firstChar);
    const FT_UInt second = FT_Get_Char_Index(_fontRef, secondChar);
    if (first == 0 || second == 0) return 0;
    FT_Vector kerning;
    if (FT_Get_Kerning(_fontRef, first, second, FT_KERNING_DEFAULT, &kerning) != 0) return 0;
    // The default mode gives grid-fitted values in 1/64 pixel, so the shift yields whole pixels:
    // -128 becomes -2.
    return static_cast<int>(kerning.x >> 6);
}

int FontFreeType::getMaxHeight() const {
    return _fontRef ? static_cast<int>(_fontRef->size->metrics.height >> 6) : 0;
}

int FontFreeType::getAscender() const {
    return _fontRef ? static_cast<int>(_fontRef->size->metrics.ascender >> 6) : 0;
}

// The result points into _glyphImage or at a static byte, so it must not be freed, and the next
// call overwrites the image. In a plain or distance field font, null with an advance is a blank
// such as a space, while null with advance 0 is a glyph that is missing or could not be rendered.
// The failure path leaves outWidth and outHeight as they are, so test the pointer before using
// them.
unsigned char* FontFreeType::renderGlyph(unsigned short charCode, int& outWidth, int& outHeight,
                                         Rect& outRect, int& xAdvance) {
    const auto fail = [&]() -> unsigned char* {
        outRect.size = Size(0.0f, 0.0f);
        xAdvance = 0;
        return nullptr;
    };
    if (!_fontRef) return fail();
    const FT_UInt glyphIndex = FT_Get_Char_Index(_fontRef, charCode);
    if (glyphIndex == 0) return fail();
    FT_Int32 flags = FT_LOAD_NO_AUTOHINT;
    // Hinting bends a shape to fit the pixels of one size, while a distance field is meant to be
    // drawn at many.
    if (_distanceFieldEnabled) flags |= FT_LOAD_NO_HINTING;
    if (FT_Load_Glyph(_fontRef, glyphIndex, flags) != 0) return fail();

    const FT_GlyphSlot slot = _fontRef->glyph;
    // A font file may draw a glyph far larger than its size: a few hundred bytes can ask for a
    // bitmap of gigabytes. An outline larger than the largest font size is not rendered.
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        // The control box also encloses the curves' control points, so it is at least as large as
        // the shape and cheap to get. The check has to come before FT_Render_Glyph, which
        // allocates the bitmap.
        FT_BBox box;
        FT_Outline_Get_CBox(&slot->outline, &box);
        const double limit = static_cast<double>(ftd::kMaxPixels) * 64.0;
        if (static_cast<double>(box.xMax) - box.xMin > limit ||
            static_cast<double>(box.yMax) - box.yMin > limit)
            return fail();
    }
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return fail();
    const FT_Glyph_Metrics& metrics = slot->metrics;
    outRect.origin.x = static_cast<float>(metrics.horiBearingX >> 6);
    // FreeType measures the bearing upwards from the baseline, while y runs down here: a bearing
    // of 640 is 10 pixels and gives -10.
    outRect.origin.y = static_cast<float>(-(metrics.horiBearingY >> 6));
    outRect.size = Size(static_cast<float>(metrics.width >> 6), static_cast<float>(metrics.height >> 6));
    xAdvance = static_cast<int>(metrics.horiAdvance >> 6);

    if (!ftd::packSlotBitmap(slot->bitmap, _glyphImage)) {
        // A pixel mode this engine does not draw (colour, subpixel): blank, with its advance.
        outRect.size = Size(0.0f, 0.0f);
        outWidth = outHeight = 0;
        return nullptr;
    }
    // The image size comes from the bitmap, not from outRect: the metrics lose their fraction in
    // the shift and can be smaller than the texels drawn.
    outWidth = static_cast<int>(slot->bitmap.width);
    outHeight = static_cast<int>(slot->bitmap.rows);
    const bool empty = _glyphImage.empty();

    if (_outlineSize <= 0.0f) return empty ? nullptr : _glyphImage.data();

    // Outline: byte 0 of each texel is the stroked outline, byte 1 the glyph, both centred.
    const std::vector<unsigned char> glyph = std::move(_glyphImage);
    const int glyphWidth = outWidth;
    const int glyphHeight = outHeight;
    Rect box;
    std::vector<unsigned char> outline;
    // This loads the glyph into the face's slot again and replaces what was there, so the plain
    // bitmap, its size and its advance had to be saved first.
    if (!renderOutlineGlyph(charCode, box, outline)) return fail();
    const int outlineWidth = static_cast<int>(box.size.width);
    const int outlineHeight = static_cast<int>(box.size.height);
    // A 10 x 12 glyph with a 14 x 16 outline needs 14 * 16 * 2 = 448 bytes, and the glyph starts
    // at texel 2, 2. An odd difference leaves the extra texel on the right or at the bottom.
    const int blendWidth = std::max(outlineWidth, glyphWidth);
    const int blendHeight = std::max(outlineHeight, glyphHeight);
    _glyphImage.assign(static_cast<size_t>(blendWidth) * blendHeight * 2, 0);
    const auto place = [&](const std::vector<unsigned char>& source, int width, int height, int channel) {
        const int offsetX = (blendWidth - width) / 2;
        const int offsetY = (blendHeight - height) / 2;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const size_t target =
                    (static_cast<size_t>(offsetY + y) * blendWidth + offsetX + x) * 2 + channel;
                _glyphImage[target] = source[static_cast<size_t>(y) * width + x];
            }
        }
    };
    place(outline, outlineWidth, outlineHeight, 0);
    place(glyph, glyphWidth, glyphHeight, 1);

    // The stroke adds its width on both sides: an advance of 10 with an outline of 4 becomes 18.
    xAdvance = static_cast<int>(2.0f * _outlineSize + static_cast<float>(xAdvance));
    outRect.size = Size(static_cast<float>(blendWidth), static_cast<float>(blendHeight));
    outWidth = blendWidth;
    outHeight = blendHeight;
    // An empty glyph (a space) still comes back as an image, of no texels.
    static unsigned char noTexels = 0;
    return _glyphImage.empty() ? &noTexels : _glyphImage.data();
}

// Strokes the glyph's outer border and fills it, so the coverage spans the glyph's body as well as
// the rim around it. The box is in whole pixels; a glyph with an empty outline gives true with no
// coverage.
bool FontFreeType::renderOutlineGlyph(unsigned short charCode, Rect& outBox,
                                      std::vector<unsigned char>& coverage) {
    coverage.clear();
    if (!_fontRef || !_stroker) return false;
    const FT_UInt glyphIndex = FT_Get_Char_Index(_fontRef, charCode);
    if (glyphIndex == 0) return false;
    // An embedded bitmap has no outline to stroke, so the outline is asked for even where the font
    // has both.
    if (FT_Load_Glyph(_fontRef, glyphIndex, FT_LOAD_NO_BITMAP) != 0) return false;
    if (_fontRef->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return false;
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(_fontRef->glyph, &glyph) != 0) return false;
    // On success the stroker frees the old glyph and puts the new one in its place; on failure the
    // old one remains. Either way the pointer holds the one glyph to free.
    if (FT_Glyph_StrokeBorder(&glyph, _stroker, 0, 1) != 0 || glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        FT_Done_Glyph(glyph);
        return false;
    }
    FT_Outline* outline = &reinterpret_cast<FT_OutlineGlyph>(glyph)->outline;
    FT_BBox bbox;
    // Grid fitting rounds the box outwards to whole pixels, so the shifts below lose nothing.
    FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_GRIDFIT, &bbox);
    const long width = (bbox.xMax - bbox.xMin) >> 6;
    const long height = (bbox.yMax - bbox.yMin) >> 6;
    if (width < 0 || height < 0 || width > ftd::kPage * 4 || height > ftd::kPage * 4) {
        FT_Done_Glyph(glyph);
        return false;
    }
    coverage.assign(static_cast<size_t>(width) * height, 0);
    if (width > 0 && height > 0) {
        FT_Bitmap bitmap;
        std::memset(&bitmap, 0, sizeof(bitmap));
        // The raster draws straight into the coverage vector, so the pitch equals the width, and a
        // positive pitch stores the top row first.
        bitmap.buffer = coverage.data();
        bitmap.width = static_cast<unsigned int>(width);
        bitmap.rows = static_cast<unsigned int>(height);
        bitmap.pitch = static_cast<int>(width);
        bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
        bitmap.num_grays = 256;
        FT_Raster_Params params;
        std::memset(&params, 0, sizeof(params));
        params.source = outline;
        params.target = &bitmap;
        params.flags = FT_RASTER_FLAG_AA;
        // The bitmap starts at 0, 0, so the box's lower left corner is moved there; parts left at
        // negative coordinates would be cut off.
        FT_Outline_Translate(outline, -bbox.xMin, -bbox.yMin);
        FT_Outline_Render(ftd::libraryState().library, outline, &params);
    }
    outBox = Rect(static_cast<float>(bbox.xMin >> 6), static_cast<float>(bbox.yMin >> 6),
                  static_cast<float>(width), static_cast<float>(height));
    FT_Done_Glyph(glyph);
    return true;
}

// x and y are the top left texel of what is written, and whatever passes the right or bottom
// border of the page is cut off. In distance field mode the written area is wider and higher than
// the glyph by twice the spread, so the caller has to leave that room.
void FontFreeType::copyGlyphToPage(unsigned char* pageData, int x, int y, const unsigned char* glyph,
                                   int width, int height) const {
    if (!pageData || !glyph || x < 0 || y < 0 || x >= ftd::kPage || y >= ftd::kPage || width <= 0 ||
        height <= 0)
        return;
    if (_distanceFieldEnabled) {
        const std::vector<unsigned char> field = buildDistanceField(glyph, width, height);
        const int fieldWidth = width + 2 * ftd::kSpread;
        // An empty field means buildDistanceField refused the size; nothing is copied then.
        if (field.size() != static_cast<size_t>(fieldWidth) * (height + 2 * ftd::kSpread)) return;
        const int rows = std::min(height + 2 * ftd::kSpread, ftd::kPage - y);
        const int columns = std::min(fieldWidth, ftd::kPage - x);
        for (int row = 0; row < rows; ++row) {
            std::memcpy(pageData + static_cast<size_t>(y + row) * ftd::kPage + x,
                        field.data() + static_cast<size_t>(row) * fieldWidth, columns);
        }
    } else if (_outlineSize > 0.0f) {
        // Page and glyph have two bytes per texel here, so offsets and lengths are doubled, and
        // the page buffer must hold twice the bytes of the other modes.
        const int rows = std::min(height, ftd::kPage - y);
        const int columns = std::min(width, ftd::kPage - x);
        for (int row = 0; row < rows; ++row) {
            std::memcpy(pageData + (static_cast<size_t>(y + row) * ftd::kPage + x) * 2,
                        glyph + static_cast<size_t>(row) * width * 2, static_cast<size_t>(columns) * 2);
        }
    } else {
        const int rows = std::min(height, ftd::kPage - y);
        const int columns = std::min(width, ftd::kPage - x);
        for (int row = 0; row < rows; ++row) {
            std::memcpy(pageData + static_cast<size_t>(y + row) * ftd::kPage + x,
                        glyph + static_cast<size_t>(row) * width, columns);
        }
    }
}

std::vector<unsigned char> FontFreeType::buildDistanceField(const unsigned char* coverage, int width,
                                                            int height) {
    // The vectors to the closest edge are 16-bit; no glyph of a page comes near that.
    if (width < 0 || height < 0 || width > 4 * ftd::kPage || height > 4 * ftd::kPage) return {};
    const int w = width + 2 * ftd::kSpread;
    const int h = height + 2 * ftd::kSpread;
    const size_t n = static_cast<size_t>(w) * h;
    std::vector<int16_t> distX(n), distY(n);
    std::vector<double> gradX(n, 0.0), gradY(n, 0.0), image(n, 0.0), outside(n, 0.0), inside(n, 0.0);

    // The glyph is set in by the spread on all sides, so the field can fade out around it. Null
    // coverage leaves the image blank, and the field comes out all 0.
    if (coverage) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                image[static_cast<size_t>(y + ftd::kSpread) * w + x + ftd::kSpread] =
                    coverage[static_cast<size_t>(y) * width + x] / 255.0;
            }
        }
    }

    ftd::computeGradient(image, w, h, gradX, gradY);
    ftd::distanceTransform(image, gradX, gradY, w, h, distX, distY, outside);
    // Half-covered edge texels may have negative distances. With both fields cut at 0, one side
    // counts: at a straight edge, coverage 0.75 gives outside 0 and inside 0.25, hence 128 + 4 =
    // 132.
    for (double& d : outside) d = std::max(d, 0.0);

    // Inverting the image lets the same transform measure the way out of the shape. The partly
    // covered texels are the same ones, so their gradients are all computed afresh.
    for (double& v : image) v = 1.0 - v;
    ftd::computeGradient(image, w, h, gradX, gradY);
    ftd::distanceTransform(image, gradX, gradY, w, h, distX, distY, inside);
    for (double& d : inside) d = std::max(d, 0.0);

    std::vector<unsigned char> field(n);
    for (size_t i = 0; i < n; ++i) {
        // The edge sits at 128 and a pixel is worth 16 levels: 3 pixels outside gives 80, 3 inside
        // 176. From 8 pixels on, the value stays at 0 or 255.
        const double value = 128.0 - 16.0 * (outside[i] - inside[i]);
        field[i] = static_cast<unsigned char>(std::min(255.0, std::max(0.0, value)));
    }
    return field;
}

}  // namespace bolt
