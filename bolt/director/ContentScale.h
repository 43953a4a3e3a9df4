#pragma once

namespace bolt {

// The content scale factor (pixels per point) for code that multiplies or divides by it: the
// director's, or 1 when there is no director or its factor is not a positive finite number. Scripts
// may set any factor, and a zero, negative or not-a-number one would turn sizes into infinities,
// negative pixel counts or glyphs of no size; drawing then goes on at one pixel per point.
float usableContentScaleFactor();

// The same rule for a factor at hand: the factor when it is positive and finite, else 1.
float usableContentScaleFactor(float factor);

}  // namespace bolt
