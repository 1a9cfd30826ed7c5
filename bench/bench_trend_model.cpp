// Speed of the trend and alarm figures on the large demo job (4 strips x 64 fields x 5,000
// scans = 1,280,000 measurement rows): the rows of all 256 fields loaded through the data
// module and their trend series computed, and each kind of alarm loaded and walked. Each
// figure includes its queries. Prints its figures; asserts nothing. Wall time and the
// process's CPU time are given side by side: on a shared machine the wall time also holds
// the time other programs had the cores.

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "bench_clock.h"
#include "demo/demo_installation.h"
#include "figures/alarm_model.h"
#include "figures/trend_model.h"
#include "jobdata/data_module.h"
#include "jobdata/load_job_state.h"
#include "jobdata/open_job/open_job.h"
#include "jobdata/open_job/query_values.h"
#include "jobdata/viewer_open_job.h"
#include "platform/localsql/connection.h"
#include "platform/localsql/table_cache.h"
#include "settings/viewer_state.h"

namespace {

// The process's resident memory (VmRSS) in KiB; 0 where /proc cannot tell.
long residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').front().toLong();
        }
    }
    return 0;
}

using bench::best;
using bench::since;
using bench::Span;
using bench::Stamp;

struct TrendRound {
    std::size_t windows = 0;
    std::size_t points = 0;
    std::size_t seriesBytes = 0;  // the vectors of every TrendSeries
    double checksum = 0;
};

// What command 3 asks of the model for every field of every strip.
TrendRound allTrends() {
    TrendRound round;
    for (int s = 1; s <= 4; ++s) {
        for (int f = 1; f <= 64; ++f) {
            const TrendResult result = trendOfField(OpenViewerJob(), s, f);
            if (result.status != TrendStatus::Loaded) {
                continue;
            }
            const TrendSeries& series = result.series;
            ++round.windows;
            round.points += series.pointCount();
            round.seriesBytes += series.pointCount() * (7 * sizeof(double) + sizeof(std::uint32_t) +
                                                        sizeof(std::int32_t));
            round.checksum += series.maximum + series.measured.back();
        }
    }
    return round;
}

// One alarm window's loading: its rows read, then walked. load and walk receive the times.
AlarmSeries oneAlarm(std::int32_t kind, Span& load, Span& walk) {
    Stamp t0;
    const OpenJob& job = OpenViewerJob();
    load = since(t0);
    t0 = Stamp();
    AlarmSeries series = alarmOfJob(job, kind).series;
    walk = since(t0);
    return series;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString folder = dir.path() + "/";
    demo::DemoOptions options;
    options.size = demo::DemoSize::Large;
    options.storedReports = false;
    Stamp t0;
    demo::writeDemoInstallation(folder, options);
    std::printf("large demo installation written in %.0f ms\n", since(t0).wall);

    // The large job, read where the demo wrote it.
    const demo::DemoJob job = demo::demoJobs(options).back();
    TdatMod* dm = CreateDataModule();
    viewerState().JobDataPath = folder;
    dm->DataModuleCreate();
    {
        localsql::Query row(dm->dbJob, "SELECT * FROM Job WHERE Nr=" + std::to_string(job.nr));
        if (!row.next()) {
            std::fprintf(stderr, "job %d missing\n", job.nr);
            return 1;
        }
        FillJobState(0, folder, currentRow(row));
    }
    {
        // The open job built as the job dialog's confirmation builds it, its table decoded
        // cold: the growth of the resident memory against the measurement table's file.
        localsql::Query row(dm->dbJob, "SELECT * FROM Job WHERE Nr=" + std::to_string(job.nr));
        row.next();
        const JobRow jobRow = currentRow(row);
        row.close();
        localsql::clearKeptTables();
        const long before = residentKiB();
        t0 = Stamp();
        OpenJob open = buildOpenJob(folder, jobRow, 0);
        const Span built = since(t0);
        // What the decoding used for a while and freed goes back to the system first.
        malloc_trim(0);
        const long after = residentKiB();
        const double fileKiB =
            double(QFileInfo(folder + "Meas/" + QString::fromStdString(job.code) + ".DB").size()) /
            1024.0;
        std::printf(
            "open job built (table decoded, %zu rows): %.1f ms wall; resident memory grew by "
            "%ld KiB = %.2f x the measurement table file (%.0f KiB; target at most 1.5)\n",
            open.measurements ? open.measurements->rowCount() : std::size_t(0), built.wall,
            after - before, double(after - before) / fileKiB, fileKiB);
        // The index by strip and field, built on first use, belongs to the open job as well.
        const long beforeIndex = residentKiB();
        if (open.measurements) {
            open.measurements->rowsOf(0, 0);
        }
        const long afterIndex = residentKiB();
        std::printf(
            "index by strip and field: %ld KiB more; decoded rows + index %.2f x the "
            "file (target at most 1.5)\n",
            afterIndex - beforeIndex, double(afterIndex - before) / fileKiB);
    }
    std::printf("job %d %s: %lld measurement rows\n", job.nr, job.code.c_str(),
                static_cast<long long>(job.rowCount()));

    // Cold: the first loading decodes the table file and builds the index on MK/feldNr.
    localsql::clearKeptTables();
    t0 = Stamp();
    TrendRound round = allTrends();
    Span cold = since(t0);
    std::printf(
        "256 fields, rows loaded + trend series, table decode included: %.1f ms wall, %.1f ms "
        "CPU (%zu windows, %zu points)\n",
        cold.wall, cold.cpu, round.windows, round.points);

    Span warm{1e300, 1e300};
    for (int r = 0; r < 3; ++r) {
        t0 = Stamp();
        round = allTrends();
        warm = best(warm, since(t0));
    }
    std::printf(
        "256 fields, rows loaded + trend series, kept table: %.1f ms wall, %.1f ms CPU (best of "
        "3; %.1f ms per window)\n",
        warm.wall, warm.cpu, warm.wall / double(std::max<std::size_t>(round.windows, 1)));
    std::printf("trend series held per window: %.0f bytes on average (%zu points)\n",
                double(round.seriesBytes) / double(std::max<std::size_t>(round.windows, 1)),
                round.points / std::max<std::size_t>(round.windows, 1));

    {
        // The loading part: the open job built from the decoded table (kept) and the
        // 256 trend results computed on it, the view's opening (job row read again) once.
        localsql::Query row(dm->dbJob, "SELECT * FROM Job WHERE Nr=" + std::to_string(job.nr));
        row.next();
        const JobRow jobRow = currentRow(row);
        row.close();
        Span part{1e300, 1e300}, results{1e300, 1e300};
        std::size_t points = 0;
        for (int r = 0; r < 3; ++r) {
            points = 0;
            t0 = Stamp();
            OpenJob open = buildOpenJob(folder, jobRow, 0);
            openJobForView(open, dm->dbJob, dm->dbMeas);
            const Stamp t1;
            // As command 3 asks: the rows of every checked field gathered at once.
            std::vector<TrendBatch::Field> fields;
            for (int s = 1; s <= 4; ++s) {
                for (int f = 1; f <= 64; ++f) {
                    fields.emplace_back(s, f);
                }
            }
            const TrendBatch batch(open, fields);
            for (const auto& [s, f] : fields) {
                points += batch.trendOf(s, f).series.pointCount();
            }
            results = best(results, since(t1));
            part = best(part, since(t0));
        }
        std::printf(
            "loading part: open job built from the decoded table + 256 trend results: "
            "%.1f ms wall, %.1f ms CPU (of it the 256 results %.1f ms wall; best of 3; "
            "target at most 100 ms; %zu points)\n",
            part.wall, part.cpu, results.wall, points);
    }

    const struct {
        const char* name;
        std::int32_t kind;
    } kinds[] = {{"density", kDensityAlarm}, {"dot area", kDotAreaAlarm}};
    for (const auto& k : kinds) {
        localsql::clearKeptTables();
        Span load, walk;
        AlarmSeries series = oneAlarm(k.kind, load, walk);
        const Span first{load.wall + walk.wall, load.cpu + walk.cpu};
        Span kept{1e300, 1e300}, keptLoad{1e300, 1e300}, keptWalk{1e300, 1e300};
        for (int r = 0; r < 3; ++r) {
            series = oneAlarm(k.kind, load, walk);
            kept = best(kept, {load.wall + walk.wall, load.cpu + walk.cpu});
            keptLoad = best(keptLoad, load);
            keptWalk = best(keptWalk, walk);
        }
        std::printf(
            "%s alarm, rows loaded + walk: %.1f ms wall, %.1f ms CPU with the table decode; "
            "%.1f ms wall, %.1f ms CPU on the kept table (best of 3; target 300 ms; of it the "
            "query %.1f ms CPU, the walk %.1f ms CPU; %zu points, %s)\n",
            k.name, first.wall, first.cpu, kept.wall, kept.cpu, keptLoad.cpu, keptWalk.cpu,
            series.pointCount(), series.scanPassed ? "passed" : "failed");
    }
    return 0;
}
