// The working copies of an installation: which files are copied where, and that nothing
// outside the working folders is ever read or removed.
#include "jobdata/working_copies.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/core/error.h"
#include "support/file_bytes.h"

namespace {

void writeFile(const QString& path, const QByteArray& data, qint64 mtimeSecs = 0) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(writeFileBytes(path, data));
    if (mtimeSecs) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(QDateTime::fromSecsSinceEpoch(mtimeSecs), QFileDevice::FileModificationTime);
    }
}

QByteArray readAll(const QString& path) {
    return QFileInfo::exists(path) ? readFileBytes(path) : QByteArray("<missing>");
}

QStringList sorted(QStringList l) {
    l.sort();
    return l;
}

class WorkingCopiesTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString root() const { return tmp.path() + "/"; }
};

TEST_F(WorkingCopiesTest, FolderOfAnInstallationIsNumberedFromOne) {
    EXPECT_EQ(WorkingCopyFolder("/x/", 1), "/x/Temp/2/");
    EXPECT_EQ(WorkingCopyFolder("/x", 0), "/x/Temp/1/");
}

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
    EXPECT_TRUE(QFileInfo(work + "Meas/QRP").isDir());

    RefreshJobCopies(inst, work, "Cover", "A12");  // no report: still fine
    EXPECT_EQ(readAll(work + "Meas/A12.DB"), "meas");
    EXPECT_FALSE(QFileInfo::exists(work + "Meas/A12.MB"));
    writeFile(inst + "Meas/QRP/Cover_A12.QRP", "qrp", 1'600'000'000);
    RefreshJobCopies(inst, work, "Cover", "A12");
    EXPECT_EQ(readAll(work + "Meas/QRP/Cover_A12.QRP"), "qrp");

    RemoveWorkingCopies(work);
    EXPECT_FALSE(QFileInfo::exists(work));
    EXPECT_TRUE(QFileInfo::exists(inst + "DATA/job.db"));
}

TEST_F(WorkingCopiesTest, UnsafeNamesNeverReachOutsideTheFolders) {
    writeFile(root() + "secret.DB", "s", 1'600'000'000);
    const QString inst = root() + "inst/", work = root() + "Temp/1/";
    QDir().mkpath(work + "Meas");
    EXPECT_THROW(RefreshJobCopies(inst, work, "Job", "../../secret"), ostrel::Error);
    EXPECT_THROW(RefreshJobCopies(inst, work, "../x", "A12"), ostrel::Error);
    EXPECT_TRUE(QDir(work + "Meas").isEmpty());

    // Anything but a numbered working folder is left alone.
    writeFile(root() + "keep/file", "k");
    RemoveWorkingCopies(root() + "keep");
    RemoveWorkingCopies("");
    EXPECT_TRUE(QFileInfo::exists(root() + "keep/file"));
}

}  // namespace
