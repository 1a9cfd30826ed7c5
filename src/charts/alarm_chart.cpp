#include "charts/alarm_chart.h"

#include <QFontMetrics>
#include <QPainter>

#include <qcustomplot.h>

#include <algorithm>
#include <span>

namespace {

const std::vector<double> kNoPoints;

// Room left of the value axis for its title, which is written horizontally: at least the
// 25-px margin and a 19-px title area, more where the title is longer.
constexpr int kMinLeftMargin = 25 + 19;
constexpr int kTitleGap = 6;

// The stair of the alarm chart filled as the rectangles of its raised steps: each point
// holds its height up to the next point's x (a step to the left). Filled as one polygon, a
// run of a thousand narrow steps costs the rasteriser tens of milliseconds; as rectangles
// it costs next to nothing, and the steps cover the same pixels.
class StairGraph : public QCPGraph {
public:
    StairGraph(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPGraph(keyAxis, valueAxis) {}

protected:
    void draw(QCPPainter* painter) override {
        QCPAxis* keyAxis = mKeyAxis.data();
        QCPAxis* valueAxis = mValueAxis.data();
        if (keyAxis == nullptr || valueAxis == nullptr || mDataContainer->isEmpty()) {
            return;
        }
        const QCPRange shown = keyAxis->range();
        const double base = valueAxis->coordToPixel(0);
        applyFillAntialiasingHint(painter);
        painter->setPen(Qt::NoPen);
        painter->setBrush(mBrush);
        const auto end = mDataContainer->constEnd();
        for (auto it = mDataContainer->constBegin(); it != end; ++it) {
            const auto next = it + 1;
            if (next == end) {
                break;
            }
            if (!(it->value > 0) || next->key <= it->key || next->key < shown.lower ||
                it->key > shown.upper) {
                continue;
            }
            const QPointF from(keyAxis->coordToPixel(it->key), valueAxis->coordToPixel(it->value));
            const QPointF to(keyAxis->coordToPixel(next->key), base);
            painter->drawRect(QRectF(from, to).normalized());
        }
    }
};

}  // namespace

AlarmChart::AlarmChart(QWidget* parent) : PagedChart(parent), m_axisTitle(new QCPItemText(plot())) {
    QCPGraph* area = new StairGraph(plot()->xAxis, plot()->yAxis);
    area->setLineStyle(QCPGraph::lsStepLeft);
    area->setPen(Qt::NoPen);
    area->setBrush(QColor(255, 0, 0));
    area->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssNone));
    // Steps have no slopes to smooth; crisp edges also keep a thin step visible.
    area->setAntialiased(false);
    area->setAntialiasedFill(false);

    auto ticker = QSharedPointer<QCPAxisTickerFixed>(new QCPAxisTickerFixed);
    ticker->setTickStep(1);
    ticker->setScaleStrategy(QCPAxisTickerFixed::ssNone);
    plot()->yAxis->setTicker(ticker);
    plot()->yAxis->setTickLabels(false);
    plot()->yAxis->setRange(0, 1.9);
    plot()->xAxis->ticker()->setTickStepStrategy(QCPAxisTicker::tssReadability);

    m_axisTitle->setClipToAxisRect(false);
    m_axisTitle->position->setTypeX(QCPItemPosition::ptAbsolute);
    m_axisTitle->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
    m_axisTitle->setPositionAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_axisTitle->setPadding(QMargins());
    m_axisTitle->setColor(Qt::black);
    m_axisTitle->setFont(font());
    setAxisTitle(QString());
}

void AlarmChart::setAxisTitle(const QString& title) {
    plot();
    m_axisTitle->setText(title);
    const int textWidth = QFontMetrics(m_axisTitle->font()).horizontalAdvance(title);
    const int left =
        std::max(kMinLeftMargin, textWidth + 2 * kTitleGap + plot()->yAxis->tickLengthOut() + 4);
    QCPAxisRect* rect = plot()->axisRect();
    rect->setAutoMargins(QCP::msTop | QCP::msRight | QCP::msBottom);
    QMargins margins = rect->margins();
    margins.setLeft(left);
    rect->setMargins(margins);
    m_axisTitle->position->setCoords(left - kTitleGap - 4, 0.5);
    redraw();
}

QString AlarmChart::axisTitle() const {
    plot();
    return m_axisTitle->text();
}

void AlarmChart::setSeries(const AlarmSeries* series) {
    m_series = series;
    paging() = ChartPaging(series != nullptr ? int(series->pointCount()) : 0);
    QVector<QCPGraphData> data;
    if (series != nullptr) {
        const std::size_t n = std::min(series->x.size(), series->height.size());
        const std::vector<double>& h = series->height;
        data.reserve(qsizetype(n));
        // A step at the height of the steps on both sides of it only continues them: left
        // out, the stair is the same with a fraction of the corners to fill.
        const std::span<const double> heights(h.data(), n);
        for (std::size_t i = 0; i < n; ++i) {
            if (insideEqualRun(heights, i)) {
                continue;
            }
            data.append(QCPGraphData(series->x[i], h[i]));
        }
    }
    // Sorted by x already; equal x keep their order, which decides the step drawn there.
    plot()->graph(0)->data()->set(data, true);
    showPage();
}

const std::vector<double>& AlarmChart::xs() const {
    return m_series != nullptr ? m_series->x : kNoPoints;
}

std::optional<std::size_t> AlarmChart::pointAtLength(double x) const {
    const std::vector<double>& v = xs();
    const std::size_t first = paging().firstIndex();
    const std::size_t end = std::min(paging().endIndex(), v.size());
    if (end <= first) {
        return std::nullopt;
    }
    // Binary search for the step holding at x: the last point at or before x.
    const auto after =
        std::upper_bound(v.begin() + std::ptrdiff_t(first), v.begin() + std::ptrdiff_t(end), x);
    if (after == v.begin() + std::ptrdiff_t(first)) {
        return first;
    }
    return std::size_t(after - v.begin()) - 1;
}

void renderAlarmChart(QPainter& painter, const QRect& rect, const AlarmSeries& series,
                      const ChartPaging& paging, const QString& title, const QString& axisTitle) {
    AlarmChart chart;
    chart.resize(rect.size());
    chart.setSeries(&series);
    chart.paging() = paging;
    chart.setTitle(title);
    chart.setAxisTitle(axisTitle);
    chart.showPage();
    chart.renderTo(painter, rect);
}
