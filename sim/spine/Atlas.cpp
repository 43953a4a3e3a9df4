/*
 * Parses atlas text line by line into pages and regions, then asks the host for the page textures
 * and turns pixel rectangles into texture coordinates. Parsing finishes before the first texture
 * is requested, so malformed text never reaches the host's texture hook. Coordinates come last
 * because the host may change a page's size while creating its texture. Parse errors go through
 * one helper that writes the reason and deletes the half-built atlas. The atlas owns its pages and
 * regions; the name map and the regions' page pointers only borrow them.
 */
#include "sim/spine/Atlas.h"

#include <cerrno>
#include <cstdlib>

#include "sim/spine/Extension.h"

namespace {

constexpr int kMaxPageSize = 16384;
constexpr std::size_t kMaxPages = 1024;
constexpr std::size_t kMaxRegions = 65536;

// Walks the text without needing a terminating zero, since end bounds the reads. A final line
// without a newline is still returned, while a newline at the very end adds no empty line.
// lineNumber is raised as a line is handed out, so during parsing it is the current line counted
// from 1.
struct LineReader {
    const char* cursor;
    const char* end;
    int lineNumber = 0;

    bool next(std::string* line) {
        if (cursor >= end) return false;
        const char* start = cursor;
        while (cursor < end && *cursor != '\n') ++cursor;
        const char* stop = cursor;
        if (cursor < end) ++cursor;
        // Drops the '\r' of a CRLF ending; isSpace does not count it as a separator, so it would
        // otherwise stick to the end of names.
        if (stop > start && stop[-1] == '\r') --stop;
        line->assign(start, stop);
        ++lineNumber;
        return true;
    }
};

bool isSpace(char c) {
    return c == ' ' || c == '\t';
}

// Splits off the next space-separated field; false when there is none.
bool nextField(const std::string& line, std::size_t* position, std::string* field) {
    std::size_t i = *position;
    while (i < line.size() && isSpace(line[i])) ++i;
    std::size_t start = i;
    while (i < line.size() && !isSpace(line[i])) ++i;
    if (i == start) return false;
    field->assign(line, start, i - start);
    *position = i;
    return true;
}

// Accepts a decimal field within low..high, both inclusive. *value is written only on success, but
// position may already have moved past a rejected field.
bool nextInt(const std::string& line, std::size_t* position, int low, int high, int* value) {
    std::string field;
    if (!nextField(line, position, &field)) return false;
    // strtol sets errno on overflow but never clears it, so an older error would otherwise reject
    // a good number.
    errno = 0;
    char* stop = nullptr;
    long parsed = std::strtol(field.c_str(), &stop, 10);
    // The field must be consumed to its end: "12px" stops at 'p' and is refused instead of being
    // read as 12.
    if (errno != 0 || *stop != '\0' || parsed < low || parsed > high) return false;
    *value = static_cast<int>(parsed);
    return true;
}

// The rest of the line after the fields, without surrounding spaces.
std::string restOfLine(const std::string& line, std::size_t position) {
    std::size_t start = position, stop = line.size();
    while (start < stop && isSpace(line[start])) ++start;
    while (stop > start && isSpace(line[stop - 1])) --stop;
    return line.substr(start, stop - start);
}

// Returns null so that a caller can end with "return fail(...)". During parsing no page has a
// rendererObject yet, so deleting the atlas calls no host hook.
spAtlas* fail(spAtlas* atlas, std::string* error, int lineNumber, const char* reason) {
    if (error) *error = "atlas line " + std::to_string(lineNumber) + ": " + reason;
    delete atlas;
    return nullptr;
}

}  // namespace

// Runs before the members are destroyed, so the pages handed to the host are still alive. The
// hooks are looked up now, not remembered from creation: the host that made the textures must
// still be installed.
spAtlas::~spAtlas() {
    spHostHooks* hooks = spGetHostHooks();
    for (auto& page : pages)
        if (page->rendererObject) hooks->disposeAtlasPageTexture(page.get());
}

spAtlas* spAtlas_create(const char* text, int length, const char* dir, void* rendererObject,
                        std::string* error) {
    if (!text || length <= 0 || length > SP_MAX_FILE_BYTES) {
        if (error) *error = "atlas text empty or too large";
        return nullptr;
    }
    auto* atlas = new spAtlas;
    atlas->rendererObject = rendererObject;
    // Kept in step with pages by index, so that a size the texture hook overwrites can be
    // restored.
    std::vector<std::pair<int, int>> declaredSizes;
    LineReader reader{text, text + length};
    std::string line, keyword;
    while (reader.next(&line)) {
        std::size_t position = 0;
        // Blank lines yield no field and are skipped together with comments; a '#' counts only at
        // the start of the first field.
        if (!nextField(line, &position, &keyword) || keyword[0] == '#') continue;
        if (keyword == "page") {
            int width, height;
            if (!nextInt(line, &position, 1, kMaxPageSize, &width) ||
                !nextInt(line, &position, 1, kMaxPageSize, &height))
                return fail(atlas, error, reader.lineNumber, "page size must be two numbers 1..16384");
            std::string name = restOfLine(line, position);
            if (name.empty()) return fail(atlas, error, reader.lineNumber, "page without an image name");
            if (atlas->pages.size() >= kMaxPages)
                return fail(atlas, error, reader.lineNumber, "too many pages");
            auto page = std::make_unique<spAtlasPage>();
            page->atlas = atlas;
            page->name = name;
            page->width = width;
            page->height = height;
            declaredSizes.emplace_back(width, height);
            atlas->pages.push_back(std::move(page));
        } else if (keyword == "region") {
            if (atlas->pages.empty()) return fail(atlas, error, reader.lineNumber, "region before any page");
            const spAtlasPage* page = atlas->pages.back().get();
            int x, y, width, height, rotate;
            // The checks run left to right and stop at the first failure, so x and y are already
            // set when they bound the width and height. On a page 100 wide, x = 90 leaves widths 1
            // to 10.
            if (!nextInt(line, &position, 0, page->width - 1, &x) ||
                !nextInt(line, &position, 0, page->height - 1, &y) ||
                !nextInt(line, &position, 1, page->width - x, &width) ||
                !nextInt(line, &position, 1, page->height - y, &height))
                return fail(atlas, error, reader.lineNumber, "region rectangle must lie inside its page");
            if (!nextInt(line, &position, 0, 1, &rotate))
                return fail(atlas, error, reader.lineNumber, "region rotate must be 0 or 1");
            std::string name = restOfLine(line, position);
            if (name.empty()) return fail(atlas, error, reader.lineNumber, "region without a name");
            if (atlas->regionsByName.count(name))
                return fail(atlas, error, reader.lineNumber, "region name used twice");
            if (atlas->regions.size() >= kMaxRegions)
                return fail(atlas, error, reader.lineNumber, "too many regions");
            auto region = std::make_unique<spAtlasRegion>();
            region->name = name;
            region->page = atlas->pages.back().get();
            region->x = x;
            region->y = y;
            region->width = width;
            region->height = height;
            region->rotate = rotate != 0;
            // The map takes the raw pointer before the move, which empties the local unique_ptr.
            // The region itself stays at the same heap address, so the pointer remains valid for
            // the atlas's lifetime.
            atlas->regionsByName[name] = region.get();
            atlas->regions.push_back(std::move(region));
        } else {
            return fail(atlas, error, reader.lineNumber, "unknown record (expected page or region)");
        }
    }
    if (atlas->pages.empty()) return fail(atlas, error, reader.lineNumber, "atlas without pages");

    std::string directory = dir ? dir : "";
    if (!directory.empty() && directory.back() != '/') directory += '/';
    spHostHooks* hooks = spGetHostHooks();
    for (std::size_t i = 0; i < atlas->pages.size(); ++i) {
        spAtlasPage* page = atlas->pages[i].get();
        hooks->createAtlasPageTexture(page, (directory + page->name).c_str());
        // A host that could not load the image leaves no usable size: keep the declared one.
        if (page->width <= 0 || page->height <= 0) {
            page->width = declaredSizes[i].first;
            page->height = declaredSizes[i].second;
        }
    }
    // Uses the page size as it stands after the hooks. With x = 64 and width = 32 on a page 256
    // wide, u is 0.25 and u2 is 0.375. The cast to float comes first, as an integer division would
    // give 0.
    for (auto& region : atlas->regions) {
        const spAtlasPage* page = region->page;
        region->u = static_cast<float>(region->x) / page->width;
        region->v = static_cast<float>(region->y) / page->height;
        region->u2 = static_cast<float>(region->x + region->width) / page->width;
        region->v2 = static_cast<float>(region->y + region->height) / page->height;
    }
    if (error) error->clear();
    return atlas;
}

spAtlas* spAtlas_createFromFile(const char* path, void* rendererObject, std::string* error) {
    if (!path) {
        if (error) *error = "no atlas path";
        return nullptr;
    }
    int length = 0;
    char* text = spGetHostHooks()->readWholeFile(path, &length);
    // spFree ignores null, so this one branch covers both an unreadable file and an empty buffer.
    if (!text || length <= 0) {
        spFree(text);
        if (error) *error = std::string("cannot read atlas file ") + path;
        return nullptr;
    }
    std::string file(path);
    std::size_t slash = file.find_last_of('/');
    std::string dir = slash == std::string::npos ? std::string() : file.substr(0, slash);
    // The text can be freed right after this call because the atlas keeps its own string copies.
    // For "art/hero.atlas" dir is "art", and a page "hero.png" is requested as "art/hero.png".
    spAtlas* atlas = spAtlas_create(text, length, dir.c_str(), rendererObject, error);
    spFree(text);
    return atlas;
}

void spAtlas_dispose(spAtlas* atlas) {
    delete atlas;
}

// The name must match exactly, including case. The result belongs to the atlas and dangles once
// that is disposed.
spAtlasRegion* spAtlas_findRegion(const spAtlas* atlas, const char* name) {
    if (!atlas || !name) return nullptr;
    auto found = atlas->regionsByName.find(name);
    return found == atlas->regionsByName.end() ? nullptr : found->second;
}
