// The trend and alarm charts painted as a picture, the way the printed report takes them:
// the lines in their colours and drawing order, and the alarm steps holding their height
// until the next point.

#include "charts/alarm_chart.h"
#include "charts/trend_chart.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Every chart is resized to this before rendering, so its plotArea matches the image drawn into.
constexpr QSize kPicture(800, 500);

// The pixel row of value v in a chart's plot area.
int rowOf(const PagedChart& chart, double v) {
    // Maps v linearly: range.upper lands on area.top() and range.lower on the last row (height -
    // 1), and + 0.5 rounds to the nearest row. For example, range 1.33..1.57 over 401 rows puts
    // 1.45 at (0.12 / 0.24) * 400 = 200 rows below the top.
    const QRect area = chart.plotArea();
    const auto range = chart.valueRange();
    return area.top() +
           int((range.upper - v) / (range.upper - range.lower) * (area.height() - 1) + 0.5);
}
// The same mapping across: lengthRange().lower at area.left() and upper at the last column of the
// plot area.
int columnOf(const PagedChart& chart, double x) {
    const QRect area = chart.plotArea();
    const auto range = chart.lengthRange();
    return area.left() +
           int((x - range.lower) / (range.upper - range.lower) * (area.width() - 1) + 0.5);
}

// Colours count as equal when their red, green and blue differences sum to under 60, which
// tolerates the blend of antialiased edges; alpha is ignored.
bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue()) <
           60;
}

// True when a pixel within one row of (x, y) has the colour: lines are 2 px wide and
// antialiased.
bool colourAt(const QImage& image, int x, int y, const QColor& colour) {
    // Only the column x is tested, at rows y - 1, y and y + 1, and the search stops at the first
    // match.
    for (int dy = -1; dy <= 1; ++dy) {
        if (near(image.pixelColor(x, y + dy), colour)) {
            return true;
        }
    }
    return false;
}

// Three points at x 0, 50 and 100 with every line flat, so at x = 50 each line sits at the row of
// its constant value; the alarm lines at 1.35 and 1.55 lie inside 1.33..1.57.
TrendSeries flatSeries(double measured) {
    TrendSeries s;
    s.x = {0, 50, 100};
    s.measured.assign(3, measured);
    s.reference.assign(3, 1.45);
    s.upperWarning.assign(3, 1.50);
    s.lowerWarning.assign(3, 1.40);
    s.upperAlarm.assign(3, 1.55);
    s.lowerAlarm.assign(3, 1.35);
    s.rowIndex = {0, 1, 2};
    s.minimum = 1.33;
    s.maximum = 1.57;
    return s;
}

}  // namespace

TEST(ChartPicture, TrendLinesHaveTheirColoursAndTheMeasuredLineLiesOnTop) {
    struct Case {
        const char* name;
        double measured;
        double value;
        QColor expected;
    };
    const QColor black(0, 0, 0), yellow(255, 255, 0), red(255, 0, 0), green(0, 128, 0);
    // In the last two cases the measured line coincides with the reference or the upper alarm
    // line; expecting black there checks that the measured line is painted after them.
    const Case cases[] = {
        {"measured above reference", 1.47, 1.47, black},
        {"reference", 1.47, 1.45, green},
        {"upper warning", 1.47, 1.50, yellow},
        {"lower warning", 1.47, 1.40, yellow},
        {"upper alarm", 1.47, 1.55, red},
        {"lower alarm", 1.47, 1.35, red},
        {"measured on the reference", 1.45, 1.45, black},
        {"measured on the alarm line", 1.55, 1.55, black},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TrendSeries series = flatSeries(c.measured);
        TrendChart chart;
        chart.resize(kPicture);
        chart.setSeries(&series);
        QImage image(kPicture, QImage::Format_RGB32);
        // The grey ground shows up any pixel the render leaves untouched, as against the chart's
        // white.
        image.fill(Qt::gray);
        {
            // The painter lives in its own block so that painting ends before any pixel is read.
            QPainter painter(&image);
            chart.renderTo(painter, QRect(QPoint(), kPicture));
        }
        // A pixel at the image's left edge must be white, so the chart paints its own background
        // over the grey.
        EXPECT_TRUE(near(image.pixelColor(2, 200), Qt::white));  // the chart's own ground
        EXPECT_TRUE(colourAt(image, columnOf(chart, 50), rowOf(chart, c.value), c.expected));
    }
}

TEST(ChartPicture, RenderedAtAnOffsetStaysInsideItsRectangle) {
    const TrendSeries series = flatSeries(1.47);
    QImage image(1000, 700, QImage::Format_RGB32);
    image.fill(Qt::gray);
    {
        QPainter painter(&image);
        // The rectangle spans x 100..899 and y 150..649; nothing may be drawn outside it.
        renderTrendChart(painter, QRect(QPoint(100, 150), kPicture), series, ChartPaging(3),
                         QStringLiteral("Page 1/1"));
    }
    // Columns 99 and 900 lie just left and right of the rectangle, row 149 just above it, and
    // (101, 151) just inside it.
    EXPECT_EQ(image.pixelColor(99, 300), QColor(Qt::gray));
    EXPECT_EQ(image.pixelColor(500, 149), QColor(Qt::gray));
    EXPECT_EQ(image.pixelColor(900, 300), QColor(Qt::gray));
    EXPECT_EQ(image.pixelColor(101, 151), QColor(Qt::white));
    // The title in black near (5, 5) of the picture.
    bool titleInk = false;
    // Looks for any dark pixel (HSV value under 100) in a small area 5 to 30 px right of and 5 to
    // 20 px below the rectangle's corner.
    for (int y = 155; y < 170 && !titleInk; ++y) {
        for (int x = 105; x < 130 && !titleInk; ++x) {
            titleInk = image.pixelColor(x, y).value() < 100;
        }
    }
    EXPECT_TRUE(titleInk);
}

// Heights 0, 1, 0, 0 at x 0, 100, 200, 300: only the step from 100 to 200 is raised.
TEST(ChartPicture, AlarmStepsHoldTheirHeightUntilTheNextPoint) {
    AlarmSeries series;
    series.x = {0, 100, 200, 300};
    series.height = {0, 1, 0, 0};
    series.outFields = {{}, {{1, 5}}, {}, {}};
    series.anyRow = true;
    AlarmChart chart;
    chart.resize(kPicture);
    chart.setSeries(&series);
    chart.setAxisTitle(QStringLiteral("Alarm"));
    QImage image(kPicture, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        chart.renderTo(painter, QRect(QPoint(), kPicture));
    }
    // The value range is checked first, because rowOf below depends on it.
    EXPECT_NEAR(chart.valueRange().lower, 0, 1e-9);
    EXPECT_NEAR(chart.valueRange().upper, 1.9, 1e-9);
    const QColor red(255, 0, 0);
    // Height 0.5 lies inside a raised step of height 1 and above a step of height 0.
    const int half = rowOf(chart, 0.5);
    // Columns 150 and 105 fall inside the raised step from 100 to 200, while 50 and 250 fall
    // before and after it.
    EXPECT_TRUE(near(image.pixelColor(columnOf(chart, 150), half), red));
    EXPECT_TRUE(near(image.pixelColor(columnOf(chart, 105), half), red));
    EXPECT_FALSE(near(image.pixelColor(columnOf(chart, 50), half), red));
    EXPECT_FALSE(near(image.pixelColor(columnOf(chart, 250), half), red));
    // At 1.5 the row is above the raised step's top, so it must not be red.
    EXPECT_FALSE(near(image.pixelColor(columnOf(chart, 150), rowOf(chart, 1.5)), red));
}

// A run of raised steps fills all the way across, a later point at the same x replaces the
// step there, and many narrow steps keep their gaps.
TEST(ChartPicture, AlarmRunsAndStepsAtOnePosition) {
    AlarmSeries series;
    // x = 200 occurs twice, with heights 1 and then 0: the later point sets the step that starts
    // there, which ends the run that began at 100.
    series.x = {0, 100, 120, 140, 160, 200, 200, 300};
    series.height = {0, 1, 1, 1, 1, 1, 0, 0};
    // Forty narrow steps of width 5 from x = 300, alternating raised and flat: [300, 305) raised,
    // [305, 310) flat, and so on up to the raised [490, 495).
    for (int i = 0; i < 40; ++i) {
        series.x.push_back(300 + i * 5);
        series.height.push_back(i % 2 == 0 ? 1 : 0);
    }
    series.x.push_back(600);
    series.height.push_back(0);
    // One empty out-field list per point, so the list has as many entries as x.
    series.outFields.resize(series.x.size());
    series.anyRow = true;
    AlarmChart chart;
    // The chart is made wide, so that steps only 5 units wide still have gaps between them at
    // pixel scale.
    chart.resize(QSize(1400, 300));
    chart.setSeries(&series);
    QImage image(chart.size(), QImage::Format_RGB32);
    {
        QPainter painter(&image);
        chart.renderTo(painter, QRect(QPoint(), chart.size()));
    }
    const QColor red(255, 0, 0);
    const int half = rowOf(chart, 0.5);
    // These points lie inside the run from 100 to 200 and inside raised narrow steps (302, 312,
    // 492).
    for (const double x : {101.0, 130.0, 150.0, 190.0, 302.0, 312.0, 492.0}) {
        EXPECT_TRUE(near(image.pixelColor(columnOf(chart, x), half), red)) << x;
    }
    // These points lie after the run is lowered at 200, in the middles of the flat gaps (307.5,
    // 317.5), and past the last narrow step (550).
    for (const double x : {210.0, 250.0, 307.5, 317.5, 550.0}) {
        EXPECT_FALSE(near(image.pixelColor(columnOf(chart, x), half), red)) << x;
    }
}
