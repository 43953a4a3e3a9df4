/*
 * Turns a label's UTF-16 text into letter records and then into quads, with one sprite batch for
 * each font atlas page. layoutGlyphs drives the pass: it prepares the letters, adds batches,
 * places the letters, breaks lines that are too wide and places again, aligns, and then writes
 * quads. The steps share the label's _currentUTF16String, _lettersInfo and _limitShowCount, where
 * a record has the same index as its text unit. Placement reads the line count and the kernings,
 * so countLines and refreshKernings must have run on the same text first.
 */
#include <algorithm>
#include <vector>

#include "bolt/director/ContentScale.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/TextUtils.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/renderer/textures/TextureAtlas.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/text-and-drawing/Font.h"
#include "bolt/text-and-drawing/Label.h"

namespace bolt {

// ---- the label's own steps ----

void Label::countLines() {
    // Besides giving no lines, the early return keeps the size() - 1 below from wrapping round.
    if (_currentUTF16String.empty()) {
        _currNumLines = 0;
        return;
    }
    // A final line feed starts no line of its own.
    const auto body = _currentUTF16String.size() - 1;
    // One line, plus one for each feed before the last unit: "a\nb" and "a\nb\n" both give 2.
    _currNumLines = 1 + static_cast<int>(std::count(_currentUTF16String.begin(),
                                                    _currentUTF16String.begin() + body, u'\n'));
}

// The old table is dropped first, so a missing atlas or font leaves null and zero, which
// placeLetters takes as no kerning. The count is the text's size, line feeds included, because the
// table is read by text index.
bool Label::refreshKernings(const std::u16string& text) {
    _horizontalKernings.reset();
    _horizontalKerningCount = 0;
    if (!_fontAtlas || !_fontAtlas->getFont()) return false;
    int letters = 0;
    _horizontalKernings = _fontAtlas->getFont()->getKerningsForText(text, letters);
    if (_horizontalKernings) _horizontalKerningCount = static_cast<int>(text.size());
    return _horizontalKernings != nullptr;
}

// A record belongs to a letter of the laid-out text, and scripts can hand in any index: one outside
// the text stores nothing (the records never grow past the text).
bool Label::isLetterIndex(const char* operation, int index) const {
    if (index >= 0 && static_cast<size_t>(index) < _currentUTF16String.size()) return true;
    printLog("Label::%s: index %d is outside the text (%zu letters)", operation, index,
             _currentUTF16String.size());
    return false;
}

// Grows the records up to the index when needed and counts the letter as shown even if its
// definition is invalid. The count rises with each call, so it fits the records only when a pass
// starts from zero and stores the indices in order, as placeLetters does.
bool Label::storeLetterRecord(const Vec2& position, const FontLetterDefinition& definition, int index) {
    if (!isLetterIndex("storeLetterRecord", index)) return false;
    if (static_cast<size_t>(index) >= _lettersInfo.size())
        _lettersInfo.resize(static_cast<size_t>(index) + 1);
    LabelLetterRecord& record = _lettersInfo[static_cast<size_t>(index)];
    record.definition = definition;
    record.position = position;
    record.size = Size(definition.width, definition.height);
    ++_limitShowCount;
    if (!definition.validDefinition) _allLettersValid = false;
    return definition.validDefinition;
}

// A line feed keeps a slot so that records and text share indices. Its invalid definition makes
// writeLetterQuads pass over it. The result is false whether or not the record was stored.
bool Label::storeLineBreakRecord(int index) {
    if (!isLetterIndex("storeLineBreakRecord", index)) return false;
    if (static_cast<size_t>(index) >= _lettersInfo.size())
        _lettersInfo.resize(static_cast<size_t>(index) + 1);
    _lettersInfo[static_cast<size_t>(index)].definition.validDefinition = false;
    ++_limitShowCount;
    return false;
}

void Label::layoutGlyphs() {
    if (!_fontAtlas) {
        setContentSize(Size(0.0f, 0.0f));
        return;
    }
    // writeLetterQuads appends to each atlas, so the quads of the last layout have to go first.
    for (SpriteBatchNode* batch : _batchNodes) {
        if (batch->getTextureAtlas()) batch->getTextureAtlas()->clearQuads();
    }
    if (_currentUTF16String.empty()) {
        // Nothing of the previous text stays: no quads, no records, no letter sprites.
        _limitShowCount = 0;
        refreshLetterSprites();
        setContentSize(Size(0.0f, 0.0f));
        return;
    }
    // This comes before the page count is read, so that a page added here gets its batch in the
    // same pass.
    _fontAtlas->prepareLetters(_currentUTF16String);

    // Page n is drawn by batch n.
    const size_t pages = _fontAtlas->getPageCount();
    // Batches from earlier layouts are kept: with 1 batch and 3 pages, only pages 1 and 2 get new
    // ones. Stopping at the first failure keeps each batch's index equal to its page number.
    for (size_t page = _batchNodes.size(); page < pages; ++page) {
        Texture2D* texture = _fontAtlas->getPage(static_cast<int64_t>(page));
        SpriteBatchNode* batch = texture ? SpriteBatchNode::createWithTexture(texture, 29) : nullptr;
        if (!batch) break;
        batch->setAnchorPoint(Vec2(0.0f, 1.0f));
        batch->setPosition(Vec2(0.0f, 0.0f));
        batch->setGLProgramState(getGLProgramState());
        Node::addChild(batch, 0, Node::INVALID_TAG);
        // The list takes a reference of its own, so a batch stays valid even if it is removed from
        // the children.
        batch->retain();
        _batchNodes.push_back(batch);
    }

    // The first placement measures the text as it stands. Breaking uses those records and rewrites
    // the text, so the letters must be placed again: a width of 300 against a maximum of 200 goes
    // through both.
    LabelTextLayout::placeLetters(this);
    if (_maxLineWidth > 0.0f && _maxLineWidth < _contentSize.width) {
        LabelTextLayout::breakLines(this);
        LabelTextLayout::placeLetters(this);
    }
    // Placement starts each line at the left. Left-aligned lines, or a single line that sets the
    // content width itself, need no shift unless the label has a fixed width.
    if (_labelWidth > 0.0f || (_currNumLines > 1 && _hAlignment != TextHAlignment::LEFT)) {
        LabelTextLayout::alignLines(this);
    }

    writeLetterQuads();
    // After the quads, so that each letter sprite knows the slot its letter has now.
    refreshLetterSprites();
    updateColor();
}

// One shared sprite serves as the stamp for all the quads. Records with no valid definition, or
// whose page has no batch, are left out.
void Label::writeLetterQuads() {
    if (!_reusedLetter) return;
    for (int i = 0; i < _limitShowCount && static_cast<size_t>(i) < _lettersInfo.size(); ++i) {
        LabelLetterRecord& record = _lettersInfo[static_cast<size_t>(i)];
        const FontLetterDefinition& definition = record.definition;
        if (!definition.validDefinition) continue;
        const auto page = static_cast<size_t>(definition.textureID);
        if (page >= _batchNodes.size()) continue;
        SpriteBatchNode* batch = _batchNodes[page];
        TextureAtlas* atlas = batch->getTextureAtlas();
        if (!atlas) continue;

        _reusedRect = Rect(definition.U, definition.V, definition.width, definition.height);
        // Texture coordinates are taken from the batch's page.
        _reusedLetter->setBatchNode(batch);
        _reusedLetter->setTextureRect(_reusedRect, false, _reusedRect.size);
        _reusedLetter->setPosition(record.position);
        // The quad goes at the end, so the current count is its slot: with 5 quads present it
        // becomes number 5.
        record.atlasIndex = static_cast<int32_t>(atlas->getQuadCount());
        batch->insertQuadFromSprite(_reusedLetter, record.atlasIndex);
    }
}

// ---- placement ----

bool LabelTextLayout::placeLetters(Label* label) {
    // Storing a record raises this count, so each placement starts it from zero.
    label->_limitShowCount = 0;
    const std::u16string& text = label->_currentUTF16String;
    if (text.empty()) return false;

    const float c = usableContentScaleFactor();
    const float lineHeight = label->_commonLineHeight;
    const int lines = label->_currNumLines;
    const float totalHeight = lineHeight * static_cast<float>(lines);
    float clampedHeight = totalHeight;
    // y is the top of the current line in pixels, growing upward. It drops by a line height at
    // each feed, and glyph offsets are taken down from it.
    float y = totalHeight;
    const float labelHeight = label->_labelHeight;
    if (labelHeight > 0.0f) {
        const float heightInPixels = c * labelHeight;
        // Only lines that fit count for the vertical alignment: three lines of 20 in a label 40
        // pixels high give 40, not 60.
        if (totalHeight > heightInPixels && lineHeight > 0.0f) {
            clampedHeight =
                lineHeight * static_cast<float>(label_numbers::toInt(heightInPixels / lineHeight));
        }
        // With a label of 100 pixels and 40 pixels of text, the first line's top is at 100 for
        // top, 70 for centre and 40 for bottom.
        switch (label->_vAlignment) {
            case TextVAlignment::TOP:
                y = heightInPixels;
                break;
            case TextVAlignment::CENTER:
                y = (heightInPixels + clampedHeight) / 2.0f;
                break;
            case TextVAlignment::BOTTOM:
                y = clampedHeight;
                break;
        }
    }

    const bool clip = label->_currentLabelType == LabelFontKind::TTF && label->_clipEnabled;
    float clipTop = 0.0f;
    float clipBottom = 0.0f;
    float x = 0.0f;
    float longest = 0.0f;
    int lineIndex = 0;
    bool lineStart = true;
    float advance = 0.0f;
    FontLetterDefinition definition;
    FontAtlas* atlas = label->_fontAtlas;
    const int* kernings = label->_horizontalKernings.get();
    const int kerningCount = label->_horizontalKerningCount;

    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        float offsetX;
        float offsetY;
        if (atlas && atlas->findLetterDefinition(unit, definition)) {
            offsetX = static_cast<float>(label_numbers::toInt(definition.offsetX));
            offsetY = static_cast<float>(label_numbers::toInt(definition.offsetY));
            advance = static_cast<float>(definition.xAdvance);
        } else {
            // Unless the unit is a line feed, storing this invalid definition returns false and
            // ends the loop, so the letters after it are not placed.
            definition.validDefinition = false;
            offsetX = offsetY = advance = -1.0f;
        }

        if (unit == u'\n') {
            label->storeLineBreakRecord(static_cast<int>(i));
            // With y at 40 and lines of 20, the first feed leaves 20 and goes on. The second
            // leaves 0 and stops, so later text gets no record in this pass.
            y -= lineHeight;
            // The next line would fall below the label.
            if (y < lineHeight) break;
            ++lineIndex;
            lineStart = true;
            x = 0.0f;
            continue;
        }

        if (clip && definition.height > 0.0f) {
            const float letterClipBottom = static_cast<float>(definition.clipBottom);
            // clipBottom starts afresh on each line, so it ends up belonging to the last line that
            // has a letter with height. clipTop gathers from the first line only.
            if (lineStart) {
                clipBottom = letterClipBottom;
                if (lineIndex == 0) clipTop = offsetY;
            } else {
                clipBottom = std::min(clipBottom, letterClipBottom);
                if (lineIndex == 0) clipTop = std::min(clipTop, offsetY);
            }
            lineStart = false;
        }

        const int kerning = (kernings && static_cast<int>(i) < kerningCount) ? kernings[i] : 0;
        // The pen, offsets and kerning are in pixels and the stored position is divided by the
        // scale: x 30 with offset 2 at scale 2 gives 16.
        const Vec2 position((x + offsetX + static_cast<float>(kerning)) / c, (y - offsetY) / c);
        if (!label->storeLetterRecord(position, definition, static_cast<int>(i))) {
            printLog("WARNING: can't find letter definition in font file for letter: %c",
                     static_cast<char>(unit));
            break;
        }
        x += static_cast<float>(label_numbers::toInt(advance)) + static_cast<float>(kerning);
        // Taken before the extra spacing is added, so the spacing after a line's last letter does
        // not widen the label.
        longest = std::max(longest, x);
        x += label->_additionalKerning;
    }

    float width = longest;
    // The glyph looked up last may reach past its advance: longest 100, advance 8 and width 10 at
    // scale 1 make 102.
    if (advance < c * definition.width) width = longest - advance + c * definition.width;
    float height = labelHeight > 0.0f ? c * labelHeight : totalHeight;

    if (clip) {
        // A clipTop of 4 and a clipBottom of 2 at scale 2 take 6 pixels off the height. The
        // letters then move down by 1, the bottom part divided by the scale.
        height -= c * static_cast<float>(label_numbers::toInt((clipTop + clipBottom) / c));
        for (int i = 0; i < label->_limitShowCount && static_cast<size_t>(i) < label->_lettersInfo.size();
             ++i) {
            label->_lettersInfo[static_cast<size_t>(i)].position.y -= clipBottom / c;
        }
    }
    label->setContentSize(Size(width / c, height / c));
    return true;
}

// ---- line breaking ----

bool LabelTextLayout::breakLines(Label* label) {
    // Finished words collect in result while the open one waits in word, so that it can still move
    // whole to the next line. Only shown records are read, and text beyond them is not carried
    // over.
    const std::u16string& text = label->_currentUTF16String;
    const float scaleX = label->getScaleX();
    const float maxWidth = label->_maxLineWidth;
    const bool breakWithoutSpace = label->_lineBreakWithoutSpaces;
    const int shown = std::min(label->_limitShowCount, static_cast<int>(text.size()));
    const auto& records = label->_lettersInfo;

    std::vector<char16_t> result;
    result.reserve(static_cast<size_t>(shown));
    std::vector<char16_t> word;
    word.reserve(25);
    float wordStart = -1.0f;
    float lineStart = -1.0f;
    bool inWord = false;
    bool inLine = false;
    // j counts the letters taken and skipped the units passed over. Their sum is the index into
    // both the text and the records.
    int j = 0;
    int skipped = 0;

    const auto endLine = [&]() {
        inWord = false;
        inLine = false;
        wordStart = -1.0f;
        lineStart = -1.0f;
    };

    while (j + skipped < shown) {
        // Line feeds and letters without a definition are not placed; the line feeds end a line.
        while (j + skipped < shown && !records[static_cast<size_t>(j + skipped)].definition.validDefinition) {
            if (text[static_cast<size_t>(j + skipped)] == u'\n') {
                TextUtils::trimTrailingWhitespace(word);
                word.push_back(u'\n');
                result.insert(result.end(), word.begin(), word.end());
                word.clear();
                endLine();
            }
            ++skipped;
        }
        if (j + skipped >= shown) break;

        const int k = j + skipped;
        const char16_t unit = text[static_cast<size_t>(k)];
        const LabelLetterRecord& record = records[static_cast<size_t>(k)];
        if (!inWord) wordStart = record.position.x * scaleX;
        if (!inLine) lineStart = wordStart;

        bool wordEnd = false;
        if (TextUtils::isUnicodeSpace(unit)) {
            word.push_back(unit);
            wordEnd = true;
        } else if (!TextUtils::isCJKUnicode(unit) && !word.empty() && TextUtils::isCJKUnicode(word.back())) {
            // A line may break between CJK text and what follows it.
            wordEnd = true;
        } else {
            const float right = (record.position.x + record.size.width) * scaleX;
            if (right - lineStart <= maxWidth) {
                word.push_back(unit);
                inWord = true;
                inLine = true;
            } else if (breakWithoutSpace || TextUtils::isCJKUnicode(unit)) {
                // The word is cut here. A letter sent to the next line finds word empty, so it
                // either fits or goes out alone; it is never retaken twice and the loop always
                // advances.
                TextUtils::trimTrailingWhitespace(word);
                if (word.empty()) {
                    // A letter wider than the line still goes on a line of its own.
                    word.push_back(unit);
                } else {
                    --j;  // taken again on the next line
                }
                word.push_back(u'\n');
                result.insert(result.end(), word.begin(), word.end());
                word.clear();
                endLine();
            } else {
                // The whole word moves to the next line.
                word.push_back(unit);
                // This is also true for an empty result, so a first word that is too wide gets no
                // line feed before it.
                const bool onlySpaces =
                    std::all_of(result.begin(), result.end(), [](char16_t u) { return u == u' '; });
                if (!onlySpaces) {
                    TextUtils::trimTrailingWhitespace(result);
                } else {
                    result.clear();
                }
                if (!result.empty()) result.push_back(u'\n');
                // The word stays open but the line does not, so the next letter measures from
                // wordStart. If a word begun at 80 was moved, a letter ending at 120 makes a line
                // of 40.
                inWord = true;
                inLine = false;
                lineStart = -1.0f;
            }
        }

        if (wordEnd) {
            result.insert(result.end(), word.begin(), word.end());
            word.clear();
            // A space went out with its word, but a letter following CJK text is not in that word
            // yet and opens the next one.
            if (!TextUtils::isUnicodeSpace(unit)) word.push_back(unit);
            inWord = false;
            inLine = true;
            wordStart = -1.0f;
        }
        ++j;
    }
    result.insert(result.end(), word.begin(), word.end());

    label->_currentUTF16String.assign(result.begin(), result.end());
    // The added feeds shift the indices, so both are taken anew from the broken text before the
    // caller places it again.
    label->countLines();
    label->refreshKernings(label->_currentUTF16String);
    return true;
}

// ---- alignment ----

bool LabelTextLayout::alignLines(Label* label) {
    // The content only ever grows here: text wider than the label keeps its width and is aligned
    // within it.
    if (label->_labelWidth > label->_contentSize.width) {
        label->setContentSize(Size(label->_labelWidth, label->_contentSize.height));
    }
    const float contentWidth = label->_contentSize.width;
    const std::u16string& text = label->_currentUTF16String;
    auto& records = label->_lettersInfo;
    const int shown = label->_limitShowCount;

    int earlierLetters = 0;
    int lineNumber = 0;
    int lineLength = 0;
    // Goes one step past the shown letters, where the end of the text reads as 0 and closes a last
    // line that has no feed.
    for (int index = 0; index <= shown; ++index) {
        const char16_t unit = static_cast<size_t>(index) < text.size() ? text[static_cast<size_t>(index)] : 0;
        if (unit != u'\n' && unit != 0) {
            ++lineLength;
            continue;
        }
        if (lineLength == 0) {
            ++lineNumber;
            continue;
        }
        // Skips the letters of earlier lines and one feed for each. In "ab\n\ncd" the third line
        // has 2 letters and 2 feeds before it, so it runs from 4 to 5.
        const int first = earlierLetters + lineNumber;
        const int last = first + lineLength - 1;
        if (last >= 0 && static_cast<size_t>(last) < records.size() &&
            records[static_cast<size_t>(last)].definition.validDefinition) {
            const LabelLetterRecord& lastRecord = records[static_cast<size_t>(last)];
            const float lineWidth = lastRecord.position.x + lastRecord.size.width;
            float shift = 0.0f;
            // In content 100 wide, a line of 60 shifts by 40 for right and by 20 for centre.
            if (label->_hAlignment == TextHAlignment::RIGHT) {
                shift = contentWidth - lineWidth;
            } else if (label->_hAlignment == TextHAlignment::CENTER) {
                shift = contentWidth / 2.0f - lineWidth / 2.0f;
            }
            if (shift != 0.0f) {
                for (int i = first; i <= last && static_cast<size_t>(i) < records.size(); ++i) {
                    records[static_cast<size_t>(i)].position.x += shift;
                }
            }
            earlierLetters += lineLength;
            ++lineNumber;
        }
        lineLength = 0;
    }
    return true;
}

}  // namespace bolt
