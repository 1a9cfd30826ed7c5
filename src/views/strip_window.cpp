/*
 * Builds the strip window: a fixed-width panel of row titles on the left and, beside it, a box
 * that scrolls sideways and holds Strip1, the painted strip picture. ShowStrip loads the job's
 * statistics table into StGr, then DrawStrip turns it into per-field figures, which are kept in
 * m_fields and also handed to Strip1. Strip1 keeps its rendered image until the figures or the
 * pixel density change. It reports a change of hovered field through onHover, and the window
 * answers with a tooltip that fieldReadOut builds from the same m_fields. An event filter on the
 * scroll box's viewport turns every wheel turn into movement along the strip.
 */
#include "views/strip_window.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "charts/swatch.h"
#include "jobdata/busy_cursor.h"
#include "jobdata/guard.h"
#include "jobdata/strip_rows.h"
#include "jobdata/viewer_open_job.h"
#include "settings/language.h"
#include "settings/viewer_state.h"

namespace sg = strip_geometry;

namespace {

constexpr int kWindowWidth = 783;
constexpr int kWindowHeight = 329;
constexpr int kPanelWidth = 153;
constexpr int kStripOffset = 8;  // Strip1's left and top inside the scroll box
constexpr int kMaxPanelHeight = 300;

// Read-out texts of the hover.
constexpr int kTextSolid = 9200;
// This and the text numbers around it go to LanguageText, each with the English fallback given in
// fieldReadOut.
constexpr int kTextHalftoneOf = 9201;
constexpr int kTextInkingUnit = 9202;
constexpr int kTextColour = 9203;
constexpr int kTextNoColour = 9204;

// Drops each '&' that is not followed by another '&'. For example, "&Mean" becomes "Mean", and in
// "A && B" only the second '&' goes, giving "A & B".
QString withoutAccelerator(QString text) {
    return text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
}

}  // namespace

// --- Strip1 ---

TStripImage::TStripImage(QWidget* parent) : QWidget(parent) {
    // Without tracking, mouseMoveEvent would only arrive while a button is held, and hovering
    // would show nothing.
    setMouseTracking(true);
    // paintEvent covers every pixel, with the image or with a fill, so Qt need not erase the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TStripImage::setFigures(std::vector<StripFieldFigures> fields, StripPaintStyle style) {
    m_fields = std::move(fields);
    m_style = std::move(style);
    // Clearing the cache makes the next picture() render the new figures.
    m_picture = QImage();
    // The width is kept at least 1 pixel even when stripWidth gives less, for example with no
    // fields.
    setFixedSize(std::max(sg::stripWidth(int(m_fields.size())), 1), sg::kHeight);
    update();
}

QImage TStripImage::picture() {
    const qreal dpr = devicePixelRatioF();
    // Renders again when nothing is cached or the density changed. For example, the picture was
    // painted at ratio 1 and the window then moved to a screen with ratio 2.
    if (m_picture.isNull() || !qFuzzyCompare(m_picture.devicePixelRatio(), dpr)) {
        m_picture = stripImage(m_fields, m_style, dpr);
    }
    return m_picture;
}

void TStripImage::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QImage image = picture();
    // A null image is replaced by a fill of the background, since the opaque-paint attribute
    // leaves unpainted pixels undefined.
    if (image.isNull()) {
        painter.fillRect(event->rect(), m_style.background);
        return;
    }
    painter.drawImage(QPoint(0, 0), image);
}

void TStripImage::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    int field = sg::fieldAtX(pos.x(), int(m_fields.size()));
    // A pointer over a column's texts rather than its patch counts as no field, so the read-out
    // appears only on the patch itself.
    if (field > 0 && !sg::patchRect(sg::fieldLeft(field)).contains(pos)) {
        field = 0;
    }
    // onHover fires only when the field changes, so moving within one patch does not show the
    // tooltip again.
    if (field != m_hoverField) {
        m_hoverField = field;
        if (onHover) {
            onHover(field, event->globalPosition().toPoint());
        }
    }
    QWidget::mouseMoveEvent(event);
}

void TStripImage::leaveEvent(QEvent* event) {
    // Leaving reports field 0 once, which hides the tooltip.
    if (m_hoverField != 0) {
        m_hoverField = 0;
        if (onHover) {
            onHover(0, QPoint());
        }
    }
    QWidget::leaveEvent(event);
}

// --- TfrStrip ---

TfrStrip::TfrStrip(QWidget* parent) : QWidget(parent) {
    FormCreate();
}

void TfrStrip::FormCreate() {
    setObjectName(QStringLiteral("frStrip"));
    setTag(this, 6000);
    resize(kWindowWidth, kWindowHeight);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedWidth(kPanelWidth);
    Panel1->setFrameShape(QFrame::NoFrame);
    QFont titleFont = font();
    // The titles use the pixel size of the strip's own text font, so each title is as tall as the
    // line it labels.
    titleFont.setPixelSize(stripTextFont().pixelSize());
    titleFont.setBold(true);
    for (std::size_t r = 0; r < lb.size(); ++r) {
        QLabel* label = new QLabel(Panel1);
        label->setObjectName(QStringLiteral("lb%1").arg(r + 1));
        setTag(label, 6001 + int(r));
        label->setFont(titleFont);
        // Each title stands on the line of its texts in the picture.
        label->move(8, kStripOffset + kStripTextRows[r].top);
        label->resize(kPanelWidth - 10, QFontMetrics(titleFont).height());
        lb[r] = label;
    }
    layout->addWidget(Panel1, 0, Qt::AlignTop);
    // As high as the strip plus the offset above and below it.
    Panel1->setFixedHeight(kStripOffset + sg::kHeight + kStripOffset);

    p1 = new QFrame(this);
    p1->setObjectName(QStringLiteral("p1"));
    p1->setFrameShape(QFrame::NoFrame);
    p1->setMaximumHeight(kMaxPanelHeight);
    auto* p1Layout = new QVBoxLayout(p1);
    p1Layout->setContentsMargins(0, 0, 0, 0);
    sclBo1 = new QScrollArea(p1);
    sclBo1->setObjectName(QStringLiteral("sclBo1"));
    sclBo1->setFrameShape(QFrame::NoFrame);
    sclBo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sclBo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The content keeps the size DrawStrip gives it, instead of being squeezed to the viewport, so
    // the horizontal bar can reach the whole strip.
    sclBo1->setWidgetResizable(false);
    auto* content = new QWidget;
    Strip1 = new TStripImage(content);
    Strip1->setObjectName(QStringLiteral("Strip1"));
    Strip1->move(kStripOffset, kStripOffset);
    Strip1->onHover = [this](int field, const QPoint& globalPos) {
        guarded(this, [&] {
            // Field 0 hides the tip. Any other field shows its read-out tied to the patch
            // rectangle, so Qt hides the tip once the pointer leaves that rectangle.
            if (field == 0) {
                QToolTip::hideText();
                return;
            }
            const QRect patch = sg::patchRect(sg::fieldLeft(field));
            QToolTip::showText(globalPos, fieldReadOut(field), Strip1, patch);
        });
    };
    // Before any strip is drawn, the content is only the offset wide.
    content->resize(kStripOffset, kStripOffset + sg::kHeight);
    sclBo1->setWidget(content);
    // The box has no vertical scroll bar: it is high enough for the whole strip and the
    // horizontal bar below it, and the wheel moves along the strip, so the figures always
    // stand beside their row titles.
    sclBo1->setMinimumHeight(content->height() +
                             sclBo1->horizontalScrollBar()->sizeHint().height());
    // Wheel events reach the viewport, not the scroll area, so the filter watches the viewport.
    sclBo1->viewport()->installEventFilter(this);
    p1Layout->addWidget(sclBo1);
    layout->addWidget(p1, 1, Qt::AlignTop);

    ApplyLanguage(this);
}

bool TfrStrip::eventFilter(QObject* watched, QEvent* event) {
    if (watched == sclBo1->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        QScrollBar* along = sclBo1->horizontalScrollBar();
        const QPoint delta = wheel->angleDelta();
        // A vertical turn of the wheel moves along the strip; nothing moves it up or down.
        const int steps = delta.x() != 0 ? delta.x() : delta.y();
        // One notch is 120. With 3 scroll lines and a single step of 20, that is 120 × 3 × 20 /
        // 120 = 60 pixels. Turning forward (positive) moves toward the start of the strip.
        along->setValue(along->value() -
                        steps * QApplication::wheelScrollLines() * along->singleStep() / 120);
        sclBo1->verticalScrollBar()->setValue(0);
        // Returning true keeps the scroll area's own wheel handling from running as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

StripPaintStyle TfrStrip::paintStyle() const {
    StripPaintStyle style;
    style.background = palette().color(QPalette::Window);
    style.text = palette().color(QPalette::WindowText);
    style.textFont = stripTextFont();
    style.titleFont = stripTitleFont();
    // Uses the shared halftone pattern when one is set; otherwise it builds one.
    style.halftone = viewerState().HalftoneBitmap.isNull() ? buildHalftoneBitmap()
                                                           : viewerState().HalftoneBitmap;
    return style;
}

std::array<QString, 8> TfrStrip::rowTitles() const {
    std::array<QString, 8> titles;
    for (std::size_t r = 0; r < lb.size(); ++r) {
        titles[r] = withoutAccelerator(lb[r]->text());
    }
    return titles;
}

void TfrStrip::ShowStrip(int strip) {
    StripNo = strip;
    BusyCursor busy;
    // The table must be loaded before DrawStrip reads StGr.
    LoadStripTable();
    DrawStrip(strip);
    setWindowTitle(LanguageText(12) + QLatin1Char(' ') + QString::number(strip));
}

void TfrStrip::LoadStripTable() {
    const OpenJob& job = OpenViewerJob(false);
    StripResult result = stripOfJob(job, StripColors());
    switch (result.status) {
        // With no job, StGr stays as the last load left it.
        case StripStatus::NoJob:
            return;
        case StripStatus::JobRowMissing:
            showMessage(QApplication::activeWindow(),
                        QString::number(job.number) + QLatin1Char(' ') + LanguageText(17),
                        MessageIcon::Warning);
            return;
        case StripStatus::Loaded:
            break;
    }
    // Only a successful load replaces the table.
    StGr = std::move(result.table);
}

void TfrStrip::DrawStrip(int strip) {
    // The window keeps its own copy for fieldReadOut and DrawStripBlock.
    m_fields = stripFigures(StGr, StripColors(), strip, stripLayout(viewerOpenJob(), strip));
    Strip1->setFigures(m_fields, paintStyle());
    // The content grows to the strip plus the offset on both sides, which sets the horizontal
    // scroll range.
    Strip1->parentWidget()->resize(kStripOffset + Strip1->width() + kStripOffset,
                                   kStripOffset + sg::kHeight);
}

void TfrStrip::DrawStripBlock(int first, int last) {
    ::DrawStripBlock(prtBitmap, m_fields, rowTitles(), first, last, paintStyle());
}

QString TfrStrip::fieldReadOut(int field) const {
    // An empty text makes QToolTip hide instead of showing something.
    if (field < 1 || field > int(m_fields.size())) {
        return QString();
    }
    const StripFieldFigures& f = m_fields[std::size_t(field - 1)];
    const ViewerState& st = viewerState();
    QString html =
        QStringLiteral("<b>%1 %2</b> &ndash; ").arg(LanguageText(13).toHtmlEscaped()).arg(field);
    html += f.halftone
                ? LanguageText(kTextHalftoneOf, "halftone of field %1").arg(f.solid).toHtmlEscaped()
                : LanguageText(kTextSolid, "solid").toHtmlEscaped();
    // The inking unit of the field's solid, where the strip's unit list names one.
    const int solid = f.halftone ? f.solid : field;
    // The loop ends at the first unit whose field matches, and it is skipped when solid is below
    // 1. For example, a halftone of field 3 looks for the unit whose field is 3.
    for (int u = 1; solid >= 1 && u <= ViewerState::kUnits; ++u) {
        if (st.SysField(StripNo, u) == solid) {
            html += QStringLiteral("<br>") +
                    LanguageText(kTextInkingUnit, "Inking unit %1").arg(u).toHtmlEscaped();
            break;
        }
    }
    const QColor colour = colorFromStripeColor(f.colour);
    html += QStringLiteral("<br>");
    html += colour.isValid() ? LanguageText(kTextColour, "Colour: RGB %1, %2, %3")
                                   .arg(colour.red())
                                   .arg(colour.green())
                                   .arg(colour.blue())
                                   .toHtmlEscaped()
                             : LanguageText(kTextNoColour, "No colour recorded").toHtmlEscaped();
    html += QStringLiteral("<table cellspacing=0 cellpadding=1 style='margin-top:4px'>");
    const std::array<QString, 8> titles = rowTitles();
    // Each of the 8 row titles is paired with f.texts at the same index.
    for (std::size_t r = 0; r < titles.size(); ++r) {
        html += QStringLiteral("<tr><td>%1</td><td>&nbsp;&nbsp;%2</td></tr>")
                    .arg(titles[r].toHtmlEscaped(), f.texts[r].toHtmlEscaped());
    }
    html += QStringLiteral("</table>");
    return html;
}
