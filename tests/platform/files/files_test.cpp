#include "platform/files/files.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/core/error.h"
#include "platform/files/files_detail.h"

using namespace files;

namespace {

void writeFile(const QString& path, const QByteArray& data, qint64 mtimeSecs = 0) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
    f.flush();
    if (mtimeSecs)
        f.setFileTime(QDateTime::fromSecsSinceEpoch(mtimeSecs), QFileDevice::FileModificationTime);
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList sorted(QStringList l) {
    l.sort();
    return l;
}

class FilesTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString root() const { return tmp.path() + "/"; }
};

TEST_F(FilesTest, ListFilesMatchesWithoutCaseAndLeavesOutFolders) {
    writeFile(root() + "Data/job.db", "a");
    writeFile(root() + "Data/JOB.MB", "b");
    writeFile(root() + "Data/job", "c");
    writeFile(root() + "Data/jobx.db", "d");
    QDir().mkpath(root() + "Data/job.old");
    QStringList list{"kept"};
    ListFiles(root() + "DATA\\job.*", list);
    EXPECT_EQ(sorted(list), (QStringList{"JOB.MB", "job", "job.db", "kept"}));

    DeleteFiles(root() + "Data/job.*");
    QStringList left;
    ListFiles(root() + "Data/*", left);
    EXPECT_EQ(left, QStringList{"jobx.db"});
    EXPECT_TRUE(QFileInfo(root() + "Data/job.old").isDir());
}

TEST_F(FilesTest, ResolveNoCaseFollowsEveryComponent) {
    writeFile(root() + "DATA/JOB.DB", "x");
    EXPECT_EQ(resolveNoCase(root(), "Data/job.db"), root() + "DATA/JOB.DB");
    EXPECT_EQ(resolveNoCase(root(), "Data\\missing.db"), root() + "DATA/missing.db");
    EXPECT_EQ(resolveNoCase(root() + "nope", "a.db"), root() + "nope/a.db");
    EXPECT_EQ(AddPathDelimiter("a"), "a/");
    EXPECT_EQ(AddPathDelimiter("a\\"), "a\\");
}

TEST_F(FilesTest, FileDateTimeHasTwoSecondResolution) {
    writeFile(root() + "a", "1", 1'000'001);
    writeFile(root() + "b", "1", 1'000'000);
    EXPECT_EQ(FileDateTime(root() + "a"), FileDateTime(root() + "b"));
    EXPECT_EQ(FileDateTime(root() + "a").toSecsSinceEpoch(), 1'000'000);
    EXPECT_FALSE(FileDateTime(root() + "missing").isValid());
}

TEST_F(FilesTest, CopyIfChangedCopiesWhenTimesDifferInEitherDirection) {
    const QString src = root() + "inst/job.db", dst = root() + "work/job.db";
    QDir().mkpath(root() + "work");
    writeFile(src, "v1", 1'600'000'000);
    EXPECT_TRUE(CopyIfChanged(src, dst));  // missing destination
    EXPECT_EQ(readAll(dst), "v1");
    EXPECT_EQ(FileDateTime(dst), FileDateTime(src));
    EXPECT_FALSE(CopyIfChanged(src, dst));  // unchanged source

    writeFile(src, "v2-newer", 1'600'000'100);
    EXPECT_TRUE(CopyIfChanged(src, dst));
    EXPECT_EQ(readAll(dst), "v2-newer");

    writeFile(src, "v3-older", 1'500'000'000);
    EXPECT_TRUE(CopyIfChanged(src, dst));
    EXPECT_EQ(readAll(dst), "v3-older");
    EXPECT_FALSE(CopyIfChanged(src, dst));

    EXPECT_FALSE(CopyIfChanged(root() + "inst/missing.db", dst));
    EXPECT_EQ(readAll(dst), "v3-older");
    EXPECT_EQ(QDir(root() + "work").entryList(QDir::Files | QDir::Hidden), QStringList{"job.db"});
}

TEST_F(FilesTest, InterruptedCopyLeavesThePreviousCopyIntact) {
    const QString src = root() + "inst/A12.DB", dst = root() + "work/A12.DB";
    writeFile(dst, "old copy", 1'500'000'000);
    writeFile(src, QByteArray(300'000, 'n'), 1'600'000'000);

    int chunks = 0;
    EXPECT_FALSE(detail::copyFile(src, dst, [&](qint64) { return ++chunks < 2; }));
    EXPECT_EQ(readAll(dst), "old copy");

    // The real name is taken by a folder: the rename into place fails.
    QDir().mkpath(root() + "work/job.db/inner");
    writeFile(root() + "inst/job.db", "new", 1'600'000'000);
    EXPECT_FALSE(CopyIfChanged(root() + "inst/job.db", root() + "work/job.db"));
    EXPECT_TRUE(QFileInfo(root() + "work/job.db").isDir());

    EXPECT_EQ(sorted(QDir(root() + "work")
                         .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)),
              (QStringList{"A12.DB", "job.db"}));
}

TEST_F(FilesTest, SafeNamesHoldNoSeparatorParentOrControlCharacter) {
    struct Row {
        const char* name;
        bool safe;
    } rows[] = {{"A12", true},    {"A'12", true}, {"", true},      {"../A12", false},
                {"..", false},    {"a/b", false}, {"a\\b", false}, {"a\nb", false},
                {"a\x7f", false}, {"x..y", false}};
    for (const Row& r : rows)
        EXPECT_EQ(isSafeName(QString::fromUtf8(r.name)), r.safe) << r.name;
}

}  // namespace
