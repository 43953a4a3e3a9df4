#pragma once

// Our stand-in for the device's photo-library picker. A presented picker stays open until a test
// or the client's console ends it as the player would: with a chosen (and edited) picture, with
// nothing, or with a cancel. The oldest open picker takes the ending. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// A chosen picture: RGBA, 8 bits per channel, rows top to bottom.
struct PickedImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

class PhotoPickerDelegate {
public:
    virtual ~PhotoPickerDelegate() = default;
    // `image` is null when the picker delivered no picture.
    virtual void pickerDidFinish(const PickedImage* image) = 0;
    virtual void pickerDidCancel() = 0;
};

class PhotoPicker {
public:
    struct Record {
        int presented = 0;
        int dismissed = 0;
        bool allowsEditing = false;
    };

    // Not owned: the delegate dismisses its picker before it goes.
    static void present(PhotoPickerDelegate* delegate, bool allowsEditing);
    static void dismiss(PhotoPickerDelegate* delegate);
    static int openCount();

    // Injection, to the oldest open picker. False when none is open.
    static bool pick(const PickedImage& image);
    static bool pickNothing();
    static bool cancel();
    // A picture of the given size with a gradient in it (null when the size is not 1..8192).
    static bool pickGenerated(int width, int height);

    static Record record();
    static void reset();
};

}  // namespace sim
