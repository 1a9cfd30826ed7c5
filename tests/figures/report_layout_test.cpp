/*
 * Checks the print layout of the figure report: strip pictures each cover up to 13 fields, the
 * strip or chart picture files present choose which of five fixed picture slots on two pages are
 * visible and how tall their frames are, and each picture is scaled into its frame with its aspect
 * kept and centred.
 */
#include "figures/report_layout.h"

#include <gtest/gtest.h>

#include <string>

using namespace report;

namespace {

// Marks as present exactly the strip picture files that stripPictureRanges names for this field
// count, by matching each range's file name against the five known strip picture names.
PictureFiles filesOfStrip(int fieldCount) {
    PictureFiles files;
    for (const StripPictureRange& r : stripPictureRanges(fieldCount)) {
        for (int k = 0; k < 5; ++k) {
            if (std::string(r.fileName) == kStripPictureFiles[k])
                files.strips[k] = true;
        }
    }
    return files;
}

}  // namespace

TEST(ReportLayout, StripPictureRangesCutThirteenFieldsToAPicture) {
    struct Case {
        int fields;
        std::vector<std::pair<int, int>> ranges;
    };
    const Case cases[] = {
        {0, {{1, 0}}},
        {13, {{1, 13}}},
        {14, {{1, 13}, {14, 14}}},
        {39, {{1, 13}, {14, 26}, {27, 39}}},
        {40, {{1, 13}, {14, 26}, {27, 39}, {40, 40}}},
        {53, {{1, 13}, {14, 26}, {27, 39}, {40, 52}, {53, 53}}},
        {64, {{1, 13}, {14, 26}, {27, 39}, {40, 52}, {53, 64}}},
        {255, {{1, 13}, {14, 26}, {27, 39}, {40, 52}, {53, 64}}},
    };
    // Zero fields still give one range, empty because its last field is below its first; counts
    // above 64 stop at the fifth range, which ends at field 64.
    for (const Case& c : cases) {
        const auto ranges = stripPictureRanges(c.fields);
        ASSERT_EQ(ranges.size(), c.ranges.size()) << c.fields;
        for (size_t i = 0; i < ranges.size(); ++i) {
            EXPECT_EQ(ranges[i].first, c.ranges[i].first) << c.fields;
            EXPECT_EQ(ranges[i].last, c.ranges[i].second) << c.fields;
            EXPECT_STREQ(ranges[i].fileName, kStripPictureFiles[i]) << c.fields;
        }
    }
}

TEST(ReportLayout, FramesAndVisibilityOfChartAndStrips) {
    // Picture area: 55 mm below the page top, 151 mm high; frames 45 mm at 0, 52, 104 mm.
    const double area = 151, pic = 45;
    const double chart = 800.0 / 96.0 * 25.4;  // 211.67 mm
    struct Case {
        const char* name;
        PictureFiles files;
        int pages;
        // Visible pictures with their frame tops and heights; -1 = hidden.
        double height[5];
    };
    // A picture alone on its page gets the whole 151 mm area: strip 1 with 13 fields, and the
    // fourth picture when 40 to 52 fields leave page 2 with one picture.
    const Case cases[] = {
        {"chart", PictureFiles{true, {}}, 1, {chart, -1, -1, -1, -1}},
        {"13 fields", filesOfStrip(13), 1, {area, -1, -1, -1, -1}},
        {"14 fields", filesOfStrip(14), 1, {pic, pic, -1, -1, -1}},
        {"39 fields", filesOfStrip(39), 1, {pic, pic, pic, -1, -1}},
        {"40 fields", filesOfStrip(40), 2, {pic, pic, pic, area, -1}},
        {"52 fields", filesOfStrip(52), 2, {pic, pic, pic, area, -1}},
        {"53 fields", filesOfStrip(53), 2, {pic, pic, pic, pic, pic}},
        {"64 fields", filesOfStrip(64), 2, {pic, pic, pic, pic, pic}},
        // A stale chart picture beside strip pictures: the chart wins, as the strip
        // print deletes every picture file before writing its own.
        {"chart and strips",
         PictureFiles{true, {true, true, true, true, true}},
         1,
         {chart, -1, -1, -1, -1}},
    };
    // Slots 1 to 3 sit on page 1, 52 mm apart from 55 mm; slots 4 and 5 start again at 55 mm on
    // page 2.
    const double tops[5] = {55, 107, 159, 55, 107};
    for (const Case& c : cases) {
        const ReportLayout layout = fillReportLayout(c.files);
        EXPECT_EQ(layout.pageCount(), c.pages) << c.name;
        for (int i = 0; i < 5; ++i) {
            const ReportPicture& p = layout.pictures[i];
            // A slot keeps its page whether or not it is visible.
            EXPECT_EQ(p.page, i < 3 ? 1 : 2);
            if (c.height[i] < 0) {
                EXPECT_FALSE(p.visible) << c.name << " Picture" << i + 1;
                continue;
            }
            EXPECT_TRUE(p.visible) << c.name << " Picture" << i + 1;
            EXPECT_DOUBLE_EQ(p.frame.left(), 10) << c.name;
            EXPECT_DOUBLE_EQ(p.frame.width(), 190) << c.name;
            EXPECT_DOUBLE_EQ(p.frame.top(), tops[i]) << c.name << " Picture" << i + 1;
            EXPECT_NEAR(p.frame.height(), c.height[i], 1e-9) << c.name << " Picture" << i + 1;
        }
    }
    // The chart goes into the first slot and the fifth strip picture into the last.
    EXPECT_STREQ(fillReportLayout(PictureFiles{true, {}}).pictures[0].fileName, "chart.emf");
    EXPECT_STREQ(fillReportLayout(filesOfStrip(64)).pictures[4].fileName, "Strip15.emf");
}

TEST(ReportLayout, PicturesAreCentredWithTheirAspectKept) {
    // 990 x 273 strip picture in a 190 x 45 mm frame: height bound.
    const QRectF frame(10, 55, 190, 45);
    // The frame's ratio of 190/45 ≈ 4.22 is wider than the picture's 990/273 ≈ 3.63, so the
    // picture fills the 45 mm height and is 163.19 mm wide, centred horizontally.
    const QRectF r = fitCentred(QSizeF(990, 273), frame);
    EXPECT_DOUBLE_EQ(r.height(), 45);
    EXPECT_NEAR(r.width(), 45.0 * 990 / 273, 1e-9);
    EXPECT_DOUBLE_EQ(r.center().x(), frame.center().x());
    // 800 x 500 chart in the chart frame: width bound, centred vertically.
    const QRectF tall(10, 55, 190, 211.6);
    // Here 800/500 = 1.6 is wider than 190/211.6 ≈ 0.90, so the width fills 190 mm and the height
    // is 190 · 500/800 = 118.75 mm.
    const QRectF c = fitCentred(QSizeF(800, 500), tall);
    EXPECT_DOUBLE_EQ(c.width(), 190);
    EXPECT_DOUBLE_EQ(c.height(), 190.0 * 500 / 800);
    EXPECT_DOUBLE_EQ(c.center().y(), tall.center().y());
    // A picture of zero width gives an empty rectangle.
    EXPECT_TRUE(fitCentred(QSizeF(0, 10), frame).isEmpty());
}
