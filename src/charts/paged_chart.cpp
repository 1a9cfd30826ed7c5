#include "charts/paged_chart.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QLocale>
#include <QPainter>
#include <QPicture>
#include <QPixmap>
#include <QToolTip>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

namespace {

// Labels by a format of our own and a step that never falls below a minimum, so that a
// narrow range does not crowd the axis with labels that all read the same.
class StepTicker : public QCPAxisTicker {
public:
    StepTicker(double minStep, std::function<QString(double)> format)
        : m_minStep(minStep), m_format(std::move(format)) {}

protected:
    double getTickStep(const QCPRange& range) override {
        return std::max(QCPAxisTicker::getTickStep(range), m_minStep);
    }
    QString getTickLabel(double tick, const QLocale&, QChar, int) override {
        // Ticks computed as multiples of the step land a rounding error off zero.
        return m_format(std::abs(tick) < 1e-9 ? 0.0 : tick);
    }

private:
    double m_minStep;
    std::function<QString(double)> m_format;
};

// The chart library draws a chart at once whenever it is resized or asked to, and asks for
// another paint after every drawing, also one made while painting. Here a chart is drawn
// into a buffer of its own when it is painted and has changed since: a window laid out
// several times before it shows draws once, a window hidden behind others (hundreds of
// trend windows, cascaded) not at all, and each drawing reaches the screen in the paint
// that made it. Uncovering a chart only copies the buffer.
class ChartPlot : public QCustomPlot {
public:
    explicit ChartPlot(QWidget* parent) : QCustomPlot(parent) {
        // The library queues a replot of its own while it is constructed; by the time it runs
        // the chart has shown and painted, and the replot would paint it a second time. The
        // library then takes a replot as queued still and drops further queued ones; nothing
        // here queues replots (the chart has no mouse interactions).
        QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
        // The white background covers every pixel: nothing beneath needs painting first.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // A replot asked for elsewhere draws anew at the next paint.
        connect(this, &QCustomPlot::beforeReplot, this, [this] { m_stale = true; });
    }

    void invalidate() {
        m_stale = true;
        update();
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        // As many labels as fit without touching, also in a narrow tiled window.
        xAxis->ticker()->setTickCount(std::max(2, width() / 110));
        yAxis->ticker()->setTickCount(std::max(2, height() / 45));
        setViewport(rect());
        invalidate();
    }
    void paintEvent(QPaintEvent*) override {
        const qreal ratio = devicePixelRatioF();
        const QSize pixels = (QSizeF(size()) * ratio).toSize();
        if (m_stale || m_buffer.size() != pixels) {
            m_stale = false;
            if (m_buffer.size() != pixels) {
                m_buffer = QPixmap(pixels);
                m_buffer.setDevicePixelRatio(ratio);
            }
            m_buffer.fill(Qt::transparent);
            QCPPainter painter(&m_buffer);
            draw(&painter);
        }
        QCPPainter painter(this);
        if (mBackgroundBrush.style() != Qt::NoBrush) {
            painter.fillRect(viewport(), mBackgroundBrush);
        }
        drawBackground(&painter);
        painter.drawPixmap(0, 0, m_buffer);
    }

private:
    bool m_stale = true;
    QPixmap m_buffer;
};

}  // namespace

QString densityLabel(double value) {
    return QLocale().toString(value, 'f', 2);
}

QString percentLabel(double value) {
    return QLocale().toString(std::round(value), 'f', 0) + QLatin1Char('%');
}

QString lengthLabel(double value) {
    // A plain whole number: no thousands separator, whatever the locale's habit.
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(std::round(value), 'f', 0);
}

PagedChart::PagedChart(QWidget* parent) : QWidget(parent), m_plot(new ChartPlot(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_plot);

    m_plot->setBackground(Qt::white);
    // Long noisy series drawn as one wide polyline make the rasteriser fill a path that
    // crosses itself thousands of times; drawn segment by segment they cost a fraction.
    m_plot->setPlottingHint(QCP::phFastPolylines, true);
    // One paint buffer for all layers: nothing is drawn on the overlay on its own.
    m_plot->layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmLogical);
    m_plot->setInteractions(QCP::Interactions());
    m_plot->legend->setVisible(false);
    m_plot->axisRect()->setMinimumMargins(QMargins(25, 40, 25, 25));
    // The top and right axes only close the plot area into a frame.
    for (QCPAxis* frame : {m_plot->xAxis2, m_plot->yAxis2}) {
        frame->setVisible(true);
        frame->setTicks(false);
        frame->setTickLabels(false);
    }

    m_title = new QCPItemText(m_plot);
    m_title->setClipToAxisRect(false);
    m_title->position->setType(QCPItemPosition::ptAbsolute);
    m_title->position->setCoords(5, 5);
    m_title->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_title->setTextAlignment(Qt::AlignLeft);
    m_title->setPadding(QMargins());
    QFont titleFont = font();
    titleFont.setPixelSize(12);
    m_title->setFont(titleFont);
    m_title->setColor(Qt::black);

    setupLengthAxis();
    m_plot->installEventFilter(this);
}

PagedChart::~PagedChart() = default;

void PagedChart::redraw() const {
    static_cast<ChartPlot*>(m_plot)->invalidate();
}

void PagedChart::setupLengthAxis() {
    m_plot->xAxis->setTicker(QSharedPointer<QCPAxisTicker>(new StepTicker(5, lengthLabel)));
}

void PagedChart::setupValueAxis(double minStep, std::function<QString(double)> format) {
    auto ticker = QSharedPointer<QCPAxisTicker>(new StepTicker(minStep, std::move(format)));
    ticker->setTickCount(m_plot->yAxis->ticker()->tickCount());  // as fitted to the height
    m_plot->yAxis->setTicker(ticker);
}

void PagedChart::showPage() {
    ChartPaging::Range r = m_paging.xRange(xs());
    if (r.maximum <= r.minimum) {
        // A single point (or none) still gets an axis of some width, centred on it.
        r.minimum -= 5;
        r.maximum = r.minimum + 10;
    }
    m_plot->xAxis->setRange(r.minimum, r.maximum);
    redraw();
}

void PagedChart::setTitle(const QString& title) {
    m_title->setText(title);
    redraw();
}

QString PagedChart::title() const {
    return m_title->text();
}

PagedChart::AxisRange PagedChart::lengthRange() const {
    const QCPRange r = m_plot->xAxis->range();
    return {r.lower, r.upper};
}

PagedChart::AxisRange PagedChart::valueRange() const {
    const QCPRange r = m_plot->yAxis->range();
    return {r.lower, r.upper};
}

QRect PagedChart::plotArea() const {
    const QRect area = m_plot->axisRect()->rect();
    return QRect(m_plot->mapTo(this, area.topLeft()), area.size());
}

void PagedChart::renderTo(QPainter& painter, const QRect& rect) const {
    // The chart records itself as drawing commands, which any device replays: a printer
    // or a PDF keeps lines and text as vectors.
    QPicture picture;
    {
        QCPPainter recorder(&picture);
        m_plot->toPainter(&recorder, rect.width(), rect.height());
    }
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.drawPicture(rect.topLeft(), picture);
    painter.restore();
    // toPainter laid the chart out at rect's size; the window lays it out again at its own.
    redraw();
}

std::optional<std::size_t> PagedChart::pointAt(const QPoint& pos) const {
    const QPoint inPlot = m_plot->mapFrom(this, pos);
    if (xs().empty() || !m_plot->axisRect()->rect().contains(inPlot)) {
        return std::nullopt;
    }
    return pointAtLength(m_plot->xAxis->pixelToCoord(inPlot.x()));
}

QString PagedChart::readOutAt(const QPoint& pos) const {
    const std::optional<std::size_t> point = pointAt(pos);
    return point && m_readOut ? m_readOut(*point) : QString();
}

bool PagedChart::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_plot && event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = readOutAt(m_plot->mapTo(this, help->pos()));
        if (text.isEmpty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), text, m_plot);
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
