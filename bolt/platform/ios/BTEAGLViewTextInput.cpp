/*
 * Answers the text-input protocol's questions with fixed empty values and takes its edits without
 * effect. The arguments are not read, so null is accepted throughout, and the caret rectangle kept
 * by the keyboard code is the only state used.
 */
#include <limits>

#include "bolt/platform/ios/BTEAGLView.h"

// The text-input protocol's questions about the document. The view has no document of its own:
// everything typed is forwarded at once, so these answer "nothing" and ignore edits.

namespace bolt {

// The caller owns the new range and gets a real object, unlike the other range queries, which
// return null.
std::unique_ptr<sim::TextRange> BTEAGLView::selectedTextRange() const {
    return std::make_unique<sim::TextRange>();
}

void BTEAGLView::setSelectedTextRange(const sim::TextRange*) {}

std::string BTEAGLView::textInRange(const sim::TextRange*) const {
    return std::string();
}

// The text is dropped here and does not reach the router; only insertText and unmarkText send text
// there.
void BTEAGLView::replaceRange(const sim::TextRange*, const std::string&) {}

// Null even during a composition; markedText() is what tells whether there is one.
const sim::TextRange* BTEAGLView::markedTextRange() const {
    return nullptr;
}

void BTEAGLView::setMarkedTextRange(const sim::TextRange*) {}

const sim::TextStyle* BTEAGLView::markedTextStyle() const {
    return nullptr;
}

void BTEAGLView::setMarkedTextStyle(const sim::TextStyle*) {}

// With null positions at both ends of the document there is nothing to build a range from.
const sim::TextRange* BTEAGLView::textRangeFromPosition(const sim::TextPosition*,
                                                        const sim::TextPosition*) const {
    return nullptr;
}

const sim::TextPosition* BTEAGLView::positionFromPosition(const sim::TextPosition*, int) const {
    return nullptr;
}

const sim::TextPosition* BTEAGLView::positionFromPosition(const sim::TextPosition*, sim::TextLayoutDirection,
                                                          int) const {
    return nullptr;
}

// Zero means "same position", so any two positions compare as equal, in line with the zero
// distance below.
int BTEAGLView::comparePosition(const sim::TextPosition*, const sim::TextPosition*) const {
    return 0;
}

int BTEAGLView::offsetFromPosition(const sim::TextPosition*, const sim::TextPosition*) const {
    return 0;
}

const sim::TextPosition* BTEAGLView::positionWithinRange(const sim::TextRange*,
                                                         sim::TextLayoutDirection) const {
    return nullptr;
}

const sim::TextRange* BTEAGLView::characterRangeByExtendingPosition(const sim::TextPosition*,
                                                                    sim::TextLayoutDirection) const {
    return nullptr;
}

sim::WritingDirection BTEAGLView::baseWritingDirectionForPosition(const sim::TextPosition*,
                                                                  sim::TextStorageDirection) const {
    return sim::WritingDirection::Natural;
}

void BTEAGLView::setBaseWritingDirection(sim::WritingDirection, const sim::TextRange*) {}

// An origin at infinity tells "no rectangle" apart from an empty one at (0, 0), which is a valid
// place.
Rect BTEAGLView::firstRectForRange(const sim::TextRange*) const {
    const float infinity = std::numeric_limits<float>::infinity();
    return Rect(infinity, infinity, 0.0f, 0.0f);
}

// Follows the keyboard notifications: set once the keyboard is shown, back to zero when it is
// hidden.
Rect BTEAGLView::caretRectForPosition(const sim::TextPosition*) const {
    return _caretRect;
}

const sim::TextPosition* BTEAGLView::closestPositionToPoint(const Vec2&) const {
    return nullptr;
}

const sim::TextPosition* BTEAGLView::closestPositionToPoint(const Vec2&, const sim::TextRange*) const {
    return nullptr;
}

const sim::TextRange* BTEAGLView::characterRangeAtPoint(const Vec2&) const {
    return nullptr;
}

// Null rather than an empty list, so a caller has to test the pointer before looping over it.
const std::vector<sim::TextSelectionRect>* BTEAGLView::selectionRectsForRange(const sim::TextRange*) const {
    return nullptr;
}

}  // namespace bolt
