// Stored report commands: qrp-info lists the pages of a .QRP file, qrp-render draws one
// page into an image, qrp-pdf prints every page into a PDF on the paper the printing rule
// picks for the report. A page that cannot be drawn whole makes qrp-pdf fail (status 1,
// naming the page) after it has written the PDF with every page as far as it goes.
#include <QImage>
#include <QPrinter>

#include <cstdio>

#include "cli/commands.h"
#include "cli/render_png.h"
#include "output/stored_report.h"
#include "platform/core/error.h"
#include "platform/emf/metafile.h"
#include "platform/files/safe_io.h"
#include "platform/qrp/stored_report_file.h"

namespace {

int runInfo(const QStringList& argsIn) {
    QStringList args = argsIn;
    expectArguments(args, 1);
    const qrp::StoredReportFile file = qrp::StoredReportFile::open(args[0]);
    std::printf("file\t%s\nheader length\t%d\nformat\t%d.%d\npage count\t%d\n", qPrintable(args[0]),
                file.headerLength(), file.formatNumber(), file.formatNumber2(), file.pageCount());
    std::printf("page\toffset\tframe (0.01 mm)\tsize (mm)\n");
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
    const int width = takeWidthOption(args, 800);
    expectArguments(args, 3);
    files::refuseOutputOverInput(args[2], {args[0]});
    imageFormatFor(args[2]);
    bool ok = false;
    const int page = args[1].toInt(&ok);
    const qrp::StoredReportFile file = qrp::StoredReportFile::open(args[0]);
    if (!ok || page < 1 || page > file.pageCount()) {
        throw ostrel::Error("page must be a number from 1 to " + std::to_string(file.pageCount()) +
                            ", not " + args[1].toStdString());
    }
    const emf::Metafile mf = emf::Metafile::fromBytes(
        file.pageBytes(page), args[0] + QStringLiteral(", page %1").arg(page));
    return renderMetafileImage(mf, width, args[2], "qrp-render");
}

int runPdf(const QStringList& argsIn) {
    QStringList args = argsIn;
    expectArguments(args, 2);
    files::refuseOutputOverInput(args[1], {args[0]});
    TQuickReport1 report;
    report.ReportFileName = args[0];
    report.load();
    files::OutputFile out(args[1]);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFileName(out.tempPath());
    printer.setOutputFormat(QPrinter::PdfFormat);
    int pages = 0;
    const QStringList damaged = PrintStoredPages(report, printer, [&pages](int) { ++pages; });
    if (pages == 0) {
        std::printf("0 pages, no PDF written\n");
        return 0;
    }
    out.commit();
    const StoredPaper paper =
        report.pageCount() > 0 ? StoredPaperSize(report.pageSizeMm(1)) : StoredPaper{};
    std::printf("%d pages, paper %s%s\n", pages,
                paper.paper ? qPrintable(paper.pageSize().name()) : "of the printer",
                paper.paper && paper.landscape ? ", landscape" : "");
    for (const QString& d : damaged)
        std::fprintf(stderr, "ostrel-cli qrp-pdf: %s\n", qPrintable(d));
    return damaged.isEmpty() ? 0 : 1;
}

CommandRegistrar regInfo{{"qrp-info", "FILE.QRP",
                          "header length, page count and each page's offset, frame and size",
                          runInfo}};
CommandRegistrar regRender{{"qrp-render", "FILE.QRP PAGE OUT.png [--width W]",
                            "draw one page of a stored report into an image (default 800 wide)",
                            runRender}};
CommandRegistrar regPdf{
    {"qrp-pdf", "FILE.QRP OUT.pdf", "print every page of a stored report into a PDF", runPdf}};

}  // namespace
