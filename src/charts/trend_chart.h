#pragma once
// The trend chart: the six lines of a field's trend (figures/trend_model.h) on one page of
// its points.
//
// Lines, 2 px wide, without point marks, drawn in this order so that the measured line
// lies on top: upper warning (yellow), upper alarm (red), lower warning (yellow), reference
// (green 0, 128, 0), lower alarm (red), measured value (black). The value axis spans the
// series' minimum..maximum, labelled "#,##0.00" with a step of at least 0.01, or in dot
// area mode "#,##0%" with a step of at least 1; the length axis is labelled "0" with a
// step of at least 5.

#include <QRect>
#include <QString>

#include "charts/paged_chart.h"
#include "figures/trend_model.h"

class QPainter;

class TrendChart : public PagedChart {
    Q_OBJECT
public:
    explicit TrendChart(QWidget* parent = nullptr);

    // Shows series, all points on one page. The chart keeps the pointer: series must stay
    // alive and unmoved while the chart shows it (nullptr clears the chart).
    void setSeries(const TrendSeries* series);
    const TrendSeries* series() const { return m_series; }
    // Takes series->minimum / maximum again (after a zoom of the value axis).
    void updateValueRange();

protected:
    const std::vector<double>& xs() const override;
    std::optional<std::size_t> pointAtLength(double x) const override;

private:
    const TrendSeries* m_series = nullptr;
};

// Paints the trend of series with the page of paging and the title into rect of painter.
void renderTrendChart(QPainter& painter, const QRect& rect, const TrendSeries& series,
                      const ChartPaging& paging, const QString& title);
