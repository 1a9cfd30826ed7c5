// Speed of the text export on the large demo job: 4 strips x 64 fields x 5,000 scans =
// 1,280,000 measurement rows. Prints its figures; asserts nothing. Each figure is given as
// wall time and as the process's CPU time: on a shared machine the wall time also holds
// the time other programs had the cores.

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>

#include "bench_clock.h"
#include "demo/demo_installation.h"
#include "jobdata/data_module.h"
#include "output/text_export.h"
#include "platform/localsql/connection.h"
#include "platform/localsql/table_cache.h"
#include "platform/paradox/table.h"

namespace {}  // namespace

int main() {
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    QDir(dir.path()).mkpath("Data");
    QDir(dir.path()).mkpath("Meas");
    const paradox::WriteOptions options{1252, kTablePassword};
    const demo::DemoJob job = demo::sizedJob(4, 64, 5000, 12345);
    const bench::Span generated = bench::timed([&] {
        paradox::TableWriter jobTable(dir.filePath("Data/job.db").toStdString(),
                                      demo::jobTableFields(), options);
        jobTable.addRow(demo::jobTableRow(job, {}));
        jobTable.finish();
        demo::writeMeasurementTable(
            dir.filePath("Meas/" + QString::fromStdString(job.code) + ".DB").toStdString(), job,
            options);
    });
    std::printf("generated job %d (%s): %lld measurement rows in %.0f ms\n", job.nr,
                job.code.c_str(), static_cast<long long>(job.rowCount()), generated.wall);
    std::printf("hardware threads: %u\n", std::thread::hardware_concurrency());

    localsql::Connection dbJob("dbJob");
    localsql::Connection dbMeas("dbMeas");
    PointConnection(dbJob, dir.filePath("Data/"));
    PointConnection(dbMeas, dir.filePath("Meas/"));
    const QString out = dir.filePath("export.txt");
    const QLocale locale(QLocale::German, QLocale::Germany);

    // Cold: the tables are decoded as when the job was just opened.
    localsql::clearKeptTables();
    const bench::Span cold =
        bench::timed([&] { WriteJobText(dbJob, dbMeas, job.nr, out, locale); });
    const auto bytes = QFileInfo(out).size();
    std::printf(
        "export, tables decoded first: %.0f ms wall, %.0f ms CPU (%lld bytes; target 2000 ms)\n",
        cold.wall, cold.cpu, static_cast<long long>(bytes));

    // Warm: the tables are kept, as after a view of the job has read them.
    bench::Span best{1e300, 1e300};
    for (int round = 0; round < 3; ++round) {
        const bench::Span s =
            bench::timed([&] { WriteJobText(dbJob, dbMeas, job.nr, out, locale); });
        best = bench::best(best, s);
    }
    std::printf("export, tables kept: %.0f ms wall, %.0f ms CPU (best of 3)\n", best.wall,
                best.cpu);
    return 0;
}
