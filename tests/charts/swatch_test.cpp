/*
 * Converts a stored stripe colour to a QColor by reading its low byte as red and its third byte as
 * blue, and builds field swatches of a given size. A plain swatch is filled solid with the ink. A
 * halftone swatch keeps a one-pixel ink border, and inside it turns each pixel white where the
 * halftone pattern is white. A colour of -1 gives white.
 */
#include "charts/swatch.h"

#include <gtest/gtest.h>

TEST(FieldSwatch, SolidPlainHalftoneOredWithThePattern) {
    const QImage pattern = buildHalftoneBitmap();
    const std::int32_t magenta = 0x00FF00FF;  // red and blue, Windows order
    EXPECT_EQ(colorFromStripeColor(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(colorFromStripeColor(0xFF0000), QColor(0, 0, 255));
    EXPECT_EQ(colorFromStripeColor(0x123456), QColor(0x56, 0x34, 0x12));

    const QImage solid = fieldSwatch(magenta, false, pattern, 14, 12);
    ASSERT_EQ(solid.size(), QSize(14, 12));
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 14; ++x) {
            ASSERT_EQ(solid.pixel(x, y), qRgb(255, 0, 255)) << x << "," << y;
        }
    }
    const QImage tint = fieldSwatch(magenta, true, pattern, 14, 12);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 14; ++x) {
            const bool border = x == 0 || y == 0 || x == 13 || y == 11;
            // Each inner pixel (x, y) reads the pattern at (x - 1, y - 1); the clamp to 0 only
            // affects border pixels, whose value does not matter.
            const bool patternWhite =
                qRed(pattern.pixel(x - 1 < 0 ? 0 : x - 1, y - 1 < 0 ? 0 : y - 1)) == 255;
            // The ink stays on the border and wherever the pattern is black; the rest becomes
            // white.
            const QRgb want = border || !patternWhite ? qRgb(255, 0, 255) : qRgb(255, 255, 255);
            ASSERT_EQ(tint.pixel(x, y), want) << x << "," << y;
        }
    }
    // No colour recorded: neither black nor the previous ink.
    const QImage none = fieldSwatch(-1, false, pattern, 14, 12);
    EXPECT_EQ(none.pixel(5, 3), qRgb(255, 255, 255));
}
