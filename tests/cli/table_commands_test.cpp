// ostrel-cli table and schema, run as a program.
#include <gtest/gtest.h>

#include "support/cli_runner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/paradox/table.h"

namespace {

// Each test gets a new password-protected JOB.DB with seven fields of different types, one row of
// values that need escaping and one row of mostly nulls.
class TableCommand : public ::testing::Test {
protected:
    void SetUp() override {
        using paradox::FieldType;
        using paradox::Value;
        path = tmp.path() + "/JOB.DB";
        paradox::WriteOptions options;
        options.password = "tamblex";
        paradox::TableWriter w(path.toStdString(),
                               {{"Nr", FieldType::Long, 0},
                                {"Job", FieldType::Alpha, 20},
                                {"Day", FieldType::Date, 0},
                                {"At", FieldType::Time, 0},
                                {"Notes", FieldType::Memo, 10},
                                {"Done", FieldType::Logical, 0},
                                {"Picture", FieldType::Graphic, 10}},
                               options);
        // The time 3723004 comes back as 01:02:03.004, so it counts milliseconds; the text holds a
        // non-ASCII letter and a tab, the memo CR LF and a trailing backslash.
        w.addRow({Value::ofInteger(7), Value::ofText("Größe\t1"),
                  Value::ofDate(paradox::daysFromCivil(2024, 3, 1)), Value::ofTime(3723004),
                  Value::ofText("line 1\r\nline 2\\"), Value::ofBool(true), Value::ofBytes("abc")});
        w.addRow({Value::ofInteger(8), Value::null(), Value::null(), Value::null(), Value::null(),
                  Value::ofBool(false), Value::null()});
        w.finish();
    }
    QTemporaryDir tmp;
    QString path;
};

TEST_F(TableCommand, printsTheHeaderAndEveryRowInTheTextForm) {
    const CliRun r = runCli({"table", path});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Tab, CR, LF and backslash are escaped with a backslash, non-ASCII letters print as they are,
    // nulls print NULL, logicals TRUE or FALSE, and the graphic as blob, its byte count and a hex
    // digest instead of its bytes.
    EXPECT_EQ(r.out.toStdString(),
              "Nr\tJob\tDay\tAt\tNotes\tDone\tPicture\n"
              "7\tGröße\\t1\t2024-03-01\t01:02:03.004\tline 1\\r\\nline "
              "2\\\\\tTRUE\tblob:3:900150983cd24fb0d6963f7d28e17f72\n"
              "8\tNULL\tNULL\tNULL\tNULL\tFALSE\tNULL\n");
}

TEST_F(TableCommand, checksThePasswordOnlyWhenGiven) {
    // The table reads without --password in the first test; a password given is checked, and a
    // wrong one fails with status 1 naming the file and the word password.
    EXPECT_EQ(runCli({"table", path, "--password", "tamblex"}).exitCode, 0);
    const CliRun wrong = runCli({"table", path, "--password", "other"});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_TRUE(wrong.out.isEmpty());
    EXPECT_TRUE(wrong.err.contains(path)) << wrong.err.toStdString();
    EXPECT_TRUE(wrong.err.contains("password")) << wrong.err.toStdString();
}

TEST_F(TableCommand, schemaListsTheLayout) {
    const CliRun r = runCli({"schema", path});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Five header lines, then name, type and size of each field: 4 bytes for long, date and time,
    // 1 for logical, and the declared size for the rest.
    EXPECT_EQ(r.out.toStdString(),
              "version\t7.0\ncodepage\t1252\nencrypted\tyes\nrecords\t2\nfields\t7\n"
              "Nr\tlong\t4\nJob\talpha\t20\nDay\tdate\t4\nAt\ttime\t4\nNotes\tmemo\t10\nDone\tlogic"
              "al\t1\n"
              "Picture\tgraphic\t10\n");
}

TEST_F(TableCommand, damagedOrMissingFilesFailWithStatusOne) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // The file is resized to 3000 bytes, which table must reject with status 1 and a message.
    f.resize(3000);
    f.close();
    for (const QStringList& args :
         {QStringList{"table", path}, QStringList{"schema", tmp.path() + "/none.db"}}) {
        const CliRun r = runCli(args);
        EXPECT_EQ(r.exitCode, 1) << args.join(' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty());
    }
}

TEST(TableCommandCorpus, matchesTheExpectedFile) {
    const QString dir = QStringLiteral(OSTREL_CORPUS_DIR) + "/paradox";
    if (!QDir(dir).exists())
        GTEST_SKIP() << "sample folder " << dir.toStdString() << " is absent";
    // Skipped when the sample folder is absent; carriage returns are removed from the expected
    // file so it may use CR LF line ends.
    const CliRun r = runCli({"table", dir + "/country.db"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QFile expected(dir + "/country.expected.tsv");
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    EXPECT_EQ(r.out, QString::fromUtf8(expected.readAll()).remove('\r'));
}

}  // namespace
