/*
 * Loads the stored report file named by ReportFileName and hands out its pages as metafiles read
 * on demand; page() and pageSizeMm() raise ostrel::Error until load() has opened a file.
 * StoredPaperSize matches a page's size to one of the 26 standard papers, in either orientation.
 * PrintStoredPages uses that match for the first page to set the printer's paper, then paints
 * every page, scaled and centred on the paper, once per copy the printer cannot make itself. Pages
 * that are too large or not drawn whole are collected as messages rather than stopping the print.
 */
#include "output/stored_report.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>

#include <array>
#include <cmath>

#include "jobdata/busy_cursor.h"
#include "output/printing.h"
#include "platform/core/error.h"

TQuickReport1::TQuickReport1(QObject* parent) : QObject(parent) {}

void TQuickReport1::load() {
    // Clearing first means an empty name, or an open that raises, leaves no report loaded, so
    // pageCount() is then 0.
    m_file.reset();
    if (ReportFileName.isEmpty())
        return;
    m_file = qrp::StoredReportFile::open(ReportFileName);
}

int TQuickReport1::pageCount() const {
    return m_file ? m_file->pageCount() : 0;
}

emf::Metafile TQuickReport1::page(int n) const {
    if (!m_file)
        throw ostrel::Error("no stored report is loaded");
    // The source name carries the file and page number, so an error from the metafile names the
    // page it came from.
    return emf::Metafile::fromBytes(m_file->pageBytes(n),
                                    m_file->fileName() + QStringLiteral(", page %1").arg(n));
}

QSizeF TQuickReport1::pageSizeMm(int n) const {
    if (!m_file)
        throw ostrel::Error("no stored report is loaded");
    return m_file->pageInfo(n).sizeMm();
}

namespace {

// The standard papers 1..26 of the printer interface, portrait, in millimetres.
constexpr double kInch = 25.4;
// Entry n - 1 holds paper number n. Letter, Letter small and Note share one size (as do the two A4
// entries), so the first of them in the list wins.
const std::array<QSizeF, 26> kPapers = {{
    {8.5 * kInch, 11 * kInch},       // 1 Letter
    {8.5 * kInch, 11 * kInch},       // 2 Letter small
    {11 * kInch, 17 * kInch},        // 3 Tabloid
    {17 * kInch, 11 * kInch},        // 4 Ledger
    {8.5 * kInch, 14 * kInch},       // 5 Legal
    {5.5 * kInch, 8.5 * kInch},      // 6 Statement
    {7.25 * kInch, 10.5 * kInch},    // 7 Executive
    {297, 420},                      // 8 A3
    {210, 297},                      // 9 A4
    {210, 297},                      // 10 A4 small
    {148, 210},                      // 11 A5
    {250, 354},                      // 12 B4
    {182, 257},                      // 13 B5
    {8.5 * kInch, 13 * kInch},       // 14 Folio
    {215, 275},                      // 15 Quarto
    {10 * kInch, 14 * kInch},        // 16 10 x 14 in
    {11 * kInch, 17 * kInch},        // 17 11 x 17 in
    {8.5 * kInch, 11 * kInch},       // 18 Note
    {3.875 * kInch, 8.875 * kInch},  // 19 Envelope #9
    {4.125 * kInch, 9.5 * kInch},    // 20 Envelope #10
    {4.5 * kInch, 10.375 * kInch},   // 21 Envelope #11
    {4.75 * kInch, 11 * kInch},      // 22 Envelope #12
    {5 * kInch, 11.5 * kInch},       // 23 Envelope #14
    {17 * kInch, 22 * kInch},        // 24 C sheet
    {22 * kInch, 34 * kInch},        // 25 D sheet
    {34 * kInch, 44 * kInch},        // 26 E sheet
}};

// Counts whole 4 mm steps, rounded down: both 210 and 211.9 give 52.
int quarter(double mm) {
    return int(std::floor(mm / 4.0));
}

}  // namespace

QPageSize StoredPaper::pageSize() const {
    // Paper 0 means no standard paper matched; PrintStoredPages then leaves the printer's paper as
    // it is.
    if (paper == 0)
        return QPageSize();
    return QPageSize(paperMm, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
}

// Worked example at 96 dpi: 297 mm is 1122.5 px, rounded to 1123 px, which is 297.13 mm, giving
// 74; A4's 297 takes the same path, so they match.
StoredPaper StoredPaperSize(const QSizeF& pageMm, double screenDpi) {
    // A size as the screen shows it at 100 %, whole pixels, back in millimetres, then in
    // whole quarters. The standard papers go the same way, so that a page of exactly a
    // standard size always matches it (420 mm is 1587 pixels, which are 419.9 mm).
    auto quarters = [screenDpi](double mm) {
        const double px = std::round(mm * screenDpi / kInch);
        return quarter(px * kInch / screenDpi);
    };
    const int w = quarters(pageMm.width());
    const int h = quarters(pageMm.height());
    // Both orientations are tried against each paper in turn, and the first paper that matches
    // either way is returned.
    for (int n = 1; n <= int(kPapers.size()); ++n) {
        const QSizeF p = kPapers[std::size_t(n - 1)];
        const int pw = quarters(p.width()), ph = quarters(p.height());
        if (w == pw && h == ph)
            return {n, false, p};
        if (w == ph && h == pw)
            return {n, true, p};
    }
    return {};
}

bool PageTooLargeToDraw(const QSizeF& pageMm) {
    return pageMm.width() > kMaxDrawnPageSideMm || pageMm.height() > kMaxDrawnPageSideMm;
}

QString PageTooLargeMessage(const TQuickReport1& report, int page, const QSizeF& mm) {
    return QStringLiteral("page %1 of %2 is %3 x %4 mm, too large to draw")
        .arg(page)
        .arg(report.ReportFileName)
        .arg(mm.width(), 0, 'f', 0)
        .arg(mm.height(), 0, 'f', 0);
}

QStringList PrintStoredPages(const TQuickReport1& report, QPrinter& printer,
                             const std::function<void(int page)>& onPage) {
    QStringList damaged;
    const int count = report.pageCount();
    // With no pages, the printer's settings are left alone and no print job is started.
    if (count <= 0)
        return damaged;
    BusyCursor busy;
    // The paper matched from page 1 is used for every page.
    const StoredPaper paper = StoredPaperSize(report.pageSizeMm(1));
    if (paper.paper != 0) {
        printer.setPageSize(paper.pageSize());
        printer.setPageOrientation(paper.landscape ? QPageLayout::Landscape
                                                   : QPageLayout::Portrait);
    }
    // The stored pages carry their own margins.
    printer.setFullPage(true);
    const int copies = copiesToPaint(printer);

    QPainter painter;
    beginPrinting(painter, printer);
    // Begin already opens the first sheet, so newPage() is called only before the second and later
    // pages.
    bool first = true;
    try {
        for (int copy = 0; copy < copies; ++copy) {
            for (int n = 1; n <= count; ++n) {
                // The page is read before a new sheet is started; if the read raises, the painter
                // is ended in the catch below.
                const emf::Metafile page = report.page(n);
                if (!first)
                    printer.newPage();
                first = false;
                if (PageTooLargeToDraw(page.frameSizeMm())) {
                    // Only the first copy records messages, so each page is named once however
                    // many copies are painted.
                    if (copy == 0)
                        damaged.append(PageTooLargeMessage(report, n, page.frameSizeMm()));
                    if (onPage)
                        onPage(n);
                    continue;
                }
                const QRectF paperRect = printer.paperRect(QPrinter::DevicePixel);
                const QRectF area(0, 0, paperRect.width(), paperRect.height());
                // Fit the page into the paper with its proportions kept, centred.
                QSizeF size = page.frameSizeMm();
                if (size.isEmpty())
                    size = area.size();
                // Example: a landscape page of 297 x 210 mm on a portrait area of 4960 x 7016
                // pixels scales to 4960 x 3507 and sits 1754.5 pixels from the top.
                size.scale(area.size(), Qt::KeepAspectRatio);
                const QRectF target(area.left() + (area.width() - size.width()) / 2,
                                    area.top() + (area.height() - size.height()) / 2, size.width(),
                                    size.height());
                const emf::PlayResult result = emf::play(page, painter, target);
                if (!result.complete && copy == 0)
                    damaged.append(result.error);
                if (onPage)
                    onPage(n);
            }
        }
    } catch (...) {
        // The painter is ended before the error is passed on, so the print job is closed.
        painter.end();
        throw;
    }
    painter.end();
    return damaged;
}
