/*
 * Tests the stored-report output path: StoredPaperSize, which maps a page size in millimetres to a
 * paper code and an orientation; PrintStoredPages, which prints every page of a loaded
 * TQuickReport1 to a QPrinter, reports each page number through a callback and returns messages
 * for pages it could not draw whole; and how TQuickReport1 loads. Reports are built with the
 * fixture's writers, printed to PDF and, when pdftoppm is installed, rasterised so that paper
 * shape and page colour can be checked. Without pdftoppm, only the page order is checked.
 */
#include <gtest/gtest.h>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstring>

#include "output/stored_report.h"
#include "output/stored_report_fixture.h"
#include "platform/core/error.h"

namespace {

// One row of the paper table: the page size as width by height in millimetres, the expected paper
// code (0 when no standard paper matches) and the expected orientation.
struct PaperCase {
    const char* name;
    QSizeF pageMm;
    int paper;
    bool landscape;
};

class StoredPaperRule : public testing::TestWithParam<PaperCase> {};

TEST_P(StoredPaperRule, PicksTheFirstMatchingStandardPaper) {
    const PaperCase& c = GetParam();
    const StoredPaper p = StoredPaperSize(c.pageMm);
    EXPECT_EQ(p.paper, c.paper);
    // Orientation means nothing when no paper matched, so it is only compared for a nonzero code.
    if (c.paper) {
        EXPECT_EQ(p.landscape, c.landscape);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, StoredPaperRule,
    testing::Values(PaperCase{"A4", {210, 297}, 9, false},
                    PaperCase{"A4_landscape", {297, 210}, 9, true},
                    // Cutting quarters of millimetres: 211 x 299 still counts as A4 ...
                    PaperCase{"A4_within_a_quarter", {211, 299}, 9, false},
                    // ... 212 x 297 no longer does (53 != 52) and matches nothing else.
                    PaperCase{"A4_too_wide", {212.5, 297}, 0, false},
                    PaperCase{"Letter", {215.9, 279.4}, 1, false},
                    PaperCase{"Letter_landscape", {279.4, 215.9}, 1, true},
                    // Tabloid turned (3) comes before Ledger upright (4).
                    PaperCase{"Ledger_sized", {431.8, 279.4}, 3, true},
                    PaperCase{"A3", {297, 420}, 8, false}, PaperCase{"A5", {148, 210}, 11, false},
                    PaperCase{"B5", {182, 257}, 13, false},
                    PaperCase{"Envelope_10", {104.775, 241.3}, 20, false},
                    PaperCase{"E_sheet", {863.6, 1117.6}, 26, false},
                    PaperCase{"square", {200, 200}, 0, false}),
    [](const testing::TestParamInfo<PaperCase>& info) { return std::string(info.param.name); });

// Renders the PDF's pages with pdftoppm; empty when the program is not installed.
QList<QImage> pdfPages(const QString& pdf, const QString& dir) {
    // The tool is looked up on PATH, so a machine without it yields an empty list and the callers
    // skip instead of failing.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (tool.isEmpty())
        return {};
    QProcess proc;
    // Rendering at 20 dpi keeps the images small; an A4 page comes out at roughly 165 by 234
    // pixels, which is enough for an aspect ratio and a centre pixel.
    proc.start(tool, {QStringLiteral("-r"), QStringLiteral("20"), QStringLiteral("-png"), pdf,
                      dir + QStringLiteral("/pg")});
    if (!proc.waitForFinished(60000) || proc.exitCode() != 0)
        return {};
    QList<QImage> pages;
    // pdftoppm zero-pads page numbers to a width that depends on the page count, so each index is
    // tried as pg-1, pg-01 and pg-001. The first index that loads under none of these ends the
    // list.
    for (int i = 1;; ++i) {
        QImage img;
        bool found = false;
        for (const QString& pattern :
             {QStringLiteral("%1/pg-%2.png"), QStringLiteral("%1/pg-0%2.png"),
              QStringLiteral("%1/pg-00%2.png")}) {
            if (img.load(pattern.arg(dir).arg(i))) {
                found = true;
                break;
            }
        }
        if (!found)
            break;
        pages.append(img);
    }
    return pages;
}

QList<int> printToPdf(const QString& qrp, const QString& pdf, int copies) {
    TQuickReport1 report;
    report.ReportFileName = qrp;
    report.load();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setCopyCount(copies);
    // Letter is set on purpose so that the tests can show that the stored first page's size, not
    // the printer's paper, decides the output page.
    printer.setPageSize(QPageSize(QPageSize::Letter));
    QList<int> order;
    // The callback records each page number as it is printed, so the returned list shows both the
    // order and any repeats made for copies.
    PrintStoredPages(report, printer, [&order](int n) { order.append(n); });
    return order;
}

TEST(PrintStoredPages, EveryPageInOrderOnTheFirstPagesPaper) {
    QTemporaryDir dir;
    const QString qrp = dir.filePath(QStringLiteral("r.QRP"));
    const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
    writeStoredReportFile(qrp, 5);
    EXPECT_EQ(printToPdf(qrp, pdf, 1), QList<int>({1, 2, 3, 4, 5}));

    const QList<QImage> pages = pdfPages(pdf, dir.path());
    if (pages.isEmpty())
        GTEST_SKIP() << "pdftoppm is not installed; page contents not checked";
    ASSERT_EQ(pages.size(), 5);
    for (int k = 1; k <= 5; ++k) {
        const QImage& img = pages[k - 1];
        // A4 portrait rather than the printer's Letter.
        EXPECT_NEAR(double(img.height()) / img.width(), 297.0 / 210.0, 0.01) << "page " << k;
        // The centre pixel lies inside the coloured block, which spans the middle half of each
        // page. A channel-difference sum of at most 30 allows for antialiasing at 20 dpi.
        const QColor c = img.pixelColor(img.width() / 2, img.height() / 2);
        EXPECT_LE(std::abs(c.red() - pageColour(k).red()) +
                      std::abs(c.green() - pageColour(k).green()) +
                      std::abs(c.blue() - pageColour(k).blue()),
                  30)
            << "page " << k;
    }
}

TEST(PrintStoredPages, LandscapeFirstPageTurnsThePaperAndCopiesRepeatTheReport) {
    QTemporaryDir dir;
    const QString qrp = dir.filePath(QStringLiteral("l.QRP"));
    const QString pdf = dir.filePath(QStringLiteral("l.pdf"));
    // Only the first page is landscape (1123 by 794 pixels), and it alone should decide the
    // paper's orientation.
    writeStoredReportFile(qrp, 2, QSize(1123, 794));
    QPrinter probe(QPrinter::HighResolution);
    probe.setOutputFormat(QPrinter::PdfFormat);
    const bool printerCopies = probe.supportsMultipleCopies();
    const QList<int> order = printToPdf(qrp, pdf, 2);
    // If the PDF printer makes copies itself, the pages are sent once; otherwise PrintStoredPages
    // repeats the whole report, giving 1, 2, 1, 2 rather than 1, 1, 2, 2.
    EXPECT_EQ(order, printerCopies ? QList<int>({1, 2}) : QList<int>({1, 2, 1, 2}));

    const QList<QImage> pages = pdfPages(pdf, dir.path());
    if (pages.isEmpty())
        GTEST_SKIP() << "pdftoppm is not installed; page contents not checked";
    // The PDF must hold exactly one page per callback.
    ASSERT_EQ(pages.size(), order.size());
    EXPECT_NEAR(double(pages[0].width()) / pages[0].height(), 297.0 / 210.0, 0.01);
}

// A damaged page and a page of kilometres do not stop the others; each is reported by
// its number instead of passing as printed.
TEST(PrintStoredPages, PagesThatCannotBeDrawnWholeAreNamed) {
    QTemporaryDir dir;
    QList<QByteArray> pages{storedPage(1), storedPage(2), storedPage(3)};
    quint32 headerSize;
    // The header's size is read from the four bytes at offset 4 of page 2, which locates the
    // record that follows the header.
    std::memcpy(&headerSize, pages[1].constData() + 4, 4);
    const quint32 pastTheEnd = 0x00FFFFF0;  // size of the record after the header
    std::memcpy(pages[1].data() + headerSize + 4, &pastTheEnd, 4);
    const qint32 bottom = 0x7FFFFFFF;  // frame bottom, 0.01 mm: 21 km
    std::memcpy(pages[2].data() + 36, &bottom, 4);
    const QString qrp = dir.filePath(QStringLiteral("d.QRP"));
    qrp::saveStoredReport(qrp, pages);

    TQuickReport1 report;
    report.ReportFileName = qrp;
    report.load();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("d.pdf")));
    QList<int> order;
    const QStringList damaged =
        PrintStoredPages(report, printer, [&order](int n) { order.append(n); });
    // Both broken pages are still passed to the callback, so they are counted in the order like
    // any page that printed.
    EXPECT_EQ(order, QList<int>({1, 2, 3}));
    ASSERT_EQ(damaged.size(), 2) << damaged.join('\n').toStdString();
    EXPECT_TRUE(damaged[0].contains(QStringLiteral("d.QRP, page 2"))) << damaged[0].toStdString();
    EXPECT_TRUE(damaged[1].contains(QStringLiteral("page 3 of"))) << damaged[1].toStdString();
    EXPECT_TRUE(damaged[1].contains(QStringLiteral("too large"))) << damaged[1].toStdString();
}

TEST(TQuickReport1, EmptyNameClearsAndMissingFileRaises) {
    TQuickReport1 report;
    report.load();
    // An empty ReportFileName loads nothing and raises no error.
    EXPECT_EQ(report.pageCount(), 0);
    report.ReportFileName = QStringLiteral("/nonexistent/a.QRP");
    EXPECT_THROW(report.load(), ostrel::Error);
    // A failed load leaves the report unloaded rather than keeping partial pages.
    EXPECT_FALSE(report.isLoaded());
}

}  // namespace
