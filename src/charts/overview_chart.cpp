/*
 * Shows each listed point as a dot on a line graph whose x axis reads as dates, with a label below
 * that names the point nearest the mouse. setPoints sorts the points by start, keeps them in
 * m_points, hands the same order to the graph, pads both axis ranges and clears the label. Each
 * mouse move over the plot runs readOutAt, which searches m_points by pixel distance, and
 * pointPosition maps a point index to plot pixels. An index therefore means the same point in
 * m_points and in the graph's data.
 */
#include "charts/overview_chart.h"

#include <QLabel>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

namespace {

// How near the mouse must come to a point, in pixels, for the read-out to name its job.
constexpr double kHoverPixels = 8;

}  // namespace

OverviewChart::OverviewChart(QWidget* parent) : QWidget(parent), m_plot(new QCustomPlot(this)) {
    setObjectName(QStringLiteral("OverviewChart"));
    m_plot->setObjectName(QStringLiteral("OverviewPlot"));
    m_readOut = new QLabel(this);
    m_readOut->setObjectName(QStringLiteral("OverviewReadOut"));
    m_readOut->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_plot, 1);
    layout->addWidget(m_readOut);

    // The date ticker reads x values as seconds since the epoch, which is what start holds.
    auto ticker = QSharedPointer<QCPAxisTickerDateTime>::create();
    ticker->setDateTimeFormat(QStringLiteral("yyyy-MM-dd"));
    m_plot->xAxis->setTicker(ticker);
    QCPGraph* graph = m_plot->addGraph();
    graph->setLineStyle(QCPGraph::lsLine);
    graph->setPen(QPen(QColor(0, 0, 160)));
    graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, 5));
    // Every move replaces the label text, so moving away from all points empties it.
    connect(m_plot, &QCustomPlot::mouseMove, this,
            [this](QMouseEvent* event) { m_readOut->setText(readOutAt(event->pos())); });
}

void OverviewChart::setPoints(std::vector<OverviewPoint> points, const QString& valueTitle) {
    // A stable sort keeps points with equal starts in the order given, and setData below is told
    // the keys are already sorted.
    std::stable_sort(
        points.begin(), points.end(),
        [](const OverviewPoint& a, const OverviewPoint& b) { return a.start < b.start; });
    m_points = std::move(points);
    QVector<double> x;
    QVector<double> y;
    for (const OverviewPoint& p : m_points) {
        x << p.start;
        y << p.value;
    }
    m_plot->graph(0)->setData(x, y, true);
    m_plot->yAxis->setLabel(valueTitle);
    m_plot->rescaleAxes();
    // A margin so that the first and last points and a flat line stay visible.
    const QCPRange xr = m_plot->xAxis->range();
    // The pad is at least 43200 seconds, half a day: a single point, with a range of size 0, gets
    // an axis one day wide centred on it.
    const double xPad = std::max(xr.size() * 0.03, 43200.0);
    m_plot->xAxis->setRange(xr.lower - xPad, xr.upper + xPad);
    const QCPRange yr = m_plot->yAxis->range();
    // A flat line at 3 gets a range of at least 2.5 to 3.5.
    const double yPad = std::max(yr.size() * 0.05, 0.5);
    m_plot->yAxis->setRange(yr.lower - yPad, yr.upper + yPad);
    m_readOut->clear();
    m_plot->replot();
}

QString OverviewChart::readOutAt(const QPoint& pos) const {
    // Squared pixel distances are compared, so no square root is needed; the limit is 8 x 8 = 64,
    // and with ties the later point wins because of <=.
    double best = kHoverPixels * kHoverPixels;
    const OverviewPoint* nearest = nullptr;
    for (const OverviewPoint& p : m_points) {
        const double dx = m_plot->xAxis->coordToPixel(p.start) - pos.x();
        const double dy = m_plot->yAxis->coordToPixel(p.value) - pos.y();
        const double d = dx * dx + dy * dy;
        if (d <= best) {
            best = d;
            nearest = &p;
        }
    }
    return nearest ? nearest->label : QString();
}

QString OverviewChart::readOut() const {
    return m_readOut->text();
}

QPoint OverviewChart::pointPosition(std::size_t i) const {
    // at() throws std::out_of_range for an index past the points.
    const OverviewPoint& p = m_points.at(i);
    return QPoint(int(std::lround(m_plot->xAxis->coordToPixel(p.start))),
                  int(std::lround(m_plot->yAxis->coordToPixel(p.value))));
}
