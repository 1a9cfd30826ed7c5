#pragma once
// An installation as one SQLite database: the job table (table job, memos as text), every
// measurement table in one table measurement (the union of their columns, NULL where a
// job's table lacks one, plus job_nr), the overview's tables (overview_job,
// overview_field) and an index on (job_nr, MK, FeldNr). The installation is only read.

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace overview {

struct DumpProblem {
    std::int32_t nr = 0;
    QString code;
    QString reason;
};

struct DumpResult {
    int jobs = 0;
    int tables = 0;                    // measurement tables written
    std::int64_t rows = 0;             // measurement rows written
    std::vector<DumpProblem> skipped;  // measurement tables missing or damaged
};

// How the measurement rows reach the database: straight into its pages (the table and index
// built page by page, where the first table has the index's columns), or each table's rows
// inserted through SQLite. Both give the same database content.
enum class DumpRoad { Pages, Sqlite };

// Told after each job: done of total.
using DumpProgress = std::function<void(int done, int total)>;

// Writes the database to output through a temporary file in its folder, renamed over
// output when complete. storeFile: the overview's summary store to bring up to date and
// copy from (OverviewStore::storePath by default). Raises ostrel::Error when the job table
// cannot be read or the output cannot be written (nothing is left behind then); a
// measurement table that cannot be read is skipped and listed in the result.
DumpResult dumpInstallation(const QString& installationFolder, const QString& output,
                            const DumpProgress& progress = {}, const QString& storeFile = {},
                            DumpRoad measurementRoad = DumpRoad::Pages);

}  // namespace overview
