// Speed of the strip window on the large demo job (4 strips x 64 fields): creating the
// window, loading strip 1 from the job table (query, colours, statistics table, figures)
// and painting the whole strip picture and the window. Prints its figures; asserts nothing.
// Each figure is given as wall time and as the process's CPU time: on a shared machine
// the wall time also holds the time other programs had the cores.

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>

#include "bench_clock.h"
#include "charts/swatch.h"
#include "demo/demo_installation.h"
#include "jobdata/data_module.h"
#include "jobdata/load_job_state.h"
#include "jobdata/strip_rows.h"
#include "platform/localsql/table_cache.h"
#include "settings/viewer_state.h"
#include "views/strip_window.h"

namespace {

// One strip window of strip 1: created, loaded, its picture and the window painted.
bench::Span openStripWindow(int& fieldsDrawn) {
    const bench::Stamp start;
    {
        TfrStrip window;
        window.resize(783, 329);
        window.ShowStrip(1);
        const QImage picture = window.Strip1->picture();
        const QPixmap shown = window.grab();
        fieldsDrawn = int(window.Strip1->figures().size());
        if (picture.isNull() || shown.isNull()) {
            fieldsDrawn = -1;
        }
    }
    return bench::since(start);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    // The job table of the large demo; the strip view reads nothing else.
    const QString press = dir.filePath("press");
    demo::writeDemoInstallation(press, {demo::DemoSize::Large, 0, false, false});
    constexpr int kLargeJob = 13;

    ViewerState& st = viewerState();
    st.ProgramFolderOverride = dir.path();  // the settings write of the job state lands here
    st.HalftoneBitmap = buildHalftoneBitmap();
    {
        localsql::Connection dbJob("bench");
        PointConnection(dbJob, press + "/Data/");
        JobRow row;
        if (readStripRows(dbJob, kLargeJob, &row).status != StripRows::Loaded) {
            std::fprintf(stderr, "job %d missing from the demo job table\n", kLargeJob);
            return 1;
        }
        LoadJobState(0, press, row);
    }
    CreateDataModule();
    std::printf("job %d: strip 1 of %d fields\n", kLargeJob, int(st.FieldCount(1)));

    localsql::clearKeptTables();
    int fields = 0;
    const bench::Span cold = openStripWindow(fields);
    std::printf(
        "strip window, job table decoded first: %.1f ms wall, %.1f ms CPU (%d fields drawn)\n",
        cold.wall, cold.cpu, fields);

    bench::Span best{1e300, 1e300};
    for (int round = 0; round < 10; ++round) {
        const bench::Span s = openStripWindow(fields);
        best = bench::best(best, s);
    }
    std::printf(
        "strip window of %d fields loaded and painted: %.1f ms wall, %.1f ms CPU (best of 10; "
        "target 50 ms)\n",
        fields, best.wall, best.cpu);
    return 0;
}
