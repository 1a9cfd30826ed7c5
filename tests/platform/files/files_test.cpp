/*
 * Tests the files library: case-insensitive listing and path resolution, file times at two-second
 * resolution, copying only when the source changed, name checks, the refusal to list or copy
 * anything but regular files, clean-up of partial copies, removing trees and creating private
 * folders. Each test gets a fresh temporary folder from the fixture and builds its files with
 * writeFile. Most copy checks read the destination back with readAll and list the work folder,
 * hidden entries included, so a temporary file left behind fails the test. CopyIfChanged,
 * SourceDiffers and CopyFileOver take an optional ContentLength callback that limits how much of
 * the source is copied.
 */
#include "platform/files/files.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/core/error.h"
#include "platform/files/files_detail.h"

using namespace files;

#include "support/ended_process.h"
#include "support/file_bytes.h"

namespace {

// Creates missing parent folders first. A zero mtimeSecs keeps the time the write gave the file.
// The ASSERT leaves only this helper, so a failed open shows up in the caller as a wrong or
// missing file.
void writeFile(const QString& path, const QByteArray& data, qint64 mtimeSecs = 0) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
    // The buffered bytes are written before the time is set, so the close that follows does not
    // move the time again.
    f.flush();
    if (mtimeSecs)
        f.setFileTime(QDateTime::fromSecsSinceEpoch(mtimeSecs), QFileDevice::FileModificationTime);
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    // A missing file reads as "<missing>", which equals none of the contents the tests expect.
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

// The pattern uses a backslash and a folder in the wrong case, and "job" without an extension
// still matches "job.*". The list is added to rather than replaced, which is why "kept" stays. The
// folder "job.old" is neither listed nor removed by DeleteFiles.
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
    // Each existing component takes its on-disk case. A missing last component keeps the case it
    // was given, and a missing base folder gives the plain joined path.
    EXPECT_EQ(resolveNoCase(root(), "Data/job.db"), root() + "DATA/JOB.DB");
    EXPECT_EQ(resolveNoCase(root(), "Data\\missing.db"), root() + "DATA/missing.db");
    EXPECT_EQ(resolveNoCase(root() + "nope", "a.db"), root() + "nope/a.db");
    EXPECT_EQ(AddPathDelimiter("a"), "a/");
    EXPECT_EQ(AddPathDelimiter("a\\"), "a\\");
}

// A folder listed once finds every name where resolveNoCase finds it.
TEST_F(FilesTest, NoCaseFolderResolvesAsResolveNoCase) {
    // Ab.db and aB.db both exist, so the ambiguous names must fall to the same file either way.
    // The empty name and ".." test the edges.
    writeFile(root() + "Meas/CAL0305.DB", "x");
    writeFile(root() + "Meas/cal0305.mb", "x");
    writeFile(root() + "Meas/Sub/A.DB", "x");
    writeFile(root() + "Meas/Ab.db", "x");
    writeFile(root() + "Meas/aB.db", "x");
    const NoCaseFolder folder(root() + "Meas");
    for (const char* name : {"CAL0305.DB", "cal0305.db", "Cal0305.Mb", "missing.db", "AB.DB",
                             "ab.db", "sub/a.db", "Sub\\A.DB", "", ".."}) {
        EXPECT_EQ(folder.resolve(name), resolveNoCase(root() + "Meas", name)) << name;
    }
}

TEST_F(FilesTest, FileDateTimeHasTwoSecondResolution) {
    // 1'000'001 is rounded down to the even second 1'000'000, so both files give the same time.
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
    // True means a copy was made. The copy also takes the source's time, which is why the next
    // call finds nothing to do.
    EXPECT_TRUE(CopyIfChanged(src, dst));  // missing destination
    EXPECT_EQ(readAll(dst), "v1");
    EXPECT_EQ(FileDateTime(dst), FileDateTime(src));
    EXPECT_FALSE(CopyIfChanged(src, dst));  // unchanged source

    writeFile(src, "v2-newer", 1'600'000'100);
    EXPECT_TRUE(CopyIfChanged(src, dst));
    EXPECT_EQ(readAll(dst), "v2-newer");

    // A source older than the copy is copied as well: any change of time counts, not only a newer
    // one.
    writeFile(src, "v3-older", 1'500'000'000);
    EXPECT_TRUE(CopyIfChanged(src, dst));
    EXPECT_EQ(readAll(dst), "v3-older");
    EXPECT_FALSE(CopyIfChanged(src, dst));

    // A missing source returns false and leaves the old copy in place, and no temporary file stays
    // behind in the folder.
    EXPECT_FALSE(CopyIfChanged(root() + "inst/missing.db", dst));
    EXPECT_EQ(readAll(dst), "v3-older");
    EXPECT_EQ(QDir(root() + "work").entryList(QDir::Files | QDir::Hidden), QStringList{"job.db"});
}

TEST_F(FilesTest, InterruptedCopyLeavesThePreviousCopyIntact) {
    const QString src = root() + "inst/A12.DB", dst = root() + "work/A12.DB";
    writeFile(dst, "old copy", 1'500'000'000);
    writeFile(src, QByteArray(300'000, 'n'), 1'600'000'000);

    int chunks = 0;
    // The progress callback stops the copy at its second chunk, so the source must be longer than
    // one chunk. The old copy must survive the aborted copy untouched.
    EXPECT_FALSE(detail::copyFile(src, dst, {}, [&](qint64) { return ++chunks < 2; }));
    EXPECT_EQ(readAll(dst), "old copy");

    // The real name is taken by a folder: the rename into place fails.
    QDir().mkpath(root() + "work/job.db/inner");
    writeFile(root() + "inst/job.db", "new", 1'600'000'000);
    EXPECT_FALSE(CopyIfChanged(root() + "inst/job.db", root() + "work/job.db"));
    EXPECT_TRUE(QFileInfo(root() + "work/job.db").isDir());

    // Neither failure leaves a temporary file behind.
    EXPECT_EQ(sorted(QDir(root() + "work")
                         .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)),
              (QStringList{"A12.DB", "job.db"}));
}

// Empty names and dots inside a name are accepted; "." and "..", a leading "../", either slash,
// and control characters such as newline and DEL are refused.
TEST_F(FilesTest, SafeNamesHoldNoSeparatorParentOrControlCharacter) {
    struct Row {
        const char* name;
        bool safe;
    } rows[] = {{"A12", true},
                {"A'12", true},
                {"", true},
                {"x..y", true},
                {"Poster ... final", true},
                {"../A12", false},
                {"..", false},
                {".", false},
                {"a/b", false},
                {"Magazine 11/2026", false},
                {"a\\b", false},
                {"a\nb", false},
                {"a\x7f", false}};
    for (const Row& r : rows)
        EXPECT_EQ(isSafeName(QString::fromUtf8(r.name)), r.safe) << r.name;
}

// An installation's Data folder as a careless or hostile one may hold it: a link to a
// device, a FIFO, a dangling link and a link to a file only its owner may read.
TEST_F(FilesTest, OnlyRegularFilesAreListedAndCopied) {
    // job.mb is a link to a regular file that only its owner may read. job.px links to a device,
    // job.xg0 is a FIFO and job.tv is a dangling link.
    const QString data = root() + "inst/Data/", work = root() + "work/";
    writeFile(data + "job.db", "table", 1'600'000'000);
    writeFile(root() + "private", "secret", 1'600'000'000);
    ASSERT_TRUE(QFile::setPermissions(root() + "private",
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ASSERT_TRUE(QFile::link(root() + "private", data + "job.mb"));
    ASSERT_TRUE(QFile::link("/dev/zero", data + "job.px"));
    ASSERT_TRUE(QFile::link(root() + "missing", data + "job.tv"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(data + "job.xg0").constData(), 0644), 0);
    QDir().mkpath(work);

    QStringList names;
    ListFiles(data + "job.*", names);
    // Only the real file and the link to a regular file are listed.
    EXPECT_EQ(sorted(names), (QStringList{"job.db", "job.mb"}));

    // Neither the device nor the FIFO is opened for a copy: the calls return at once.
    for (const char* name : {"job.px", "job.xg0", "job.tv"}) {
        EXPECT_FALSE(SourceDiffers(data + name, work + name)) << name;
        EXPECT_FALSE(CopyIfChanged(data + name, work + name)) << name;
        EXPECT_FALSE(CopyFileOver(data + name, work + name)) << name;
    }
    // The linked file is copied as a regular file holding the target's content, and keeps the
    // target's owner-only mode 0600.
    EXPECT_TRUE(CopyIfChanged(data + "job.mb", work + "job.mb"));
    EXPECT_EQ(readAll(work + "job.mb"), "secret");
    EXPECT_EQ(modeOf(work + "job.mb"), 0600);
    EXPECT_FALSE(QFileInfo(work + "job.mb").isSymLink());
    EXPECT_EQ(folderEntries(work), QStringList{"job.mb"});

    DeleteFiles(data + "job.*");  // the link goes, the file it leads to stays
    EXPECT_EQ(readAll(root() + "private"), "secret");
    EXPECT_FALSE(QFileInfo(data + "job.mb").isSymLink());
}

TEST_F(FilesTest, ChangedSizeIsCopiedEvenWithTheSameTime) {
    const QString src = root() + "inst/job.db", dst = root() + "work/job.db";
    QDir().mkpath(root() + "work");
    // Both writes fall into the same even-second slot (1'600'000'000 and 1'600'000'001), so only
    // the changed length can show that the source changed.
    writeFile(src, "list of ten", 1'600'000'000);
    ASSERT_TRUE(CopyIfChanged(src, dst));
    // Replaced within the same two seconds by a table of another size.
    writeFile(src, "list of eleven", 1'600'000'001);
    EXPECT_TRUE(SourceDiffers(src, dst));
    EXPECT_TRUE(CopyIfChanged(src, dst));
    EXPECT_EQ(readAll(dst), "list of eleven");
    EXPECT_FALSE(CopyIfChanged(src, dst));
}

void setTime(const QString& path, timespec t) {
    // UTIME_OMIT leaves the access time as it is; only the modification time is set, to the
    // nanosecond.
    const timespec times[2] = {{0, UTIME_OMIT}, t};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0)
        << qPrintable(path);
}

TEST_F(FilesTest, TimesAreKeptExactlyAndComparedAsTheFileSystemsKeepThem) {
    const QString src = root() + "inst/job.db", dst = root() + "work/job.db";
    QDir().mkpath(root() + "work");
    writeFile(src, "list 1");
    setTime(src, {1'600'000'000, 100'000'000});
    // The copy must keep the full nanosecond time, not the two-second time that FileDateTime
    // reports.
    ASSERT_TRUE(CopyIfChanged(src, dst));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dst).constData(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1'600'000'000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 100'000'000);
    // Rewritten with the same size within the same 2-second slot: still a new table.
    writeFile(src, "list 2");
    // Same length and the same even-second slot as "list 1", but another exact time, so the table
    // must still be copied.
    setTime(src, {1'600'000'001, 900'000'000});
    EXPECT_TRUE(CopyIfChanged(src, dst));
    EXPECT_EQ(readAll(dst), "list 2");
    EXPECT_FALSE(CopyIfChanged(src, dst));

    struct Row {
        const char* name;
        timespec source, copy;
        bool differs;
    } rows[] = {
        {"exact", {1000, 500}, {1000, 500}, false},
        {"copy kept whole seconds", {1001, 500'000'000}, {1001, 0}, false},
        {"copy kept 2-second times", {1001, 500'000'000}, {1000, 0}, false},
        {"source kept 2-second times", {1000, 0}, {1001, 300}, false},
        {"copy kept microseconds", {1000, 123'456'789}, {1000, 123'456'000}, false},
        {"another time in the same slot", {1000, 500'000'000}, {1000, 250'000'000}, true},
        {"another slot", {1002, 0}, {1000, 0}, true},
        {"a later second of the slot", {1001, 123'456'789}, {1000, 123'456'000}, true},
    };
    for (const Row& r : rows) {
        setTime(src, r.source);
        setTime(dst, r.copy);
        EXPECT_EQ(SourceDiffers(src, dst), r.differs) << r.name;
    }
}

TEST_F(FilesTest, OnlyTheContentIsCopiedAndACutCopyStaysCurrent) {
    const QString src = root() + "inst/A12.DB", dst = root() + "work/A12.DB";
    QDir().mkpath(root() + "work");
    writeFile(src, "header and blocks");
    // Four gigabytes of sparse tail past what the header declares.
    ASSERT_EQ(::truncate(QFile::encodeName(src).constData(), qint64{4} << 30), 0);
    setTime(src, {1'600'000'000, 0});
    int asked = 0;
    // 17 is the length of "header and blocks". The counter shows that the callback is asked once
    // for each CopyIfChanged call.
    const ContentLength declared = [&](const QString& path) {
        ++asked;
        EXPECT_EQ(path, src);
        return qint64{17};
    };
    ASSERT_TRUE(CopyIfChanged(src, dst, declared));
    EXPECT_EQ(readAll(dst), "header and blocks");
    // The 17-byte copy is shorter than the 4 GiB source, yet it must count as current, or every
    // refresh would copy it again.
    EXPECT_FALSE(CopyIfChanged(src, dst, declared)) << "a cut copy is copied again";
    EXPECT_EQ(asked, 2);

    // A content longer than the file (a damaged table) takes the whole file, as before.
    writeFile(src, "short", 1'600'000'010);
    // The declared lengths 1000 and -1 do not fit the 5-byte file, so the whole file is copied
    // each time.
    EXPECT_TRUE(CopyIfChanged(src, dst, [](const QString&) { return qint64{1000}; }));
    EXPECT_EQ(readAll(dst), "short");
    EXPECT_TRUE(CopyFileOver(src, dst, [](const QString&) { return qint64{-1}; }));
    EXPECT_EQ(readAll(dst), "short");
}

TEST_F(FilesTest, PartialCopiesOfEndedProcessesAreRemoved) {
    const pid_t child = endedProcessId();
    ASSERT_GT(child, 0);
    // Partial copies are named ".<name>.<pid>.part". The pid of an ended child marks the ones that
    // may go, while this process's own pid marks one still being written.
    const QString ended = QString::number(child), running = QString::number(::getpid());
    const QString work = root() + "work/";
    writeFile(root() + "victim", "keep");
    writeFile(work + ".A12.DB." + ended + ".part", "cut short");
    writeFile(work + ".job.mb." + ended + ".part", "cut short");
    writeFile(work + ".A12.DB." + running + ".part", "still being written");
    // The file named with pid 1 belongs to a process this test may not signal, so it must stay.
    writeFile(work + ".A13.DB.1.part", "of a process we may not signal");
    writeFile(work + "A12.DB", "copy");
    // This name has no leading dot, so it is not taken for a partial copy.
    writeFile(work + "A12.DB." + ended + ".part", "not one of ours");
    ASSERT_TRUE(QFile::link(root() + "victim", work + ".link.db." + ended + ".part"));
    QDir().mkpath(work + ".folder." + ended + ".part");

    ASSERT_TRUE(QFile::link(root() + "work", root() + "linked"));
    // Called through a linked path, the function must remove nothing.
    RemovePartialCopies(root() + "linked/");
    EXPECT_TRUE(QFileInfo::exists(work + ".A12.DB." + ended + ".part"));

    RemovePartialCopies(work);
    // Only the ended process's plain files and the link go. The link is removed without its target
    // being touched, and the folder with a matching name stays.
    EXPECT_EQ(folderEntries(work),
              sorted({".A12.DB." + running + ".part", ".A13.DB.1.part",
                      ".folder." + ended + ".part", "A12.DB", "A12.DB." + ended + ".part"}));
    EXPECT_EQ(readAll(root() + "victim"), "keep");
}

TEST_F(FilesTest, CopyTakesOnlyWhatTheFileHeldWhenOpened) {
    const QString src = root() + "inst/A12.DB", dst = root() + "work/A12.DB";
    QDir().mkpath(root() + "work");
    writeFile(src, QByteArray(300'000, 'a'), 1'600'000'000);
    bool grown = false;
    // On its first call the callback appends 500000 bytes to the source. The copy must still stop
    // at the 300000 bytes present when the file was opened, and take the time the file had then.
    EXPECT_TRUE(detail::copyFile(src, dst, {}, [&](qint64) {
        if (!grown) {  // the press appends while the copy runs
            QFile f(src);
            grown = f.open(QIODevice::Append) && f.write(QByteArray(500'000, 'b')) > 0;
        }
        return true;
    }));
    ASSERT_TRUE(grown);
    EXPECT_EQ(readAll(dst), QByteArray(300'000, 'a'));
    EXPECT_EQ(FileDateTime(dst).toSecsSinceEpoch(), 1'600'000'000);
    // The grown source differs from the copy, so the next refresh picks up the rest.
    EXPECT_TRUE(SourceDiffers(src, dst));  // the rest comes with the next refresh
}

TEST_F(FilesTest, TemporaryNameLeftBehindIsReplacedNotFollowed) {
    const QString src = root() + "inst/job.db", work = root() + "work/";
    writeFile(src, "new", 1'600'000'000);
    writeFile(root() + "victim", "keep");
    QDir().mkpath(work);
    // The temporary name this process would use for job.db is already taken by a link to a file
    // outside. The copy must replace the link, not write through it.
    const QString part = work + ".job.db." + QString::number(::getpid()) + ".part";
    ASSERT_TRUE(QFile::link(root() + "victim", part));
    EXPECT_TRUE(CopyIfChanged(src, work + "job.db"));
    EXPECT_EQ(readAll(work + "job.db"), "new");
    EXPECT_EQ(readAll(root() + "victim"), "keep");
    EXPECT_EQ(folderEntries(work), QStringList{"job.db"});
}

TEST_F(FilesTest, RemoveTreeNeverFollowsALink) {
    writeFile(root() + "outside/file", "keep");
    writeFile(root() + "w/Data/job.db", "x");
    writeFile(root() + "w/Meas/QRP/J_A12.QRP", "x");
    ASSERT_TRUE(QFile::link(root() + "outside", root() + "w/Meas/linked"));
    ASSERT_TRUE(QFile::link(root() + "outside/file", root() + "w/Data/job.mb"));
    ASSERT_TRUE(QFile::link(root() + "outside", root() + "link"));

    // The tree holds a link to a folder and a link to a file; both go, and neither target is
    // entered or changed.
    EXPECT_TRUE(RemoveTree(root() + "w/"));
    EXPECT_FALSE(QFileInfo::exists(root() + "w"));
    // Given a link, RemoveTree removes the link itself. A path that never existed still counts as
    // success.
    EXPECT_TRUE(RemoveTree(root() + "link"));
    EXPECT_FALSE(QFileInfo(root() + "link").isSymLink());
    EXPECT_EQ(readAll(root() + "outside/file"), "keep");
    EXPECT_TRUE(RemoveTree(root() + "never-was"));
}

TEST_F(FilesTest, MakePrivatePathCreatesFoldersOnlyTheUserCanEnter) {
    // Every level created gets mode 0700.
    ASSERT_TRUE(MakePrivatePath(root() + "Temp/2/Meas/QRP/"));
    for (const char* folder : {"Temp", "Temp/2", "Temp/2/Meas", "Temp/2/Meas/QRP"})
        EXPECT_EQ(modeOf(root() + folder), 0700) << folder;
    EXPECT_TRUE(IsOwnFolder(root() + "Temp/2/"));
    writeFile(root() + "file", "x");
    // A path that is already a file cannot be made into a folder. A link to an own folder does not
    // count as an own folder.
    EXPECT_FALSE(MakePrivatePath(root() + "file"));
    ASSERT_TRUE(QFile::link(root() + "Temp", root() + "linked"));
    EXPECT_FALSE(IsOwnFolder(root() + "linked"));
}

}  // namespace
