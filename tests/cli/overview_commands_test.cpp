// ostrel-cli overview and dump, run as programs on the small demo installation.
#include <gtest/gtest.h>

#include "support/cli_runner.h"
#include "support/small_demo.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <map>

#include "demo/demo_installation.h"

namespace {

// Writes the small demo installation into a private temporary folder and points the cache folder
// inside it, so the summary store stays in the test's folder. jobs lists the jobs the demo wrote.
class CliOverview : public ::testing::Test {
protected:
    void SetUp() override {
        // The summary store goes to the cache folder: a private one for the test.
        qputenv("XDG_CACHE_HOME", (tmp.path() + "/cache").toUtf8());
        // The trailing slash lets later code form paths as folder + "Meas".
        folder = tmp.path() + "/inst/";
        jobs = writeSmallDemo(folder);
    }
    // Removes the variable set in SetUp.
    void TearDown() override { qunsetenv("XDG_CACHE_HOME"); }

    // Every file of the installation with its size and modification time.
    std::map<QString, QString> snapshot() const {
        // Keys are paths and values are size plus modification time in milliseconds. Folders are
        // included, so a new file or folder anywhere in the installation changes the map.
        std::map<QString, QString> files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            files[info.filePath()] = QString::number(info.size()) + " " +
                                     QString::number(info.lastModified().toMSecsSinceEpoch());
        }
        return files;
    }

    QTemporaryDir tmp;
    QString folder;
    std::vector<demo::DemoJob> jobs;
};

TEST_F(CliOverview, ListsEveryJobReadingTheInstallationWhereItLies) {
    const auto before = snapshot();
    const CliRun r = runCli({"overview", folder});
    EXPECT_EQ(snapshot(), before);  // nothing written into the installation
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    // Expects one header line plus one line per job.
    ASSERT_EQ(lines.size(), int(jobs.size()) + 1) << r.err.toStdString();
    EXPECT_EQ(lines[0],
              "nr\tjob\tcode\tcustomer\tstart\tsheets\tlength\trows\tout_of_alarm_share\t"
              "solid_out_of_alarm_share\thalftone_out_of_alarm_share\tworst_field\t"
              "min_solid_cpk\tdensity_verdict\tdotarea_verdict");
    // The demo's job without a measurement table: its row without figures, the reason on
    // standard error and status 1 at the end.
    EXPECT_EQ(r.exitCode, 1);
    int withoutFigures = 0;
    for (const demo::DemoJob& job : jobs) {
        const QString nr = QString::number(job.nr);
        // Each row is found by its first field, the job number, so the check does not depend on
        // row order.
        const auto line = std::find_if(lines.begin() + 1, lines.end(), [&](const QString& l) {
            return l.section('\t', 0, 0) == nr;
        });
        ASSERT_NE(line, lines.end()) << job.nr;
        const QStringList f = line->split('\t');
        // Each row has 15 fields, matching the header.
        ASSERT_EQ(f.size(), 15);
        EXPECT_EQ(f[2].toStdString(), job.code);
        if (!job.hasMeasurementTable) {
            ++withoutFigures;
            // Fields 5 onward, from sheets through the verdicts, must all be empty for the job
            // without a table.
            EXPECT_EQ(f.mid(5).join(""), "");
            EXPECT_TRUE(r.err.contains(QString::fromStdString(job.code))) << r.err.toStdString();
        } else {
            // Field 7 is rows and field 6 is length.
            EXPECT_GT(f[7].toInt(), 0);
            // Feet are the metres times 3.28084.
            EXPECT_FALSE(f[6].isEmpty());
        }
    }
    // The demo has exactly one job without a measurement table.
    EXPECT_EQ(withoutFigures, 1);

    const CliRun feet = runCli({"overview", folder, "--feet"});
    const QStringList feetLines = feet.out.split('\n', Qt::SkipEmptyParts);
    // Lines are compared by index, so both runs must list the jobs in the same order.
    ASSERT_EQ(feetLines.size(), lines.size());
    for (int i = 1; i < lines.size(); ++i) {
        const QString m = lines[i].section('\t', 6, 6);
        if (!m.isEmpty()) {
            // The tolerance is one millionth of the metres value: a length of 100 must read within
            // 0.0001 of 328.084.
            EXPECT_NEAR(feetLines[i].section('\t', 6, 6).toDouble(), m.toDouble() * 3.28084,
                        1e-6 * m.toDouble());
        }
    }
}

// The database's count and sums per job equal those of ostrel-cli query on each job's
// measurement table; the job without a table is reported and skipped.
TEST_F(CliOverview, DumpHoldsEveryTableWithTheSameCountsAndSums) {
    // The database goes into tmp beside the installation, never into it.
    const QString out = tmp.path() + "/press.sqlite";
    const auto before = snapshot();
    const CliRun r = runCli({"dump", folder, out});
    EXPECT_EQ(snapshot(), before);
    // The status is 1 because the job without a table is skipped, and the message says so.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("skipped")) << r.err.toStdString();
    // Only the database file may remain, with no journal or temporary file; folders are not
    // counted.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"press.sqlite"});

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(out.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    // Runs one query and returns its first row with the columns joined by tabs, NULL as an empty
    // value. Returns an empty string when there is no row.
    auto ask = [db](const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sql;
        QStringList values;
        if (st && sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                values << (t ? QString::fromUtf8(t) : QString());
            }
        }
        sqlite3_finalize(st);
        return values.join('\t');
    };
    EXPECT_EQ(ask("SELECT count(*) FROM job"), QString::number(jobs.size()));
    EXPECT_EQ(ask("SELECT count(*) FROM overview_job"), QString::number(jobs.size()));
    // Exactly one index must have SQL ending in job_nr, "MK", "FeldNr".
    EXPECT_EQ(ask("SELECT count(*) FROM sqlite_master WHERE type='index' AND "
                  "sql LIKE '%(job_nr,\"MK\",\"FeldNr\")'"),
              "1");
    const std::string sums =
        "count(*), sum(meas), sum(rif), sum(alarm), sum(prealarm), "
        "sum(BogenNr), sum(MK), sum(FeldNr)";
    for (const demo::DemoJob& job : jobs) {
        SCOPED_TRACE(job.code);
        const QString dumped =
            ask("SELECT " + sums + " FROM measurement WHERE job_nr=" + std::to_string(job.nr));
        if (!job.hasMeasurementTable) {
            // The skipped job has no rows in measurement, so its count is 0.
            EXPECT_TRUE(dumped.startsWith("0\t"));
            continue;
        }
        const CliRun q =
            runCli({"query", folder + "Meas",
                    QString::fromStdString("SELECT " + sums + " FROM '" + job.code + "'"),
                    "--password", "tamblex"});
        ASSERT_EQ(q.exitCode, 0) << q.err.toStdString();
        EXPECT_EQ(dumped, q.out.split('\n', Qt::SkipEmptyParts).value(1));
    }
    sqlite3_close(db);
}

}  // namespace
