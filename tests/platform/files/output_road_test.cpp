// The output road: where an output may go, what it does there, and what a failure leaves.
#include "platform/files/output_road.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/core/error.h"
#include "platform/files/native_name.h"
#include "support/fifo_reader.h"
#include "support/file_bytes.h"

using namespace files;

namespace {

// Uses lstat, so a symbolic link reports its own type rather than its target's; when lstat fails
// the result is 0, which no S_IS* test accepts.
mode_t fullMode(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

// The message of the error write(path) raises; empty when it succeeds.
std::string writeError(const QString& path, const OutputRules& rules, const QByteArray& bytes) {
    // Only ostrel::Error becomes a message; any other exception escapes and fails the calling
    // test, and an empty result is how the tests spell success.
    try {
        writeOutput(path, rules, bytes);
    } catch (const ostrel::Error& e) {
        return e.what();
    }
    return {};
}

class OutputRoadTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_tmp.isValid()); }
    QString at(const QString& name) const { return m_tmp.filePath(name); }
    // Makes a device node; false (the test is to be skipped) where that is not permitted.
    bool makeNode(const QString& name, mode_t kind, unsigned major, unsigned minor) {
        // The node gets permission bits 0666 together with the requested kind, its device number
        // packed by makedev; mknod usually fails without privileges, and errno is left for the
        // caller's skip message.
        return ::mknod(QFile::encodeName(at(name)).constData(), kind | 0666,
                       makedev(major, minor)) == 0;
    }
    // QStringList::filter keeps each hidden file whose name contains ".part" anywhere; the tests
    // expect an empty list after success, abandonment and failure alike, so a partial file left
    // behind shows up here.
    QStringList hiddenLeft() const {
        return QDir(m_tmp.path())
            .entryList(QDir::Hidden | QDir::Files | QDir::NoDotAndDotDot)
            .filter(QStringLiteral(".part"));
    }

    QTemporaryDir m_tmp;
};

// Writing through link.txt must change old.txt's bytes, while link.txt stays a symbolic link and
// old.txt keeps mode 0640.
TEST_F(OutputRoadTest, RegularFilesAreReplacedWholeKeepingTheirModeAndLinks) {
    ASSERT_TRUE(writeFileBytes(at("old.txt"), "previous"));
    ASSERT_EQ(::chmod(QFile::encodeName(at("old.txt")).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(at("old.txt"), at("link.txt")));

    EXPECT_EQ(writeError(at("link.txt"), {}, "new bytes"), "");
    EXPECT_EQ(readFileBytes(at("old.txt")), "new bytes");
    EXPECT_TRUE(S_ISLNK(fullMode(at("link.txt")))) << "the link is followed, not replaced";
    // Masking with 07777 drops the file-type bits and keeps the permissions plus the setuid,
    // setgid and sticky bits.
    EXPECT_EQ(fullMode(at("old.txt")) & 07777, 0640u);

    // The umask is pinned so the expected mode does not depend on the environment: 0666 with 022
    // cleared gives 0644.
    const mode_t mask = ::umask(022);
    EXPECT_EQ(writeError(at("new.txt"), {}, "fresh"), "");
    ::umask(mask);
    EXPECT_EQ(fullMode(at("new.txt")) & 07777, 0644u);
    // A link to a name that does not exist yet creates that name.
    ASSERT_TRUE(QFile::link(at("made.txt"), at("dangling")));
    EXPECT_EQ(writeError(at("dangling"), {}, "made"), "");
    EXPECT_EQ(readFileBytes(at("made.txt")), "made");
    EXPECT_TRUE(hiddenLeft().isEmpty());
}

TEST_F(OutputRoadTest, UncommittedOrFailedOutputsLeaveThePreviousFile) {
    ASSERT_TRUE(writeFileBytes(at("out.txt"), "previous"));
    {
        // The road is written to and then destroyed without commit, which must leave out.txt at
        // its previous bytes and no partial file.
        OutputRoad road(at("out.txt"), {});
        road.write("half of it");
    }
    EXPECT_EQ(readFileBytes(at("out.txt")), "previous");
    EXPECT_TRUE(hiddenLeft().isEmpty());

    // A file size limit: the write fails with the system's reason, in a child process so
    // that the limit stays there.
    const pid_t child = ::fork();
    // A negative pid means fork failed; the child branch ends in _exit so the forked copy never
    // returns into the test runner.
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the
        // child, so its message can be checked.
        std::signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limits of 4096 bytes against a payload of 100000 bytes, so the write
        // cannot fit.
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The child exits 0 only when the message holds both the file name and the system's text
        // for EFBIG.
        const std::string error = writeError(at("out.txt"), {}, QByteArray(100000, 'x'));
        ::_exit(error.find("out.txt: File too large") != std::string::npos ? 0 : 1);
    }
    int status = 0;
    // A child killed by a signal fails WIFEXITED, so a crash is told apart from a wrong message.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readFileBytes(at("out.txt")), "previous");
    EXPECT_TRUE(hiddenLeft().isEmpty());
}

TEST_F(OutputRoadTest, RefusesWhatAnOutputMustNotTouch) {
    const QString inst = at("press");
    // The folder press stands for an installation with DATA and meas/QRP beneath it.
    ASSERT_TRUE(QDir().mkpath(inst + "/DATA") && QDir().mkpath(inst + "/meas/QRP"));
    ASSERT_TRUE(writeFileBytes(inst + "/DATA/job.db", "table"));
    ASSERT_TRUE(writeFileBytes(inst + "/meas/QRP/r.QRP", "report"));
    ASSERT_TRUE(writeFileBytes(at("readonly.txt"), "kept"));
    ASSERT_EQ(::chmod(QFile::encodeName(at("readonly.txt")).constData(), 0444), 0);
    // hardlink.db shares job.db's inode under another name and folder, so "is the input" can only
    // match it by file identity.
    ASSERT_EQ(::link(QFile::encodeName(inst + "/DATA/job.db").constData(),
                     QFile::encodeName(at("hardlink.db")).constData()),
              0);
    // measlink reaches press/meas through a symbolic link; refusing "through a link" means the
    // path is resolved before its folder is judged.
    ASSERT_TRUE(QFile::link(inst + "/meas", at("measlink")));
    ASSERT_TRUE(writeFileBytes(at("input.txt"), "input"));

    OutputRules installation;
    installation.installations = {inst};
    OutputRules report;  // an input inside Meas makes its installation known
    report.inputs = {inst + "/meas/QRP/r.QRP"};
    OutputRules hardLinked;
    hardLinked.inputs = {inst + "/DATA/job.db"};
    OutputRules sameName;
    sameName.inputs = {at("input.txt")};
    // Each case pairs a path and rules with a fragment the refusal must contain; for INPUT.TXT the
    // fragment must hold for a name that differs from the input only in letter case.
    const struct {
        const char* name;
        QString path;
        OutputRules rules;
        const char* message;
    } cases[] = {
        {"the job table", inst + "/DATA/job.db", installation, "lies in the folder DATA"},
        {"a new file among the tables", inst + "/DATA/new.txt", installation, "folder DATA"},
        {"through a link", at("measlink") + "/x.pdf", installation, "folder meas"},
        {"beside the stored report", inst + "/meas/QRP/r.pdf", report, "folder meas"},
        {"a hard link of an input", at("hardlink.db"), hardLinked, "is the input"},
        {"an input in another case", at("INPUT.TXT"), sameName, "is the input"},
        {"a read-only file", at("readonly.txt"), {}, "is read-only"},
        {"a folder", inst, {}, "is a folder"},
        {"a name in no folder", at("none/out.txt"), {}, "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both the pre-check and the write must refuse, so a change to only one of them shows up
        // here.
        const std::optional<QString> why = outputRefusal(c.path, c.rules);
        ASSERT_TRUE(why.has_value());
        EXPECT_NE(why->toStdString().find(c.message), std::string::npos) << why->toStdString();
        EXPECT_NE(writeError(c.path, c.rules, "x"), "");
    }
    // The unchanged files and the absent new.txt show that each refusal came before anything on
    // disk was touched.
    EXPECT_EQ(readFileBytes(inst + "/DATA/job.db"), "table");
    EXPECT_EQ(readFileBytes(at("readonly.txt")), "kept");
    EXPECT_FALSE(QFile::exists(inst + "/DATA/new.txt"));
    // Beside the installation is fine.
    EXPECT_EQ(writeError(inst + "/export.txt", installation, "x"), "");
}

TEST_F(OutputRoadTest, DevicesAndPipesAreWrittenInPlace) {
    if (!makeNode("null", S_IFCHR, 1, 3) || !makeNode("full", S_IFCHR, 1, 7)) {
        GTEST_SKIP() << "mknod is not permitted here: " << std::strerror(errno);
    }
    // The node stays a character device after the write, so it was written in place rather than
    // replaced by a renamed file.
    EXPECT_EQ(writeError(at("null"), {}, "into nothing"), "");
    EXPECT_TRUE(S_ISCHR(fullMode(at("null"))));
    const std::string full = writeError(at("full"), {}, "no room");
    // The second node's write fails with ENOSPC, and the system text reaches the message.
    EXPECT_NE(full.find("No space left on device"), std::string::npos) << full;
    EXPECT_TRUE(S_ISCHR(fullMode(at("full"))));
    // A block device is refused; this check runs only when mknod succeeded for it.
    if (makeNode("disk", S_IFBLK, 7, 0)) {
        EXPECT_NE(writeError(at("disk"), {}, "x").find("block device"), std::string::npos);
    }

    ASSERT_EQ(::mkfifo(QFile::encodeName(at("pipe")).constData(), 0600), 0);
    // The reader is made before the write, since opening a FIFO for writing blocks until a reading
    // end is open; join returns the bytes it took from the pipe.
    FifoReader reader(at("pipe"));
    EXPECT_EQ(writeError(at("pipe"), {}, "through the pipe"), "");
    const QByteArray received = reader.join();
    EXPECT_EQ(received, "through the pipe");
    EXPECT_TRUE(S_ISFIFO(fullMode(at("pipe"))));
    EXPECT_TRUE(hiddenLeft().isEmpty());
}

TEST_F(OutputRoadTest, ProducerFilesAreCheckedBeforeTheyBecomeTheOutput) {
    ASSERT_TRUE(writeFileBytes(at("out.pdf"), "previous"));
    {
        OutputRoad road(at("out.pdf"), {});
        // producerFile is the path an external producer fills; the check set next runs on those
        // bytes at commit.
        ASSERT_TRUE(writeFileBytes(road.producerFile(), "short"));
        road.setProducerCheck([](const QByteArray&) { return QStringLiteral("stops short"); });
        try {
            // commit must throw with the check's reason in the message; ADD_FAILURE records the
            // case where it returned instead.
            road.commit();
            ADD_FAILURE() << "a rejected file was committed";
        } catch (const ostrel::Error& e) {
            EXPECT_NE(std::string(e.what()).find("stops short"), std::string::npos);
        }
    }
    EXPECT_EQ(readFileBytes(at("out.pdf")), "previous");
    OutputRoad road(at("out.pdf"), {});
    ASSERT_TRUE(writeFileBytes(road.producerFile(), "whole"));
    // A road with no check set commits the producer's bytes as the output.
    road.commit();
    EXPECT_EQ(readFileBytes(at("out.pdf")), "whole");
    EXPECT_TRUE(hiddenLeft().isEmpty());
}

TEST(NativeName, EveryByteSurvivesTheRoundTrip) {
    const QByteArray names[] = {
        "plain/job.db",
        "\xd0\x9f\xd0\xb5\xd1\x87\xd0\xb0\xd1\x82\xd1\x8c",  // valid UTF-8 (Cyrillic)
        "inst\xff\xfe/Data",                                 // not UTF-8
        "\xed\xb2\x80",       // a surrogate spelled in UTF-8, which is no text either
        "\xc0\xaf",           // an overlong '/'
        "a\xf0\x9f\x98\x80",  // outside the basic plane
        "cut\xe2\x82",        // a sequence cut short at the end
    };
    for (const QByteArray& bytes : names) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        // Each name, valid text or not, must come back byte for byte; the trace shows the bytes in
        // hex since they may not print.
        EXPECT_EQ(systemName(nameFromSystem(bytes)), bytes);
    }
    // Valid UTF-8 decodes to the same QString as QString::fromUtf8, so ordinary names keep their
    // usual text form.
    EXPECT_EQ(nameFromSystem("\xd0\x9f"), QString::fromUtf8("\xd0\x9f"));
}

}  // namespace
