// Figures of the printed job report on the large demo job (4 strips x 64 fields x 5,000
// scans), offscreen, printed into a PDF file instead of a printer: the print command on a
// trend window, on the density alarm window and on a strip window of 64 fields (picture
// files written, report prepared, pages printed). Prints its figures; asserts nothing.

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QTemporaryDir>

#include <cstdio>
#include <thread>

#include "app/command_bodies.h"
#include "app/dispatcher.h"
#include "app/main_window.h"
#include "app/print_report.h"
#include "bench_clock.h"
#include "bench_viewer.h"
#include "demo/demo_installation.h"
#include "jobdata/job_dialog.h"
#include "settings/language.h"
#include "settings/viewer_state.h"
#include "views/alarm_window.h"
#include "views/field_selection_dialog.h"
#include "views/strip_window.h"
#include "views/trend_window.h"

namespace {

template <class T>
bool activate(QMdiArea* area) {
    for (QMdiSubWindow* w : area->subWindowList(QMdiArea::CreationOrder)) {
        if (qobject_cast<T*>(w->widget()) != nullptr) {
            area->setActiveSubWindow(w);
            return true;
        }
    }
    return false;
}

// The print command run `runs` times on the active window: the fastest run and the size of
// its PDF.
void measure(const char* what, const QString& pdf) {
    constexpr int runs = 5;
    bench::Span fastest{1e12, 1e12};
    for (int i = 0; i < runs; ++i) {
        QFile::remove(pdf);
        const bench::Stamp start;
        PrintActiveWindow();
        fastest = bench::best(fastest, bench::since(start));
    }
    std::printf("%s report to PDF, best of %d: %.0f ms wall, %.0f ms CPU; %lld bytes\n", what, runs,
                fastest.wall, fastest.cpu, static_cast<long long>(QFileInfo(pdf).size()));
}

}  // namespace

int main(int argc, char** argv) {
    bench::useOffscreenPlatform();
    QApplication app(argc, argv);
    QTemporaryDir tmp;
    bench::prepareLargeDemo(tmp);
    TfrMain main;
    if (!bench::openLargeDemoJob(main, tmp)) {
        return 1;
    }
    FieldSelection sel = frDisplays->selection();
    sel.StripChecked = {true, false, false, false};
    sel.FieldChecked = {};
    sel.FieldChecked[0][0] = true;
    frDisplays->setSelection(sel);

    const QString pdf = tmp.filePath("report.pdf");
    setPrinterChooser([&pdf](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });

    std::printf("cores: %u\n", std::thread::hardware_concurrency());
    ExecuteCommand(kCmdTrend, 1);
    ProcessPendingMessages();
    if (activate<TfrTrend>(main.mdiArea())) {
        measure("trend chart (strip 1 field 1, 5,000 scans)", pdf);
    }
    ExecuteCommand(kCmdAlarm, kDensityAlarmKind);
    ProcessPendingMessages();
    if (activate<TfrAlarm>(main.mdiArea())) {
        measure("density alarm chart", pdf);
    }
    ExecuteCommand(kCmdStrip, 1);
    ProcessPendingMessages();
    if (activate<TfrStrip>(main.mdiArea())) {
        measure("strip of 64 fields (two pages)", pdf);
    }
    setPrinterChooser({});
    return 0;
}
