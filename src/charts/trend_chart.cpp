#include "charts/trend_chart.h"

#include <QPainter>

#include <qcustomplot.h>

#include <algorithm>
#include <array>
#include <span>

namespace {

// The six lines in drawing order: the measured line last, so that it lies on top.
enum Line { UpperWarning, UpperAlarm, LowerWarning, Reference, LowerAlarm, Measured, kLines };

const std::vector<double>& lineValues(const TrendSeries& s, int line) {
    switch (line) {
        case UpperWarning:
            return s.upperWarning;
        case UpperAlarm:
            return s.upperAlarm;
        case LowerWarning:
            return s.lowerWarning;
        case Reference:
            return s.reference;
        case LowerAlarm:
            return s.lowerAlarm;
        default:
            return s.measured;
    }
}

QColor lineColor(int line) {
    switch (line) {
        case UpperWarning:
        case LowerWarning:
            return QColor(255, 255, 0);
        case UpperAlarm:
        case LowerAlarm:
            return QColor(255, 0, 0);
        case Reference:
            return QColor(0, 128, 0);
        default:
            return QColor(0, 0, 0);
    }
}

const std::vector<double> kNoPoints;

constexpr std::size_t kSmoothPoints = 1000;

}  // namespace

TrendChart::TrendChart(QWidget* parent) : PagedChart(parent) {
    for (int line = 0; line < kLines; ++line) {
        QCPGraph* graph = plot()->addGraph();
        graph->setPen(QPen(lineColor(line), 2));
        graph->setLineStyle(QCPGraph::lsLine);
        graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssNone));
    }
    setupValueAxis(0.01, densityLabel);
}

void TrendChart::setSeries(const TrendSeries* series) {
    m_series = series;
    paging() = ChartPaging(series != nullptr ? int(series->pointCount()) : 0);
    const bool dotArea = series != nullptr && series->dotAreaMode;
    if (dotArea) {
        setupValueAxis(1, percentLabel);
    } else {
        setupValueAxis(0.01, densityLabel);
    }
    // Antialiasing smooths the few slopes of a short run; a long run packs several points
    // into every pixel column, where it only costs time.
    const bool smooth = series != nullptr && series->pointCount() <= kSmoothPoints;
    for (int line = 0; line < kLines; ++line) {
        plot()->graph(line)->setAntialiased(smooth);
        QVector<QCPGraphData> data;
        if (series != nullptr) {
            const std::vector<double>& values = lineValues(*series, line);
            const std::size_t n = std::min(series->x.size(), values.size());
            // Appended rather than resized and overwritten: one pass over fresh memory.
            data.reserve(qsizetype(n));
            // A band line keeps its value over long runs: the points inside a run lie on the
            // straight piece between its ends and are left out, which draws the same line
            // with a fraction of the segments. The measured line keeps every point.
            const bool band = line != Measured;
            const std::span<const double> shown(values.data(), n);
            for (std::size_t i = 0; i < n; ++i) {
                if (band && insideEqualRun(shown, i)) {
                    continue;
                }
                data.append(QCPGraphData(series->x[i], values[i]));
            }
        }
        // The model hands the points over sorted by x.
        plot()->graph(line)->data()->set(data, true);
    }
    updateValueRange();
    showPage();
}

void TrendChart::updateValueRange() {
    if (m_series != nullptr) {
        plot()->yAxis->setRange(m_series->minimum, m_series->maximum);
    }
    redraw();
}

const std::vector<double>& TrendChart::xs() const {
    return m_series != nullptr ? m_series->x : kNoPoints;
}

std::optional<std::size_t> TrendChart::pointAtLength(double x) const {
    std::optional<std::size_t> point = nearestPoint(xs(), x);
    if (point) {
        // Only points of the page shown can be read.
        const std::size_t first = paging().firstIndex();
        const std::size_t end = paging().endIndex();
        if (end <= first) {
            return std::nullopt;
        }
        point = std::clamp(*point, first, end - 1);
    }
    return point;
}

void renderTrendChart(QPainter& painter, const QRect& rect, const TrendSeries& series,
                      const ChartPaging& paging, const QString& title) {
    TrendChart chart;
    chart.resize(rect.size());
    chart.setSeries(&series);
    chart.paging() = paging;
    chart.setTitle(title);
    chart.showPage();
    chart.renderTo(painter, rect);
}
