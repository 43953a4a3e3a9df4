/*
 * Reads bitmap-font descriptions, in text or binary form, into character rectangles, offsets,
 * kerning amounts and a page image path, and keeps the results by file name. A lookup runs from
 * getOrLoad through create and readDescription to parseDescription, which picks the text or binary
 * reader from the first bytes. The readers fill the object's own tables as they go and return the
 * set of ids they met; a null set means refusal, and readDescription then clears whatever was
 * already filled in. The cache holds one reference to each entry, and dropping them is tied to the
 * director's purge and reset steps, registered whenever the table is made.
 */
#include "bolt/text-and-drawing/BMFontConfiguration.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "bolt/director/DirectorHooks.h"
#include "bolt/foundation/Data.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/scene/sprites/SpriteFrameCache.h"

namespace bolt {

namespace bmfont_detail {

// The configuration cache: made on first use, deleted whole by a purge.
std::unordered_map<std::string, BMFontConfiguration*>*& cache() {
    // The pointer is returned by reference so that callers can both create the table and set it
    // back to null. Being a plain pointer, it has no destructor that would release configurations
    // at process exit.
    static std::unordered_map<std::string, BMFontConfiguration*>* table = nullptr;
    return table;
}

// Low byte first, put together byte by byte, so neither the alignment of p nor the host's byte
// order matters: bytes 34 12 (hex) give 0x1234.
uint16_t readU16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
// Takes the same 16 bits as a signed number: bytes FE FF (hex) give 0xFFFE, which becomes -2.
int16_t readS16(const unsigned char* p) {
    return static_cast<int16_t>(readU16(p));
}
// Each byte is widened before its shift, because a top byte of 0x80 or more shifted by 24 would
// not fit a signed int.
uint32_t readU32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// The text just after `key` (which must start a word), searched from `from`; null when absent.
const char* findValue(const char* line, const char* from, const char* key) {
    const size_t keyLength = std::strlen(key);
    // A hit inside a longer word is passed over. Looking for "x=" in "max=3 x=7" skips the one in
    // "max=", since an "a" precedes it, and returns the text at "7". The test against line comes
    // first so that at[-1] is never read before the buffer.
    for (const char* at = std::strstr(from, key); at; at = std::strstr(at + 1, key)) {
        if (at == line || isBlank(at[-1])) return at + keyLength;
    }
    return nullptr;
}

// The number readers below stand for the line format's "%d", "%u", "%hd" and "%f": leading blanks
// allowed, at least one digit required, `end` set just after the number. Out-of-range values are
// cut the way the format's target type would hold them, never undefined.
bool parseLong(const char* text, long& value, const char*& end) {
    char* stop = nullptr;
    // strtol leaves stop at text when it finds no number, which is how failure is told from a real
    // 0.
    value = std::strtol(text, &stop, 10);
    end = stop;
    return stop != text;
}

bool readInt(const char* text, int& value, const char*& end) {
    long parsed = 0;
    if (!parseLong(text, parsed, end)) return false;
    // The clamp matters where long is wider than int: 3000000000 becomes INT_MAX there. When no
    // number is found, value keeps what it had.
    value = parsed > INT_MAX ? INT_MAX : parsed < INT_MIN ? INT_MIN : static_cast<int>(parsed);
    return true;
}

bool readShort(const char* text, int16_t& value, const char*& end) {
    long parsed = 0;
    if (!parseLong(text, parsed, end)) return false;
    // Unlike readInt this wraps instead of clamping: 70000 becomes 4464 and 40000 becomes -25536.
    // Going through the unsigned types keeps the cut to 16 bits well defined.
    value = static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned long>(parsed) & 0xFFFFu));
    return true;
}

bool readUnsigned(const char* text, uint32_t& value, const char*& end) {
    char* stop = nullptr;
    const unsigned long parsed = std::strtoul(text, &stop, 10);
    end = stop;
    if (stop == text) return false;
    // strtoul accepts a minus sign, so "-1" ends up as 0xFFFFFFFF. The mask keeps the low 32 bits
    // where unsigned long is wider.
    value = static_cast<uint32_t>(parsed & 0xFFFFFFFFul);
    return true;
}

bool readFloat(const char* text, float& value, const char*& end) {
    char* stop = nullptr;
    value = std::strtof(text, &stop);
    end = stop;
    return stop != text;
}

// Finds `key` after `from` and reads its value with `reader`; `from` moves past the value, so the
// keys of a line are read in their order.
template <typename T, typename Reader>
bool readKey(const char* line, const char*& from, const char* key, T& value, Reader reader) {
    // The search starts at from, but line is passed too, so the check of the preceding character
    // knows where the buffer begins. As from moves forward only after a successful read, a key
    // that stands before one already read counts as absent: with "y=5 x=3", reading x first makes
    // y unfindable.
    const char* at = findValue(line, from, key);
    if (!at) return false;
    const char* end = nullptr;
    if (!reader(at, value, end)) return false;
    from = end;
    return true;
}

bool startsWith(const unsigned char* line, size_t length, const char* prefix) {
    const size_t prefixLength = std::strlen(prefix);
    // The length is compared first because the line is a slice of the file without a NUL of its
    // own, and memcmp must not run past it.
    return length >= prefixLength && std::memcmp(line, prefix, prefixLength) == 0;
}

enum class LineKind { Other, Info, Common, Page, Chars, Char, Kerning };

// The prefixes include the first attribute, so a line counts only when that attribute comes first
// after a single blank: "info size=32" is classified as Other and skipped.
LineKind classify(const unsigned char* line, size_t length) {
    if (startsWith(line, length, "info face")) return LineKind::Info;
    if (startsWith(line, length, "common lineHeight")) return LineKind::Common;
    if (startsWith(line, length, "page id")) return LineKind::Page;
    if (startsWith(line, length, "chars c")) return LineKind::Chars;
    // "char" followed by a blank: other words that merely begin with "char" are not definitions.
    if (startsWith(line, length, "char") && length > 4 && isBlank(static_cast<char>(line[4]))) {
        return LineKind::Char;
    }
    if (startsWith(line, length, "kerning first")) return LineKind::Kerning;
    return LineKind::Other;
}

// Lets a reader store the reason and return its null result in one statement.
std::unique_ptr<BMFontConfiguration::CharacterSet> refuse(std::string& error, std::string reason) {
    error = std::move(reason);
    return nullptr;
}

// Runs each time the table is made, so again after a purge, with the same slots and the same
// function. Purge and reset may both call purgeCache, which returns at once when there is no
// table.
void registerDirectorSteps() {
    registerDirectorPurgeStep(DirectorPurgeSlot::BitmapFontConfigurations, &BMFontConfiguration::purgeCache);
    registerDirectorResetStep(DirectorResetSlot::BitmapFontConfigurations, &BMFontConfiguration::purgeCache);
}

}  // namespace bmfont_detail

BMFontConfiguration::BMFontConfiguration() {
    clear();
}

BMFontConfiguration::~BMFontConfiguration() = default;

BMFontConfiguration* BMFontConfiguration::getOrLoad(const std::string& fntFile) {
    // A reference to the cache pointer itself, so the assignment below installs the new table for
    // everyone.
    auto*& table = bmfont_detail::cache();
    if (!table) {
        table = new std::unordered_map<std::string, BMFontConfiguration*>();
        table->max_load_factor(1.0f);
        bmfont_detail::registerDirectorSteps();
    }
    const auto found = table->find(fntFile);
    if (found != table->end()) return found->second;

    BMFontConfiguration* configuration = create(fntFile);
    // A failure is not remembered; the next call for this name tries the file again.
    if (!configuration) return nullptr;
    // create returns an autoreleased object, so the cache needs a reference of its own to keep it
    // past the pool's next drain. purgeCache gives that reference back.
    configuration->retain();
    BMFontConfiguration*& slot = (*table)[fntFile];
    // For a new name operator[] makes a null slot. Should the slot already hold an entry, the
    // cache's reference to it is dropped before it is overwritten.
    if (slot) slot->release();
    slot = configuration;
    return configuration;
}

BMFontConfiguration* BMFontConfiguration::create(const std::string& fntFile) {
    auto* configuration = new (std::nothrow) BMFontConfiguration();
    if (!configuration) return nullptr;
    std::unique_ptr<CharacterSet> characters = configuration->readDescription(fntFile);
    if (!characters) {
        // The object joins the autorelease pool only on success, so on this path it is released
        // directly.
        configuration->release();
        return nullptr;
    }
    // This is where the object gets its set of ids. Code that calls parseDescription itself
    // receives the set as the return value instead.
    configuration->_characterSet = std::move(characters);
    configuration->autorelease();
    return configuration;
}

BMFontConfiguration* BMFontConfiguration::createEmpty() {
    auto* configuration = new (std::nothrow) BMFontConfiguration();
    if (configuration) configuration->autorelease();
    return configuration;
}

void BMFontConfiguration::purgeCache() {
    auto*& table = bmfont_detail::cache();
    if (!table) return;
    // Released after the table is gone, so nothing a destructor does can find it half emptied.
    std::unique_ptr<std::unordered_map<std::string, BMFontConfiguration*>> purged(table);
    // table refers to the cache pointer, so this makes the cache look absent before the first
    // release; a getOrLoad from then on starts a new table.
    table = nullptr;
    for (auto& entry : *purged) entry.second->release();
}

// Only looks: unlike getOrLoad, it neither makes the table nor reads a file.
BMFontConfiguration* BMFontConfiguration::findCached(const std::string& fntFile) {
    const auto* table = bmfont_detail::cache();
    if (!table) return nullptr;
    const auto found = table->find(fntFile);
    return found == table->end() ? nullptr : found->second;
}

// Runs at construction, at the start of every parse and after a refusal, so that nothing from one
// description mixes into the next. The set of ids is left alone; create assigns it.
void BMFontConfiguration::clear() {
    _fontDefinitions.clear();
    _definitionIndex.clear();
    _definitionIndex.max_load_factor(1.0f);
    _kerning.clear();
    _kerning.max_load_factor(1.0f);
    _commonHeight = 0;
    _padding = BMFontPadding();
    _pageFileName.clear();
    _atlasName.clear();
}

std::unique_ptr<BMFontConfiguration::CharacterSet> BMFontConfiguration::readDescription(
    const std::string& fntFile) {
    FileUtils* files = FileUtils::getInstance();
    if (!files) return nullptr;
    const std::string fullPath = files->fullPathOrWarn("bitmap font", fntFile);
    if (fullPath.empty()) return nullptr;
    const Data data = files->getDataFromFile(fullPath);
    // The returns up to here come before any parsing, so the object still holds whatever it held.
    if (data.isNull()) return nullptr;

    std::string error;
    std::unique_ptr<CharacterSet> characters =
        parseDescription(data.getBytes(), static_cast<size_t>(data.getSize()), error);
    // A description that names no page is accepted, and its atlas name stays empty.
    if (characters && !_pageFileName.empty()) {
        _atlasName = pathInsideFileTree(_pageFileName, fullPath);
        if (_atlasName.empty()) {
            // Dropping the set sends this case through the same logging and clearing as a refusal
            // by the parser.
            characters.reset();
            error = "its page \"" + _pageFileName + "\" leads outside the font's folder";
        }
    }
    if (!characters) {
        BOLT_LOG_WARN("bitmap font \"%s\" refused: %s", fntFile.c_str(), error.c_str());
        // The readers store values as they go, so a refusal late in the file leaves earlier
        // characters behind. Clearing removes them.
        clear();
    }
    return characters;
}

std::unique_ptr<BMFontConfiguration::CharacterSet> BMFontConfiguration::parseDescription(
    const unsigned char* data, size_t size, std::string& error) {
    // The readers clear as well, but the two refusals just below never reach them, and old
    // contents must not outlive those either.
    clear();
    if (!data || size == 0) return bmfont_detail::refuse(error, "the file is empty");
    if (data[0] == 0) return bmfont_detail::refuse(error, "the file starts with a NUL byte");
    // Only the three letters decide. A file of just "BMF" goes to the binary reader, which refuses
    // it for lacking the fourth header byte.
    if (size >= 3 && std::memcmp(data, "BMF", 3) == 0) return readBinaryDescription(data, size, error);
    return readTextDescription(data, size, error);
}

bool BMFontConfiguration::setPageFileName(const char* name, size_t length, std::string& error) {
    if (length > kMaxPageNameLength) {
        error = "a page name is longer than " + std::to_string(kMaxPageNameLength) + " characters";
        return false;
    }
    // The name is copied by length because in the text form it is followed by a closing quote, not
    // by a NUL.
    std::string page(name, length);
    // Checked here already, so that no later step ever sees a climbing or absolute name.
    if (!isNameInsideFileTree(page)) {
        error = "its page \"" + page + "\" leads outside the font's folder";
        return false;
    }
    // Each accepted name replaces the one before, so the last page line of a text description
    // counts.
    _pageFileName = std::move(page);
    return true;
}

void BMFontConfiguration::addDefinition(const BMFontDef& definition) {
    // The size before the push is the index the new entry will get: with three definitions stored,
    // the next one is indexed as 3. The order of these two lines therefore matters. For a repeated
    // id the index moves to the new entry while the old one stays in the vector.
    _definitionIndex[definition.charID] = _fontDefinitions.size();
    _fontDefinitions.push_back(definition);
}

const BMFontDef* BMFontConfiguration::findFontDefinition(uint32_t charID) const {
    const auto found = _definitionIndex.find(charID);
    // The index holds positions, not pointers, because the vector moves its entries as it grows.
    // For the same reason the returned pointer is good only until the next definition is added or
    // the tables are cleared.
    return found == _definitionIndex.end() ? nullptr : &_fontDefinitions[found->second];
}

// The separate result tells a pair stored with amount 0 from a pair that is absent; amount is left
// untouched in the latter case.
bool BMFontConfiguration::findKerning(uint32_t key, int& amount) const {
    const auto found = _kerning.find(key);
    if (found == _kerning.end()) return false;
    amount = found->second;
    return true;
}

// ---- Text form ----

std::unique_ptr<BMFontConfiguration::CharacterSet> BMFontConfiguration::readTextDescription(
    const unsigned char* data, size_t size, std::string& error) {
    clear();
    auto characters = std::make_unique<CharacterSet>();
    // One byte more than the longest accepted line, for the closing NUL.
    char line[kMaxLineLength + 1];
    size_t position = 0;
    int lineNumber = 0;
    while (position < size) {
        const auto* start = data + position;
        const auto* newline = static_cast<const unsigned char*>(std::memchr(start, '\n', size - position));
        // A last line without its newline is not read.
        if (!newline) break;
        const size_t length = static_cast<size_t>(newline - start);
        // Steps over the newline as well, which length does not include. With CRLF line ends the
        // carriage return stays as the last character of the line.
        position += length + 1;
        ++lineNumber;

        const bmfont_detail::LineKind kind = bmfont_detail::classify(start, length);
        // Skipped before the length check, so an overlong line of a kind that is not read does not
        // refuse the file.
        if (kind == bmfont_detail::LineKind::Other || kind == bmfont_detail::LineKind::Chars) continue;
        if (length > kMaxLineLength) {
            return bmfont_detail::refuse(error, "line " + std::to_string(lineNumber) + " is longer than " +
                                                    std::to_string(kMaxLineLength) + " characters");
        }
        // The copy gives the line a closing NUL, which the string searches and number parsers need
        // and the file's bytes do not provide.
        std::memcpy(line, start, length);
        line[length] = 0;

        std::string lineError;
        bool ok = true;
        switch (kind) {
            case bmfont_detail::LineKind::Info: {
                // Padding is read when the line has it; nothing draws with it.
                const char* at = bmfont_detail::findValue(line, line, "padding=");
                int values[4] = {0, 0, 0, 0};
                const char* end = at;
                bool complete = at != nullptr;
                // Takes four integers separated by commas: "padding=1,2,3,4" gives top 1, right 2,
                // bottom 3, left 4. With "padding=1,2" the third round finds no comma and stops.
                for (int i = 0; complete && i < 4; ++i) {
                    if (i > 0) {
                        if (*end != ',') {
                            complete = false;
                            break;
                        }
                        ++end;
                    }
                    complete = bmfont_detail::readInt(end, values[i], end);
                }
                // All four values or none: an incomplete list leaves the padding as it was and
                // does not refuse the file.
                if (complete) {
                    _padding.top = values[0];
                    _padding.right = values[1];
                    _padding.bottom = values[2];
                    _padding.left = values[3];
                }
                break;
            }
            case bmfont_detail::LineKind::Common:
                ok = readCommonLine(line, lineError);
                break;
            case bmfont_detail::LineKind::Page:
                ok = readPageLine(line, lineError);
                break;
            case bmfont_detail::LineKind::Char: {
                BMFontDef definition;
                ok = readCharLine(line, definition, lineError);
                // A character is stored only once its whole line was read, so the definition list
                // and the set of ids stay in step.
                if (ok) {
                    addDefinition(definition);
                    characters->insert(definition.charID);
                }
                break;
            }
            case bmfont_detail::LineKind::Kerning:
                ok = readKerningLine(line, lineError);
                break;
            default:
                break;
        }
        if (!ok) return bmfont_detail::refuse(error, "line " + std::to_string(lineNumber) + ": " + lineError);
    }
    return characters;
}

bool BMFontConfiguration::readCommonLine(const char* line, std::string& error) {
    const char* from = line;
    int height = 0;
    if (!bmfont_detail::readKey(line, from, "lineHeight=", height, bmfont_detail::readInt)) {
        error = "no lineHeight value";
        return false;
    }
    _commonHeight = height;
    // scaleW, scaleH and pages are not kept.
    return true;
}

bool BMFontConfiguration::readPageLine(const char* line, std::string& error) {
    // Takes the first quoted text on the line, whatever key it belongs to, so names with blanks
    // work. For file="a.png" the name starts one past the opening quote and is 5 long. A null
    // close covers both a missing opening and a missing closing quote.
    const char* open = std::strchr(line, '"');
    const char* close = open ? std::strchr(open + 1, '"') : nullptr;
    if (!close) {
        error = "a page line without a quoted file name";
        return false;
    }
    return setPageFileName(open + 1, static_cast<size_t>(close - open - 1), error);
}

bool BMFontConfiguration::readCharLine(const char* line, BMFontDef& definition, std::string& error) {
    const char* from = line;
    const char* missing = nullptr;
    // The chain stops at the first key that fails, and missing then names it. The order is part of
    // the format here: each read starts where the last one ended. On failure the definition may be
    // partly filled, and the caller drops it.
    if (!bmfont_detail::readKey(line, from, "id=", definition.charID, bmfont_detail::readUnsigned)) {
        missing = "id";
    } else if (!bmfont_detail::readKey(line, from, "x=", definition.rect.origin.x,
                                       bmfont_detail::readFloat)) {
        missing = "x";
    } else if (!bmfont_detail::readKey(line, from, "y=", definition.rect.origin.y,
                                       bmfont_detail::readFloat)) {
        missing = "y";
    } else if (!bmfont_detail::readKey(line, from, "width=", definition.rect.size.width,
                                       bmfont_detail::readFloat)) {
        missing = "width";
    } else if (!bmfont_detail::readKey(line, from, "height=", definition.rect.size.height,
                                       bmfont_detail::readFloat)) {
        missing = "height";
    } else if (!bmfont_detail::readKey(line, from, "xoffset=", definition.xOffset,
                                       bmfont_detail::readShort)) {
        missing = "xoffset";
    } else if (!bmfont_detail::readKey(line, from, "yoffset=", definition.yOffset,
                                       bmfont_detail::readShort)) {
        missing = "yoffset";
    } else if (!bmfont_detail::readKey(line, from, "xadvance=", definition.xAdvance,
                                       bmfont_detail::readShort)) {
        missing = "xadvance";
    }
    if (missing) {
        error = std::string("a char line without its ") + missing + " value";
        return false;
    }
    return true;
}

bool BMFontConfiguration::readKerningLine(const char* line, std::string& error) {
    const char* from = line;
    int first = 0;
    int second = 0;
    int amount = 0;
    // The amounts are used only if all three reads succeed, in this order; a failed one ends the
    // condition early.
    if (!bmfont_detail::readKey(line, from, "first=", first, bmfont_detail::readInt) ||
        !bmfont_detail::readKey(line, from, "second=", second, bmfont_detail::readInt) ||
        !bmfont_detail::readKey(line, from, "amount=", amount, bmfont_detail::readInt)) {
        error = "a kerning line without its first, second and amount values";
        return false;
    }
    // For first 65 and second 86 the key is 65 * 65536 + 86 = 4259926. A pair listed again
    // replaces its earlier amount.
    _kerning[pairKey(static_cast<uint32_t>(first), static_cast<uint32_t>(second))] = amount;
    return true;
}

// ---- Binary form ----

std::unique_ptr<BMFontConfiguration::CharacterSet> BMFontConfiguration::readBinaryDescription(
    const unsigned char* data, size_t size, std::string& error) {
    clear();
    if (!data || size < 4) return bmfont_detail::refuse(error, "the binary header is cut short");
    auto characters = std::make_unique<CharacterSet>();
    size_t position = 4;  // "BMF" and a version byte, which is not checked
    // position never exceeds size, because each block is checked before it is stepped over; the
    // subtractions below therefore cannot wrap. A file with nothing after its four header bytes
    // gives an empty set, not null.
    while (position < size) {
        // A block header is five bytes: one for the type and four for the size.
        if (size - position < 5) {
            return bmfont_detail::refuse(
                error, "a block header at byte " + std::to_string(position) + " runs past the end");
        }
        const unsigned type = data[position];
        const uint32_t blockSize = bmfont_detail::readU32(data + position + 1);
        position += 5;
        // Compared against the bytes left rather than by adding to position, since such a sum
        // could wrap where size_t has 32 bits.
        if (blockSize > size - position) {
            return bmfont_detail::refuse(error, "block " + std::to_string(type) + " of " +
                                                    std::to_string(blockSize) +
                                                    " bytes runs past the end of the file");
        }
        const unsigned char* block = data + position;
        // Moving on before the switch means each case may read as little of its block as it likes,
        // and unknown types are simply passed over.
        position += blockSize;

        switch (type) {
            case 1:  // info: only the padding is read
                // The last byte read is at index 10, so 11 bytes are the least that will do.
                // Unlike the text form, a short block refuses the whole file.
                if (blockSize < 11) return bmfont_detail::refuse(error, "the info block is cut short");
                _padding.top = block[7];
                _padding.right = block[8];
                _padding.bottom = block[9];
                _padding.left = block[10];
                break;
            case 2:  // common: only the line height is read
                if (blockSize < 2) return bmfont_detail::refuse(error, "the common block is cut short");
                _commonHeight = bmfont_detail::readU16(block);
                break;
            case 3: {  // pages: the first name is the one page used
                // The search is limited to the block, so a name cannot run into the next one. An
                // empty block has no NUL and is refused here too.
                const void* end = std::memchr(block, 0, blockSize);
                if (!end) return bmfont_detail::refuse(error, "the page name is not ended by a NUL byte");
                const size_t length = static_cast<size_t>(static_cast<const unsigned char*>(end) - block);
                // setPageFileName has already written the reason, so null is returned without
                // going through refuse.
                if (!setPageFileName(reinterpret_cast<const char*>(block), length, error)) return nullptr;
                break;
            }
            case 4:  // chars, 20 bytes each
                // offset never passes blockSize, so the unsigned difference stays valid. A block
                // of 45 bytes gives records at 0 and 20; the 5 bytes left over are ignored.
                for (uint32_t offset = 0; blockSize - offset >= 20; offset += 20) {
                    const unsigned char* record = block + offset;
                    BMFontDef definition;
                    definition.charID = bmfont_detail::readU32(record);
                    definition.rect.setRect(
                        bmfont_detail::readU16(record + 4), bmfont_detail::readU16(record + 6),
                        bmfont_detail::readU16(record + 8), bmfont_detail::readU16(record + 10));
                    // Offsets and advance are signed, as a character may be shifted left or up,
                    // while the position and size above are read unsigned. The last two bytes of a
                    // record are not read.
                    definition.xOffset = bmfont_detail::readS16(record + 12);
                    definition.yOffset = bmfont_detail::readS16(record + 14);
                    definition.xAdvance = bmfont_detail::readS16(record + 16);
                    addDefinition(definition);
                    characters->insert(definition.charID);
                }
                break;
            case 5:  // kerning pairs, 10 bytes each
                for (uint32_t offset = 0; blockSize - offset >= 10; offset += 10) {
                    const unsigned char* record = block + offset;
                    // Ids have 32 bits here but the key keeps only 16 of each, so 65601 (65536 +
                    // 65) and 65 share their pairs, and the later amount stands.
                    _kerning[pairKey(bmfont_detail::readU32(record), bmfont_detail::readU32(record + 4))] =
                        bmfont_detail::readS16(record + 8);
                }
                break;
            default:
                break;
        }
    }
    return characters;
}

}  // namespace bolt
