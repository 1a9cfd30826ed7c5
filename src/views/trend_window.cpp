/*
 * Builds the trend window: a left panel (pn1) with the ink swatch, the statistics box and two zoom
 * rows, beside a TrendChart and a page scroll bar. LoadTrend first clears the window, then passes
 * the result to showTrend, which stores the series in m_series, points the chart at it, fills the
 * swatch and statistics and sets m_loaded. fitPanel uses m_loaded and pn1's height to decide which
 * of the swatch and statistics are visible. It runs on pn1's resize and show events and after each
 * load. The zoom buttons and the scroll bar only change how the chart presents m_series.
 */
#include "views/trend_window.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "charts/swatch.h"
#include "charts/trend_chart.h"
#include "figures/length_at_sheet.h"
#include "jobdata/guard.h"
#include "jobdata/viewer_open_job.h"
#include "settings/language.h"
#include "settings/viewer_state.h"
#include "views/chart_texts.h"
#include "views/chart_window_parts.h"

namespace {

constexpr int kPanelWidth = 129;
constexpr int kSwatchWidth = 81;
// The swatch image size; Strip1 is 2 pixels larger in each direction for its 1-pixel frame.
constexpr int kSwatchHeight = 72;

// Creates a label with a name and tag, placed at a fixed position in a parent that has no layout.
QLabel* fixedLabel(QWidget* parent, const char* name, int tag, const QString& text, int x, int y) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    setTag(label, tag);
    label->move(x, y);
    return label;
}

}  // namespace

TfrTrend::TfrTrend(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frTrend"));
    setTag(this, 5000);
    setWindowTitle(QStringLiteral("Trend"));
    resize(597, 412);

    pn1 = new QFrame(this);
    pn1->setObjectName(QStringLiteral("pn1"));
    pn1->setFrameShape(QFrame::StyledPanel);
    pn1->setFixedWidth(kPanelWidth);
    // Takes the keyboard focus after a zoom, so that the buttons never keep it.
    pn1->setFocusPolicy(Qt::ClickFocus);

    Strip1 = new QLabel(pn1);
    Strip1->setObjectName(QStringLiteral("Strip1"));
    // A thin ring in the palette's text colour keeps a black swatch visible on a dark panel.
    Strip1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Strip1->setLineWidth(1);
    Strip1->setFixedSize(kSwatchWidth + 2, kSwatchHeight + 2);
    Strip1->setAlignment(Qt::AlignCenter);
    // Stays hidden until a load succeeds; fitPanel shows it.
    Strip1->hide();

    // Headed by a note of its own rather than a group title: the note wraps in the narrow
    // panel, in every language.
    gbStatistics = new QGroupBox(pn1);
    gbStatistics->setObjectName(QStringLiteral("gbStatistics"));
    lbStatistics = new QLabel(QStringLiteral("Computed by the viewer"), gbStatistics);
    lbStatistics->setObjectName(QStringLiteral("lbStatistics"));
    setTag(lbStatistics, kTagStatistics);
    lbStatistics->setWordWrap(true);
    QFont noteFont = lbStatistics->font();
    noteFont.setItalic(true);
    lbStatistics->setFont(noteFont);
    QFont figuresFont = gbStatistics->font();
    figuresFont.setPointSizeF(figuresFont.pointSizeF() * 0.9);
    gbStatistics->setFont(figuresFont);
    auto* grid = new QGridLayout(gbStatistics);
    grid->setContentsMargins(3, 3, 3, 3);
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(1);
    // Each row makes a caption in grid column 0 and a value label in column 1, and stores the
    // value label in the member that `value` points to.
    const struct {
        const char* name;
        int tag;
        const char* text;
        QLabel** value;
    } rows[] = {
        {"stCount", kTagStatCount, "Points", &lbCount},
        {"stMean", kTagStatMean, "Mean", &lbMean},
        {"stDeviation", kTagStatDeviation, "Std. dev.", &lbDeviation},
        {"stOutOfAlarm", kTagStatOutOfAlarm, "Out of alarm", &lbOutOfAlarm},
        {"stCpk", kTagStatCpk, "Cpk", &lbCpk},
    };
    grid->addWidget(lbStatistics, 0, 0, 1, 2);
    int r = 1;
    for (const auto& row : rows) {
        auto* caption = new QLabel(QLatin1String(row.text), gbStatistics);
        caption->setObjectName(QLatin1String(row.name));
        setTag(caption, row.tag);
        // Two lines rather than a cut word where a language's title is long for the panel.
        caption->setWordWrap(true);
        *row.value = new QLabel(QStringLiteral("-"), gbStatistics);
        (*row.value)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(caption, r, 0);
        grid->addWidget(*row.value, r, 1);
        ++r;
    }
    gbStatistics->hide();

    Panel2 = new QFrame(pn1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameShape(QFrame::NoFrame);
    // fitPanel subtracts this fixed height to find the room left above the zoom rows.
    Panel2->setFixedHeight(78);
    Label3 = fixedLabel(Panel2, "Label3", 48, QStringLiteral("Zoom Y"), 6, 24);
    ZoomYUpBtn = zoomButton(Panel2, "ZoomYUpBtn", QStringLiteral("+"), 58, 13);
    ZoomYDownBtn = zoomButton(Panel2, "ZoomYDownBtn", QStringLiteral("-"), 88, 13);
    Label1 = fixedLabel(Panel2, "Label1", 49, QStringLiteral("Zoom X"), 6, 54);
    ZoomXUpBtn = zoomButton(Panel2, "ZoomXUpBtn", QStringLiteral("+"), 58, 43);
    ZoomXDownBtn = zoomButton(Panel2, "ZoomXDownBtn", QStringLiteral("-"), 88, 43);

    auto* panelLayout = new QVBoxLayout(pn1);
    // The top margin of 33 is repeated in fitPanel's swatchBottom; the two must change together.
    panelLayout->setContentsMargins(0, 33, 0, 0);
    panelLayout->setSpacing(8);
    panelLayout->addWidget(Strip1, 0, Qt::AlignHCenter | Qt::AlignTop);
    panelLayout->addWidget(gbStatistics);
    panelLayout->addStretch(1);
    panelLayout->addWidget(Panel2);

    pn1->installEventFilter(this);

    Chart = new TrendChart(this);
    Chart->setObjectName(QStringLiteral("Chart"));
    // The chart asks for a point's read-out by index and gets pointReadOut's text.
    Chart->setReadOut([this](std::size_t i) { return pointReadOut(i); });

    Sb = pageScrollBar(this);
    layOutChartWindow(this, pn1, Chart, Sb);

    connectGuarded(ZoomXUpBtn, &QPushButton::clicked, this, [this] { ZoomXUpBtnClick(); });
    connectGuarded(ZoomXDownBtn, &QPushButton::clicked, this, [this] { ZoomXDownBtnClick(); });
    connectGuarded(ZoomYUpBtn, &QPushButton::clicked, this, [this] { ZoomYUpBtnClick(); });
    connectGuarded(ZoomYDownBtn, &QPushButton::clicked, this, [this] { ZoomYDownBtnClick(); });
    connectGuarded(Sb, &QScrollBar::valueChanged, this, [this] { SbChange(); });
    addChartKeys(this, Sb, ZoomXUpBtn, ZoomXDownBtn);

    FormCreate();
}

TfrTrend::~TfrTrend() {
    // The chart points into m_series; it goes first.
    delete Chart;
}

bool TfrTrend::eventFilter(QObject* watched, QEvent* event) {
    // Resizing changes the room available, and the show event gives the first real size.
    if (watched == pn1 && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        fitPanel();
    }
    return QWidget::eventFilter(watched, event);
}

void TfrTrend::fitPanel() {
    // A window tiled among many is low: the statistics give way before the swatch, so that
    // the zoom buttons at the bottom of the panel always stay free.
    // Before the window is first shown its panel has no size yet, and everything fits.
    if (!isVisible()) {
        Strip1->setVisible(m_loaded);
        gbStatistics->setVisible(m_loaded);
        return;
    }
    // Swatch bottom is 33 + 72 = 105. With pn1 300 high, room is 300 − 78 = 222, so the swatch
    // shows. If the statistics ask for 120, they need 105 + 8 + 120 + 4 = 237 and stay hidden.
    const int swatchBottom = 33 + kSwatchHeight;
    const int room = pn1->height() - Panel2->height();
    Strip1->setVisible(m_loaded && room >= swatchBottom);
    gbStatistics->setVisible(m_loaded &&
                             room >= swatchBottom + 8 + gbStatistics->sizeHint().height() + 4);
}

void TfrTrend::FormCreate() {
    ApplyLanguage(this);
    fitZoomRow(Label3, ZoomYUpBtn, ZoomYDownBtn, kPanelWidth);
    fitZoomRow(Label1, ZoomXUpBtn, ZoomXDownBtn, kPanelWidth);
    StripNo = 0;
    FieldNo = 0;
    Chart->hide();
    UpdatePageTitle();
}

void TfrTrend::UpdatePageTitle() {
    updatePageTitle(*Chart);
}

std::int32_t TfrTrend::LoadTrend() {
    clearTrend();
    // When the strip or field is 0, OpenViewerJob is not called and the already open job is used.
    const OpenJob& job = StripNo == 0 || FieldNo == 0 ? viewerOpenJob() : OpenViewerJob();
    return showTrend(job, trendOfField(job, StripNo, FieldNo));
}

std::int32_t TfrTrend::LoadTrend(const TrendBatch& batch) {
    clearTrend();
    return showTrend(batch.job(), batch.trendOf(StripNo, FieldNo));
}

void TfrTrend::clearTrend() {
    m_loaded = false;
    fitPanel();
    // The chart is detached before m_series is reset, so it never points at a series being
    // replaced.
    Chart->setSeries(nullptr);
    m_series = TrendSeries{};
    PointCount = 0;
    setWindowTitle(QStringLiteral("%1 %2 %3 %4")
                       .arg(LanguageText(12))
                       .arg(StripNo)
                       .arg(LanguageText(13))
                       .arg(FieldNo));
}

std::int32_t TfrTrend::showTrend(const OpenJob& job, TrendResult result) {
    // A failed load leaves the chart hidden and m_loaded false, and returns the status code.
    if (result.status != TrendStatus::Loaded) {
        return loadTrendResult(result.status);
    }
    JobCode = result.jobCode;
    DotAreaMode = result.dotAreaMode;
    const ViewerState& state = viewerState();
    Strip1->setPixmap(
        QPixmap::fromImage(fieldSwatch(job.layout.StripeColor(StripNo, FieldNo), DotAreaMode,
                                       state.HalftoneBitmap, kSwatchWidth, kSwatchHeight)));
    // The series is moved in before the chart gets its address. The chart keeps pointing at
    // m_series, which is why the destructor deletes the chart first.
    m_series = std::move(result.series);
    PointCount = std::int32_t(m_series.pointCount());
    Chart->setSeries(&m_series);
    UpdatePageTitle();
    showStatistics(result.statistics);
    Chart->show();
    m_loaded = true;
    // With m_loaded now true, fitPanel shows the swatch and statistics as far as they fit.
    fitPanel();
    return 0;
}

void TfrTrend::showStatistics(const TrendStatistics& stats) {
    lbCount->setText(QLocale().toString(qulonglong(stats.count)));
    lbMean->setText(chartValueText(stats.mean, DotAreaMode, 2));
    lbDeviation->setText(chartValueText(stats.stdDeviation, DotAreaMode, 2));
    // The share is a fraction: 0.125 is shown as "12.5 %".
    lbOutOfAlarm->setText(QLocale().toString(stats.outOfAlarmShare * 100, 'f', 1) +
                          QStringLiteral(" %"));
    // Cpk may be absent; it then shows "-".
    lbCpk->setText(stats.cpk ? QLocale().toString(*stats.cpk, 'f', 2) : QStringLiteral("-"));
}

QString TfrTrend::pointReadOut(std::size_t i) const {
    if (i >= m_series.pointCount()) {
        return {};
    }
    const ViewerState& state = viewerState();
    // A point past the end of the sheet list gets sheet 0.
    const std::int32_t sheet = i < m_series.sheet.size() ? m_series.sheet[i] : 0;
    TrendReadOut r;
    r.sheet = sheet;
    r.length = LengthAtSheet(sheet, state.PaperLength, state.UnitLength);
    // Lengths are given in feet when UnitLength is not 0.
    r.feet = state.UnitLength != 0;
    r.dotArea = m_series.dotAreaMode;
    r.measured = m_series.measured[i];
    r.reference = m_series.reference[i];
    r.lowerWarning = m_series.lowerWarning[i];
    r.upperWarning = m_series.upperWarning[i];
    r.lowerAlarm = m_series.lowerAlarm[i];
    r.upperAlarm = m_series.upperAlarm[i];
    r.verdict = pointVerdict(m_series, i);
    return trendReadOutText(r);
}

void TfrTrend::ZoomXUpBtnClick() {
    zoomChartX(*Chart, *Sb, *pn1, true);
}

void TfrTrend::ZoomXDownBtnClick() {
    zoomChartX(*Chart, *Sb, *pn1, false);
}

void TfrTrend::ZoomYUpBtnClick() {
    ZoomYUp(m_series);
    Chart->updateValueRange();
    // The focus moves to the panel so the clicked button does not keep it.
    pn1->setFocus();
}

void TfrTrend::ZoomYDownBtnClick() {
    ZoomYDown(m_series);
    Chart->updateValueRange();
    pn1->setFocus();
}

void TfrTrend::SbChange() {
    showScrolledPage(*Chart, *Sb);
}
