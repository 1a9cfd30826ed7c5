// Stored report commands: qrp-info lists the pages of a .QRP file, qrp-render draws one
// page into an image, qrp-pdf prints every page into a PDF on the paper the printing rule
// picks for the report. A page that cannot be drawn whole makes qrp-pdf fail (status 1,
// naming the page) without a PDF; with --keep-going the PDF holds every page as far as it
// goes (status 1 still), unless no page could be drawn at all.
#include <QImage>
#include <QPrinter>

#include <cstdio>

#include "cli/commands.h"
#include "cli/render_png.h"
#include "output/printing.h"
#include "output/stored_report.h"
#include "platform/core/error.h"
#include "platform/emf/metafile.h"
#include "platform/files/native_name.h"
#include "platform/files/output_road.h"
#include "platform/qrp/stored_report_file.h"

namespace {

int runInfo(const QStringList& argsIn) {
    QStringList args = argsIn;
    expectArguments(args, 1);
    const qrp::StoredReportFile file = qrp::StoredReportFile::open(args[0]);
    std::printf("file\t%s\nheader length\t%d\nformat\t%d.%d\npage count\t%d\n", qPrintable(args[0]),
                file.headerLength(), file.formatNumber(), file.formatNumber2(), file.pageCount());
    std::printf("page\toffset\tframe (0.01 mm)\tsize (mm)\n");
    // Pages are numbered from 1. The frame is printed in hundredths of a millimetre as left, top,
    // right, bottom, beside the page size in millimetres.
    for (int n = 1; n <= file.pageCount(); ++n) {
        const qrp::PageInfo p = file.pageInfo(n);
        const QSizeF mm = p.sizeMm();
        std::printf("%d\t%lld\t%d,%d,%d,%d\t%.1f x %.1f\n", p.number,
                    static_cast<long long>(p.offset), p.frame.left(), p.frame.top(),
                    p.frame.right(), p.frame.bottom(), mm.width(), mm.height());
    }
    return 0;
}

int runRender(const QStringList& argsIn) {
    QStringList args = argsIn;
    // Options leave args before the count is checked, so FILE, PAGE and OUT are the three words
    // left.
    const int width = takeWidthOption(args, 800);
    const bool keepGoing = takeFlag(args, QStringLiteral("--keep-going"));
    expectArguments(args, 3);
    const files::OutputRules rules = imageOutputRules(args[0]);
    // The output is checked against the input before anything is read. imageFormatFor is called
    // only for its error, so a bad extension fails before the report is opened.
    if (const auto why = files::outputRefusal(args[2], rules))
        throw ostrel::Error(why->toStdString());
    imageFormatFor(args[2]);
    bool ok = false;
    const int page = args[1].toInt(&ok);
    const qrp::StoredReportFile file = qrp::StoredReportFile::open(args[0]);
    // A page that is no number, such as "abc", leaves ok false. "0", or a page past the last, is
    // refused too, and the message names the range.
    if (!ok || page < 1 || page > file.pageCount()) {
        throw ostrel::Error("page must be a number from 1 to " + std::to_string(file.pageCount()) +
                            ", not " + args[1].toStdString());
    }
    const emf::Metafile mf = emf::Metafile::fromBytes(
        file.pageBytes(page), args[0] + QStringLiteral(", page %1").arg(page));
    return renderMetafileImage(mf, width, args[2], rules, keepGoing, "qrp-render");
}

int runPdf(const QStringList& argsIn) {
    QStringList args = argsIn;
    const bool keepGoing = takeFlag(args, QStringLiteral("--keep-going"));
    expectArguments(args, 2);
    files::OutputRules rules;
    rules.inputs = {args[0]};
    rules.binary = true;
    if (const auto why = files::outputRefusal(args[1], rules))
        throw ostrel::Error(why->toStdString());
    TQuickReport1 report;
    report.ReportFileName = args[0];
    report.load();
    // An empty report ends with status 0 before the output road is created, so nothing is written
    // to OUT.
    if (report.pageCount() <= 0) {
        std::printf("0 pages, no PDF written\n");
        return 0;
    }
    files::OutputRoad out(args[1], rules);
    // What the command says goes beside the PDF, never into it.
    std::FILE* say = out.toStandardOutput() ? stderr : stdout;
    QPrinter printer(QPrinter::HighResolution);
    printInto(printer, out);
    int pages = 0;
    // The callback counts the pages printed. Each entry of damaged is reported on standard error.
    const QStringList damaged = PrintStoredPages(report, printer, [&pages](int) { ++pages; });
    for (const QString& d : damaged)
        std::fprintf(stderr, "ostrel-cli qrp-pdf: %s\n", qPrintable(d));
    // With 5 pages of which 2 are damaged, whole is 3. Without --keep-going that means status 1
    // and no PDF. With it, the PDF is kept and the status is still 1. When whole is 0,
    // --keep-going does not keep anything.
    const int whole = pages - int(damaged.size());
    if (!damaged.isEmpty() && (!keepGoing || whole <= 0)) {
        std::fprintf(stderr, "ostrel-cli qrp-pdf: %s, no PDF written%s\n",
                     whole <= 0 ? "no page could be drawn"
                                : qPrintable(QStringLiteral("%1 of %2 pages could not be drawn")
                                                 .arg(damaged.size())
                                                 .arg(pages)),
                     whole > 0 ? " (--keep-going keeps the pages drawn)" : "");
        return 1;
    }
    // The commit comes only after the damage check; the early return above leaves the PDF
    // unwritten, as its message says.
    out.commit();
    // The paper named is the one the printing rule picks for the size of page 1; when it picks
    // none, the printer's own paper is named.
    const StoredPaper paper = StoredPaperSize(report.pageSizeMm(1));
    std::fprintf(say, "%d pages, paper %s%s\n", pages,
                 paper.paper ? qPrintable(paper.pageSize().name()) : "of the printer",
                 paper.paper && paper.landscape ? ", landscape" : "");
    return damaged.isEmpty() ? 0 : 1;
}

CommandRegistrar regInfo{{"qrp-info", "FILE.QRP",
                          "header length, page count and each page's offset, frame and size",
                          runInfo}};
CommandRegistrar regRender{{"qrp-render", "FILE.QRP PAGE OUT.png [--width W] [--keep-going]",
                            "draw one page of a stored report into an image (default 800 wide, "
                            "at most 8192; - for standard output as PNG)",
                            runRender}};
CommandRegistrar regPdf{
    {"qrp-pdf", "FILE.QRP OUT.pdf [--keep-going]",
     "print every page of a stored report into a PDF (- for standard output; --keep-going: keep "
     "the pages drawn when some cannot be)",
     runPdf}};

}  // namespace
