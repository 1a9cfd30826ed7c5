// ostrel-cli demo, run as a program.
#include <gtest/gtest.h>

#include "support/cli_runner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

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

}  // namespace
