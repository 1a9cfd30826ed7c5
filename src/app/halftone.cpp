#include "app/halftone.h"

#include <cstring>

QImage buildHalftoneBitmap() {
    QImage image(kHalftoneWidth, kHalftoneHeight, QImage::Format_RGB888);
    image.fill(Qt::white);
    for (int y = 0; y < kHalftoneHeight; ++y) {
        const int d = (y % 4 == 2 || y % 4 == 3) ? 1 : 0;
        // The pattern stops short of the right edge: W/4 - 3 - 4d groups of four pixels.
        const int groups = kHalftoneWidth / 4 - 3 - 4 * d;
        uchar* row = image.scanLine(y);
        for (int e = 0; e < groups; ++e) {
            const int x = 4 * e + 2 * d;
            std::memset(row + 3 * x, 0, 6);  // two black pixels, three bytes each
        }
    }
    return image;
}
