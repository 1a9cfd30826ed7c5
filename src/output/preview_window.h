#pragma once
// The stored report preview: the child window TFrmPreview that shows the pages of the open
// job's stored report one at a time, the command that opens it and the printing of the
// stored pages.
//
// Keys in the window: Page Up / Page Down the previous / next page, + and - zoom, * fits
// the page width, / fits the whole page; Ctrl + mouse wheel zooms, the wheel scrolls.

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include <optional>

#include "output/stored_report.h"

class QMdiArea;
class QPrinter;

// Zoom in percent that fits a page of pageWidthPx (screen pixels at 100 %) into a view of
// viewWidth pixels: 90 x viewWidth / pageWidthPx, rounded; 100 when the page has no width.
int FitWidthZoom(int viewWidth, double pageWidthPx);

class PreviewPageCanvas;

// Longest side of a page in the view, pixels at the current zoom; a page beyond it is not
// drawn (the view cannot scroll that far), its place says why.
inline constexpr int kMaxPreviewPageSide = 16'000'000;

// The page view: one page on a silver ground, scrolled by the wheel; Ctrl + wheel zooms.
// Only the part of the page that is visible is drawn, so its memory follows the size of the
// window, never the page's size or the zoom.
class PreviewPageView : public QScrollArea {
    Q_OBJECT
public:
    explicit PreviewPageView(QWidget* parent = nullptr);
    // The page to show at sizePx pixels (the current zoom), or none; message is shown over
    // the page, or in its place when there is none (a page that could not be drawn).
    void setPage(const std::optional<emf::Metafile>& page, QSize sizePx,
                 const QString& message = QString());
    QSize pageSize() const;  // pixels at the current zoom; empty when there is no page
    QString message() const;
    // The rectangle pageRect of the page (page pixels at the current zoom) as it is shown.
    QImage renderPart(const QRect& pageRect) const;
    // What the view last drew of the page: the visible part only.
    const QImage& shownPart() const;

signals:
    void zoomStep(int direction);  // +1 in, -1 out
    // Page Up, Page Down, Home, End, Escape, +, -, * or / pressed in the view (Qt::Key_...;
    // = counts as +).
    void keyCommand(int key);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    PreviewPageCanvas* m_canvas;
};

class TFrmPreview : public QWidget {
    Q_OBJECT
public:
    explicit TFrmPreview(QWidget* parent = nullptr);

    // Connects the page view to report's page list and starts over: the page width fitted
    // to the view, page 1, the counter updated. nullptr detaches it.
    void setReport(TQuickReport1* report);
    TQuickReport1* report() const { return m_report; }

    int pageCount() const;
    int zoom() const { return m_zoom; }  // percent
    // Width and height of the current page in screen pixels at 100 %.
    QSizeF pageSizePx() const;

    void goToPage(int n);       // clamped to 1..pageCount()
    void setZoom(int percent);  // clamped to kMinZoom..kMaxZoom
    void zoomIn();
    void zoomOut();
    void fitWidth();
    void fitPage();

    static constexpr int kMinZoom = 10;
    static constexpr int kMaxZoom = 400;

    QWidget* PanelMenu;
    QToolButton* btnPrevious;
    QToolButton* btnNext;
    QLabel* lPage;
    QLabel* lOPage;
    QToolButton* btnZoomOut;
    QToolButton* btnZoomIn;
    QToolButton* btnFitPage;
    QToolButton* btnPrint;
    QToolButton* btnClose;
    PreviewPageView* rPreview;

public slots:
    void btnPreviousClick();
    void btnNextClick();
    void btnPrintClick();
    void btnCloseClick();

private:
    void updateCounter();
    void renderPage();
    bool eventFilter(QObject* watched, QEvent* event) override;

    QPointer<TQuickReport1> m_report;
    // The page stays fitted to the width while the view is resized (the frame arranges a
    // new preview right after it opens) until the user picks a zoom of their own.
    bool m_keepWidthFitted = true;
    int m_page = 0;
    int m_zoom = 100;
};

// The program's preview window while it is open (windowRefs().PreviewWindow), and its
// stored report, created on first use and kept for the run (windowRefs().StoredReport).
TFrmPreview* PreviewWindow();
TQuickReport1* StoredReport();

// JobDataPath + "Meas/QRP/" + JobName + "_" + JobCode + ".QRP", each part looked up
// without regard to case; the path as built when no such file exists. Empty when the job's
// name or code cannot be part of a file name (a separator, "..", a control character).
QString StoredReportPath();

// Opens the stored report of the open job in the preview window, a child window of frame.
// When the file is missing, or the job's name cannot name one, it shows message 14 in a warning box
// and returns false. An open preview window is brought to the front and keeps what it shows. Sets
// the window references PreviewWindow and StoredReport. The caller arranges the child windows
// afterwards. Raises ostrel::Error (with no window left behind) when the file cannot be read or
// breaks the format.
bool ShowStoredReport(QMdiArea* frame);

// Prints every page of the stored report on printer (chosen and set up by the print
// dialog, copies included); does nothing when no report is loaded. Raises ostrel::Error
// when a page cannot be read, and after printing when a page could not be drawn whole
// (naming each such page).
void PrintStoredReport(QPrinter& printer);
// The same after asking for the printer with the print dialog; nothing on cancel.
void PrintStoredReport();
