/*
 * Keeps the open pickers in the order presented and passes each injected ending to the delegate at
 * the front. An ending does not close the picker: its entry stays until dismiss is called, and
 * later endings reach the same delegate until then. The list and the record share one unlocked
 * state, and delegates are raw pointers that must outlive their entries.
 */
#include "sim/PhotoPicker.h"

#include <algorithm>

namespace sim {

namespace picker_detail {
struct State {
    std::vector<PhotoPickerDelegate*> open;
    PhotoPicker::Record record;
};
State& state() {
    static State s;
    return s;
}
PhotoPickerDelegate* oldest() {
    return state().open.empty() ? nullptr : state().open.front();
}
}  // namespace picker_detail

using picker_detail::state;

void PhotoPicker::present(PhotoPickerDelegate* delegate, bool allowsEditing) {
    if (!delegate) return;
    state().open.push_back(delegate);
    state().record.presented++;
    state().record.allowsEditing = allowsEditing;
}

void PhotoPicker::dismiss(PhotoPickerDelegate* delegate) {
    auto& open = state().open;
    const auto it = std::find(open.begin(), open.end(), delegate);
    if (it == open.end()) return;
    // Removes one entry, the earliest, so a delegate presented twice needs two dismissals.
    open.erase(it);
    state().record.dismissed++;
}

int PhotoPicker::openCount() {
    return static_cast<int>(state().open.size());
}

bool PhotoPicker::pick(const PickedImage& image) {
    PhotoPickerDelegate* target = picker_detail::oldest();
    if (!target) return false;
    // The pointer is lent for this call: pickGenerated passes a local image, so a delegate that
    // keeps the picture must copy it.
    target->pickerDidFinish(&image);
    return true;
}

bool PhotoPicker::pickNothing() {
    PhotoPickerDelegate* target = picker_detail::oldest();
    if (!target) return false;
    target->pickerDidFinish(nullptr);
    return true;
}

bool PhotoPicker::cancel() {
    PhotoPickerDelegate* target = picker_detail::oldest();
    if (!target) return false;
    target->pickerDidCancel();
    return true;
}

bool PhotoPicker::pickGenerated(int width, int height) {
    // The limits keep the buffer at or below 8192 * 8192 * 4 = 268435456 bytes.
    if (width < 1 || height < 1 || width > 8192 || height > 8192) return false;
    PickedImage image;
    image.width = width;
    image.height = height;
    image.rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4u);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &image.rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4u];
            // Red grows to the right and green downwards. At width 4 red is 0, 63, 127, 191; it
            // stays below 255 because x is less than width.
            p[0] = static_cast<uint8_t>(255 * x / width);
            p[1] = static_cast<uint8_t>(255 * y / height);
            p[2] = 128;
            p[3] = 255;
        }
    }
    return pick(image);
}

PhotoPicker::Record PhotoPicker::record() {
    return state().record;
}

void PhotoPicker::reset() {
    // Open pickers are forgotten without a call to their delegates.
    state() = picker_detail::State();
}

}  // namespace sim
