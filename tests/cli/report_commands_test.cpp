// ostrel-cli report, run as a program on a small demo installation.
#include <gtest/gtest.h>

#include "support/cli_runner.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "demo/demo_installation.h"

#include "support/pdf_file.h"

#include "support/file_bytes.h"

namespace {

// The demo installation is written once for the whole suite into a folder named "Press 7", whose
// name comes back as the machine line of each PDF; each test gets its own output directory.
class CliReport : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        folder = dir->filePath(QStringLiteral("Press 7"));
        demo::DemoOptions options;
        options.size = demo::DemoSize::Small;
        options.storedReports = false;
        demo::writeDemoInstallation(folder, options);
    }
    static void TearDownTestSuite() {
        // Deleting the temporary directory removes the installation with it.
        delete dir;
        dir = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(out.isValid()); }
    QString pdf() const { return out.filePath(QStringLiteral("job.pdf")); }

    static QTemporaryDir* dir;
    static QString folder;
    QTemporaryDir out;
};
QTemporaryDir* CliReport::dir = nullptr;
QString CliReport::folder;

}  // namespace

TEST_F(CliReport, ReportsOfEachViewWithTheirPagesAndTitles) {
    struct Case {
        QStringList view;
        int pages;
        QString title3;
    };
    // Job 3: four strips of 64 fields.
    const Case cases[] = {
        {{"--trend", "1", "1"}, 1, "Strip 1 Field 1"},
        {{"--alarm", "density"}, 1, "Density alarm trend"},
        {{"--strip", "2"}, 2, "Strip 2"},
    };
    // Listing taken first to prove that no report writes into the installation.
    const QStringList before = folderListing(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view.join(' ').toStdString());
        // Removed first so the page count and text come from this run's PDF only.
        QFile::remove(pdf());
        const CliRun r = runCli(QStringList{"report", folder, "3"} + c.view + QStringList{pdf()});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(pdfPageCount(pdf()), c.pages);
        const QStringList lines = pdfLines(pdf());
        ASSERT_GE(lines.size(), 3);
        // The first three text lines are machine, job and view title.
        EXPECT_EQ(lines[0], "Machine: Press 7");
        EXPECT_TRUE(lines[1].startsWith("Job: ")) << lines[1].toStdString();
        EXPECT_EQ(lines[2].toStdString(), c.title3.toStdString());
    }
    EXPECT_EQ(folderListing(folder), before);
}

TEST_F(CliReport, TitlesInTheChosenLanguage) {
    // --language follows the output path, so options are taken after the positional arguments; the
    // headings are expected as "Maschine" and "Auftrag".
    const CliRun r = runCli({"report", folder, "3", "--strip", "1", pdf(), "--language", "2"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = pdfLines(pdf());
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], "Maschine: Press 7");
    EXPECT_TRUE(lines[1].startsWith("Auftrag: ")) << lines[1].toStdString();
}

TEST_F(CliReport, FailuresSayWhyAndLeaveNoFile) {
    struct Case {
        QStringList args;
        int exitCode;
        const char* message;
    };
    // Status 2 for a conflicting or unknown view choice, 1 for values the job cannot serve: job 3
    // has four strips, and field 0 holds no measurement.
    const Case cases[] = {
        {{"--strip", "5"}, 1, "STRIP"},
        {{"--trend", "1", "0"}, 1, "no measurement"},
        {{"--trend", "1", "x"}, 1, "FIELD"},
        {{"--strip", "1", "--alarm", "density"}, 2, "one of"},
        {{"--alarm", "spot"}, 2, "density or dotarea"},
        {{"--strip", "1", "--language", "9"}, 1, "--language"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = runCli(QStringList{"report", folder, "3"} + c.args + QStringList{pdf()});
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.message))) << r.err.toStdString();
        // A failed report must not leave a partial PDF behind.
        EXPECT_FALSE(QFile::exists(pdf()));
    }
    // A job the table does not hold, and an installation without its Data folder.
    EXPECT_EQ(runCli({"report", folder, "999", "--strip", "1", pdf()}).exitCode, 1);
    // out.path() is an empty directory, so there is no Data folder to read.
    EXPECT_EQ(runCli({"report", out.path(), "3", "--strip", "1", pdf()}).exitCode, 1);
    EXPECT_FALSE(QFile::exists(pdf()));
    // Nothing at all, hidden files included, may remain in the output directory.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{});
}
