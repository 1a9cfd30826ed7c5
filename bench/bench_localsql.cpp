// Speed of the SQL binding on a measurement table of 1,280,000 rows (4 strips x 64 fields
// x 5,000 scans): the 256 trend queries of one job, stepped to the last row with every
// column read, and the alarm view's Min/Max query. Prints its figures; asserts nothing.

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/localsql/connection.h"
#include "platform/localsql/table_cache.h"
#include "platform/paradox/table.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs the 256 trend queries; returns the rows seen and adds every value into checksum.
std::size_t trendQueries(localsql::Connection& conn, const std::string& code, std::int64_t& checksum) {
    std::size_t rows = 0;
    for (int s = 0; s < 4; ++s) {
        for (int f = 0; f < 64; ++f) {
            localsql::Query q(conn, "select * from '" + code + "' where MK=" + std::to_string(s) +
                                        " and feldNr=" + std::to_string(f));
            while (q.next()) {
                for (std::size_t c = 0; c < q.columnCount(); ++c) checksum += q.value(c).integer;
                ++rows;
            }
        }
    }
    return rows;
}

}  // namespace

int main() {
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString folder = dir.path() + "/Meas/";
    QDir().mkpath(folder);
    const std::string code = "A12";
    const std::string path = (folder + "A12.DB").toStdString();
    auto t0 = Clock::now();
    paradox::writeSampleMeasurementTable(path, 4, 64, 5000, 12345);
    const double writeMs = msSince(t0);
    const auto fileBytes = QFileInfo(QString::fromStdString(path)).size();
    std::printf("generated %s: %lld bytes in %.0f ms\n", path.c_str(), static_cast<long long>(fileBytes), writeMs);

    localsql::Connection conn("dbMeas");
    conn.point(folder);
    localsql::setPasswordCheck(false);

    // Cold: the file is decoded, the indexes built and the queries run.
    localsql::clearKeptTables();
    t0 = Clock::now();
    auto kept = localsql::keptTable(path, {});
    const double decodeMs = msSince(t0);
    t0 = Clock::now();
    std::int64_t checksum = 0;
    std::size_t rows = trendQueries(conn, code, checksum);
    const double coldQueriesMs = msSince(t0);
    std::printf("decode of the table file: %.1f ms\n", decodeMs);
    std::printf("256 trend queries, index build included: %.1f ms (%zu rows, checksum %lld)\n",
                coldQueriesMs, rows, static_cast<long long>(checksum));
    std::printf("decode + index build + 256 trend queries: %.1f ms (target 500 ms)\n", decodeMs + coldQueriesMs);

    // Warm: the table and its indexes are kept.
    double best = 1e300;
    for (int round = 0; round < 3; ++round) {
        t0 = Clock::now();
        checksum = 0;
        rows = trendQueries(conn, code, checksum);
        best = std::min(best, msSince(t0));
    }
    std::printf("256 trend queries on the kept table: %.1f ms (best of 3)\n", best);

    best = 1e300;
    std::int64_t lo = 0, hi = 0;
    for (int round = 0; round < 5; ++round) {
        t0 = Clock::now();
        localsql::Query q(conn, "select Min(BogenNr),Max(BogenNr) from '" + code + "'");
        if (q.next()) {
            lo = q.integer(0);
            hi = q.integer(1);
        }
        best = std::min(best, msSince(t0));
    }
    std::printf("select Min(BogenNr),Max(BogenNr): %.1f ms (best of 5; %lld..%lld; target 50 ms)\n", best,
                static_cast<long long>(lo), static_cast<long long>(hi));

    kept = localsql::keptTable(path, {});
    const double ratio = static_cast<double>(kept->memoryBytes()) / static_cast<double>(fileBytes);
    std::printf("kept table in memory: %zu bytes = %.2f x the file size (target 2.00)\n", kept->memoryBytes(), ratio);
    return 0;
}
