/*
 * Checks how chart points are split into pages: the page count for a point count and page size,
 * zooming that halves or doubles the points per page, clamping of the current page and its span of
 * point indices, and the x range a page is drawn over.
 */
#include "figures/chart_paging.h"

#include <gtest/gtest.h>

TEST(ChartPaging, PageCountRoundsUpWithAtLeastOnePage) {
    const struct {
        // A page size of 0 and a count of 0 points both still give one page; 10 points at 3 per
        // page is 10/3 = 3.33 rounded up to 4.
        int points, perPage, pages;
    } cases[] = {{10, 3, 4}, {9, 3, 3}, {10, 10, 1}, {10, 20, 1}, {0, 0, 1}, {10, 0, 1}, {0, 5, 1}};
    for (const auto& c : cases) {
        ChartPaging p(c.points);
        p.setPointsPerPage(c.perPage);
        EXPECT_EQ(p.pageCount(), c.pages) << c.points << " at " << c.perPage;
    }
}

TEST(ChartPaging, ZoomX) {
    const struct {
        const char* name;
        int points, perPage;
        bool up;
        int want;
    } cases[] = {
        {"3 halves to 2 (1.5 rounds to 2)", 60, 3, true, 2},
        {"2 stays (1 is not above 1)", 60, 2, true, 2},
        {"5 halves to 2 (2.5 rounds to even)", 60, 5, true, 2},
        {"7 halves to 4 (3.5 rounds to even)", 60, 7, true, 4},
        {"16 doubles to 32, two pages", 60, 16, false, 32},
        {"32 doubles past one page: the point count", 60, 32, false, 60},
        {"30 doubles to exactly one page", 60, 30, false, 60},
        {"one page stays one page", 60, 60, false, 60},
    };
    for (const auto& c : cases) {
        ChartPaging p(c.points);
        p.setPointsPerPage(c.perPage);
        // As the cases expect, zooming up halves the page size, rounded to even except that it
        // stops at 2, and zooming down doubles it, capped at the point count.
        if (c.up) {
            p.zoomXUp();
        } else {
            p.zoomXDown();
        }
        EXPECT_EQ(p.pointsPerPage(), c.want) << c.name;
    }
}

TEST(ChartPaging, CurrentPageIsClampedAndPagesIndexThePoints) {
    ChartPaging p(10);
    EXPECT_EQ(p.pointsPerPage(), 10);
    EXPECT_EQ(p.pageTitle("Page"), "Page 1/1");
    p.setCurrentPage(5);
    EXPECT_EQ(p.currentPage(), 1);

    p.setPointsPerPage(3);
    // Page 9 is clamped to the last of the 4 pages, which holds only index 9, so its end index of
    // 10 is one past it.
    p.setCurrentPage(9);
    EXPECT_EQ(p.currentPage(), 4);
    EXPECT_EQ(p.firstIndex(), 9u);
    EXPECT_EQ(p.endIndex(), 10u);
    EXPECT_EQ(p.pageTitle("Seite"), "Seite 4/4");
    p.setCurrentPage(0);
    EXPECT_EQ(p.currentPage(), 1);
    EXPECT_EQ(p.endIndex(), 3u);

    // Changing the page size clamps the current page again: page 4 becomes page 2 of 10/5 = 2
    // pages, starting at index 5.
    p.setCurrentPage(4);
    p.setPointsPerPage(5);  // two pages now
    EXPECT_EQ(p.currentPage(), 2);
    EXPECT_EQ(p.firstIndex(), 5u);
}

TEST(ChartPaging, LastPageKeepsTheScaleOfAFullPage) {
    const std::vector<double> xs = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90};
    ChartPaging p(10);
    EXPECT_EQ(p.xRange(xs).minimum, 0);
    EXPECT_EQ(p.xRange(xs).maximum, 90);
    p.setPointsPerPage(4);
    EXPECT_EQ(p.xRange(xs).maximum, 30);
    p.setCurrentPage(3);  // 80 and 90 drawn as wide as the full page 40..70
    EXPECT_EQ(p.xRange(xs).minimum, 80);
    // A full page of 4 points spans 3 steps of 10, so the last page runs from 80 to 80 + 30 = 110.
    EXPECT_EQ(p.xRange(xs).maximum, 110);
    EXPECT_EQ(ChartPaging(0).xRange({}).maximum, 0);
}
