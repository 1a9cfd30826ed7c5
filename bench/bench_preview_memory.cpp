// Memory of the stored report preview for a page 210 mm wide and 100 m long: the resident
// and peak memory of the process after the preview has drawn the page at every zoom step,
// then the peak of ostrel-cli qrp-pdf printing the same report into a PDF (the printing code
// of the viewer). The preview draws only what is in view, so
// the figures should follow the window, not the page (aim: under 200 MB at every zoom).
#include <QApplication>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <fstream>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "output/preview_window.h"
#include "output/stored_report.h"
#include "output/stored_report_fixture.h"

namespace {

// "VmRSS" or "VmHWM" of this process in MiB, from /proc.
double statusMiB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::stod(line.substr(std::string(key).size() + 1)) / 1024.0;
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Long_C1.QRP"));
    const QSize longPage(794, 377953);  // 210 mm x 100 m at 96 dpi
    qrp::saveStoredReport(path, {storedPage(1, longPage), storedPage(2)});
    std::printf("stored report: 2 pages, page 1 of 210 mm x 100 m; cores: %d\n",
                QThread::idealThreadCount());
    std::printf("start: resident %.0f MB\n", statusMiB("VmRSS:"));

    TQuickReport1 report;
    report.ReportFileName = path;
    report.load();
    TFrmPreview window;
    window.resize(1000, 800);
    window.show();
    window.setReport(&report);
    std::printf("%8s %14s %14s %14s\n", "zoom %", "page px", "resident MB", "peak MB");
    const auto measure = [&] {
        (void)window.grab();
        QCoreApplication::processEvents();
        const QSize px = window.rPreview->pageSize();
        std::printf("%8d %6d x %6d %14.0f %14.0f\n", window.zoom(), px.width(), px.height(),
                    statusMiB("VmRSS:"), statusMiB("VmHWM:"));
    };
    measure();  // fitted to the width
    // Every zoom step the user can take, down to the smallest and up to the largest.
    while (window.zoom() > TFrmPreview::kMinZoom) {
        window.zoomOut();
        measure();
    }
    while (window.zoom() < TFrmPreview::kMaxZoom) {
        window.zoomIn();
        measure();
    }
    // Scrolled to the end of the page at the largest zoom.
    window.rPreview->verticalScrollBar()->setValue(window.rPreview->verticalScrollBar()->maximum());
    measure();

    // Printing: ostrel-cli beside this program's folder, as a child whose peak is measured.
    const QByteArray cli = QFile::encodeName(QCoreApplication::applicationDirPath() +
                                             QStringLiteral("/../bin/ostrel-cli"));
    const QByteArray in = QFile::encodeName(path);
    const QByteArray out = QFile::encodeName(dir.filePath(QStringLiteral("long.pdf")));
    const pid_t child = fork();
    if (child == 0) {
        execl(cli.constData(), "ostrel-cli", "qrp-pdf", in.constData(), out.constData(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    std::printf("ostrel-cli qrp-pdf of the report: exit status %d, peak %.0f MB\n",
                WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss / 1024.0);
    return 0;
}
