// Opening a stored report of 200 pages: how long it takes, and how much of the file is held
// in memory before a page is shown (pages are read on demand).
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/emf/metafile_writer.h"
#include "platform/qrp/stored_report_file.h"

namespace {

// Resident memory of this process in KiB, from /proc.
long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // A line such as "VmRSS:   51200 kB" gives 51200: substr(6) drops the key, and stol skips
        // the spaces and stops at " kB".
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

QByteArray page(int n) {
    // 794 x 1123 pixels at 96 dpi is an A4 page; every page gets the same text, 200 lines and
    // picture, varied by n.
    emf::MetafileDevice device(QSize(794, 1123), 96);
    QPainter p(&device);
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
    p.drawText(60, 80, QStringLiteral("Stored report page %1").arg(n));
    for (int i = 0; i < 200; ++i) {
        // The far end's height depends on n, e.g. i = 1, n = 1 gives 120 + 38 * 4 = 272, so the
        // pages' drawings differ while all lines stay between y 120 and 916, above the picture at
        // 950.
        p.drawLine(60, 120 + i * 4, 700, 120 + ((i * 37 + n) % 200) * 4);
    }
    QImage img(300, 200, QImage::Format_RGB32);
    img.fill(QColor(40 + n % 200, 120, 200));
    p.drawImage(QRect(60, 950, 300, 120), img);
    // The painter is ended before toBytes so that the page's drawing is complete in the bytes.
    p.end();
    return device.toBytes();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    QList<QByteArray> pages;
    for (int n = 1; n <= 200; ++n)
        pages.append(page(n));
    const QString path = dir.filePath(QStringLiteral("bench.QRP"));
    qrp::saveStoredReport(path, pages);
    const qint64 fileSize = QFileInfo(path).size();
    // The built pages are dropped and their storage released so that the memory figures below
    // count only what opening the file holds.
    pages.clear();
    pages.squeeze();

    constexpr int kRuns = 50;
    double best = 1e9, total = 0;
    long rssBefore = residentKiB(), rssAfter = 0;
    for (int i = 0; i < kRuns; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        // The opened file lives until the end of the iteration, so rssAfter is read while one open
        // report is still held.
        const auto file = qrp::StoredReportFile::open(path);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count();
        // A wrong page count ends the benchmark with status 1 before any figure is printed.
        if (file.pageCount() != 200)
            return 1;
        best = std::min(best, ms);
        total += ms;
        rssAfter = residentKiB();
    }
    std::printf("stored report: 200 pages, %.1f MB\n", fileSize / 1048576.0);
    std::printf("open: best %.3f ms, mean %.3f ms over %d runs (target: 50 ms or less)\n", best,
                total / kRuns, kRuns);
    std::printf("resident memory before opening %ld KiB, after %d opens %ld KiB\n", rssBefore,
                kRuns, rssAfter);

    // Visiting every page reads each once; the page's bytes are freed after use.
    const auto file = qrp::StoredReportFile::open(path);
    const auto t0 = std::chrono::steady_clock::now();
    qint64 bytes = 0;
    // Pages are numbered from 1 to pageCount().
    for (int n = 1; n <= file.pageCount(); ++n)
        bytes += file.pageBytes(n).size();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::printf("reading all 200 pages one after another: %.2f ms (%.1f MB), resident %ld KiB\n",
                ms, bytes / 1048576.0, residentKiB());
    return 0;
}
