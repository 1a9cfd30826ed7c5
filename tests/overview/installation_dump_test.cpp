#include "overview/installation_dump.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include <optional>
#include <string>
#include <vector>

#include "demo/demo_installation.h"
#include "jobdata/data_module.h"
#include "overview/sqlite_file.h"
#include "platform/paradox/table.h"
#include "support/small_demo.h"

namespace {

// One row of a measurement table as the dump holds it: nullopt for NULL.
using DumpedRow = std::vector<std::optional<std::int64_t>>;

std::vector<DumpedRow> dumpedRows(overview::SqliteFile& db, const std::string& sql, int columns) {
    overview::Statement st(db, sql);
    std::vector<DumpedRow> rows;
    while (st.step()) {
        DumpedRow row;
        for (int c = 0; c < columns; ++c) {
            row.push_back(st.isNull(c) ? std::nullopt : std::optional(st.integer(c)));
        }
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

// The measurement rows lie job by job in job-table order, each job's rows in stored order;
// a column a job's table lacks is NULL for its rows, and a table's own NULLs stay NULL.
// One job's table is replaced by one of another layout: fewer columns, one named in other
// case, one more column, and enough rows to fill several statements and leave some over.
TEST(InstallationDump, KeepsTheRowOrderAndTheNullsOfEveryTable) {
    QTemporaryDir dir;
    const QString folder = dir.path() + "/inst/";
    const std::vector<demo::DemoJob> jobs = writeSmallDemo(folder);
    std::vector<const demo::DemoJob*> withTable;
    for (const demo::DemoJob& job : jobs) {
        if (job.hasMeasurementTable) {
            withTable.push_back(&job);
        }
    }
    ASSERT_GE(withTable.size(), 3u);
    const demo::DemoJob* other = withTable[1];

    constexpr int kRows = 150;
    const std::int64_t firstDay = paradox::daysFromCivil(2024, 2, 28);
    {
        paradox::TableWriter writer(demo::measurementTablePath(folder, *other).toStdString(),
                                    {{"BogenNr", paradox::FieldType::Long},
                                     {"feldnr", paradox::FieldType::Short},
                                     {"MK", paradox::FieldType::Short},
                                     {"meas", paradox::FieldType::Short},
                                     {"Day", paradox::FieldType::Date}});
        for (int r = 0; r < kRows; ++r) {
            writer.addRow({paradox::Value::ofInteger(1000 - r), paradox::Value::ofInteger(r % 7),
                           paradox::Value::ofInteger(r % 4),
                           r % 13 == 0 ? paradox::Value::null() : paradox::Value::ofInteger(r * 3),
                           paradox::Value::ofDate(firstDay + r)});
        }
        writer.finish();
    }

    const QString out = dir.path() + "/press.sqlite";
    const overview::DumpResult result =
        overview::dumpInstallation(folder, out, {}, dir.path() + "/store.sqlite");
    EXPECT_EQ(result.tables, int(withTable.size()));

    overview::SqliteFile db(out, false);
    // Runs of job_nr in rowid order: every job with a table once, in job-table order.
    std::vector<std::int64_t> runs;
    for (const DumpedRow& row :
         dumpedRows(db, "SELECT job_nr FROM measurement ORDER BY rowid", 1)) {
        if (runs.empty() || runs.back() != row[0]) {
            runs.push_back(*row[0]);
        }
    }
    std::vector<std::int64_t> expectedRuns;
    for (const demo::DemoJob* job : withTable) {
        expectedRuns.push_back(job->nr);
    }
    EXPECT_EQ(runs, expectedRuns);

    // A demo job's rows in the order of its table file.
    const demo::DemoJob& first = *withTable[0];
    const auto table = paradox::readTable(demo::measurementTablePath(folder, first).toStdString(),
                                          {{kTablePassword}, true});
    const paradox::TableInfo& info = table->info();
    const std::vector<std::string> names = {"MK", "FeldNr", "BogenNr", "meas", "ScanNr"};
    std::vector<DumpedRow> stored;
    for (std::size_t r = 0; r < table->rowCount(); ++r) {
        DumpedRow row;
        for (const std::string& name : names) {
            const paradox::Column& c = table->column(std::size_t(info.fieldIndex(name)));
            row.push_back(c.isNull(r) ? std::nullopt : std::optional(c.integer(r)));
        }
        stored.push_back(row);
    }
    EXPECT_EQ(dumpedRows(db,
                         "SELECT MK, FeldNr, BogenNr, meas, ScanNr FROM measurement WHERE job_nr=" +
                             std::to_string(first.nr) + " ORDER BY rowid",
                         5),
              stored);
    // The column only the replaced table has is NULL for the demo's tables.
    EXPECT_EQ(db.integer("SELECT count(*) FROM measurement WHERE Day IS NOT NULL AND job_nr<>" +
                         std::to_string(other->nr)),
              0);

    // The replaced table: its own values and NULLs in stored order, NULL for the columns it
    // lacks, its date as text.
    std::vector<DumpedRow> expected;
    for (int r = 0; r < kRows; ++r) {
        expected.push_back({r % 4, r % 7, 1000 - r,
                            r % 13 == 0 ? std::nullopt : std::optional<std::int64_t>(r * 3),
                            std::nullopt, std::nullopt, std::nullopt});
    }
    EXPECT_EQ(dumpedRows(db,
                         "SELECT MK, FeldNr, BogenNr, meas, ScanNr, rif, alarm FROM measurement "
                         "WHERE job_nr=" +
                             std::to_string(other->nr) + " ORDER BY rowid",
                         7),
              expected);
    overview::Statement days(db, "SELECT Day FROM measurement WHERE job_nr=" +
                                     std::to_string(other->nr) + " ORDER BY rowid");
    ASSERT_TRUE(days.step());
    EXPECT_EQ(days.text(0), "2024-02-28");
    ASSERT_TRUE(days.step());
    EXPECT_EQ(days.text(0), "2024-02-29");
    EXPECT_EQ(db.integer("SELECT count(*) FROM sqlite_master WHERE type='index' AND sql LIKE "
                         "'%ON measurement(job_nr,\"MK\",\"FeldNr\")'"),
              1);
}
