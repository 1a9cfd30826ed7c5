#pragma once
// The halftone pattern laid over the colour swatch of a halftone field.

#include <QImage>

inline constexpr int kHalftoneWidth = 1024;
inline constexpr int kHalftoneHeight = 480;

// A 1024 x 480 picture, 24 bits per pixel, white with a 50 % checkerboard of 2 x 2-pixel
// black blocks, shifted by two columns every two rows. Rows with y mod 4 in {0, 1} hold
// black pairs at columns 4e and 4e + 1 for e = 0..252 (up to column 1009); rows with
// y mod 4 in {2, 3} at 4e + 2 and 4e + 3 for e = 0..248 (up to column 995). The columns to
// the right of the last pair stay white. Users copy a rectangle from its top-left corner.
QImage buildHalftoneBitmap();
