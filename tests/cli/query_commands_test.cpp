// ostrel-cli query, run as a program: its rows are the table command's rows.
#include <gtest/gtest.h>

#include "support/cli_runner.h"

#include <QDir>
#include <QTemporaryDir>

#include "demo/demo_installation.h"
#include "platform/paradox/table.h"

namespace {

class CliQuery : public ::testing::Test {
protected:
    void SetUp() override {
        folder = tmp.path() + "/Data/";
        QDir().mkpath(folder);
        using paradox::FieldType;
        using paradox::Value;
        paradox::WriteOptions options;
        options.password = "tamblex";
        paradox::TableWriter job((folder + "job.db").toStdString(),
                                 {{"Nr", FieldType::Long, 0},
                                  {"Job", FieldType::Alpha, 20},
                                  {"StartDate", FieldType::Date, 0},
                                  {"StartTime", FieldType::Time, 0},
                                  {"stripecolor1", FieldType::Memo, 10},
                                  {"Price", FieldType::Number, 0}},
                                 options);
        job.addRow({Value::ofInteger(17), Value::ofText("Cover\tA"), Value::ofDate(738000),
                    Value::ofTime(3723000), Value::ofText("1\n-1"), Value::ofReal(2.5)});
        job.addRow({Value::ofInteger(18), Value::ofText("Inlay"), Value::ofDate(738001),
                    Value::ofTime(0), Value::null(), Value::null()});
        job.finish();
        demo::writeSampleMeasurementTable((folder + "A12.DB").toStdString(), 2, 3, 4, 7);
    }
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
    EXPECT_EQ(r.out, job[0] + "\n" + job[1] + "\n");

    const QStringList meas = tableLines("A12.DB");
    QString expected = meas[0] + "\n";
    for (const QString& line : meas.mid(1)) {
        if (line.startsWith("1\t2\t"))
            expected += line + "\n";
    }
    r = runCli({"query", folder, "select * from 'a12' where MK=1 and feldNr=2"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.out.count('\n'), 5);
}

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
    const CliRun wrong = runCli({"query", folder, "SELECT * FROM Job", "--password", "nope"});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_TRUE(wrong.err.contains("job.db")) << wrong.err.toStdString();
}

}  // namespace
