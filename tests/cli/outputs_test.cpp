// Every output of ostrel-cli takes the one road: never onto the press's tables or an input,
// devices and pipes written in place, "-" as standard output, failed writes as failures
// that leave nothing; and file names that are not UTF-8 reach the files they name.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <ftw.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include "demo/demo_installation.h"
#include "output/stored_report_fixture.h"
#include "support/cli_runner.h"
#include "support/emf_builder.h"
#include "support/fifo_reader.h"
#include "support/file_bytes.h"

namespace {

// Gives the file type and permission bits of path as lstat sees them, so a link reports itself
// rather than its target. Returns 0 when lstat fails, which makes every S_IS check false.
mode_t fullMode(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

// ostrel-cli with a file size limit of limitBytes (SIGXFSZ ignored, so writes fail with
// EFBIG instead of ending the program).
CliRun runCliLimited(const QStringList& args, rlim_t limitBytes) {
    QProcess p;
    // The modifier runs in the child between fork and exec, so the limit and the ignored signal
    // apply only to ostrel-cli. The soft and hard limits are both set to limitBytes.
    p.setChildProcessModifier([limitBytes] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{limitBytes, limitBytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    p.start(QStringLiteral(OSTREL_CLI_PATH), args);
    p.waitForFinished(-1);
    // The status is -1 when the program did not exit normally, so a crash never passes for an exit
    // code.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// ostrel-cli with arguments as bytes, as a shell passes names that are not UTF-8; its exit
// status and standard error.
std::pair<int, std::string> runCliBytes(const std::vector<std::string>& args) {
    // Only standard error is captured, through a pipe. The arguments reach execv as raw bytes,
    // with no QString conversion in between.
    int err[2];
    if (::pipe(err) != 0)
        return {-1, "pipe"};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(err[1], STDERR_FILENO);
        // Standard output into an unnamed file of its own, never a device of the machine.
        char out[] = "/tmp/ostrel-cli-out-XXXXXX";
        const int sink = ::mkstemp(out);
        ::unlink(out);
        ::dup2(sink, STDOUT_FILENO);
        // argv[0] is the program path. The c_str pointers stay valid because args is not touched
        // before execv.
        std::vector<char*> argv{const_cast<char*>(OSTREL_CLI_PATH)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(OSTREL_CLI_PATH, argv.data());
        ::_exit(127);
    }
    ::close(err[1]);
    // The loop reads until end of file, which comes only once every write end is closed. The
    // parent closed its own copy just above, and the child's copies close when it exits.
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = ::read(err[0], buf, sizeof buf)) > 0;)
        text.append(buf, std::size_t(n));
    ::close(err[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The result is -1 when a signal ended the child and 127 when execv failed.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

// Shares one small demo installation across all the suite's tests, built once in SetUpTestSuite;
// each test gets its own m_tmp for outputs. The tests must leave the shared installation
// unchanged, which the first test checks.
class CliOutputRoad : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new QTemporaryDir;
        demo::DemoOptions options;
        options.size = demo::DemoSize::Small;
        demo::writeDemoInstallation(s_dir->filePath("press"), options);
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(m_tmp.isValid()); }

    // Gives a path inside the shared installation; when rest is empty, it gives the installation
    // folder itself.
    static QString press(const QString& rest = QString()) {
        return s_dir->filePath("press") + (rest.isEmpty() ? QString() : "/" + rest);
    }
    static QString storedReport() {
        const QStringList reports =
            QDir(press("Meas/QRP")).entryList({QStringLiteral("*.QRP")}, QDir::Files);
        // Returns the first stored report in Meas/QRP, or an empty string when there is none. The
        // first test asserts that one exists.
        return reports.isEmpty() ? QString() : press("Meas/QRP/" + reports.first());
    }
    QString at(const QString& name) const { return m_tmp.filePath(name); }
    // The ways of writing one output to out, one per command.
    std::vector<std::pair<const char*, QStringList>> commandsWriting(const QString& out) const {
        // Lists four commands that each write to out. export and report read the shared
        // installation, while qrp-pdf and qrp-render read the stored report.
        return {
            {"export", {"export", press(), "1", out}},
            {"report", {"report", press(), "1", "--strip", "1", out}},
            {"qrp-pdf", {"qrp-pdf", storedReport(), out}},
            {"qrp-render", {"qrp-render", storedReport(), "1", out, "--width", "200"}},
        };
    }
    // Hidden and System are included so that dot-prefixed temporary files, device nodes, pipes and
    // links are counted too.
    QStringList leftovers() const {
        return QDir(m_tmp.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    static QTemporaryDir* s_dir;
    QTemporaryDir m_tmp;
};

// Set in SetUpTestSuite and deleted in TearDownTestSuite.
QTemporaryDir* CliOutputRoad::s_dir = nullptr;

TEST_F(CliOutputRoad, NothingIsWrittenOverThePressTablesOrAnInput) {
    ASSERT_FALSE(storedReport().isEmpty());
    // The listing is taken before any case and compared after all of them, so no case may change
    // it.
    const QStringList before = folderListing(press());
    // Each case aims an output at the installation's tables, its measurement folder or the input
    // itself. The expected message names the folder, or says the input. The JOB.DB case checks
    // that the guard matches names whatever their case.
    const struct {
        const char* name;
        QStringList args;
        const char* message;
    } cases[] = {
        {"export onto the job table", {"export", press(), "8", press("Data/job.db")}, "Data"},
        {"export onto the job table in another case",
         {"export", press(), "8", press("Data/JOB.DB")},
         "Data"},
        {"report onto the memo file",
         {"report", press(), "7", "--strip", "1", press("Data/job.mb")},
         "Data"},
        {"export among the measurement tables",
         {"export", press(), "1", press("Meas/x.txt")},
         "Meas"},
        {"qrp-pdf beside its report", {"qrp-pdf", storedReport(), press("Meas/QRP/x.pdf")}, "Meas"},
        {"qrp-pdf onto its report", {"qrp-pdf", storedReport(), storedReport()}, "the input"},
        {"qrp-render among the tables",
         {"qrp-render", storedReport(), "1", press("Meas/p.png")},
         "Meas"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun r = runCli(c.args);
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.message))) << r.err.toStdString();
    }
    EXPECT_EQ(folderListing(press()), before);
}

TEST_F(CliOutputRoad, ReadOnlyOutputsAreRefusedAndLinksFollowedByEveryCommand) {
    ASSERT_TRUE(writeFileBytes(at("target.png"), "kept"));
    // link.png points at target.png, which is then made read-only, so every command must refuse to
    // write through the link.
    ASSERT_TRUE(QFile::link(at("target.png"), at("link.png")));
    ASSERT_EQ(::chmod(QFile::encodeName(at("target.png")).constData(), 0444), 0);
    for (const auto& [name, args] : commandsWriting(at("link.png"))) {
        SCOPED_TRACE(name);
        const CliRun r = runCli(args);
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("read-only")) << r.err.toStdString();
        EXPECT_EQ(readFileBytes(at("target.png")), "kept");
        // The link must still be a link, so the command did not write by replacing link.png with a
        // file.
        EXPECT_TRUE(S_ISLNK(fullMode(at("link.png"))));
    }
    // With target.png writable again, each command must write through the link into it.
    ASSERT_EQ(::chmod(QFile::encodeName(at("target.png")).constData(), 0640), 0);
    for (const auto& [name, args] : commandsWriting(at("link.png"))) {
        SCOPED_TRACE(name);
        const CliRun r = runCli(args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_NE(readFileBytes(at("target.png")), "kept");
        EXPECT_TRUE(S_ISLNK(fullMode(at("link.png"))));
        // The target keeps its 0640 permissions after being rewritten.
        EXPECT_EQ(fullMode(at("target.png")) & 07777, 0640u);
    }
    // No temporary file is left beside the link and the target.
    EXPECT_EQ(leftovers(), (QStringList{"link.png", "target.png"}));
}

TEST_F(CliOutputRoad, DevicesAndPipesAreWrittenInPlace) {
    // Creating device nodes with mknod needs privileges; without them the test is skipped.
    if (::mknod(QFile::encodeName(at("null")).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
        ::mknod(QFile::encodeName(at("full")).constData(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
        GTEST_SKIP() << "mknod is not permitted here: " << std::strerror(errno);
    }
    for (const auto& [name, args] : commandsWriting(at("null"))) {
        SCOPED_TRACE(name);
        const CliRun r = runCli(args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        // The node is still a character device, so the command wrote into it rather than replacing
        // it with a file.
        EXPECT_TRUE(S_ISCHR(fullMode(at("null"))));
    }
    for (const auto& [name, args] : commandsWriting(at("full"))) {
        SCOPED_TRACE(name);
        const CliRun r = runCli(args);
        // Writing to full must fail with the system's no-space message and without the success
        // summary on standard output.
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains("No space left on device")) << r.err.toStdString();
        EXPECT_FALSE(r.out.contains("pages")) << r.out.toStdString();
        EXPECT_TRUE(S_ISCHR(fullMode(at("full"))));
    }

    // A named pipe with a PNG extension is created, and the reader is set up before the command
    // runs. The bytes it received must decode as a PNG 200 pixels wide.
    ASSERT_EQ(::mkfifo(QFile::encodeName(at("pipe.png")).constData(), 0600), 0);
    FifoReader reader(at("pipe.png"));
    const CliRun r = runCli({"qrp-render", storedReport(), "1", at("pipe.png"), "--width", "200"});
    const QByteArray received = reader.join();
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(QImage::fromData(received, "PNG").width(), 200);
    EXPECT_TRUE(S_ISFIFO(fullMode(at("pipe.png"))));
    // The device nodes and the pipe remain, with no temporary files beside them.
    EXPECT_EQ(leftovers(), (QStringList{"full", "null", "pipe.png"}));
}

TEST_F(CliOutputRoad, DashIsStandardOutput) {
    // The current folder becomes m_tmp, so a file named "-" created by mistake would show up in
    // leftovers.
    QDir::setCurrent(m_tmp.path());
    const CliRun text = runCli({"export", press(), "1", "-"});
    EXPECT_EQ(text.exitCode, 0) << text.err.toStdString();
    EXPECT_TRUE(text.out.startsWith("Nr\tJob\tCode\t")) << text.out.left(80).toStdString();

    // QProcess is used directly so the PDF's bytes are read raw, instead of being decoded as UTF-8
    // text as in CliRun.
    QProcess pdf;
    pdf.start(QStringLiteral(OSTREL_CLI_PATH), {"qrp-pdf", storedReport(), "-"});
    pdf.waitForFinished(-1);
    EXPECT_EQ(pdf.exitCode(), 0);
    const QByteArray bytes = pdf.readAllStandardOutput();
    EXPECT_TRUE(bytes.startsWith("%PDF-")) << bytes.left(20).toStdString();
    EXPECT_TRUE(bytes.trimmed().endsWith("%%EOF"));
    // What the command says goes beside the PDF, not into it.
    EXPECT_TRUE(pdf.readAllStandardError().contains(" pages"));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
}

TEST_F(CliOutputRoad, FailedWritesFailWithTheReasonAndLeaveThePreviousFile) {
    for (const auto& [name, args] : commandsWriting(at("out.png"))) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(writeFileBytes(at("out.png"), "previous"));
        // Every output here is expected to exceed 2048 bytes, so each write fails with EFBIG.
        // "previous" is 8 bytes, well within the limit.
        const CliRun r = runCliLimited(args, 2048);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains("File too large")) << r.err.toStdString();
        // The success summary must not appear after a failed write.
        EXPECT_FALSE(r.out.contains("pages")) << r.out.toStdString();
        EXPECT_EQ(readFileBytes(at("out.png")), "previous");
        // The previous file stays as it was, and no temporary file is left beside it.
        EXPECT_EQ(leftovers(), QStringList{"out.png"});
    }
}

TEST_F(CliOutputRoad, QrpPdfKeepsNoPdfOfPagesThatCannotBeDrawn) {
    // Builds a page that the renderer cannot draw.
    emf::EmfBuilder cut;
    cut.rawBytes(QByteArray::fromHex("2B000000FFFF0000"));
    const QByteArray damaged = cut.finish(false);
    // bad.QRP has two damaged pages; mixed.QRP has one good page followed by a damaged one.
    qrp::saveStoredReport(at("bad.QRP"), {damaged, damaged});
    qrp::saveStoredReport(at("mixed.QRP"), {storedPage(1), damaged});
    const struct {
        const char* name;
        QStringList args;
        // Says whether out.pdf must exist after the run.
        bool pdf;
    } cases[] = {
        {"no page drawn", {"qrp-pdf", at("bad.QRP"), at("out.pdf")}, false},
        {"no page drawn, going on",
         {"qrp-pdf", at("bad.QRP"), at("out.pdf"), "--keep-going"},
         false},
        {"one page damaged", {"qrp-pdf", at("mixed.QRP"), at("out.pdf")}, false},
        {"one page damaged, going on",
         {"qrp-pdf", at("mixed.QRP"), at("out.pdf"), "--keep-going"},
         true},
    };
    // Every case exits 1. Only mixed.QRP with --keep-going leaves a PDF, and the pages summary on
    // standard output appears exactly when a PDF is left.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing out.pdf first makes the existence check reflect only this case's run.
        QFile::remove(at("out.pdf"));
        const CliRun r = runCli(c.args);
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_EQ(QFileInfo::exists(at("out.pdf")), c.pdf);
        EXPECT_EQ(r.out.contains("pages"), c.pdf) << r.out.toStdString();
    }
}

TEST_F(CliOutputRoad, FileNamesThatAreNotUtf8ReachTheirFiles) {
    // The folder name ends in two bytes that are not valid UTF-8, so it is created with mkdir on
    // the raw bytes.
    const std::string folder = QFile::encodeName(m_tmp.path()).toStdString() + "/inst\xff\xfe";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    for (const char* name : {"job.db", "job.mb"}) {
        // The tables are copied under names Qt can write and then moved into the folder with
        // rename on the raw bytes.
        ASSERT_TRUE(QFile::copy(press(QStringLiteral("Data/") + name), m_tmp.filePath(name)));
    }
    // The query looks for the table file named in the query, with the extension .DB.
    ASSERT_EQ(::rename(QFile::encodeName(m_tmp.filePath("job.db")).constData(),
                       (folder + "/job.DB").c_str()),
              0);
    ASSERT_EQ(::rename(QFile::encodeName(m_tmp.filePath("job.mb")).constData(),
                       (folder + "/job.mb").c_str()),
              0);
    // The table command reads one table file; the query command reads the folder that holds it.
    const auto [tableStatus, tableErr] = runCliBytes({"table", folder + "/job.DB"});
    EXPECT_EQ(tableStatus, 0) << tableErr;
    const auto [queryStatus, queryErr] = runCliBytes({"query", folder, "select Nr from job"});
    EXPECT_EQ(queryStatus, 0) << queryErr;

    // The output name also carries a byte that is not valid UTF-8.
    const std::string out = folder + "/page\xe9.png";
    const auto [renderStatus, renderErr] =
        runCliBytes({"qrp-render", storedReport().toStdString(), "1", out, "--width", "100"});
    EXPECT_EQ(renderStatus, 0) << renderErr;
    struct stat st {};
    EXPECT_EQ(::stat(out.c_str(), &st), 0) << "the image is written under its own name";
    // Qt's temporary folder cannot remove a name it cannot spell.
    for (const std::string& name : {folder + "/job.DB", folder + "/job.mb", out})
        ::unlink(name.c_str());
    ::rmdir(folder.c_str());
}

// Removes a folder tree whose names Qt cannot spell.
void removeTree(const std::string& root) {
    ::nftw(
        root.c_str(),
        [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

TEST_F(CliOutputRoad, AnInstallationInAFolderNamedInBytesIsReadByEveryView) {
    // A whole installation is written by the demo command under a folder named in raw bytes.
    const std::string folder = QFile::encodeName(m_tmp.path()).toStdString() + "/press\xff\xfe";
    const auto [demoStatus, demoErr] = runCliBytes({"demo", folder, "--size", "small"});
    ASSERT_EQ(demoStatus, 0) << demoErr;
    struct stat st {};
    // Data must exist under exactly those bytes, not under a re-encoded name.
    ASSERT_EQ(::stat((folder + "/Data").c_str(), &st), 0) << "the folder keeps its bytes";
    // Outputs go to m_tmp, a folder whose name Qt can spell.
    const std::string out = QFile::encodeName(m_tmp.path()).toStdString();
    // Each view reads job 3 from the byte-named folder, and every one must exit 0.
    const std::vector<std::vector<std::string>> commands = {
        {"trend", folder, "3", "1", "1"},
        {"strip", folder, "3", "1"},
        {"alarm", folder, "3", "--kind", "density"},
        {"export", folder, "3", out + "/job.txt"},
        {"report", folder, "3", "--strip", "1", out + "/strip.pdf"},
    };
    for (const auto& args : commands) {
        const auto [status, err] = runCliBytes(args);
        EXPECT_EQ(status, 0) << args[0] << ": " << err;
    }
    // QTemporaryDir cannot remove this folder, so removeTree walks it with nftw, removing contents
    // before their folders.
    removeTree(folder);
}

}  // namespace
