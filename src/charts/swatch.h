#pragma once
// Field swatches: the colour patch of a field in the field lists, the trend window and the
// strip pictures, with the halftone pattern laid over a tint's patch.

#include <QColor>
#include <QImage>

#include <cstdint>

inline constexpr int kHalftoneWidth = 1024;
inline constexpr int kHalftoneHeight = 480;

// A 1024 x 480 picture, 24 bits per pixel, white with a 50 % checkerboard of 2 x 2-pixel
// black blocks, shifted by two columns every two rows. Rows with y mod 4 in {0, 1} hold
// black pairs at columns 4e and 4e + 1 for e = 0..252 (up to column 1009); rows with
// y mod 4 in {2, 3} at 4e + 2 and 4e + 3 for e = 0..248 (up to column 995). The columns to
// the right of the last pair stay white. Users copy a rectangle from its top-left corner.
QImage buildHalftoneBitmap();

// Colour of a Windows colour value (red in bits 0-7, green 8-15, blue 16-23); invalid for -1.
QColor colorFromStripeColor(std::int32_t value);

// The swatch of a field, size w x h: filled with the ink colour; for a halftone the interior
// (1 pixel in from each edge) is OR-ed pixel by pixel with the top-left corner of pattern,
// so white pattern pixels turn white and black ones let the ink through. A field without
// a colour (-1) gives a white swatch with a grey cross; a null pattern leaves the fill plain.
QImage fieldSwatch(std::int32_t stripeColor, bool halftone, const QImage& pattern, int w, int h);
