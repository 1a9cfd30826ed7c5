#include "overview/installation_dump.h"

#include <gtest/gtest.h>
#include <QFile>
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

// The demo's jobs that have a measurement table.
std::vector<const demo::DemoJob*> jobsWithTable(const std::vector<demo::DemoJob>& jobs) {
    std::vector<const demo::DemoJob*> out;
    for (const demo::DemoJob& job : jobs) {
        if (job.hasMeasurementTable) {
            out.push_back(&job);
        }
    }
    return out;
}

// A measurement table of the job replaced by rows of other field types than the demo's.
void replaceTable(const QString& folder, const demo::DemoJob& job,
                  const std::vector<paradox::WriteField>& fields,
                  const std::vector<std::vector<paradox::Value>>& rows) {
    paradox::WriteOptions options;
    options.password = kTablePassword;
    paradox::TableWriter writer(demo::measurementTablePath(folder, job).toStdString(), fields,
                                options);
    for (const auto& row : rows) {
        writer.addRow(row);
    }
    writer.finish();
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
    const std::vector<const demo::DemoJob*> withTable = jobsWithTable(jobs);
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

namespace {

// Every table of a database, its schema and its rows with their types, as one text.
std::string contents(const QString& path) {
    overview::SqliteFile db(path, false);
    std::string out;
    std::vector<std::string> tables;
    {
        overview::Statement schema(db,
                                   "SELECT type, name, sql FROM sqlite_master ORDER BY type, name");
        while (schema.step()) {
            out += schema.text(0).toStdString() + " " + schema.text(1).toStdString() + ": " +
                   schema.text(2).toStdString() + "\n";
            if (schema.text(0) == "table") {
                tables.push_back(schema.text(1).toStdString());
            }
        }
    }
    for (const std::string& table : tables) {
        overview::Statement columns(db, "SELECT name FROM pragma_table_info('" + table + "')");
        std::string quoted = "quote(rowid)";
        while (columns.step()) {
            quoted += " || ',' || quote(\"" + columns.text(0).toStdString() + "\")";
        }
        overview::Statement rows(db, "SELECT " + quoted + " FROM " + table + " ORDER BY rowid");
        while (rows.step()) {
            out += table + " " + rows.text(0).toStdString() + "\n";
        }
    }
    // The index's entries in its own order.
    overview::Statement index(db,
                              "SELECT quote(job_nr), quote(MK), quote(FeldNr), rowid FROM "
                              "measurement INDEXED BY measurement_job_strip_field ORDER BY "
                              "job_nr, MK, FeldNr, rowid");
    while (index.step()) {
        out += "index " + index.text(0).toStdString() + "," + index.text(1).toStdString() + "," +
               index.text(2).toStdString() + "," + index.text(3).toStdString() + "\n";
    }
    overview::Statement check(db, "PRAGMA integrity_check");
    check.step();
    out += "integrity " + check.text(0).toStdString() + "\n";
    return out;
}

}  // namespace

// The rows written straight into the database's pages give the database SQLite gives when it
// inserts them: the same values of the same types (a number in a column that holds text, a
// text in a column that holds numbers, a whole real in a whole-number column), the same
// columns met late, the same index entries, and a database that passes SQLite's integrity
// check. Where a strip is no whole number, the index is left to SQLite on both roads.
TEST(InstallationDump, PagesAndSqliteGiveTheSameDatabase) {
    using paradox::FieldType;
    using paradox::Value;
    for (const bool textStrip : {false, true}) {
        SCOPED_TRACE(textStrip ? "a strip given as text" : "whole-number strips");
        QTemporaryDir dir;
        const QString folder = dir.path() + "/inst/";
        const std::vector<demo::DemoJob> jobs = writeSmallDemo(folder);
        const std::vector<const demo::DemoJob*> withTable = jobsWithTable(jobs);
        ASSERT_GE(withTable.size(), 4u);
        std::vector<std::vector<Value>> rows;
        for (int r = 0; r < 300; ++r) {
            const std::string texts[] = {"12", "x", " 7", "3.25", "", "1e3"};
            rows.push_back({Value::ofInteger(500 - r),
                            textStrip && r % 50 == 3 ? Value::ofText("a")
                                                     : Value::ofText(std::to_string(r % 4)),
                            Value::ofInteger(r % 9),
                            r % 11 == 0 ? Value::null() : Value::ofText(texts[r % 6]),
                            Value::ofReal(r % 3 == 0 ? double(r) : r + 0.5),
                            Value::ofInteger(r * 7), Value::ofText("note " + std::to_string(r))});
        }
        // The second job's table: MK as text, meas as text, rif as a real, two more columns.
        replaceTable(folder, *withTable[1],
                     {{"BogenNr", FieldType::Long},
                      {"MK", FieldType::Alpha, 4},
                      {"FeldNr", FieldType::Short},
                      {"meas", FieldType::Alpha, 8},
                      {"rif", FieldType::Number},
                      {"Extra", FieldType::Long},
                      {"Note", FieldType::Memo, 10}},
                     rows);
        // The third: no table at all; the fourth: a damaged one.
        QFile::remove(demo::measurementTablePath(folder, *withTable[2]));
        {
            QFile damaged(demo::measurementTablePath(folder, *withTable[3]));
            ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
            ASSERT_TRUE(damaged.resize(damaged.size() / 2 + 1));
        }

        const QString store = dir.path() + "/store.sqlite";
        const QString byPages = dir.path() + "/pages.sqlite";
        const QString bySqlite = dir.path() + "/sqlite.sqlite";
        const overview::DumpResult pages =
            overview::dumpInstallation(folder, byPages, {}, store, overview::DumpRoad::Pages);
        const overview::DumpResult sqlite =
            overview::dumpInstallation(folder, bySqlite, {}, store, overview::DumpRoad::Sqlite);
        EXPECT_EQ(pages.rows, sqlite.rows);
        EXPECT_EQ(pages.tables, sqlite.tables);
        // The two taken away here, and any the demo has without a table.
        EXPECT_GE(pages.skipped.size(), 2u);
        EXPECT_EQ(pages.skipped.size(), sqlite.skipped.size());
        const std::string expected = contents(bySqlite);
        EXPECT_NE(expected.find("integrity ok"), std::string::npos);
        EXPECT_NE(expected.find("'x'"), std::string::npos);  // a text kept in a number column
        // Told as the first line that differs: the contents run to thousands of lines.
        const std::string got = contents(byPages);
        std::size_t at = 0;
        while (at < got.size() && at < expected.size() && got[at] == expected[at]) {
            ++at;
        }
        const std::size_t line = expected.rfind('\n', at == 0 ? 0 : at - 1);
        const std::size_t from = line == std::string::npos ? 0 : line + 1;
        EXPECT_EQ(got.substr(from, got.find('\n', from) - from),
                  expected.substr(from, expected.find('\n', from) - from));
        EXPECT_EQ(got.size(), expected.size());
    }
}
