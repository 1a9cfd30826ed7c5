#include "charts/swatch.h"

#include <gtest/gtest.h>

namespace {

bool black(const QImage& image, int x, int y) {
    const uchar* p = image.constScanLine(y) + 3 * x;
    return p[0] == 0 && p[1] == 0 && p[2] == 0;
}
bool white(const QImage& image, int x, int y) {
    const uchar* p = image.constScanLine(y) + 3 * x;
    return p[0] == 255 && p[1] == 255 && p[2] == 255;
}

}  // namespace

TEST(HalftoneBitmap, SizeAndDepth) {
    const QImage image = buildHalftoneBitmap();
    EXPECT_EQ(image.width(), 1024);
    EXPECT_EQ(image.height(), 480);
    EXPECT_EQ(image.depth(), 24);
}

TEST(HalftoneBitmap, RowsStartAndEndWhereThePatternSays) {
    const QImage image = buildHalftoneBitmap();
    struct Row {
        int y;
        bool firstBlack;  // columns 0, 1 black and 2, 3 white, or the other way round
        int lastBlack;    // last black column; white from the next one to the edge
    };
    // Rows 0 and 1 share a phase, rows 2 and 3 the shifted one; 479 is the last row.
    for (const Row& row : {Row{0, true, 1009}, Row{1, true, 1009}, Row{2, false, 995},
                           Row{3, false, 995}, Row{4, true, 1009}, Row{479, false, 995}}) {
        SCOPED_TRACE(row.y);
        EXPECT_EQ(black(image, 0, row.y), row.firstBlack);
        EXPECT_EQ(black(image, 1, row.y), row.firstBlack);
        EXPECT_EQ(black(image, 2, row.y), !row.firstBlack);
        EXPECT_EQ(black(image, 3, row.y), !row.firstBlack);
        EXPECT_TRUE(black(image, row.lastBlack, row.y));
        for (int x = row.lastBlack + 1; x < 1024; ++x) {
            ASSERT_TRUE(white(image, x, row.y)) << "column " << x;
        }
    }
}

TEST(HalftoneBitmap, EveryPixelIsBlackOrWhiteInTwoByTwoBlocks) {
    const QImage image = buildHalftoneBitmap();
    long blackPixels = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            ASSERT_TRUE(black(image, x, y) || white(image, x, y)) << x << "," << y;
            blackPixels += black(image, x, y) ? 1 : 0;
        }
    }
    // 240 rows of 253 pairs and 240 rows of 249 pairs.
    EXPECT_EQ(blackPixels, 240L * 253 * 2 + 240L * 249 * 2);
    // Inside the pattern a pixel's horizontal and vertical block neighbours are opposite.
    for (int y = 0; y + 2 < 480; y += 2) {
        for (int x = 0; x + 2 < 990; x += 2) {
            ASSERT_NE(black(image, x, y), black(image, x + 2, y)) << x << "," << y;
            ASSERT_NE(black(image, x, y), black(image, x, y + 2)) << x << "," << y;
            ASSERT_EQ(black(image, x, y), black(image, x + 1, y + 1)) << x << "," << y;
        }
    }
}
