#pragma once
// The job overview's chart: one figure of every listed job over the jobs' start dates, as
// points joined by a line; hovering near a point names its job in the read-out below.

#include <QString>
#include <QWidget>

#include <vector>

class QCustomPlot;
class QLabel;

struct OverviewPoint {
    double start = 0;  // seconds since the epoch
    double value = 0;
    QString label;  // what the read-out says of the job
};

class OverviewChart : public QWidget {
    Q_OBJECT
public:
    explicit OverviewChart(QWidget* parent = nullptr);

    // Shows points (any order; drawn by start) with the value axis titled valueTitle.
    void setPoints(std::vector<OverviewPoint> points, const QString& valueTitle);
    const std::vector<OverviewPoint>& points() const { return m_points; }

    // The read-out for the mouse at pos of the plot: the nearest point within a few pixels,
    // empty when there is none. Shown below the chart while the mouse moves.
    QString readOutAt(const QPoint& pos) const;
    QString readOut() const;
    // Where point i lies in the plot's pixels.
    QPoint pointPosition(std::size_t i) const;
    QCustomPlot* plot() const { return m_plot; }

private:
    QCustomPlot* m_plot;
    QLabel* m_readOut;
    std::vector<OverviewPoint> m_points;
};
