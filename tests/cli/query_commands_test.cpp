// ostrel-cli query, run as a program: its rows are the table command's rows.
#include <gtest/gtest.h>

#include "support/cli_runner.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <thread>

#include <signal.h>

#include "demo/demo_installation.h"
#include "platform/paradox/table.h"

namespace {

// Each test gets a new temporary Data folder with a password-protected job.db and a measurement
// table A12.DB, so query output is checked against what the table command prints for the same
// files.
class CliQuery : public ::testing::Test {
protected:
    void SetUp() override {
        folder = tmp.path() + "/Data/";
        QDir().mkpath(folder);
        using paradox::FieldType;
        using paradox::Value;
        paradox::WriteOptions options;
        // Because job.db carries a password, every query that reads Job passes the same
        // --password; the A12 query passes none.
        options.password = "tamblex";
        paradox::TableWriter job((folder + "job.db").toStdString(),
                                 {{"Nr", FieldType::Long, 0},
                                  {"Job", FieldType::Alpha, 20},
                                  {"StartDate", FieldType::Date, 0},
                                  {"StartTime", FieldType::Time, 0},
                                  {"stripecolor1", FieldType::Memo, 10},
                                  {"Price", FieldType::Number, 0}},
                                 options);
        // Row 17 puts a tab into Job and a newline into the memo, so the comparison also covers
        // how query escapes such text; row 18 leaves memo and price null.
        job.addRow({Value::ofInteger(17), Value::ofText("Cover\tA"), Value::ofDate(738000),
                    Value::ofTime(3723000), Value::ofText("1\n-1"), Value::ofReal(2.5)});
        job.addRow({Value::ofInteger(18), Value::ofText("Inlay"), Value::ofDate(738001),
                    Value::ofTime(0), Value::null(), Value::null()});
        job.finish();
        // The file name is upper case while the query names 'a12' in lower case, so finding a
        // table by its name must ignore case.
        demo::writeSampleMeasurementTable((folder + "A12.DB").toStdString(), 2, 3, 4, 7);
    }
    // Returns the non-empty output lines of table, header first; a non-zero exit fails the test
    // but whatever was printed is still returned.
    QStringList tableLines(const QString& file) {
        const CliRun r = runCli({"table", folder + file});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return r.out.split('\n', Qt::SkipEmptyParts);
    }
    QTemporaryDir tmp;
    QString folder;
};

TEST_F(CliQuery, PrintsRowsExactlyAsTheTableCommand) {
    const QStringList job = tableLines("job.db");
    ASSERT_EQ(job.size(), 3);
    CliRun r = runCli({"query", folder, "SELECT * FROM Job WHERE Nr=17", "--password", "tamblex"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Only the Nr=17 row matches, so the whole output must be the table's header and first row,
    // byte for byte.
    EXPECT_EQ(r.out, job[0] + "\n" + job[1] + "\n");

    const QStringList meas = tableLines("A12.DB");
    QString expected = meas[0] + "\n";
    for (const QString& line : meas.mid(1)) {
        // This filter mirrors MK=1 and feldNr=2 only as long as those two columns lead each row of
        // the table output.
        if (line.startsWith("1\t2\t"))
            expected += line + "\n";
    }
    r = runCli({"query", folder, "select * from 'a12' where MK=1 and feldNr=2"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.out.count('\n'), 5);
}

// Each case holds the arguments, the exit status and the text that must end standard error: 2 with
// the usage line for a missing argument, 1 for other failures.
TEST_F(CliQuery, ReportsErrorsAsSentences) {
    struct Case {
        QStringList args;
        int status;
        QString error;
    } cases[] = {
        {{"query", folder, "select * from 'A99'"},
         1,
         "ostrel-cli query: Table \"A99\" not found: there is no file A99.DB in " + folder + ".\n"},
        {{"query", folder, "selec * from Job"},
         1,
         "ostrel-cli query: Near \"selec\": syntax error.\n"},
        {{"query", folder + "job.db", "select * from Job"},
         1,
         "is no folder (query reads the tables of a folder).\n"},
        {{"query", folder},
         2,
         "ostrel-cli query: missing argument (2 expected, 1 given)\n"
         "Usage: ostrel-cli query FOLDER SQL [--password P]\n"},
    };
    for (const Case& c : cases) {
        const CliRun r = runCli(c.args);
        EXPECT_EQ(r.exitCode, c.status);
        EXPECT_TRUE(r.err.endsWith(c.error)) << r.err.toStdString();  // Qt may warn first
        EXPECT_TRUE(r.out.isEmpty());
    }
    // A wrong password fails with status 1, and the message must name the file it failed on.
    const CliRun wrong = runCli({"query", folder, "SELECT * FROM Job", "--password", "nope"});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_TRUE(wrong.err.contains("job.db")) << wrong.err.toStdString();
}

// True once process pid catches SIGINT (its handler is installed), read from /proc.
bool catchesSigint(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // SigCgt is a hexadecimal mask with bit n-1 set for each caught signal n; once the process
        // is gone the open above fails and the answer is false.
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGINT - 1)) & 1;
    }
    return false;
}

// Each refused query must end with status 1 and the given text on standard error.
TEST_F(CliQuery, QueriesFromOutsideAreHeldShort) {
    const struct {
        const char* sql;
        const char* error;
    } refused[] = {
        {"SELECT fts3_tokenizer('simple')", "fts3_tokenizer cannot be used"},
        {"SELECT length(randomblob(200000000))", "too big"},
        {"SELECT length(zeroblob(200000000))", "too big"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.sql);
        const CliRun r = runCli({"query", folder, c.sql});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(c.error)) << r.err.toStdString();
    }
    // Reading stays as it was, recursive queries included.
    const CliRun r =
        runCli({"query", folder,
                "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM n WHERE x<3) "
                "SELECT x, (SELECT count(*) FROM Job) FROM n",
                "--password", "tamblex"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The column header is the expression's own text, and each of the rows x=1..3 counts the two
    // rows of job.db.
    EXPECT_EQ(r.out, "x\t(SELECT count(*) FROM Job)\n1\t2\n2\t2\n3\t2\n");
}

TEST_F(CliQuery, CtrlCStopsARunningQuery) {
    // QProcess rather than runCli, so the test can signal the program while it runs; the recursive
    // query has no end condition and runs until stopped.
    QProcess p;
    p.start(QStringLiteral(OSTREL_CLI_PATH),
            {"query", folder,
             "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM n) SELECT count(*) "
             "FROM n"});
    ASSERT_TRUE(p.waitForStarted(-1));
    // SIGINT sent before the handler is in place would end the process by the default action
    // instead; the loop also stops if the process ends first.
    while (!catchesSigint(p.processId()) && p.state() == QProcess::Running)
        std::this_thread::yield();
    ::kill(pid_t(p.processId()), SIGINT);
    p.waitForFinished(-1);
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    // Status 130 is 128 plus SIGINT's number 2, returned by a normal exit after the program
    // catches the signal.
    EXPECT_EQ(p.exitCode(), 130);
    EXPECT_TRUE(p.readAllStandardError().contains("interrupted"));
}

}  // namespace
