// make-bitmap-font: rasterises an outline font's printable ASCII letters with the engine's own
// FreeType font into one page image and writes the bitmap-font description (text form) beside it.
// Each letter is white on a dark border of a few texels, so a label can tint it and it still reads
// over any background.
//
//   make-bitmap-font FONT_FILE SIZE OUT_DIR NAME [BORDER]
//
// writes OUT_DIR/NAME.fnt and OUT_DIR/NAME.png. The client's score font was made with
//
//   make-bitmap-font /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf 32 bundle/fonts score 2

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bolt/foundation/image/Image.h"
#include "bolt/text-and-drawing/FontFreeType.h"
#include "tools/ToolOutput.h"
#include "tools/ToolUsage.h"

namespace make_bitmap_font {

// The width is fixed; only the page's height follows from how much the letters need.
constexpr int kPageWidth = 512;
constexpr int kSpacing = 1;  // empty texels between letters on the page
// Both ends are included, so the loop in run tries 95 codes, from the space (32) to the tilde
// (126).
constexpr int kFirst = 32;
constexpr int kLast = 126;

// One character of the font. Its x and y stay 0 until the shelving step in run places it on the
// page. A character without a bitmap, such as the space, keeps a zero size and empty vectors: it
// takes no room on the page but still gets a line with its advance in the description.
struct Letter {
    int id = 0;
    int x = 0, y = 0, width = 0, height = 0;
    int xOffset = 0, yOffset = 0, xAdvance = 0;
    std::vector<unsigned char> coverage;  // the glyph, width x height, border included
    std::vector<unsigned char> border;    // the glyph grown by the border, same size
};

// Takes the text only when all of it is a number within low to high: "12px" fails because strtol
// stops at the "p", and an empty text because nothing was read. errno is cleared first since
// strtol sets it on overflow but does not reset it on success. `out` is written only on success.
bool parseInt(const char* text, int low, int high, int& out) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < low || value > high) return false;
    out = static_cast<int>(value);
    return true;
}

// The glyph placed `border` texels in from every side, and its border: the coverage grown by a
// disc of that radius.
void makeLetterImages(Letter& letter, const unsigned char* glyph, int glyphWidth, int glyphHeight,
                      int border) {
    // The border is added on both sides: a 10x12 glyph with a border of 2 becomes 14x16.
    letter.width = glyphWidth + 2 * border;
    letter.height = glyphHeight + 2 * border;
    const std::size_t size = static_cast<std::size_t>(letter.width) * letter.height;
    letter.coverage.assign(size, 0);
    letter.border.assign(size, 0);
    for (int y = 0; y < glyphHeight; ++y)
        for (int x = 0; x < glyphWidth; ++x)
            letter.coverage[static_cast<std::size_t>(y + border) * letter.width + x + border] =
                glyph[static_cast<std::size_t>(y) * glyphWidth + x];
    // Each texel takes the strongest coverage found within the disc round it. The disc includes
    // the texel itself, so the border value is never below the coverage at the same place; the
    // colour division in run relies on that. With a border of 0 the result is a plain copy.
    for (int y = 0; y < letter.height; ++y) {
        for (int x = 0; x < letter.width; ++x) {
            int grown = 0;
            for (int dy = -border; dy <= border; ++dy) {
                for (int dx = -border; dx <= border; ++dx) {
                    const int sx = x + dx;
                    const int sy = y + dy;
                    // The added `border` rounds the disc out a little. For a border of 2 the limit
                    // is 6, so the offset (2,1) with 5 is in and the corner (2,2) with 8 is out.
                    if (dx * dx + dy * dy > border * border + border) continue;
                    if (sx < 0 || sy < 0 || sx >= letter.width || sy >= letter.height) continue;
                    grown = std::max<int>(grown,
                                          letter.coverage[static_cast<std::size_t>(sy) * letter.width + sx]);
                }
            }
            letter.border[static_cast<std::size_t>(y) * letter.width + x] = static_cast<unsigned char>(grown);
        }
    }
}

// Gives the smallest power of two not below value: 128 stays 128, 129 becomes 256, and anything up
// to 1 gives 1.
int nextPowerOfTwo(int value) {
    int result = 1;
    while (result < value) result *= 2;
    return result;
}

int run(int argc, char** argv) {
    constexpr char kUsage[] =
        "usage: make-bitmap-font FONT_FILE SIZE OUT_DIR NAME [BORDER]\n"
        "Rasterises the outline font's printable ASCII letters at SIZE (4 to 256) with a BORDER of 0 to 8\n"
        "texels (2 by default) into OUT_DIR/NAME.png and writes the bitmap font OUT_DIR/NAME.fnt.\n";
    const int answered = tool_usage::answer(argc, argv, kUsage);
    if (answered >= 0) return answered;
    if (argc < 5 || argc > 6) return tool_usage::wrongUse(kUsage);
    const std::string fontFile = argv[1];
    int size = 0;
    int border = 2;
    // BORDER is parsed only when it was given; otherwise the 2 set above stands.
    if (!parseInt(argv[2], 4, 256, size) || (argc == 6 && !parseInt(argv[5], 0, 8, border))) {
        std::fprintf(stderr, "make-bitmap-font: SIZE must be 4 to 256 and BORDER 0 to 8\n");
        return 2;
    }
    const std::string outDir = std::string(argv[3]) + "/";
    const std::string name = argv[4];
    // NAME becomes part of both file names and is written between quotes in the description, so a
    // slash would point into another folder and a quote would end the quoted value early.
    if (name.empty() || name.find('/') != std::string::npos || name.find('"') != std::string::npos) {
        std::fprintf(stderr, "make-bitmap-font: NAME must be a plain file name\n");
        return 2;
    }

    bolt::FontFreeType* font =
        bolt::FontFreeType::create(fontFile, size, bolt::GlyphCollection::DYNAMIC, nullptr);
    if (!font) {
        std::fprintf(stderr, "make-bitmap-font: cannot open %s\n", fontFile.c_str());
        return 1;
    }
    const int ascender = font->getAscender();
    const int lineHeight = font->getMaxHeight();

    // Render every letter, then shelve them on the page, tallest first.
    std::vector<Letter> letters;
    for (int id = kFirst; id <= kLast; ++id) {
        int width = 0;
        int height = 0;
        int advance = 0;
        bolt::Rect rect;
        const unsigned char* glyph =
            font->renderGlyph(static_cast<unsigned short>(id), width, height, rect, advance);
        // A code with neither a bitmap nor an advance is left out altogether; one with just an
        // advance is kept, since text needs its width.
        if (advance <= 0 && !glyph) continue;
        Letter letter;
        letter.id = id;
        letter.xAdvance = advance;
        if (glyph && width > 0 && height > 0) {
            makeLetterImages(letter, glyph, width, height, border);
            // The image grew by the border on the left and top, so both offsets step back by it
            // and the glyph itself lands where it would without one. The advance is not widened,
            // so the borders of neighbouring letters may overlap. With an ascender of 30, a rect y
            // of -23 and a border of 2, yOffset is 5.
            letter.xOffset = static_cast<int>(rect.origin.x) - border;
            letter.yOffset = ascender + static_cast<int>(rect.origin.y) - border;
        }
        letters.push_back(std::move(letter));
    }
    // Sorting pointers leaves `letters` in code order for the description. They are taken only
    // once `letters` is complete, because a later push_back could move its elements.
    std::vector<Letter*> order;
    for (Letter& letter : letters) order.push_back(&letter);
    std::stable_sort(order.begin(), order.end(),
                     [](const Letter* a, const Letter* b) { return a->height > b->height; });
    int penX = kSpacing;
    int penY = kSpacing;
    int rowHeight = 0;
    for (Letter* letter : order) {
        if (letter->width == 0) continue;
        // The spacing to the right counts too: at penX 490 a letter 21 wide just fits (512), while
        // one 22 wide starts a new row.
        if (penX + letter->width + kSpacing > kPageWidth) {
            penX = kSpacing;
            penY += rowHeight + kSpacing;
            rowHeight = 0;
        }
        letter->x = penX;
        letter->y = penY;
        penX += letter->width + kSpacing;
        rowHeight = std::max(rowHeight, letter->height);
    }
    // For example, a last row at 70 that is 30 high needs 101 texels and gives a page 128 high.
    const int pageHeight = nextPowerOfTwo(penY + rowHeight + kSpacing);

    // White letters on a black border; the alpha is the border's coverage (which holds the glyph's).
    std::vector<unsigned char> rgba(static_cast<std::size_t>(kPageWidth) * pageHeight * 4, 0);
    for (const Letter& letter : letters) {
        for (int y = 0; y < letter.height; ++y) {
            for (int x = 0; x < letter.width; ++x) {
                const std::size_t from = static_cast<std::size_t>(y) * letter.width + x;
                const int alpha = letter.border[from];
                // Leaves the texel fully transparent, and keeps the division below from dividing
                // by zero.
                if (alpha == 0) continue;
                // The colour is divided by the alpha so that, once blended, white counts for just
                // the glyph's coverage. Coverage 128 under a border of 255 gives a grey of 128;
                // with a border value of 128 as well it gives full white.
                const int white = std::min(255, letter.coverage[from] * 255 / alpha);
                unsigned char* texel =
                    &rgba[(static_cast<std::size_t>(letter.y + y) * kPageWidth + letter.x + x) * 4];
                texel[0] = texel[1] = texel[2] = static_cast<unsigned char>(white);
                texel[3] = static_cast<unsigned char>(alpha);
            }
        }
    }
    const std::string pageName = name + ".png";
    if (!tool_output::prepare("make-bitmap-font", outDir + pageName)) {
        font->release();
        return 1;
    }
    auto* page = new bolt::Image();
    const bool saved =
        page->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), kPageWidth, pageHeight, 8) &&
        page->saveToFile(outDir + pageName, false);
    // Kept before release(), which may change errno.
    const int saveError = errno;
    page->release();
    if (!saved) {
        tool_output::cannotWrite("make-bitmap-font", outDir + pageName, saveError);
        font->release();
        return 1;
    }

    std::string text;
    char line[256];
    // The face is NAME, not the outline font's own name. The padding is 0 because the border is
    // already part of each letter's rectangle and offsets.
    std::snprintf(
        line, sizeof line,
        "info face=\"%s\" size=%d bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 "
        "padding=0,0,0,0 spacing=%d,%d\n",
        name.c_str(), size, kSpacing, kSpacing);
    text += line;
    std::snprintf(line, sizeof line, "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1 packed=0\n",
                  lineHeight, ascender, kPageWidth, pageHeight);
    text += line;
    text += "page id=0 file=\"" + pageName + "\"\n";
    text += "chars count=" + std::to_string(letters.size()) + "\n";
    for (const Letter& letter : letters) {
        std::snprintf(
            line, sizeof line,
            "char id=%d x=%d y=%d width=%d height=%d xoffset=%d yoffset=%d xadvance=%d page=0 chnl=15\n",
            letter.id, letter.x, letter.y, letter.width, letter.height, letter.xOffset, letter.yOffset,
            letter.xAdvance);
        text += line;
    }
    // The lines are gathered first because their count has to be written ahead of them. Both
    // orders of a pair are asked for, since kerning can differ between "AV" and "VA".
    std::vector<std::string> kernings;
    for (const Letter& first : letters) {
        for (const Letter& second : letters) {
            const int amount = font->getPairKerning(static_cast<unsigned short>(first.id),
                                                    static_cast<unsigned short>(second.id));
            if (amount == 0) continue;
            std::snprintf(line, sizeof line, "kerning first=%d second=%d amount=%d\n", first.id, second.id,
                          amount);
            kernings.push_back(line);
        }
    }
    // The kerning queries are the last use of the font, so it is held until here; the earlier
    // exits release it themselves.
    font->release();
    if (!kernings.empty()) {
        text += "kernings count=" + std::to_string(kernings.size()) + "\n";
        for (const std::string& kerning : kernings) text += kerning;
    }

    const std::string fntPath = outDir + name + ".fnt";
    if (!tool_output::writeFile("make-bitmap-font", fntPath, text)) return 1;
    std::printf("make-bitmap-font: %zu letters on a %dx%d page: %s, %s%s\n", letters.size(), kPageWidth,
                pageHeight, fntPath.c_str(), outDir.c_str(), pageName.c_str());
    return 0;
}

}  // namespace make_bitmap_font

int main(int argc, char** argv) {
    return make_bitmap_font::run(argc, argv);
}
