/*
 * Builds the alarm window: a left panel holding the verdict of the last scan and an X-zoom row,
 * with the alarm chart and a page scroll bar to its right. The constructor builds and lays out the
 * widgets with the shared chart-window helpers, wires the buttons and scroll bar through the
 * guard, then applies the captions and hides the chart. ShowAlarms records the kind and calls
 * LoadAlarms. LoadAlarms fetches the open job's series, and only a Loaded result hands m_series to
 * the chart and shows it. The chart keeps a pointer into m_series, so the series is replaced only
 * while the chart is detached.
 */
#include "views/alarm_window.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "charts/alarm_chart.h"
#include "jobdata/busy_cursor.h"
#include "jobdata/guard.h"
#include "jobdata/viewer_open_job.h"
#include "settings/language.h"
#include "settings/viewer_state.h"
#include "views/chart_texts.h"
#include "views/chart_window_parts.h"
#include "views/readable_colour.h"

namespace {

// A bold copy of the window's font at a fixed 13 px, used for the Status caption and for the
// verdict.
QFont boldFont(const QFont& base) {
    QFont f = base;
    f.setBold(true);
    f.setPixelSize(13);
    return f;
}

}  // namespace

TfrAlarm::TfrAlarm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frAlarm"));
    setWindowTitle(QStringLiteral("Alarm view"));
    resize(671, 401);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    Panel1->setFixedWidth(129);

    Label1 = new QLabel(QStringLiteral("Status"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    setTag(Label1, 9126);
    Label1->setFont(boldFont(font()));
    // A label outside a layout is 30 px high with its text centred: give it the line it
    // owns, so that it stays above the status below.
    Label1->setGeometry(8, 8, 129 - 12, 16);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbPass = new QLabel(QStringLiteral("?"), Panel1);
    lbPass->setObjectName(QStringLiteral("lbPass"));
    lbPass->setFont(boldFont(font()));
    // Sits directly under Label1 (8 + 16 = 24) and is 34 px high, so a verdict that wraps onto a
    // second line still fits.
    lbPass->setGeometry(8, 24, 129 - 12, 34);
    lbPass->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbPass->setWordWrap(true);

    pn1 = new QFrame(Panel1);
    pn1->setObjectName(QStringLiteral("pn1"));
    pn1->setFrameShape(QFrame::NoFrame);
    pn1->setFixedHeight(53);
    // pn1 is the focus target that zoomChartX sets after each zoom, because the zoom buttons
    // themselves take no focus.
    pn1->setFocusPolicy(Qt::ClickFocus);
    Label2 = new QLabel(QStringLiteral("Zoom X"), pn1);
    Label2->setObjectName(QStringLiteral("Label2"));
    setTag(Label2, 49);
    Label2->move(6, 28);
    // Button2 zooms in and Button3 zooms out; fitZoomRow may later shift both to the right once
    // Label2 has its translated caption.
    Button2 = zoomButton(pn1, "Button2", QStringLiteral("+"), 58, 18);
    Button3 = zoomButton(pn1, "Button3", QStringLiteral("-"), 88, 18);

    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    // The stretch above pn1 keeps the zoom row at the bottom of the panel, while Label1 and
    // lbPass, placed by hand, stay at the top.
    panelLayout->addStretch(1);
    panelLayout->addWidget(pn1);

    Chart = new AlarmChart(this);
    Chart->setObjectName(QStringLiteral("Chart"));
    // The chart asks the window for the text of point i, and pointReadOut formats it from
    // m_series.
    Chart->setReadOut([this](std::size_t i) { return pointReadOut(i); });

    Sb = pageScrollBar(this);
    layOutChartWindow(this, Panel1, Chart, Sb);

    // Each handler runs through connectGuarded rather than a plain connect.
    connectGuarded(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connectGuarded(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connectGuarded(Sb, &QScrollBar::valueChanged, this, [this] { SbChange(); });
    // The keyboard shortcuts click these same buttons and move Sb, so they reach the guarded
    // handlers above.
    addChartKeys(this, Sb, Button2, Button3);

    // The window is a child window while it is being built: its captions come first, then
    // the chart's own set-up.
    FormShow();
    // FormCreate hides the chart until LoadAlarms has a series for it.
    FormCreate();
}

TfrAlarm::~TfrAlarm() {
    // The chart points into m_series; it goes first.
    delete Chart;
}

void TfrAlarm::FormShow() {
    // The language is applied first, so fitZoomRow measures Label2 with its caption in the chosen
    // language.
    ApplyLanguage(this);
    fitZoomRow(Label2, Button2, Button3, Panel1->width());
}

void TfrAlarm::FormCreate() {
    Chart->hide();
    Chart->setAxisTitle(LanguageText(2005));
    UpdatePageTitle();
}

void TfrAlarm::UpdatePageTitle() {
    updatePageTitle(*Chart);
}

void TfrAlarm::ShowAlarms(std::int32_t kind) {
    AlarmKind = kind;
    LoadAlarms();
}

void TfrAlarm::LoadAlarms() {
    // The busy cursor stays for the whole load, including every early return below.
    BusyCursor busy;
    // The chart is detached before m_series is cleared, since it points into the old series.
    Chart->setSeries(nullptr);
    m_series = AlarmSeries{};
    PointCount = 0;

    const OpenJob& job = OpenViewerJob();
    // Every status except Loaded returns with the chart hidden, PointCount 0 and an empty series;
    // only NoMeasurements still keeps the job code.
    AlarmResult result = alarmOfJob(job, AlarmKind);
    switch (result.status) {
        case AlarmStatus::NoJob:
            return;
        case AlarmStatus::JobRowMissing:
            showMessage(this, QString::number(job.number) + " LAVORO NON PRESENTE!",
                        MessageIcon::Warning);
            return;
        case AlarmStatus::OldVersion:
            showMessage(this, QStringLiteral("ERROR VERSION DB!!"), MessageIcon::Error);
            return;
        case AlarmStatus::NoMeasurements:
            JobCode = result.jobCode;
            showMessage(this, LanguageText(18), MessageIcon::Warning);
            return;
        case AlarmStatus::Loaded:
            break;
    }
    JobCode = result.jobCode;
    m_series = std::move(result.series);
    ScanPassed = m_series.scanPassed;
    // Language text 10 is used for a passed scan and 11 for a failed one.
    lbPass->setText(LanguageText(ScanPassed ? 10 : 11));
    // Green for a passed check, red for a failed one, in shades that read on the panel's
    // colour, light or dark.
    QPalette verdict = lbPass->palette();
    const QColor panel = Panel1->palette().color(QPalette::Window);
    // readableOn gets a dark and a light shade of each colour and chooses between them against the
    // panel's window colour.
    verdict.setColor(QPalette::WindowText,
                     ScanPassed
                         ? readableOn(panel, {QColor(0x00, 0x64, 0x00), QColor(0x7C, 0xE0, 0x7C)})
                         : readableOn(panel, {QColor(0xC0, 0x00, 0x00), QColor(0xFF, 0x8C, 0x8C)}));
    lbPass->setPalette(verdict);
    PointCount = std::int32_t(m_series.pointCount());
    // The chart is attached only after m_series holds the loaded series, and it is shown only
    // after the title has been renewed.
    Chart->setSeries(&m_series);
    UpdatePageTitle();
    Chart->show();
}

QString TfrAlarm::pointReadOut(std::size_t i) const {
    // UnitLength 0 means metres and any other value means feet, which becomes alarmReadOutText's
    // feet flag.
    return alarmReadOutText(m_series, i, viewerState().UnitLength != 0);
}

// Zooms in through zoomChartX with up = true; the focus then goes to pn1.
void TfrAlarm::Button2Click() {
    zoomChartX(*Chart, *Sb, *pn1, true);
}

void TfrAlarm::Button3Click() {
    zoomChartX(*Chart, *Sb, *pn1, false);
}

void TfrAlarm::SbChange() {
    showScrolledPage(*Chart, *Sb);
}
