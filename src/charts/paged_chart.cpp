#include "charts/paged_chart.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QImage>
#include <QLayout>
#include <QLocale>
#include <QPainter>
#include <QPicture>
#include <QThread>
#include <QToolTip>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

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
//
// A chart that shows for the first time starts its drawing on a thread of its own as soon
// as it has its size: while the window around it is laid out and its frame, labels and
// buttons are painted, the chart is drawn beside them, and its paint only waits for the
// rest. Opening many windows at once keeps both cores busy. Whoever reads or changes the
// chart first settles that drawing: takes it back if it has not started, else waits for it.
class ChartPlot;

struct ChartDrawing {
    enum class State { Queued, Running, Done };
    ChartPlot* plot = nullptr;
    QSize pixels;
    qreal ratio = 1;
    quint64 generation = 0;
    State state = State::Queued;
    QImage image;
};

// One thread draws charts, the latest asked for first: of several charts laid out one
// after another, the last is the one about to be painted. The thread ends with the
// application, while Qt can still take down what the thread kept (its fonts).
class DrawingThread {
public:
    static DrawingThread& instance() {
        static DrawingThread thread;
        return thread;
    }
    ~DrawingThread() { stop(); }

    void start(const std::shared_ptr<ChartDrawing>& drawing) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_queue.push_back(drawing);
        }
        if (m_thread == nullptr) {
            m_stop = false;
            m_thread = QThread::create([this] { run(); });
            m_thread->start();
            if (!m_endsWithApplication) {
                m_endsWithApplication = true;
                qAddPostRoutine([] { instance().stop(); });
            }
        }
        m_wake.notify_all();
    }

    // Takes the drawing back if it has not started; else waits until it is done.
    void settle(const std::shared_ptr<ChartDrawing>& drawing) {
        std::unique_lock<std::mutex> lock(m_mutex);
        const auto queued = std::find(m_queue.begin(), m_queue.end(), drawing);
        if (queued != m_queue.end()) {
            m_queue.erase(queued);
            return;
        }
        m_done.wait(lock, [&] { return drawing->state == ChartDrawing::State::Done; });
    }

private:
    DrawingThread() = default;
    void run();
    void stop() {
        if (m_thread == nullptr) {
            return;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
        m_endsWithApplication = false;
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<std::shared_ptr<ChartDrawing>> m_queue;
    bool m_stop = false;
    // Used by the GUI thread only.
    QThread* m_thread = nullptr;
    bool m_endsWithApplication = false;
};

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
        // Labels go straight into the buffer. Cached labels would be pixmaps, which only the
        // GUI thread may touch, and a chart drawn once gains nothing from them.
        setPlottingHint(QCP::phCacheLabels, false);
        // A replot asked for elsewhere draws anew at the next paint.
        connect(this, &QCustomPlot::beforeReplot, this, [this] {
            settle();
            ++m_generation;
        });
    }
    ~ChartPlot() override { settle(); }

    void invalidate() {
        settle();
        ++m_generation;
        update();
    }

    // Lets a drawing started on the drawing thread end, keeping what it drew.
    void settle() const {
        if (!m_drawing) {
            return;
        }
        const std::shared_ptr<ChartDrawing> drawing = std::move(m_drawing);
        m_drawing.reset();
        DrawingThread::instance().settle(drawing);
        if (drawing->state == ChartDrawing::State::Done && drawing->generation == m_generation) {
            m_buffer = std::move(drawing->image);
            m_bufferGeneration = drawing->generation;
        }
    }

    // Starts drawing the chart on the drawing thread if it has never been drawn: it is
    // about to show at its present size.
    void drawAhead() {
        if (!m_buffer.isNull() || m_drawing || size().isEmpty()) {
            return;
        }
        if (size() != m_fitted) {
            fit();
        }
        // Layouts ask for these while the drawing runs; they do not change with it.
        (void)minimumSizeHint();
        (void)sizeHint();
        auto drawing = std::make_shared<ChartDrawing>();
        drawing->plot = this;
        drawing->ratio = devicePixelRatioF();
        drawing->pixels = (QSizeF(size()) * drawing->ratio).toSize();
        drawing->generation = m_generation;
        m_drawing = drawing;
        DrawingThread::instance().start(drawing);
    }

    // Runs on the drawing thread, or on the GUI thread with no drawing under way.
    void drawInto(QImage& image, QSize pixels, qreal ratio) {
        if (image.size() != pixels) {
            image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        }
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        // Not in the library's export mode: that would also draw long series as one
        // polyline, which costs many times the segments drawn one by one.
        QCPPainter painter(&image);
        draw(&painter);
    }

    QSize minimumSizeHint() const override {
        if (!m_drawing || !m_minimumHint.isValid()) {
            settle();
            m_minimumHint = QCustomPlot::minimumSizeHint();
        }
        return m_minimumHint;
    }
    QSize sizeHint() const override {
        if (!m_drawing || !m_hint.isValid()) {
            settle();
            m_hint = QCustomPlot::sizeHint();
        }
        return m_hint;
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        if (size() != m_fitted) {
            settle();
            fit();
        }
        // Shown for the first time (the parent is visible already while its children are
        // laid out and shown): drawn beside the rest of the window.
        if (!isHidden() && parentWidget() != nullptr && parentWidget()->isVisible()) {
            drawAhead();
        }
    }
    void paintEvent(QPaintEvent*) override {
        settle();
        const qreal ratio = devicePixelRatioF();
        const QSize pixels = (QSizeF(size()) * ratio).toSize();
        if (m_bufferGeneration != m_generation || m_buffer.size() != pixels) {
            drawInto(m_buffer, pixels, ratio);
            m_bufferGeneration = m_generation;
        }
        QCPPainter painter(this);
        if (mBackgroundBrush.style() != Qt::NoBrush) {
            painter.fillRect(viewport(), mBackgroundBrush);
        }
        drawBackground(&painter);
        painter.drawImage(0, 0, m_buffer);
    }
    bool event(QEvent* event) override {
        // The library's mouse handlers look at the plot's layout and items.
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::Wheel:
                settle();
                break;
            default:
                break;
        }
        return QCustomPlot::event(event);
    }

private:
    // Lays the chart out for its size; a drawing made for another size is of no use.
    void fit() {
        // As many labels as fit without touching, also in a narrow tiled window.
        xAxis->ticker()->setTickCount(std::max(2, width() / 110));
        yAxis->ticker()->setTickCount(std::max(2, height() / 45));
        setViewport(rect());
        m_fitted = size();
        ++m_generation;
        update();
    }

    QSize m_fitted;
    // What the chart shows changed when the generation did; the buffer holds the drawing of
    // one generation.
    quint64 m_generation = 1;
    mutable quint64 m_bufferGeneration = 0;
    mutable QImage m_buffer;
    mutable std::shared_ptr<ChartDrawing> m_drawing;
    mutable QSize m_minimumHint;
    mutable QSize m_hint;
};

void DrawingThread::run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        if (m_stop) {
            return;
        }
        const std::shared_ptr<ChartDrawing> drawing = m_queue.back();
        m_queue.pop_back();
        drawing->state = ChartDrawing::State::Running;
        lock.unlock();
        drawing->plot->drawInto(drawing->image, drawing->pixels, drawing->ratio);
        lock.lock();
        drawing->state = ChartDrawing::State::Done;
        m_done.notify_all();
    }
}

}  // namespace

namespace {

void activateLayouts(QWidget* widget) {
    if (QLayout* layout = widget->layout()) {
        // As the layout does when its widget is resized.
        layout->activate();
        layout->setGeometry(widget->testAttribute(Qt::WA_LayoutOnEntireRect)
                                ? widget->rect()
                                : widget->contentsRect());
    }
    for (QObject* child : widget->children()) {
        if (child->isWidgetType() && !static_cast<QWidget*>(child)->isWindow()) {
            activateLayouts(static_cast<QWidget*>(child));
        }
    }
}

}  // namespace

void drawChartsAhead(QWidget* window) {
    const QList<PagedChart*> charts = window->findChildren<PagedChart*>();
    if (charts.isEmpty()) {
        return;  // a window without charts is laid out when it shows, as ever
    }
    // Hidden widgets take their geometry from their layouts when these are activated; the
    // resize events follow when they show.
    window->ensurePolished();
    activateLayouts(window);
    for (PagedChart* chart : charts) {
        static_cast<ChartPlot*>(chart->m_plot)->drawAhead();
    }
}

bool insideEqualRun(std::span<const double> values, std::size_t i) {
    return i > 0 && i + 1 < values.size() && values[i] == values[i - 1] &&
           values[i] == values[i + 1];
}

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
    // Nor is anything laid out for it.
    m_plot->setAutoAddPlottableToLegend(false);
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

QCustomPlot* PagedChart::plot() const {
    static_cast<ChartPlot*>(m_plot)->settle();
    return m_plot;
}

void PagedChart::setupLengthAxis() {
    plot()->xAxis->setTicker(QSharedPointer<QCPAxisTicker>(new StepTicker(5, lengthLabel)));
}

void PagedChart::setupValueAxis(double minStep, std::function<QString(double)> format) {
    auto ticker = QSharedPointer<QCPAxisTicker>(new StepTicker(minStep, std::move(format)));
    ticker->setTickCount(plot()->yAxis->ticker()->tickCount());  // as fitted to the height
    plot()->yAxis->setTicker(ticker);
}

void PagedChart::showPage() {
    ChartPaging::Range r = m_paging.xRange(xs());
    if (r.maximum <= r.minimum) {
        // A single point (or none) still gets an axis of some width, centred on it.
        r.minimum -= 5;
        r.maximum = r.minimum + 10;
    }
    plot()->xAxis->setRange(r.minimum, r.maximum);
    redraw();
}

void PagedChart::setTitle(const QString& title) {
    plot();
    m_title->setText(title);
    redraw();
}

QString PagedChart::title() const {
    plot();
    return m_title->text();
}

PagedChart::AxisRange PagedChart::lengthRange() const {
    const QCPRange r = plot()->xAxis->range();
    return {r.lower, r.upper};
}

PagedChart::AxisRange PagedChart::valueRange() const {
    const QCPRange r = plot()->yAxis->range();
    return {r.lower, r.upper};
}

QRect PagedChart::plotArea() const {
    const QRect area = plot()->axisRect()->rect();
    return QRect(plot()->mapTo(this, area.topLeft()), area.size());
}

void PagedChart::renderTo(QPainter& painter, const QRect& rect) const {
    // The chart records itself as drawing commands, which any device replays: a printer
    // or a PDF keeps lines and text as vectors.
    QPicture picture;
    {
        QCPPainter recorder(&picture);
        plot()->toPainter(&recorder, rect.width(), rect.height());
    }
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.drawPicture(rect.topLeft(), picture);
    painter.restore();
    // toPainter laid the chart out at rect's size; the window lays it out again at its own.
    redraw();
}

std::optional<std::size_t> PagedChart::pointAt(const QPoint& pos) const {
    const QPoint inPlot = plot()->mapFrom(this, pos);
    if (xs().empty() || !plot()->axisRect()->rect().contains(inPlot)) {
        return std::nullopt;
    }
    return pointAtLength(plot()->xAxis->pixelToCoord(inPlot.x()));
}

QString PagedChart::readOutAt(const QPoint& pos) const {
    const std::optional<std::size_t> point = pointAt(pos);
    return point && m_readOut ? m_readOut(*point) : QString();
}

bool PagedChart::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_plot && event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = readOutAt(plot()->mapTo(this, help->pos()));
        if (text.isEmpty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), text, m_plot);
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
