// ostrel-cli export, run as a program on a demo installation read where it lies.
#include <gtest/gtest.h>

#include "support/cli_runner.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

#include "demo/demo_installation.h"
#include "jobdata/data_module.h"
#include "output/text_export.h"
#include "platform/localsql/connection.h"
#include "support/file_bytes.h"

namespace {

// Writes a small demo installation without stored reports into a private temporary folder. Its
// Data folder is then renamed to DATA, so the command must find the tables whatever the folder's
// case.
class CliExport : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_tmp.isValid());
        installation = m_tmp.filePath("press");
        demo::DemoOptions options;
        options.size = demo::DemoSize::Small;
        options.storedReports = false;
        demo::writeDemoInstallation(installation, options);
        // A copy from another system may spell the folders differently.
        ASSERT_TRUE(QDir(installation).rename("Data", "DATA"));
    }
    // Path for an output file beside the installation, never inside it.
    QString out(const QString& name) const { return m_tmp.filePath(name); }

    QTemporaryDir m_tmp;
    QString installation;
};

TEST_F(CliExport, WritesTheViewersExportOfTheJob) {
    // The listing after the run must equal the one before, since export only reads the
    // installation.
    const QStringList before = folderListing(installation);
    const CliRun r = runCli({"export", installation, "1", out("job1.txt"), "--locale", "de_DE"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(folderListing(installation), before);

    const QByteArray text = readFileBytes(out("job1.txt"));
    const QList<QByteArray> lines = text.split('\n');
    ASSERT_GT(lines.size(), 6);
    // The first line is the job table's header and the second is the row of job 1.
    EXPECT_TRUE(lines[0].startsWith("Nr\tJob\tCode\t")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("1\t")) << lines[1].toStdString();
    // Three CRLF line ends are followed by the measurement table's header. The text was split on
    // LF only, so each line keeps its CR byte.
    EXPECT_TRUE(
        text.contains("\r\n\r\n\r\nMK\tFeldNr\tBogenNr\tmeas\trif\tprealarm\talarm\tScanNr\t\r\n"));
    EXPECT_TRUE(text.endsWith("\t\r\n"));

    // The same bytes as the library's export on the same tables, in the same locale.
    localsql::Connection dbJob("dbJob");
    localsql::Connection dbMeas("dbMeas");
    // The paths use DATA, the spelling set in SetUp.
    PointConnection(dbJob, installation + "/DATA/");
    PointConnection(dbMeas, installation + "/Meas/");
    // The German locale matches --locale de_DE above, so formatted numbers agree byte for byte.
    WriteJobText(dbJob, dbMeas, 1, out("library.txt"), QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(text, readFileBytes(out("library.txt")));
}

TEST_F(CliExport, FailuresKeepThePreviousFile) {
    ASSERT_TRUE(writeFileBytes(out("kept.txt"), "previous export"));
    // Each case names a failure and a text that standard error must contain. Only the usage case
    // exits 2; every other case exits 1.
    const struct {
        const char* name;
        QStringList args;
        const char* message;
    } cases[] = {
        {"job without a measurement table", {installation, "6", out("kept.txt")}, "ANN0304"},
        {"job not in the table", {installation, "4711", out("kept.txt")}, "Job 4711"},
        {"not a job number", {installation, "one", out("kept.txt")}, "job number"},
        {"no installation", {out("nothing"), "1", out("kept.txt")}, "nothing"},
        {"unknown locale",
         {installation, "1", out("kept.txt"), "--locale", "xx_nowhere"},
         "locale"},
        {"missing argument", {installation, "1"}, "Usage:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun r = runCli(QStringList{"export"} + c.args);
        EXPECT_EQ(r.exitCode, QByteArray(c.message) == "Usage:" ? 2 : 1);
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        // kept.txt keeps its old bytes after every failed run, so no command truncates or replaces
        // the output before it succeeds.
        EXPECT_EQ(readFileBytes(out("kept.txt")), "previous export");
    }
    // kept.txt must be the only file here, with no temporary or partial output left beside it.
    // QDir::Files does not count the press folder.
    EXPECT_EQ(QDir(m_tmp.path()).entryList(QDir::Files), QStringList{"kept.txt"});
}

}  // namespace
