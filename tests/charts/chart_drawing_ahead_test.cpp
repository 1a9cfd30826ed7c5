// A chart that starts drawing before its window shows (on the drawing thread) paints what it
// shows when it paints: a change made after the drawing started is in the picture, a chart
// resized in between draws again at its new size, and a chart closed before it ever paints
// leaves nothing behind.

#include "charts/trend_chart.h"

#include <QCoreApplication>
#include <QImage>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

TrendSeries wave(double phase) {
    TrendSeries s;
    for (int i = 0; i < 3000; ++i) {
        s.x.push_back(i * 0.5);
        s.measured.push_back(1.45 + 0.08 * std::sin(i * 0.05 + phase));
        s.reference.push_back(1.45);
        s.upperWarning.push_back(1.50);
        s.lowerWarning.push_back(1.40);
        s.upperAlarm.push_back(1.55);
        s.lowerAlarm.push_back(1.35);
        s.rowIndex.push_back(std::size_t(i));
    }
    s.minimum = 1.33;
    s.maximum = 1.57;
    return s;
}

// A window of one trend chart, as the view windows hold theirs.
struct ChartWindow {
    explicit ChartWindow(QSize size) : window(std::make_unique<QWidget>()) {
        window->resize(size);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        chart = new TrendChart(window.get());
        layout->addWidget(chart);
    }
    QImage shown() {
        window->show();
        QCoreApplication::processEvents();
        return window->grab().toImage();
    }
    std::unique_ptr<QWidget> window;
    TrendChart* chart;
};

}  // namespace

TEST(ChartDrawingAhead, PaintsWhatTheChartShowsWhenItPaints) {
    const TrendSeries first = wave(0);
    const TrendSeries second = wave(1.5);
    struct Case {
        const char* name;
        std::function<void(ChartWindow&)> afterDrawingStarted;
        const TrendSeries* series;  // what the chart shows when it paints
        QString title;
        QSize size;
    };
    const Case cases[] = {
        {"nothing changed", [](ChartWindow&) {}, &first, "Strip 1 Field 3", {600, 400}},
        {"title changed",
         [](ChartWindow& w) { w.chart->setTitle("Strip 2 Field 9"); },
         &first,
         "Strip 2 Field 9",
         {600, 400}},
        {"series changed",
         [&](ChartWindow& w) { w.chart->setSeries(&second); },
         &second,
         "Strip 1 Field 3",
         {600, 400}},
        {"resized",
         [](ChartWindow& w) { w.window->resize(450, 330); },
         &first,
         "Strip 1 Field 3",
         {450, 330}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChartWindow expected(c.size);
        expected.chart->setSeries(c.series);
        expected.chart->setTitle(c.title);
        const QImage wanted = expected.shown();

        ChartWindow ahead({600, 400});
        ahead.chart->setSeries(&first);
        ahead.chart->setTitle("Strip 1 Field 3");
        drawChartsAhead(ahead.window.get());
        c.afterDrawingStarted(ahead);
        const QImage got = ahead.shown();
        ASSERT_EQ(got.size(), wanted.size());
        EXPECT_TRUE(got == wanted);
    }
}

TEST(ChartDrawingAhead, ChartsClosedBeforeTheyPaintLeaveNothingBehind) {
    const TrendSeries series = wave(0);
    // Some are taken back before the drawing starts, some wait for it to end.
    for (int i = 0; i < 40; ++i) {
        ChartWindow w({500, 350});
        w.chart->setSeries(&series);
        drawChartsAhead(w.window.get());
    }
    ChartWindow last({500, 350});
    last.chart->setSeries(&series);
    drawChartsAhead(last.window.get());
    EXPECT_FALSE(last.shown().isNull());
}
