// ostrel-cli demo, run as a program.
#include <gtest/gtest.h>

#include "support/cli_runner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/file_bytes.h"

namespace {

// With --size small the demo reports 8 jobs and writes the job tables, 7 measurement tables under
// Meas and 7 stored reports under Meas/QRP.
TEST(CliDemo, WritesASmallInstallation) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("press"));
    const CliRun r =
        runCli({QStringLiteral("demo"), folder, QStringLiteral("--size"), QStringLiteral("small")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("8 jobs"))) << r.out.toStdString();
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/Data/job.db")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/Data/job.mb")));
    EXPECT_EQ(QDir(folder + QStringLiteral("/Meas"))
                  .entryList({QStringLiteral("*.DB")}, QDir::Files)
                  .size(),
              7);
    EXPECT_EQ(QDir(folder + QStringLiteral("/Meas/QRP"))
                  .entryList({QStringLiteral("*.QRP")}, QDir::Files)
                  .size(),
              7);
}

TEST(CliDemo, RefusesBadArgumentsAsUsageErrorsWithoutWriting) {
    struct Case {
        const char* name;
        QStringList args;
        const char* message;
    };
    // Each message is a part of the error text; for the wrong values it is the value itself.
    const Case cases[] = {
        {"no folder", {}, "Usage: ostrel-cli demo FOLDER"},
        {"two folders", {QStringLiteral("a"), QStringLiteral("b")}, "too many arguments"},
        {"unknown size", {QStringLiteral("--size"), QStringLiteral("huge")}, "huge"},
        {"size without value", {QStringLiteral("--size")}, "--size"},
        {"zero jobs", {QStringLiteral("--jobs"), QStringLiteral("0")}, "--jobs"},
        {"jobs not a number", {QStringLiteral("--jobs"), QStringLiteral("many")}, "many"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString folder = dir.filePath(QStringLiteral("press"));
        QStringList args{QStringLiteral("demo")};
        // The folder goes first except where the case is about the folder itself.
        if (QString::fromLatin1(c.name) != QLatin1String("no folder") &&
            QString::fromLatin1(c.name) != QLatin1String("two folders")) {
            args << folder;
        }
        args << c.args;
        const CliRun r = runCli(args);
        // Each is a wrong call: the usage follows the message.
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.message))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("Usage: ostrel-cli demo")));
        EXPECT_FALSE(QFile::exists(folder));
    }
}

TEST(CliDemo, WritesNeitherAmongAnInstallationsTablesNorThroughWhatIsInTheWay) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString press = dir.filePath(QStringLiteral("press"));
    const QStringList small{QStringLiteral("--size"), QStringLiteral("small"),
                            QStringLiteral("--no-reports")};
    // A first demo builds the installation whose listing must stay unchanged through the refused
    // runs below.
    ASSERT_EQ(runCli(QStringList{QStringLiteral("demo"), press} + small).exitCode, 0);
    const QString before = folderListing(press).join('\n');

    // Inside the tables' folders, in any case.
    for (const QString& inside :
         {press + QStringLiteral("/Data"), press + QStringLiteral("/MEAS/new")}) {
        SCOPED_TRACE(inside.toStdString());
        const CliRun r =
            runCli(QStringList{QStringLiteral("demo"), inside, QStringLiteral("--force")} + small);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(QStringLiteral("lies in the folder"))) << r.err.toStdString();
    }
    EXPECT_EQ(folderListing(press).join('\n'), before);

    // --force replaces regular files only: a link to another installation's tables in the
    // way stops the demo before it moves anything.
    const QString other = dir.filePath(QStringLiteral("other"));
    ASSERT_TRUE(QDir().mkpath(other));
    // other/Data is a symbolic link to the first installation's Data folder.
    ASSERT_TRUE(QFile::link(press + QStringLiteral("/Data"), other + QStringLiteral("/Data")));
    const CliRun r =
        runCli(QStringList{QStringLiteral("demo"), other, QStringLiteral("--force")} + small);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("is in the way"))) << r.err.toStdString();
    EXPECT_EQ(folderListing(press).join('\n'), before);
    // The refused run leaves other holding only the link.
    EXPECT_EQ(QDir(other).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("Data")});
}

}  // namespace
