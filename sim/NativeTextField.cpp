/*
 * Emulates a platform text field on top of NativeView: apart from the return key, typed text,
 * backspaces and range replacements meet in one routine that asks the delegate, edits the stored
 * text and reports the change. Ranges count UTF-16 units while the text is held as UTF-8 bytes, so
 * two helpers translate between them. An editing flag runs beside the base class's first-responder
 * state, and the two can differ once another responder has taken the keyboard.
 */
#include "sim/NativeTextField.h"

#include <algorithm>

namespace sim {

namespace {
// The families the stand-in knows by name; any other name is unknown to the platform.
const char* const kKnownFonts[] = {"Helvetica", "Helvetica-Bold", "Arial",     "Courier",
                                   "Thonburi",  "Marker Felt",    "Georgia",   "Times New Roman",
                                   "Menlo",     "DejaVu Sans",    "DejaVuSans"};

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The byte offset of a UTF-16 offset into the UTF-8 text (clamped to the end).
std::size_t byteOffsetOfUTF16(const std::string& utf8, std::size_t units) {
    // An offset inside a surrogate pair lands after the whole character, so a 4-byte sequence is
    // not split: with "a" and one such character (5 bytes), offset 2 counts 1, then 3, and gives
    // byte 5.
    std::size_t i = 0;
    std::size_t counted = 0;
    while (i < utf8.size() && counted < units) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        std::size_t step = 1;
        if (lead >= 0xF0) {
            step = 4;
        } else if (lead >= 0xE0) {
            step = 3;
        } else if (lead >= 0xC0) {
            step = 2;
        }
        counted += lead >= 0xF0 ? 2 : 1;
        // A sequence cut short at the end of the text would step past it; the clamp keeps the
        // offset within what replace() accepts.
        i = std::min(utf8.size(), i + step);
    }
    return i;
}
}  // namespace

std::size_t utf16Length(const std::string& utf8) {
    std::size_t units = 0;
    for (unsigned char byte : utf8) {
        if (isContinuation(byte)) continue;
        units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

NativeTextField::NativeTextField(const ViewRect& frame, std::string className)
    : NativeView(std::move(className)), _frame(frame) {}

NativeTextField::~NativeTextField() {
    abandonEditing();
    removeFromSuperview();
}

// The match is exact, case included. An unknown or empty name leaves *font untouched, and a null
// font merely tests for the name.
bool NativeTextField::fontWithName(const std::string& name, double pointSize, NativeFont* font) {
    if (name.empty()) return false;
    for (const char* known : kKnownFonts) {
        if (name == known) {
            if (font) *font = NativeFont{name, pointSize};
            return true;
        }
    }
    return false;
}

void NativeTextField::addToSuperview(SurfaceView* view) {
    if (_superview == view) return;
    removeFromSuperview();
    if (!view) return;
    view->addSubview(this);
    _superview = view;
}

void NativeTextField::removeFromSuperview() {
    if (!_superview) return;
    _superview->removeSubview(this);
    _superview = nullptr;
}

bool NativeTextField::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (_delegate && !_delegate->textFieldShouldBeginEditing(this)) return false;
    // Raised before the base call so that isEditing() already holds during it, and taken back if
    // the base refuses.
    _editing = true;
    if (!NativeView::becomeFirstResponder()) {
        _editing = false;
        return false;
    }
    return true;
}

bool NativeTextField::resignFirstResponder() {
    if (!isFirstResponder()) {
        // Another responder took the keyboard meanwhile: the platform ends the editing then too.
        if (_editing) {
            if (_delegate && !_delegate->textFieldShouldEndEditing(this)) return false;
            _editing = false;
        }
        return false;
    }
    if (_delegate && !_delegate->textFieldShouldEndEditing(this)) return false;
    _editing = false;
    return NativeView::resignFirstResponder();
}

void NativeTextField::abandonEditing() {
    _editing = false;
    // The qualified call skips this class's override and with it the delegate's veto.
    if (isFirstResponder()) NativeView::resignFirstResponder();
}

void NativeTextField::insertText(const std::string& text) {
    if (text.empty()) return;
    // The return key: the delegate decides what happens; no line break enters a one-line field.
    if (text == "\n" || text == "\r") {
        if (_delegate) _delegate->textFieldShouldReturn(this);
        return;
    }
    const std::size_t end = lengthUTF16();
    replaceRange(TextRangeUTF16{end, 0}, text);
}

void NativeTextField::deleteBackward() {
    const std::string& current = text();
    if (current.empty()) return;
    // Steps back over continuation bytes to the lead byte, so the whole code point goes: "a"
    // followed by a 4-byte character gives the range {1, 2}.
    std::size_t start = current.size() - 1;
    while (start > 0 && isContinuation(static_cast<unsigned char>(current[start]))) --start;
    const std::size_t lastUnits = utf16Length(current.substr(start));
    const std::size_t total = lengthUTF16();
    replaceRange(TextRangeUTF16{total - lastUnits, lastUnits}, "");
}

bool NativeTextField::replaceRange(TextRangeUTF16 range, const std::string& replacement) {
    const std::size_t total = lengthUTF16();
    range.location = std::min(range.location, total);
    // Limiting by what is left after location avoids a sum that could overflow: {3, 10} on five
    // units becomes {3, 2}.
    range.length = std::min(range.length, total - range.location);
    if (_delegate && !_delegate->shouldChangeCharacters(this, range, replacement)) return false;
    std::string updated = text();
    const std::size_t from = byteOffsetOfUTF16(updated, range.location);
    const std::size_t to = byteOffsetOfUTF16(updated, range.location + range.length);
    updated.replace(from, to - from, replacement);
    setText(updated);
    if (_delegate) _delegate->textChanged(this);
    return true;
}

std::size_t NativeTextField::lengthUTF16() const {
    return utf16Length(text());
}

}  // namespace sim
