// The working copies of an installation: which files are copied where, and that nothing
// outside the working folders is ever read or removed.
#include "jobdata/working_copies.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "demo/demo_installation.h"
#include "platform/core/error.h"
#include "platform/paradox/table.h"
#include "settings/access_settings.h"
#include "settings/viewer_state.h"
#include "support/ended_process.h"
#include "support/file_bytes.h"
#include "support/program_folder.h"

namespace {

// Creates the parent folders first, so a test can write into fresh nested paths. A nonzero
// mtimeSecs then sets a known modification time; the default zero leaves the time the write gave.
// ASSERT in a void helper only returns from the helper, so a failed write does not stop the
// calling test.
void writeFile(const QString& path, const QByteArray& data, qint64 mtimeSecs = 0) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(writeFileBytes(path, data));
    if (mtimeSecs) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // setFileTime works on an open file, which is why the file is opened just above it.
        f.setFileTime(QDateTime::fromSecsSinceEpoch(mtimeSecs), QFileDevice::FileModificationTime);
    }
}

QByteArray readAll(const QString& path) {
    // An absent file reads as the marker "<missing>", so a failed EXPECT_EQ prints something
    // readable instead of an empty array.
    return QFileInfo::exists(path) ? readFileBytes(path) : QByteArray("<missing>");
}

// Takes the list by value and sorts that copy, so directory listings can be compared with a list
// written in a fixed order.
QStringList sorted(QStringList l) {
    l.sort();
    return l;
}

// Hands path to another user, as a second user of a shared program folder would own it.
// Needs the superuser; false otherwise.
bool giveAway(const QString& path) {
    // lchown changes a symbolic link itself rather than its target. The euid check comes first, so
    // a run without the superuser never attempts the call.
    return ::geteuid() == 0 && ::lchown(QFile::encodeName(path).constData(), 65534, 65534) == 0;
}

// Each test gets its own temporary directory, which is removed with the fixture. root() ends in a
// slash, so paths are joined by plain concatenation.
class WorkingCopiesTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString root() const { return tmp.path() + "/"; }
};

// Index 0 gives Temp/1 and index 1 gives Temp/2. The result has exactly one slash between root and
// Temp whether or not the root ends in one.
TEST_F(WorkingCopiesTest, FolderOfAnInstallationIsNumberedFromOne) {
    EXPECT_EQ(WorkingCopyFolder("/x/", 1), "/x/Temp/2/");
    EXPECT_EQ(WorkingCopyFolder("/x", 0), "/x/Temp/1/");
}

// Of the DATA entries, only job.db and job.px are copied: other.db has another base name and
// job.old is a folder. The measurement table is found as a12.db but copied as A12.DB after the
// code given, and the memo a12.mb is not copied.
TEST_F(WorkingCopiesTest, RefreshCopiesJobFilesMeasurementTableAndReport) {
    const QString inst = root() + "inst/", work = root() + "Temp/1/";
    writeFile(inst + "DATA/job.db", "db", 1'600'000'000);
    writeFile(inst + "DATA/job.px", "px", 1'600'000'000);
    writeFile(inst + "DATA/other.db", "no", 1'600'000'000);
    QDir().mkpath(inst + "DATA/job.old");
    writeFile(inst + "Meas/a12.db", "meas", 1'600'000'000);
    writeFile(inst + "Meas/a12.mb", "memo", 1'600'000'000);

    RefreshJobTableCopies(inst, work);
    EXPECT_EQ(sorted(QDir(work + "Data").entryList(QDir::AllEntries | QDir::NoDotAndDotDot)),
              (QStringList{"job.db", "job.px"}));
    // The table refresh also creates Meas/QRP in the working folder, even before any report
    // exists.
    EXPECT_TRUE(QFileInfo(work + "Meas/QRP").isDir());

    RefreshJobCopies(inst, work, "Cover", "A12");  // no report: still fine
    EXPECT_EQ(readAll(work + "Meas/A12.DB"), "meas");
    EXPECT_FALSE(QFileInfo::exists(work + "Meas/A12.MB"));
    // The stored report is looked up as Meas/QRP/<job>_<code>.QRP; once it exists, the next
    // refresh copies it.
    writeFile(inst + "Meas/QRP/Cover_A12.QRP", "qrp", 1'600'000'000);
    RefreshJobCopies(inst, work, "Cover", "A12");
    EXPECT_EQ(readAll(work + "Meas/QRP/Cover_A12.QRP"), "qrp");

    // Only the working folder goes; the installation's files stay in place.
    RemoveWorkingCopies(work);
    EXPECT_FALSE(QFileInfo::exists(work));
    EXPECT_TRUE(QFileInfo::exists(inst + "DATA/job.db"));
}

// The code "../../secret" would resolve to root()/secret.DB. The refresh throws ostrel::Error
// before anything is written into Meas.
TEST_F(WorkingCopiesTest, UnsafeNamesNeverReachOutsideTheFolders) {
    writeFile(root() + "secret.DB", "s", 1'600'000'000);
    const QString inst = root() + "inst/", work = root() + "Temp/1/";
    QDir().mkpath(work + "Meas");
    EXPECT_THROW(RefreshJobCopies(inst, work, "Job", "../../secret"), ostrel::Error);
    EXPECT_TRUE(QDir(work + "Meas").isEmpty());

    // A job name only names the stored report: the measurement table is still copied.
    writeFile(inst + "Meas/A12.DB", "meas", 1'600'000'000);
    // "Magazine 11/2026" puts the report name under a subfolder, and "../x" points at
    // root()/x_A12.QRP. Neither report is copied and, unlike a bad code, neither name throws; Meas
    // ends up holding only A12.DB.
    writeFile(inst + "Meas/QRP/Magazine 11/2026_A12.QRP", "qrp", 1'600'000'000);
    writeFile(root() + "x_A12.QRP", "outside", 1'600'000'000);
    for (const char* job : {"../x", "Magazine 11/2026"}) {
        EXPECT_NO_THROW(RefreshJobCopies(inst, work, job, "A12")) << job;
    }
    EXPECT_EQ(folderEntries(work + "Meas"), QStringList{"A12.DB"});

    // Anything but a numbered working folder is left alone.
    writeFile(root() + "keep/file", "k");
    // Neither root()/keep nor the empty path has the form Temp/<number>, so both calls remove
    // nothing.
    RemoveWorkingCopies(root() + "keep");
    RemoveWorkingCopies("");
    EXPECT_TRUE(QFileInfo::exists(root() + "keep/file"));
}

// Only regular files are copied. job.mb is a link to a regular file, so its contents are copied.
// The link to /dev/zero and the FIFO job.xg0 are skipped: reading the first never ends and reading
// the second waits for a writer.
TEST_F(WorkingCopiesTest, HostileEntriesOfTheDataFolderAreNotCopied) {
    const QString inst = root() + "inst/", work = root() + "Temp/1/";
    writeFile(inst + "Data/job.db", "db", 1'600'000'000);
    writeFile(root() + "private", "secret", 1'600'000'000);
    ASSERT_TRUE(QFile::setPermissions(root() + "private",
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ASSERT_TRUE(QFile::link(root() + "private", inst + "Data/job.mb"));
    ASSERT_TRUE(QFile::link("/dev/zero", inst + "Data/job.px"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(inst + "Data/job.xg0").constData(), 0644), 0);

    RefreshJobTableCopies(inst, work);
    EXPECT_EQ(folderEntries(work + "Data"), (QStringList{"job.db", "job.mb"}));
    EXPECT_EQ(readAll(work + "Data/job.mb"), "secret");
    for (const char* copy : {"Data/job.db", "Data/job.mb"})
        EXPECT_EQ(modeOf(work + copy), 0600) << copy;
    for (const char* folder : {"", "Data", "Meas", "Meas/QRP"})
        EXPECT_EQ(modeOf(work + folder), 0700) << folder;
}

TEST_F(WorkingCopiesTest, JobTableAndMemoAreRefreshedTogether) {
    const QString inst = root() + "inst/", work = root() + "Temp/1/";
    writeFile(inst + "Data/job.db", "rows v1", 1'600'000'000);
    writeFile(inst + "Data/job.mb", "memo v1", 1'600'000'000);
    RefreshJobTableCopies(inst, work);
    // Both replaced within the same two seconds; the memo file happens to keep its size.
    writeFile(inst + "Data/job.db", "rows v2 longer", 1'600'000'000);
    writeFile(inst + "Data/job.mb", "memo v2", 1'600'000'000);
    RefreshJobTableCopies(inst, work);
    EXPECT_EQ(readAll(work + "Data/job.db"), "rows v2 longer");
    EXPECT_EQ(readAll(work + "Data/job.mb"), "memo v2");
}

// Returns 0 when stat fails, so a missing copy never matches a real inode. The tests take an
// unchanged inode as the sign that a copy was not rewritten.
ino_t inodeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// QFileInfo reports 0 for a missing file, so a copy that is absent fails the size comparison.
qint64 sizeOf(const QString& path) {
    return QFileInfo(path).size();
}

// A job table and a measurement table whose files a share extended by 4 GiB of sparse tail.
TEST_F(WorkingCopiesTest, TablesAreCopiedAsFarAsTheirHeadersDeclareAndOnce) {
    const QString inst = root() + "inst/", work = root() + "Temp/1/";
    QDir().mkpath(inst + "Data");
    QDir().mkpath(inst + "Meas");
    paradox::WriteOptions options;
    options.password = "tamblex";
    {
        paradox::TableWriter writer(
            QFile::encodeName(inst + "Data/JOB.DB").toStdString(),
            {{"Nr", paradox::FieldType::Long, 0}, {"FullField", paradox::FieldType::Memo, 10}},
            options);
        writer.addRow(
            {paradox::Value::ofInteger(1), paradox::Value::ofText(std::string(9000, '1'))});
        writer.addRow(
            {paradox::Value::ofInteger(2), paradox::Value::ofText(std::string(300, '2'))});
        writer.finish();
    }
    demo::writeSampleMeasurementTable(QFile::encodeName(inst + "Meas/A12.DB").toStdString(), 1, 4,
                                      10, 1, options);
    // Spelled in two cases, as an installation copied between systems may have it.
    ASSERT_TRUE(QFile::rename(inst + "Data/JOB.MB", inst + "Data/job.mb"));
    // job.px is a plain 5-byte file rather than a table, so the loop below leaves its length
    // alone.
    writeFile(inst + "Data/job.px", "index");
    QMap<QString, qint64> declared;
    // declared keeps each file's size as written. Every file except job.px is then extended by
    // qint64{4} << 30 = 4,294,967,296 zero bytes, so the source is that much longer than its
    // table's own contents.
    for (const char* name : {"Data/JOB.DB", "Data/job.mb", "Data/job.px", "Meas/A12.DB"}) {
        const QString path = inst + name;
        declared[name] = sizeOf(path);
        if (!QString(name).endsWith(".px")) {
            ASSERT_EQ(
                ::truncate(QFile::encodeName(path).constData(), declared[name] + (qint64{4} << 30)),
                0);
        }
    }

    RefreshJobTableCopies(inst, work);
    RefreshJobCopies(inst, work, "Cover", "A12");
    // Each copy must come out at its declared size. For example, JOB.DB copies as
    // declared["Data/JOB.DB"] bytes, not that size plus 4,294,967,296.
    for (auto it = declared.cbegin(); it != declared.cend(); ++it)
        EXPECT_EQ(sizeOf(work + it.key()), it.value()) << qPrintable(it.key());
    paradox::OpenOptions open;
    open.passwords = {"tamblex"};
    // The cut copy must still open with the same password and hold both rows, including the
    // 9000-character text kept in the memo file.
    const auto jobs =
        paradox::readTable(QFile::encodeName(work + "Data/JOB.DB").toStdString(), open);
    ASSERT_EQ(jobs->rowCount(), 2u);
    EXPECT_EQ(jobs->column(1).text(0), std::string(9000, '1'));
    EXPECT_EQ(
        paradox::readTable(QFile::encodeName(work + "Meas/A12.DB").toStdString(), open)->rowCount(),
        40u);

    // Cut copies are current: the next refreshes copy nothing.
    const ino_t table = inodeOf(work + "Data/JOB.DB"), memo = inodeOf(work + "Data/job.mb"),
                meas = inodeOf(work + "Meas/A12.DB");
    RefreshJobTableCopies(inst, work);
    RefreshJobCopies(inst, work, "Cover", "A12");
    // The copies are 4 GiB shorter than their sources, yet all three keep their inodes, so the
    // second refreshes treated them as current.
    EXPECT_EQ(inodeOf(work + "Data/JOB.DB"), table);
    EXPECT_EQ(inodeOf(work + "Data/job.mb"), memo);
    EXPECT_EQ(inodeOf(work + "Meas/A12.DB"), meas);
}

TEST_F(WorkingCopiesTest, ARefreshRemovesWhatCopiesCutShortLeftBehind) {
    // Part files are named .<name>.<pid>.part. The one carrying this test's own running pid must
    // survive, and the one carrying the ended child's pid must be removed.
    const pid_t child = endedProcessId();
    ASSERT_GT(child, 0);
    const QString ended = QString::number(child), running = QString::number(::getpid());
    const QString inst = root() + "inst/", work = root() + "Temp/1/";
    writeFile(inst + "Data/job.db", "db", 1'600'000'000);
    for (const char* folder : {"Data/", "Meas/", "Meas/QRP/"}) {
        writeFile(work + folder + ".A12.DB." + ended + ".part", "killed during the copy");
        writeFile(work + folder + ".A13.DB." + running + ".part", "being written");
    }
    RefreshJobTableCopies(inst, work);
    // After the table refresh, Data keeps the running process's part file next to job.db and has
    // lost the other.
    EXPECT_EQ(folderEntries(work + "Data"),
              QStringList({".A13.DB." + running + ".part", "job.db"}));
    RefreshJobCopies(inst, work, "Cover", "A12");
    // After the job refresh, Meas and Meas/QRP have both lost the part file of the ended process.
    EXPECT_EQ(folderEntries(work + "Meas"), QStringList({".A13.DB." + running + ".part", "QRP"}));
    EXPECT_EQ(folderEntries(work + "Meas/QRP"), QStringList({".A13.DB." + running + ".part"}));
}

TEST_F(WorkingCopiesTest, RemovalStaysInsideTheWorkingFolder) {
    writeFile(root() + "outside/file", "keep");
    // Temp/2 is a link to a folder: the link goes, the folder and its file stay.
    QDir().mkpath(root() + "Temp");
    ASSERT_TRUE(QFile::link(root() + "outside", root() + "Temp/2"));
    // Temp/2 has the numbered form, but it is a link; removing it must not follow it into
    // root()/outside.
    RemoveWorkingCopies(root() + "Temp/2/");
    EXPECT_FALSE(QFileInfo(root() + "Temp/2").isSymLink());
    EXPECT_EQ(readAll(root() + "outside/file"), "keep");

    // A link inside a working folder is removed as a link.
    writeFile(root() + "Temp/3/Data/job.db", "x");
    ASSERT_TRUE(QFile::link(root() + "outside", root() + "Temp/3/Meas"));
    // Meas inside Temp/3 links to root()/outside. The whole of Temp/3 is removed, yet outside/file
    // survives.
    RemoveWorkingCopies(root() + "Temp/3/");
    EXPECT_FALSE(QFileInfo::exists(root() + "Temp/3"));
    EXPECT_EQ(readAll(root() + "outside/file"), "keep");

    // Through a Temp folder that is a link, nothing is removed.
    writeFile(root() + "elsewhere/4/file", "keep");
    QDir().mkpath(root() + "linked");
    ASSERT_TRUE(QFile::link(root() + "elsewhere", root() + "linked/Temp"));
    RemoveWorkingCopies(root() + "linked/Temp/4/");
    EXPECT_EQ(readAll(root() + "elsewhere/4/file"), "keep");
}

// While the shared folder under programDataFolder() is usable, PrepareWorkingCopyFolder returns
// it. The skip comes only after that check, so every run tests it.
TEST_F(WorkingCopiesTest, AFolderOfAnotherUserIsNeitherUsedNorRemoved) {
    ProgramFolder program;
    viewerState().UserFolderOverride = root() + "user";
    const QString shared = WorkingCopyFolder(programDataFolder(), 1);
    EXPECT_EQ(PrepareWorkingCopyFolder(1), shared);

    writeFile(shared + "Data/job.db", "theirs");
    if (!giveAway(shared))
        GTEST_SKIP() << "handing a folder to another user needs the superuser";
    // Once the shared folder belongs to another user, preparing falls back to the user folder set
    // just above: owner-only mode, with Meas/QRP already made.
    const QString own = PrepareWorkingCopyFolder(1);
    EXPECT_EQ(own, WorkingCopyFolder(root() + "user", 1));
    EXPECT_EQ(modeOf(own), 0700);
    EXPECT_TRUE(QFileInfo(own + "Meas/QRP").isDir());

    // Removing the installation's copies deletes this user's folder; the other user's file in the
    // shared folder is left as it was.
    RemoveInstallationCopies(1);
    EXPECT_FALSE(QFileInfo::exists(own));
    EXPECT_EQ(readAll(shared + "Data/job.db"), "theirs");
}

TEST_F(WorkingCopiesTest, ATempFolderThatIsALinkIsNotUsed) {
    ProgramFolder program;
    viewerState().UserFolderOverride = root() + "user";
    QDir().mkpath(root() + "elsewhere");
    // The program folder's Temp is a link to root()/elsewhere. The link is not used, the user
    // folder is chosen instead, and nothing is written through the link.
    ASSERT_TRUE(QFile::link(root() + "elsewhere", program.filePath("Temp")));
    EXPECT_EQ(PrepareWorkingCopyFolder(0), WorkingCopyFolder(root() + "user", 0));
    EXPECT_TRUE(QDir(root() + "elsewhere").isEmpty());
}

}  // namespace
