/*
 * Tests the geometry of window arrangement: the rectangles that horizontal tiling, vertical tiling
 * and cascading produce for a count of windows in an area. The tiling cases include sizes the
 * count does not divide, such as 601 over 3 and 500 over 7. There the tiles may differ by one
 * pixel but must still cover the area exactly, with no gap or overlap. The cascade tests check the
 * fixed diagonal offset, containment in the area, restarting at the corner, and empty input.
 */
#include "app/arrange.h"

#include <gtest/gtest.h>

namespace {

struct TileCase {
    const char* name;
    int count;
    QSize area;
};

class TileGeometry : public ::testing::TestWithParam<TileCase> {};

}  // namespace

TEST_P(TileGeometry, HorizontalStacksFullWidthWindowsThatFillTheArea) {
    const TileCase& c = GetParam();
    const QVector<QRect> rects = tileHorizontallyGeometry(c.count, c.area);
    ASSERT_EQ(rects.size(), c.count);
    int y = 0;
    for (const QRect& r : rects) {
        EXPECT_EQ(r.x(), 0);
        EXPECT_EQ(r.width(), c.area.width());
        EXPECT_EQ(r.y(), y);
        // 601 over 3 may come out as 200, 200, 201 or 201, 200, 200; both pass, since each tile is
        // within one pixel of the first.
        EXPECT_LE(std::abs(r.height() - rects.front().height()), 1);
        y += r.height();
    }
    // The heights must add up exactly to the area's height.
    EXPECT_EQ(y, c.area.height());
}

TEST_P(TileGeometry, VerticalPlacesFullHeightWindowsSideBySide) {
    const TileCase& c = GetParam();
    const QVector<QRect> rects = tileVerticallyGeometry(c.count, c.area);
    ASSERT_EQ(rects.size(), c.count);
    int x = 0;
    for (const QRect& r : rects) {
        EXPECT_EQ(r.y(), 0);
        EXPECT_EQ(r.height(), c.area.height());
        EXPECT_EQ(r.x(), x);
        EXPECT_LE(std::abs(r.width() - rects.front().width()), 1);
        x += r.width();
    }
    EXPECT_EQ(x, c.area.width());
}

INSTANTIATE_TEST_SUITE_P(Arrange, TileGeometry,
                         ::testing::Values(TileCase{"one", 1, QSize(800, 600)},
                                           TileCase{"three_uneven", 3, QSize(800, 601)},
                                           TileCase{"seven", 7, QSize(1001, 500)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CascadeGeometry, OffsetsEachWindowAndStaysInsideTheArea) {
    const QSize area(900, 600);
    const QVector<QRect> rects = cascadeGeometry(4, area, 25);
    ASSERT_EQ(rects.size(), 4);
    for (int i = 0; i < 4; ++i) {
        // Window i starts i steps of 25 down and right; all windows share one size and stay inside
        // the area.
        EXPECT_EQ(rects[i].topLeft(), QPoint(25 * i, 25 * i));
        EXPECT_EQ(rects[i].size(), rects[0].size());
        EXPECT_TRUE(QRect(QPoint(0, 0), area).contains(rects[i]));
    }
}

TEST(CascadeGeometry, ManyWindowsStartAgainAtTheCorner) {
    const QSize area(500, 400);
    // 40 windows at 20-pixel steps would reach 780, beyond the 500 × 400 area, so the cascade must
    // start again at the corner.
    const QVector<QRect> rects = cascadeGeometry(40, area, 20);
    ASSERT_EQ(rects.size(), 40);
    bool restarted = false;
    for (int i = 0; i < rects.size(); ++i) {
        EXPECT_TRUE(QRect(QPoint(0, 0), area).contains(rects[i])) << i;
        restarted = restarted || (i > 0 && rects[i].topLeft() == QPoint(0, 0));
    }
    EXPECT_TRUE(restarted);
    // Even with many windows, the first stays at least 300 wide (3/5 of 500).
    EXPECT_GE(rects[0].width(), area.width() * 3 / 5);
}

// A count of 0 gives no rectangles.
TEST(CascadeGeometry, NoWindowsNoRectangles) {
    EXPECT_TRUE(cascadeGeometry(0, QSize(100, 100), 20).isEmpty());
    EXPECT_TRUE(tileHorizontallyGeometry(0, QSize(100, 100)).isEmpty());
}
