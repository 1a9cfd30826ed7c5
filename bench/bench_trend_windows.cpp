// Figures of the trend and alarm windows on the large demo job (4 strips x 64 fields x
// 5,000 scans = 1,280,000 measurement rows), offscreen: the trend command with all 256
// fields checked (every window created, loaded, shown and painted once), each kind of
// alarm window, and the memory a trend window holds beyond its points. Prints its figures;
// asserts nothing. Times are wall time and the process's CPU time.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include <cstdio>
#include <set>
#include <thread>
#include <tuple>

#include "app/artwork.h"
#include "app/command_bodies.h"
#include "app/dispatcher.h"
#include "app/main_window.h"
#include "app/viewer_style.h"
#include "bench_clock.h"
#include "bench_viewer.h"
#include "demo/demo_installation.h"
#include "jobdata/job_dialog.h"
#include "jobdata/window_refs.h"
#include "platform/localsql/table_cache.h"
#include "settings/language.h"
#include "settings/viewer_state.h"
#include "views/field_selection_dialog.h"
#include "views/trend_window.h"

namespace {

// Resident memory of the process in bytes.
double residentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096.0 : 0;
}

// Counts the paint events the charts of the trend windows receive, and of them those of a
// chart already painted at the same size.
class PaintCounter : public QObject {
public:
    int paints = 0;
    int repeated = 0;
    std::set<std::tuple<const QObject*, int, int>> sizes;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->inherits("QCustomPlot")) {
            ++paints;
            const auto* chart = static_cast<const QWidget*>(watched);
            if (!sizes.insert({watched, chart->width(), chart->height()}).second) {
                ++repeated;
            }
        }
        return false;
    }
};

QList<QMdiSubWindow*> trendWindows(QMdiArea* area) {
    QList<QMdiSubWindow*> result;
    for (QMdiSubWindow* w : area->subWindowList(QMdiArea::CreationOrder)) {
        if (childWindowClassName(w) == QStringLiteral("TfrTrend")) {
            result << w;
        }
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    bench::useOffscreenPlatform();
    QApplication app(argc, argv);
    // As the viewer starts: child windows take the program's icon for their title bars.
    QApplication::setWindowIcon(applicationIcon());
    installViewerLook();
    QTemporaryDir tmp;
    bench::prepareLargeDemo(tmp);
    TfrMain main;  // reads the (absent) settings file: the installation is given afterwards
    if (!bench::openLargeDemoJob(main, tmp)) {  // every field of every strip checked
        return 1;
    }
    viewerState().WindowsSetting = 1;

    // Windows only: created with their components and chart, nothing loaded.
    const bench::Span create = bench::timed([&] {
        for (int i = 0; i < 256; ++i) {
            TfrTrend w;
        }
    });

    // The part of the command that reads and computes: every window created and loaded,
    // never shown (the measurement table decoded on the way).
    std::size_t loadedPoints = 0;
    const auto createAndLoad = [&] {
        loadedPoints = 0;
        for (int s = 1; s <= 4; ++s) {
            for (const int f : frDisplays->CheckedFields(s)) {
                TfrTrend w;
                w.StripNo = s;
                w.FieldNo = f;
                if (w.LoadTrend() == 0) {
                    loadedPoints += std::size_t(w.PointCount);
                }
            }
        }
    };
    const bench::Span load = bench::timed(createAndLoad);
    // As the command finds it: the table decoded already. The rest of the command is showing,
    // arranging and painting.
    const bench::Span reload = bench::timed(createAndLoad);

    PaintCounter counter;
    app.installEventFilter(&counter);
    const double before = residentBytes();
    // Until the queued drawing after the arrangement has run too.
    const bench::Span first = bench::timed([&] {
        main.tb1xClick();
        ProcessPendingMessages();
    });
    const double after = residentBytes();
    const QList<QMdiSubWindow*> opened = trendWindows(main.mdiArea());
    std::size_t points = 0;
    for (QMdiSubWindow* w : opened) {
        points += std::size_t(static_cast<TfrTrend*>(w->widget())->PointCount);
    }
    const int paints = counter.paints;

    const int cores = int(std::thread::hardware_concurrency());
    std::printf("cores: %d\n", cores);
    std::printf("256 trend windows created, not loaded: %.0f ms wall, %.0f ms CPU\n", create.wall,
                create.cpu);
    std::printf(
        "256 trend windows created and loaded, not shown (measurement table decoded on the "
        "way): %.0f ms wall, %.0f ms CPU; %zu points\n",
        load.wall, load.cpu, loadedPoints);
    std::printf("the same again, the table decoded already: %.0f ms wall, %.0f ms CPU\n",
                reload.wall, reload.cpu);
    std::printf(
        "trend command, 256 fields checked, windows created, loaded, shown, arranged and "
        "painted: %.0f ms wall, %.0f ms CPU (target at most 1500 ms); %lld windows, %zu points, "
        "%d chart paints, %d of them at a size the chart was painted at already\n",
        first.wall, first.cpu, static_cast<long long>(opened.size()), points, paints,
        counter.repeated);

    counter.paints = 0;
    const bench::Span again = bench::timed([&] {
        main.tb1xClick();
        ProcessPendingMessages();
    });
    std::printf(
        "trend command again (old windows closed first): %.0f ms wall, %.0f ms CPU; %d "
        "chart paints\n",
        again.wall, again.cpu, counter.paints);
    app.removeEventFilter(&counter);

    if (!opened.isEmpty() && points > 0) {
        const double perWindow = (after - before) / double(opened.size());
        const double pointsPerWindow = double(points) / double(opened.size());
        // Per point: x and six lines in the model (7 doubles), its row index and sheet
        // (2 x 4 bytes), and the chart's own copy of the six lines (6 x 2 doubles).
        const double pointBytes = pointsPerWindow * (7 * 8 + 2 * 4 + 6 * 16);
        std::printf(
            "memory per trend window: %.0f KiB resident, of which %.0f KiB its %.0f points; "
            "%.0f KiB beyond the points\n",
            perWindow / 1024, pointBytes / 1024, pointsPerWindow, (perWindow - pointBytes) / 1024);
    }

    // On the open job, its table decoded already: until the window's first paint has run.
    for (const unsigned kind : {kDensityAlarmKind, kDotAreaAlarmKind}) {
        const bench::Span t = bench::timed([&] {
            ExecuteCommand(kCmdAlarm, kind);
            ProcessPendingMessages();
        });
        std::printf(
            "%s alarm window created, loaded, shown and first painted: %.0f ms wall, %.0f ms CPU "
            "(target at most 60 ms)\n",
            kind == kDensityAlarmKind ? "density" : "dot area", t.wall, t.cpu);
    }
    localsql::clearKeptTables();
    windowRefs().DensityAlarmWindow->parentWidget()->close();
    ProcessPendingMessages();
    const bench::Span cold = bench::timed([&] { ExecuteCommand(kCmdAlarm, kDensityAlarmKind); });
    std::printf("density alarm window with the table decoded afresh: %.0f ms wall, %.0f ms CPU\n",
                cold.wall, cold.cpu);

    CloseChildWindows(0);
    ProcessPendingMessages();
    viewerState().ProgramFolderOverride.clear();
    return 0;
}
