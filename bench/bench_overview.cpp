// Speed of the job overview and of the installation dump on an installation of 2,000 demo
// jobs at the demo's typical sizes (ostrel-cli demo --jobs 2000): the first build of the
// summary store, reopening it with nothing changed and with one table changed, the longest
// stretch between two chances to cancel, and the dump's rows a second and size against the
// table files. Prints its figures; asserts nothing. Wall and CPU time side by side: on a
// shared machine the wall time also holds the time other programs had the cores.
//
//   bench_overview [INSTALLATION] [--builds N]
//
// INSTALLATION defaults to a demo written once into the build tree. With --builds, only N
// first builds are measured (for a profiler).

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <thread>

#include "bench_clock.h"
#include "demo/demo_installation.h"
#include "overview/installation_dump.h"
#include "overview/overview_store.h"
#include "platform/localsql/table_cache.h"

namespace {

qint64 folderBytes(const QString& folder) {
    qint64 bytes = 0;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        bytes += QFileInfo(it.next()).size();
    }
    return bytes;
}

// Reads every file under folder once; the bytes read.
qint64 readEveryFile(const QString& folder) {
    qint64 bytes = 0;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly)) {
            while (!f.atEnd()) {
                bytes += f.read(1 << 20).size();
            }
        }
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    QString installation;
    int builds = 3;
    bool buildsOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--builds" && i + 1 < argc) {
            builds = std::max(1, QByteArray(argv[++i]).toInt());
            buildsOnly = true;
        } else {
            installation = QString::fromLocal8Bit(argv[i]);
        }
    }
    if (installation.isEmpty()) {
        installation = QStringLiteral(OSTREL_BINARY_DIR "/bench-data/press-2000");
        if (!QFileInfo::exists(installation + "/Data/job.db")) {
            demo::DemoOptions options;
            options.size = demo::DemoSize::Typical;
            options.jobCount = 2000;
            options.storedReports = false;
            const bench::Stamp s;
            demo::writeDemoInstallation(installation, options);
            std::printf("wrote the demo installation in %.0f ms\n", bench::since(s).wall);
        }
    }
    QTemporaryDir dir;
    const QString storeFile = dir.filePath("store.sqlite");
    std::printf("installation %s, %u hardware threads\n", installation.toUtf8().constData(),
                std::thread::hardware_concurrency());

    // The files are read once first, so that every build measures decoding and computing,
    // not the disk: the page cache would otherwise hold a varying part of the installation.
    const qint64 installationBytes = readEveryFile(installation);

    // First build: every table decoded and its figures computed and stored, each build into
    // a new store; the best and the slowest reported.
    double longestGap = 0;
    overview::UpdateResult first;
    bench::Span build{1e300, 1e300};
    double slowest = 0;
    for (int run = 0; run < builds; ++run) {
        QFile::remove(storeFile);
        localsql::clearKeptTables();
        overview::OverviewStore store(installation, storeFile);
        bench::Clock::time_point last = bench::Clock::now();
        const bench::Stamp s;
        first = store.update([&](int, int) {
            const auto now = bench::Clock::now();
            longestGap =
                std::max(longestGap, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
            return true;
        });
        const bench::Span span = bench::since(s);
        build = bench::best(build, span);
        slowest = std::max(slowest, span.wall);
    }
    std::int64_t rows = 0;
    {
        overview::OverviewStore store(installation, storeFile);
        for (const overview::OverviewRow& r : store.rows()) {
            rows += r.rows;
        }
    }
    std::printf(
        "first build (%lld bytes of files read beforehand): %d jobs, %lld rows in %.0f ms wall "
        "(%.0f ms CPU) at best of %d, %.0f ms wall at worst: %.2f million rows/s wall, %.2f "
        "million rows/s CPU\n",
        static_cast<long long>(installationBytes), first.computed, static_cast<long long>(rows),
        build.wall, build.cpu, builds, slowest, double(rows) / build.wall / 1e3,
        double(rows) / build.cpu / 1e3);
    std::printf("longest stretch between two chances to cancel: %.1f ms\n", longestGap);
    if (buildsOnly) {
        return 0;
    }

    // Reopening with nothing changed: open the store, compare every job's key, read the list.
    bench::Span reopen{1e300, 1e300};
    for (int i = 0; i < 5; ++i) {
        const bench::Stamp s;
        overview::OverviewStore store(installation, storeFile);
        const overview::UpdateResult r = store.update();
        const auto list = store.rows();
        reopen = bench::best(reopen, bench::since(s));
        if (r.computed != 0 || list.size() != std::size_t(first.jobs)) {
            std::printf("reopen computed %d jobs?\n", r.computed);
        }
    }
    std::printf("reopen, nothing changed: %.1f ms wall (%.1f ms CPU), best of 5\n", reopen.wall,
                reopen.cpu);

    // One table changed: its modification time moves on.
    QString changed;
    {
        QDirIterator it(installation + "/Meas", {"*.DB"}, QDir::Files);
        changed = it.hasNext() ? it.next() : QString();
    }
    if (!changed.isEmpty()) {
        QFile f(changed);
        f.open(QIODevice::ReadWrite);
        f.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
        f.close();
        localsql::clearKeptTables();
        const bench::Stamp s;
        overview::OverviewStore store(installation, storeFile);
        const overview::UpdateResult r = store.update();
        const auto list = store.rows();
        const bench::Span one = bench::since(s);
        std::printf(
            "reopen, one table changed (%s, %lld bytes): %d computed in %.1f ms wall "
            "(%.1f ms CPU)\n",
            QFileInfo(changed).fileName().toUtf8().constData(),
            static_cast<long long>(QFileInfo(changed).size()), r.computed, one.wall, one.cpu);
    }

    // The dump.
    const QString out = dir.filePath("press.sqlite");
    localsql::clearKeptTables();
    const bench::Stamp s;
    const overview::DumpResult dumped =
        overview::dumpInstallation(installation, out, {}, storeFile);
    const bench::Span dump = bench::since(s);
    const qint64 tables = folderBytes(installation + "/Data") + folderBytes(installation + "/Meas");
    const qint64 database = QFileInfo(out).size();
    std::printf(
        "dump: %lld rows of %d tables in %.0f ms wall (%.0f ms CPU): %.2f million rows/s "
        "wall, %.2f CPU; database %lld bytes, table files %lld bytes, ratio %.2f\n",
        static_cast<long long>(dumped.rows), dumped.tables, dump.wall, dump.cpu,
        double(dumped.rows) / dump.wall / 1e3, double(dumped.rows) / dump.cpu / 1e3,
        static_cast<long long>(database), static_cast<long long>(tables),
        double(database) / double(tables));
    return 0;
}
