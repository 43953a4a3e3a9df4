#pragma once

namespace bolt {

// The most device pixels per point a content scale factor may give. Real screens have 1 to 3 and
// resource-scaled setups reach about 5; every off-screen picture (render textures, grids,
// transitions) is its size in points times the factor squared in memory, so a larger factor only
// makes pictures no GPU of ours can hold.
constexpr float kMaxContentScaleFactor = 8.0f;

// Whether the factor is one to draw with: positive, finite and no more than kMaxContentScaleFactor.
bool isUsableContentScaleFactor(float factor);

// The content scale factor (pixels per point) for code that multiplies or divides by it: the
// director's, or 1 when there is no director or its factor is not usable. A zero, negative or
// not-a-number factor would turn sizes into infinities, negative pixel counts or glyphs of no size,
// and a huge one into pictures of gigabytes; drawing then goes on at one pixel per point.
float usableContentScaleFactor();

// The same rule for a factor at hand: the factor when it is usable, else 1.
float usableContentScaleFactor(float factor);

}  // namespace bolt
