/*
 * Shows the current job's stored report in a preview window with page stepping, zoom and printing.
 * TFrmPreview holds the report, the current page and a zoom percentage; renderPage turns the page
 * into a metafile and a pixel size and hands them to PreviewPageView, whose canvas draws only the
 * part in view into a kept image. Keys and Ctrl+wheel on the view return to the window as
 * keyCommand and zoomStep signals. ShowStoredReport finds the report file from the viewer state,
 * brings an open preview to the front or builds a new one around the single TQuickReport1 kept in
 * windowRefs, and PrintStoredReport prints it through a print dialog.
 */
#include "output/preview_window.h"
#include "output/output_locations.h"
#include "output/printing.h"
#include "output/text_export.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

#include "jobdata/busy_cursor.h"
#include "jobdata/guard.h"
#include "jobdata/window_refs.h"
#include "platform/core/error.h"
#include "platform/files/files.h"
#include "settings/language.h"
#include "settings/viewer_state.h"

namespace {

constexpr int kPageMargin = 12;      // silver ground around the page, pixels
constexpr int kMaxDrawnPart = 8192;  // side of the largest part of a page drawn at once
const QColor kSilver(0xC0, 0xC0, 0xC0);
// Must stay ascending: zoomIn takes the first step above the current zoom and zoomOut the last one
// below it.
constexpr int kZoomSteps[] = {10, 25, 33, 50, 67, 75, 90, 100, 125, 150, 200, 250, 300, 400};

enum class Glyph { Previous, Next, ZoomIn, ZoomOut, FitPage, Print, Close };

// The faces of the picture buttons, painted at run time.
QIcon glyph(Glyph g) {
    // A 32 x 32 transparent face, shown at 28 x 28 on the button.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0x20, 0x40, 0x80);
    p.setPen(QPen(ink, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    switch (g) {
        case Glyph::Previous:
        case Glyph::Next: {
            QPainterPath arrow;
            arrow.moveTo(22, 5);
            arrow.lineTo(8, 16);
            arrow.lineTo(22, 27);
            arrow.closeSubpath();
            if (g == Glyph::Next)
                arrow = QTransform(-1, 0, 0, 1, 30, 0).map(arrow);
            p.setBrush(QColor(0x40, 0x80, 0xC0));
            p.drawPath(arrow);
            break;
        }
        case Glyph::ZoomIn:
        case Glyph::ZoomOut:
            p.setBrush(Qt::white);
            p.drawEllipse(QRectF(4, 4, 18, 18));
            p.drawLine(QPointF(19, 19), QPointF(28, 28));
            p.drawLine(QPointF(9, 13), QPointF(17, 13));
            if (g == Glyph::ZoomIn)
                p.drawLine(QPointF(13, 9), QPointF(13, 17));
            break;
        case Glyph::FitPage:
            p.setBrush(Qt::white);
            p.drawRect(QRectF(8, 3, 16, 26));
            p.setPen(QPen(ink, 1.2));
            for (int y = 9; y <= 23; y += 4)
                p.drawLine(11, y, 21, y);
            break;
        case Glyph::Print:
            p.setBrush(Qt::white);
            p.drawRect(QRectF(9, 4, 14, 8));
            p.setBrush(QColor(0x90, 0x90, 0x90));
            p.drawRect(QRectF(4, 12, 24, 11));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(9, 19, 14, 9));
            break;
        case Glyph::Close:
            p.drawLine(8, 8, 24, 24);
            p.drawLine(24, 8, 8, 24);
            break;
    }
    return QIcon(pm);
}

QToolButton* pictureButton(QWidget* parent, const char* name, Glyph g, int left, int tag) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setIcon(glyph(g));
    b->setIconSize(QSize(28, 28));
    b->setAutoRaise(true);
    b->setGeometry(left, 2, 52, 45);
    // The buttons never take focus, so keys stay with the preview view, which is the window's
    // focus proxy.
    b->setFocusPolicy(Qt::NoFocus);
    setTag(b, tag);
    return b;
}

}  // namespace

int FitWidthZoom(int viewWidth, double pageWidthPx) {
    if (pageWidthPx <= 0)
        return 100;
    // Fits 90% of the view width. Example: a view 800 pixels wide and a page of 793.7 pixels give
    // lround(90.7) = 91. A page width of zero or less gives 100.
    return int(std::lround(90.0 * viewWidth / pageWidthPx));
}

// ---- page view ----------------------------------------------------------------------

class PreviewPageCanvas : public QWidget {
public:
    explicit PreviewPageCanvas(QWidget* parent) : QWidget(parent) {
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, kSilver);
        setPalette(pal);
    }
    void setPage(const std::optional<emf::Metafile>& page, QSize size, const QString& message) {
        m_page = page;
        m_size = page ? size : QSize();
        m_message = message;
        // The kept picture belongs to the previous page or zoom; clearing it makes the next paint
        // draw again.
        m_shown = QImage();
        m_shownRect = QRect();
        // Without a page the canvas is 300 x 120 plus the margins, room enough for the message.
        const QSize area = m_page ? m_size : QSize(300, 120);
        resize(area + QSize(2 * kPageMargin, 2 * kPageMargin));
        update();
    }
    QSize pageSize() const { return m_size; }
    const QString& message() const { return m_message; }
    const QImage& shownPart() const { return m_shown; }

    // Plays the whole page at its pixel size, shifted so that the part's top-left corner lands at
    // (0, 0); the image gets only what falls inside the part. A part of no size returns a null
    // image; without a page the part is plain white.
    QImage renderPart(const QRect& part) const {
        QImage image(part.size(), QImage::Format_RGB32);
        if (image.isNull())
            return image;
        image.fill(Qt::white);
        if (!m_page)
            return image;
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.translate(-part.topLeft());
        emf::play(*m_page, painter, QRectF(QPointF(0, 0), QSizeF(m_size)));
        return image;
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        const QRect exposed = event->rect();
        if (m_page) {
            const QRect page(pageOrigin(), m_size);
            // A soft shadow gives the sheet its edge on the silver ground.
            p.fillRect(page.translated(3, 3).intersected(exposed), QColor(0x80, 0x80, 0x80));
            // When nothing is visible (a grab of a hidden widget), the exposed area alone decides
            // what is drawn.
            const QRect visible = visibleRegion().boundingRect().intersected(page);
            QRect wanted = exposed.intersected(page);
            if (!visible.isEmpty())
                wanted &= visible;
            // Nothing shows more than a screen; a request for more (a grab of the whole
            // page) gets its top left part.
            wanted.setSize(wanted.size().boundedTo(QSize(kMaxDrawnPart, kMaxDrawnPart)));
            if (!wanted.isEmpty()) {
                // The part in view is drawn once and kept while the view stays over it.
                const QRect inPage = wanted.translated(-page.topLeft());
                // Scrolling inside the part drawn last reuses it; otherwise the visible and
                // requested areas together are drawn again, in page coordinates.
                if (!m_shownRect.contains(inPage)) {
                    m_shownRect = visible.united(wanted).translated(-page.topLeft());
                    m_shown = renderPart(m_shownRect);
                }
                // The source rectangle is the requested part, moved into the coordinates of the
                // kept picture.
                p.drawImage(wanted.topLeft(), m_shown, inPage.translated(-m_shownRect.topLeft()));
            }
            // The sheet's border, drawn where it is exposed.
            const QColor edge(0x70, 0x70, 0x70);
            for (const QRect& side : {QRect(page.left(), page.top(), page.width(), 1),
                                      QRect(page.left(), page.bottom(), page.width(), 1),
                                      QRect(page.left(), page.top(), 1, page.height()),
                                      QRect(page.right(), page.top(), 1, page.height())})
                p.fillRect(side.intersected(exposed), edge);
        }
        if (!m_message.isEmpty()) {
            // Over the part of the page in view, so that it is read without scrolling.
            const QRect area = m_page ? visibleRegion().boundingRect() : rect();
            p.setPen(Qt::black);
            p.drawText(area.adjusted(kPageMargin, kPageMargin, -kPageMargin, -kPageMargin),
                       Qt::AlignCenter | Qt::TextWordWrap, m_message);
        }
    }

private:
    QPoint pageOrigin() const {
        // Centres the page when the canvas is wider than it, never closer to the edge than the
        // margin. Example: canvas 1000, page 800 gives x = 100.
        return QPoint(std::max(kPageMargin, (width() - m_size.width()) / 2), kPageMargin);
    }

    // The page's metafile; none while nothing is shown or the page cannot be drawn.
    std::optional<emf::Metafile> m_page;
    QSize m_size;
    QString m_message;
    QImage m_shown;     // the drawn part of the page
    QRect m_shownRect;  // where m_shown lies in the page, pixels
};

PreviewPageView::PreviewPageView(QWidget* parent)
    : QScrollArea(parent), m_canvas(new PreviewPageCanvas(this)) {
    setFrameShape(QFrame::NoFrame);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setWidget(m_canvas);
    // The canvas keeps the size setPage gives it, so a page larger than the view scrolls instead
    // of shrinking.
    setWidgetResizable(false);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kSilver);
    setPalette(pal);
    setBackgroundRole(QPalette::Window);
    viewport()->setAutoFillBackground(true);
    viewport()->setPalette(pal);
    // Always there, so that fitting the page width does not change the width it fits into.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
}

void PreviewPageView::setPage(const std::optional<emf::Metafile>& page, QSize sizePx,
                              const QString& message) {
    m_canvas->setPage(page, sizePx, message);
}

QSize PreviewPageView::pageSize() const {
    return m_canvas->pageSize();
}

QString PreviewPageView::message() const {
    return m_canvas->message();
}

QImage PreviewPageView::renderPart(const QRect& pageRect) const {
    return m_canvas->renderPart(pageRect);
}

const QImage& PreviewPageView::shownPart() const {
    return m_canvas->shownPart();
}

void PreviewPageView::keyPressEvent(QKeyEvent* event) {
    int key = event->key();
    // "=" counts as "+", so zooming in needs no Shift on keyboards where "+" shares that key.
    if (key == Qt::Key_Equal)
        key = Qt::Key_Plus;
    switch (key) {
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Escape:
        case Qt::Key_Plus:
        case Qt::Key_Minus:
        case Qt::Key_Asterisk:
        case Qt::Key_Slash:
            emit keyCommand(key);
            event->accept();
            return;
        // Other keys keep the scroll area's own handling (arrows scroll).
        default:
            QScrollArea::keyPressEvent(event);
    }
}

void PreviewPageView::wheelEvent(QWheelEvent* event) {
    // With Ctrl held each wheel event zooms one step in its direction, whatever its size; without
    // Ctrl the wheel scrolls.
    if (event->modifiers() & Qt::ControlModifier) {
        const int dy = event->angleDelta().y();
        if (dy != 0)
            emit zoomStep(dy > 0 ? 1 : -1);
        event->accept();
        return;
    }
    QScrollArea::wheelEvent(event);
}

// ---- window -------------------------------------------------------------------------

TFrmPreview::TFrmPreview(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmPreview"));
    setTag(this, 8000);
    setWindowTitle(QStringLiteral("Preview"));
    // The window is deleted when closed, and windowRefs().PreviewWindow then becomes none by
    // itself.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(535, 395);
    setMinimumSize(320, 200);

    PanelMenu = new QWidget(this);
    PanelMenu->setObjectName(QStringLiteral("PanelMenu"));
    PanelMenu->setFixedHeight(49);
    PanelMenu->setAutoFillBackground(true);
    QPalette pal = PanelMenu->palette();
    pal.setColor(QPalette::Window, kSilver);
    PanelMenu->setPalette(pal);

    btnPrevious = pictureButton(PanelMenu, "btnPrevious", Glyph::Previous, 8, 5101);
    btnNext = pictureButton(PanelMenu, "btnNext", Glyph::Next, 64, 5102);

    QFont big(QStringLiteral("Arial"));
    big.setPointSize(16);
    lPage = new QLabel(QStringLiteral("Page"), PanelMenu);
    lPage->setObjectName(QStringLiteral("lPage"));
    setTag(lPage, 5107);
    lPage->setFont(big);
    lPage->setGeometry(144, 10, 78, 28);
    QPalette labelPal = lPage->palette();
    labelPal.setColor(QPalette::WindowText, Qt::black);
    lPage->setPalette(labelPal);

    lOPage = new QLabel(QStringLiteral("0/0"), PanelMenu);
    lOPage->setObjectName(QStringLiteral("lOPage"));
    lOPage->setFont(big);
    lOPage->setFrameShape(QFrame::Panel);
    lOPage->setFrameShadow(QFrame::Sunken);
    lOPage->setAutoFillBackground(true);
    lOPage->setAlignment(Qt::AlignCenter);
    QPalette counterPal = lOPage->palette();
    counterPal.setColor(QPalette::Window, Qt::white);
    counterPal.setColor(QPalette::WindowText, Qt::black);
    lOPage->setPalette(counterPal);
    lOPage->setMinimumWidth(40);
    lOPage->setGeometry(224, 10, 53, 28);

    btnZoomOut = pictureButton(PanelMenu, "btnZoomOut", Glyph::ZoomOut, 300, 0);
    btnZoomIn = pictureButton(PanelMenu, "btnZoomIn", Glyph::ZoomIn, 356, 0);
    btnFitPage = pictureButton(PanelMenu, "btnFitPage", Glyph::FitPage, 412, 0);
    btnZoomOut->setToolTip(QStringLiteral("\u2212  (-)"));
    btnZoomIn->setToolTip(QStringLiteral("+  (+)"));
    btnFitPage->setToolTip(QStringLiteral("/"));

    btnPrint = pictureButton(PanelMenu, "btnPrint", Glyph::Print, 468, 5105);
    // Print and Close share the same place and are both hidden; Escape still reaches
    // btnCloseClick.
    btnPrint->hide();
    btnClose = pictureButton(PanelMenu, "btnClose", Glyph::Close, 468, 1101);
    btnClose->setText(QStringLiteral("Close"));
    btnClose->hide();

    rPreview = new PreviewPageView(this);
    // Lets the window see the viewport's resizes and fit the page width again while width fitting
    // is on.
    rPreview->viewport()->installEventFilter(this);
    rPreview->setObjectName(QStringLiteral("rPreview"));
    rPreview->setFocusPolicy(Qt::StrongFocus);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PanelMenu);
    layout->addWidget(rPreview, 1);

    connect(btnPrevious, &QToolButton::clicked, this, &TFrmPreview::btnPreviousClick);
    connect(btnNext, &QToolButton::clicked, this, &TFrmPreview::btnNextClick);
    connect(btnPrint, &QToolButton::clicked, this, &TFrmPreview::btnPrintClick);
    connect(btnClose, &QToolButton::clicked, this, &TFrmPreview::btnCloseClick);
    connect(btnZoomIn, &QToolButton::clicked, this,
            [this] { guarded(this, [this] { zoomIn(); }); });
    connect(btnZoomOut, &QToolButton::clicked, this,
            [this] { guarded(this, [this] { zoomOut(); }); });
    connect(btnFitPage, &QToolButton::clicked, this,
            [this] { guarded(this, [this] { fitPage(); }); });
    connect(rPreview, &PreviewPageView::zoomStep, this,
            [this](int dir) { guarded(this, [this, dir] { dir > 0 ? zoomIn() : zoomOut(); }); });

    connect(rPreview, &PreviewPageView::keyCommand, this, [this](int key) {
        switch (key) {
            case Qt::Key_PageUp:
                btnPreviousClick();
                break;
            case Qt::Key_PageDown:
                btnNextClick();
                break;
            case Qt::Key_Home:
            case Qt::Key_End:
                guarded(this, [this, key] {
                    if (pageCount() > 0)
                        goToPage(key == Qt::Key_Home ? 1 : pageCount());
                    updateCounter();
                });
                break;
            case Qt::Key_Escape:
                btnCloseClick();
                break;
            case Qt::Key_Plus:
                guarded(this, [this] { zoomIn(); });
                break;
            case Qt::Key_Minus:
                guarded(this, [this] { zoomOut(); });
                break;
            case Qt::Key_Asterisk:
                guarded(this, [this] { fitWidth(); });
                break;
            case Qt::Key_Slash:
                guarded(this, [this] { fitPage(); });
                break;
            default:
                break;
        }
    });
    // Keys pressed anywhere in the window go to the view and so into keyCommand.
    setFocusProxy(rPreview);

    // Starts empty: counter "0/0" and no page until setReport.
    updateCounter();
    rPreview->setPage(std::nullopt, QSize());
}

int TFrmPreview::pageCount() const {
    return m_report ? m_report->pageCount() : 0;
}

QSizeF TFrmPreview::pageSizePx() const {
    if (m_page < 1 || pageCount() < m_page)
        return QSizeF();
    // Converts millimetres at the screen's logical dpi, 96 when none is reported. Example: A4's
    // 210 mm at 96 dpi is 793.7 pixels.
    const QSizeF mm = m_report->pageSizeMm(m_page);
    const double dpiX = logicalDpiX() > 0 ? logicalDpiX() : 96;
    const double dpiY = logicalDpiY() > 0 ? logicalDpiY() : 96;
    return QSizeF(mm.width() * dpiX / 25.4, mm.height() * dpiY / 25.4);
}

void TFrmPreview::setReport(TQuickReport1* report) {
    m_report = report;
    m_page = pageCount() > 0 ? 1 : 0;
    // Laying out first gives the viewport its real width before the zoom is fitted to it.
    if (layout())
        layout()->activate();
    const QSizeF page = pageSizePx();
    m_zoom =
        std::clamp(FitWidthZoom(rPreview->viewport()->width(), page.width()), kMinZoom, kMaxZoom);
    renderPage();
    updateCounter();
}

void TFrmPreview::goToPage(int n) {
    const int count = pageCount();
    if (count == 0)
        return;
    // Clamps to 1..count; the view returns to the top only when the page actually changes.
    const int page = std::clamp(n, 1, count);
    if (page != m_page) {
        m_page = page;
        renderPage();
        rPreview->verticalScrollBar()->setValue(0);
    }
    updateCounter();
}

void TFrmPreview::setZoom(int percent) {
    const int zoom = std::clamp(percent, kMinZoom, kMaxZoom);
    // An unchanged zoom does not draw the page again.
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    renderPage();
}

bool TFrmPreview::eventFilter(QObject* watched, QEvent* event) {
    if (watched == rPreview->viewport() && event->type() == QEvent::Resize && m_keepWidthFitted &&
        pageCount() > 0) {
        setZoom(FitWidthZoom(rPreview->viewport()->width(), pageSizePx().width()));
    }
    // The event always continues to the view; the filter only watches.
    return QWidget::eventFilter(watched, event);
}

void TFrmPreview::zoomIn() {
    // Any stepwise zoom ends width fitting, so a later resize keeps the chosen zoom.
    m_keepWidthFitted = false;
    for (int step : kZoomSteps) {
        // Example: at 91 zoomIn goes to 100 and zoomOut to 90; beyond the last step the limit
        // applies.
        if (step > m_zoom)
            return setZoom(step);
    }
    setZoom(kMaxZoom);
}

void TFrmPreview::zoomOut() {
    m_keepWidthFitted = false;
    for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it) {
        if (*it < m_zoom)
            return setZoom(*it);
    }
    setZoom(kMinZoom);
}

void TFrmPreview::fitWidth() {
    // Width fitting stays on, so resizing the view fits the width again through eventFilter.
    m_keepWidthFitted = true;
    setZoom(FitWidthZoom(rPreview->viewport()->width(), pageSizePx().width()));
}

void TFrmPreview::fitPage() {
    m_keepWidthFitted = false;
    const QSizeF page = pageSizePx();
    if (page.isEmpty())
        return;
    // Example: a view of 800 x 600 leaves 776 x 576; for A4 at 96 dpi, min(0.978, 0.513) gives
    // 51%.
    const QSize view = rPreview->viewport()->size() - QSize(2 * kPageMargin, 2 * kPageMargin);
    const double z = 100.0 * std::min(view.width() / page.width(), view.height() / page.height());
    setZoom(int(std::floor(z)));
}

void TFrmPreview::btnPreviousClick() {
    guarded(this, [this] {
        if (m_page > 1)
            goToPage(m_page - 1);
        // The counter is updated even at the first page, where nothing moves.
        updateCounter();
    });
}

void TFrmPreview::btnNextClick() {
    guarded(this, [this] {
        if (m_page < pageCount())
            goToPage(m_page + 1);
        updateCounter();
    });
}

void TFrmPreview::btnPrintClick() {
    guarded(this, [] { PrintStoredReport(); });
}

void TFrmPreview::btnCloseClick() {
    // Inside the MDI area the sub-window is closed, taking the preview with it.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        sub->close();
    } else {
        close();
    }
}

void TFrmPreview::updateCounter() {
    lOPage->setText(QStringLiteral("%1/%2").arg(m_page).arg(pageCount()));
    // The counter grows with long reports but never below its usual width.
    const int needed = lOPage->fontMetrics().horizontalAdvance(lOPage->text()) + 12;
    lOPage->resize(std::max(53, needed), lOPage->height());
    // With no report (page 0 of 0) both buttons are disabled.
    btnPrevious->setEnabled(m_page > 1);
    btnNext->setEnabled(m_page < pageCount());
}

void TFrmPreview::renderPage() {
    if (m_page < 1) {
        rPreview->setPage(std::nullopt, QSize());
        return;
    }
    BusyCursor busy;
    try {
        const QSizeF mm = m_report->pageSizeMm(m_page);
        const QSizeF page = pageSizePx() * (m_zoom / 100.0);
        // The negated comparisons also refuse a NaN size, for which both comparisons are false.
        if (PageTooLargeToDraw(mm) || !(page.width() <= kMaxPreviewPageSide) ||
            !(page.height() <= kMaxPreviewPageSide)) {
            // Too large a page shows only text 9430 with its size in whole millimetres.
            rPreview->setPage(std::nullopt, QSize(),
                              LanguageText(9430) + QStringLiteral(" (%1 \u00d7 %2 mm)")
                                                       .arg(mm.width(), 0, 'f', 0)
                                                       .arg(mm.height(), 0, 'f', 0));
            return;
        }
        // At least one pixel each way, so a very small page still gives a picture.
        const QSize size(std::max(1, int(std::lround(page.width()))),
                         std::max(1, int(std::lround(page.height()))));
        std::optional<emf::Metafile> metafile = m_report->page(m_page);
        // Damage is found by drawing: a play onto a small picture tells whether the page
        // draws whole, before the view draws the parts in sight.
        QImage probe(8, 8, QImage::Format_RGB32);
        QPainter painter(&probe);
        const emf::PlayResult result = emf::play(*metafile, painter, QRectF(0, 0, 8, 8));
        painter.end();
        // A page that does not draw whole is still shown, with the player's error written over it.
        rPreview->setPage(metafile, size, result.complete ? QString() : result.error);
    } catch (const std::exception& e) {
        // Any failure while reading or drawing the page shows its text in place of the page.
        rPreview->setPage(std::nullopt, QSize(), QString::fromStdString(e.what()));
    }
}

// ---- command ------------------------------------------------------------------------

TFrmPreview* PreviewWindow() {
    // Null when no preview is open, since the reference becomes none when the window is destroyed.
    return qobject_cast<TFrmPreview*>(windowRefs().PreviewWindow.data());
}

TQuickReport1* StoredReport() {
    return qobject_cast<TQuickReport1*>(windowRefs().StoredReport.data());
}

QString StoredReportPath() {
    const ViewerState& st = viewerState();
    // The job's name and code come from the job table: a separator or ".." in them would
    // lead outside the installation's report folder.
    if (!files::isSafeName(st.JobName) || !files::isSafeName(st.JobCode)) {
        return QString();
    }
    // Example: job "A1" with code "77" gives Meas/QRP/A1_77.QRP under JobDataPath, matched without
    // regard to case.
    const QString name = QStringLiteral("Meas/QRP/") + st.JobName + QLatin1Char('_') + st.JobCode +
                         QStringLiteral(".QRP");
    return files::resolveNoCase(st.JobDataPath, name);
}

bool ShowStoredReport(QMdiArea* frame) {
    const QString path = StoredReportPath();
    // An unsafe name or a missing file gives warning text 14 and false.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        showMessage(frame, LanguageText(14), MessageIcon::Warning);
        return false;
    }
    WindowRefs& refs = windowRefs();
    if (TFrmPreview* open = PreviewWindow()) {
        // The open preview keeps what it shows; it only comes to the front.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(open->parentWidget())) {
            sub->showNormal();
            if (frame)
                frame->setActiveSubWindow(sub);
        }
        return true;
    }
    TQuickReport1* report = StoredReport();
    // The report object is made once, owned by the frame's top window, and kept for later previews
    // and prints.
    if (!report) {
        report = new TQuickReport1(frame ? frame->window() : nullptr);
        refs.StoredReport = report;
    }
    auto* window = new TFrmPreview;
    ApplyLanguage(window);
    // Registered before loading, so a window deleted after a failed load also clears the
    // reference.
    refs.PreviewWindow = window;
    if (frame) {
        // Inside the MDI area the preview lives in a sub-window deleted on close; without a frame
        // it is a top-level window.
        QMdiSubWindow* sub = frame->addSubWindow(window);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->resize(535, 395);
        sub->show();
    } else {
        window->show();
    }
    try {
        BusyCursor busy;
        report->ReportFileName = path;
        report->load();
        window->setReport(report);
    } catch (...) {
        // A failed load removes the window already shown (its sub-window with it) and passes the
        // error on.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
            sub->setAttribute(Qt::WA_DeleteOnClose);
            delete sub;
        } else {
            delete window;
        }
        throw;
    }
    return true;
}

void PrintStoredReport(QPrinter& printer) {
    TQuickReport1* report = StoredReport();
    if (!report)
        return;
    // Printing may come before any preview has loaded the report.
    if (!report->isLoaded())
        report->load();
    const QStringList damaged = PrintStoredPages(*report, printer);
    // The other pages are printed; the ones that are not whole are not passed over.
    if (!damaged.isEmpty())
        throw ostrel::Error(damaged.join(QLatin1Char('\n')).toStdString());
}

void PrintStoredReport() {
    TQuickReport1* report = StoredReport();
    // Without a stored report there is nothing to print and no dialog appears.
    if (!report)
        return;
    QPrinter printer(QPrinter::HighResolution);
    // The job name and the open job's output rules go to printWithDialog with two steps: showing
    // the print dialog, then printing on the printer chosen.
    printWithDialog(
        printer, PreviewWindow(), viewerState().JobName, openJobOutputRules(),
        [](QPrinter& p, QWidget* parent) {
            QPrintDialog dialog(&p, parent);
            return dialog.exec() == QDialog::Accepted;
        },
        [](QPrinter& p) { PrintStoredReport(p); });
}
