#include "charts/swatch.h"

#include <QPainter>

#include <algorithm>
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

QColor colorFromStripeColor(std::int32_t value) {
    if (value == -1) {
        return {};
    }
    const auto v = static_cast<std::uint32_t>(value);
    return QColor(int(v & 0xFFu), int((v >> 8) & 0xFFu), int((v >> 16) & 0xFFu));
}

QImage fieldSwatch(std::int32_t stripeColor, bool halftone, const QImage& pattern, int w, int h) {
    QImage img(std::max(w, 0), std::max(h, 0), QImage::Format_RGB32);
    if (img.isNull()) {
        return img;
    }
    const QColor ink = colorFromStripeColor(stripeColor);
    if (!ink.isValid()) {
        // No colour recorded for the field: a white swatch crossed out in grey, so that it
        // cannot be taken for a white or black ink.
        img.fill(Qt::white);
        QPainter p(&img);
        p.setPen(QColor(128, 128, 128));
        p.drawRect(0, 0, w - 1, h - 1);
        p.drawLine(0, h - 1, w - 1, 0);
        return img;
    }
    img.fill(ink);
    if (!halftone || pattern.isNull()) {
        return img;
    }
    // Only the corner that the swatch covers is converted, not the whole pattern.
    const QRect corner = QRect(0, 0, w - 2, h - 2).intersected(pattern.rect());
    const QImage pat = corner.isEmpty() ? QImage()
                       : pattern.format() == QImage::Format_RGB32
                           ? pattern
                           : pattern.copy(corner).convertToFormat(QImage::Format_RGB32);
    const QRgb inkRgb = ink.rgb();
    for (int y = 1; y < h - 1 && y - 1 < pat.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        const auto* patLine = reinterpret_cast<const QRgb*>(pat.constScanLine(y - 1));
        for (int x = 1; x < w - 1 && x - 1 < pat.width(); ++x) {
            line[x] = 0xFF000000u | ((inkRgb | patLine[x - 1]) & 0x00FFFFFFu);
        }
    }
    return img;
}
