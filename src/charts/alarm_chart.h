#pragma once
// The alarm chart: where in the run a scan was out of alarm (figures/alarm_model.h), as a
// red filled stair-step area without an outline: each point's height (0 or 1) holds until
// the next point's x. The value axis is fixed at 0 to 1.9 without labels; its title is
// written horizontally beside it. The length axis is labelled "0" with a step of at least
// 5 and one minor tick between labels.

#include <QRect>
#include <QString>

#include "charts/paged_chart.h"
#include "figures/alarm_model.h"

class QCPItemText;
class QPainter;

class AlarmChart : public PagedChart {
    Q_OBJECT
public:
    explicit AlarmChart(QWidget* parent = nullptr);

    // Shows series, all points on one page. The chart keeps the pointer: series must stay
    // alive and unmoved while the chart shows it (nullptr clears the chart).
    void setSeries(const AlarmSeries* series);
    const AlarmSeries* series() const { return m_series; }

    void setAxisTitle(const QString& title);
    QString axisTitle() const;

protected:
    const std::vector<double>& xs() const override;
    // The step under x: the last point at or before it (the first point before all).
    std::optional<std::size_t> pointAtLength(double x) const override;

private:
    const AlarmSeries* m_series = nullptr;
    QCPItemText* m_axisTitle;
};

// Paints the alarm chart of series with the page of paging, the title and the value axis'
// title into rect of painter.
void renderAlarmChart(QPainter& painter, const QRect& rect, const AlarmSeries& series,
                      const ChartPaging& paging, const QString& title, const QString& axisTitle);
