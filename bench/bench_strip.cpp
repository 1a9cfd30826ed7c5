// Speed of the strip window on the large demo job (4 strips x 64 fields): creating the
// window, loading strip 1 from the job table (query, colours, statistics table, figures)
// and painting the whole strip picture and the window. Prints its figures; asserts nothing.
// Each figure is given as wall time and as the process's CPU time: on a shared machine
// the wall time also holds the time other programs had the cores.
//
//   bench_strip                      the strip window on the large demo job
//   bench_strip --memo-job DIR [MB]  writes a small demo installation into DIR whose job 1
//                                    carries FullField and stripecolor1 memos of MB megabytes
//                                    (default 100), then reads strip 1 of it as the strip
//                                    view does and prints the time and the peak memory; DIR
//                                    stays for running ostrel-cli strip on it

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench_clock.h"
#include "charts/swatch.h"
#include "demo/demo_installation.h"
#include "figures/strip_model.h"
#include "jobdata/data_module.h"
#include "jobdata/load_job_state.h"
#include "jobdata/open_job/query_values.h"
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

// A line "key: N kB" of /proc/self/status in megabytes; 0 when there is none.
double statusMb(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key + ":", 0) == 0) {
            return std::atof(line.c_str() + key.size() + 1) / 1024.0;
        }
    }
    return 0;
}

// memo grown to at least megabytes by repeating filler.
void growMemo(std::string& memo, const std::string& filler, std::size_t megabytes) {
    const std::size_t target = megabytes * 1000 * 1000;
    memo.reserve(target + filler.size());
    while (memo.size() < target) {
        memo += filler;
    }
}

int memoJob(const QString& folder, std::size_t megabytes) {
    const demo::DemoOptions options{demo::DemoSize::Small, 0, true, false};
    demo::writeDemoInstallation(folder, options);
    {
        // Job 1 again, its strip 1 memo followed by copies of its own statistics rows (the
        // first row of a field wins, so the figures stay those of the small demo) and its
        // FullField memo by lines past the 256 the layout reads.
        paradox::WriteOptions writeOptions;
        writeOptions.password = kTablePassword;
        const std::vector<paradox::WriteField> fields = demo::jobTableFields();
        paradox::TableWriter jobTable((folder + "/Data/job.db").toStdString(), fields,
                                      writeOptions);
        for (const demo::DemoJob& job : demo::demoJobs(options)) {
            std::vector<paradox::Value> row = demo::jobTableRow(job, demo::fieldStatistics(job));
            for (std::size_t c = 0; c < fields.size() && job.nr == 1; ++c) {
                std::string& memo = row[c].bytes;
                if (fields[c].name == "stripecolor1") {
                    const std::size_t table = memo.find("\r\n|", 0);
                    const std::size_t rows = memo.find("\r\n|", table + 2);
                    if (table == std::string::npos || rows == std::string::npos) {
                        std::fprintf(stderr, "job 1 has no statistics rows in strip 1\n");
                        return 1;
                    }
                    growMemo(memo, memo.substr(rows + 2), megabytes);
                } else if (fields[c].name == "FullField") {
                    growMemo(memo, "12\r\n", megabytes);
                }
            }
            jobTable.addRow(row);
        }
        jobTable.finish();
    }
    localsql::clearKeptTables();

    std::ofstream("/proc/self/clear_refs") << "5";  // the peak is measured from here on
    const double before = statusMb("VmRSS");
    const bench::Stamp start;
    std::size_t drawn = 0;
    {
        localsql::Connection dbJob("bench");
        PointConnection(dbJob, folder + "/Data/");
        OpenJob job;
        {
            localsql::Query query(dbJob, "SELECT * FROM Job WHERE Nr=1");
            if (!query.next()) {
                std::fprintf(stderr, "job 1 missing from the job table\n");
                return 1;
            }
            job = buildOpenJob(folder, currentRow(query), 0);
        }
        job.check = JobCheck::Ready;
        const OpenJob shown = job;  // the window keeps its own copy of the open job
        StripColorTable colours;
        const StripResult result = stripOfJob(shown, colours);
        drawn = stripFigures(result.table, colours, 1, stripLayout(shown, 1)).size();
    }
    const bench::Span span = bench::since(start);
    std::printf(
        "strip 1 of a job row with 2 memos of %zu MB each: %.0f ms wall, %.0f ms CPU, %zu "
        "fields, peak memory +%.0f MB (goal: about the memos' size once)\n",
        megabytes, span.wall, span.cpu, drawn, statusMb("VmHWM") - before);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "--memo-job") {
        QCoreApplication core(argc, argv);
        return memoJob(QString::fromLocal8Bit(argv[2]),
                       argc > 3 ? std::size_t(std::max(1, std::atoi(argv[3]))) : 100);
    }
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
