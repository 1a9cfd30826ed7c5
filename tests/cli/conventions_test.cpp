// ostrel-cli as scripts meet it: usage errors, help for every command, inputs that are no
// files, outputs that must not destroy their input or a previous result.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstring>
#include <functional>

#include <sys/stat.h>

#include "output/stored_report_fixture.h"
#include "support/cli_runner.h"
#include "support/emf_builder.h"

namespace {

// A failed open is only a non-fatal expectation, and the path is returned anyway. A name with a
// folder part, such as "press/notes.txt", needs that folder to exist already.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// An unreadable or missing file reads as an empty array, so the comparisons below treat it like an
// empty file.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Files a run left behind under their temporary names.
QStringList leftovers(const QTemporaryDir& dir) {
    // QDir::Hidden is included so that dot-named temporary files are counted too.
    return QDir(dir.path()).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden);
}

TEST(CliConventions, UsageErrorsExitTwoWithTheUsageOnStandardError) {
    const struct {
        const char* name;
        QStringList args;
        const char* usage;  // the usage line that must be shown
    } cases[] = {
        {"no command", {}, "Usage: ostrel-cli COMMAND"},
        {"unknown command", {QStringLiteral("tabel")}, "Usage: ostrel-cli COMMAND"},
        {"unknown option",
         {QStringLiteral("schema"), QStringLiteral("--verbose"), QStringLiteral("x.db")},
         "Usage: ostrel-cli schema FILE"},
        {"option without its value",
         {QStringLiteral("table"), QStringLiteral("x.db"), QStringLiteral("--password")},
         "Usage: ostrel-cli table FILE"},
        {"missing argument",
         {QStringLiteral("qrp-render"), QStringLiteral("x.QRP")},
         "Usage: ostrel-cli qrp-render FILE.QRP PAGE OUT.png"},
        {"option where a path belongs",
         {QStringLiteral("qrp-info"), QStringLiteral("-x")},
         "Usage: ostrel-cli qrp-info FILE.QRP"},
    };
    // Each wrong call must exit with code 2, name its usage on standard error and print nothing on
    // standard output.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun r = runCli(c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.usage))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
}

TEST(CliConventions, EveryCommandAnswersHelpWithItsUsage) {
    const CliRun all = runCli({QStringLiteral("--help")});
    ASSERT_EQ(all.exitCode, 0);
    // The list of commands: "  name arguments" lines of the general help.
    QStringList names;
    // MultilineOption lets ^ match at every line start. A command line is exactly two spaces, a
    // lowercase name and a space, so "  table FILE" yields "table".
    const QRegularExpression line(QStringLiteral("^  ([a-z][a-z0-9-]*) "),
                                  QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(all.out); it.hasNext();)
        names << it.next().captured(1);
    // Requiring at least seven names keeps the loop from passing with nothing in it when the
    // pattern matches no line.
    ASSERT_GE(names.size(), 7) << all.out.toStdString();
    for (const QString& name : names) {
        for (const char* help : {"--help", "-h"}) {
            SCOPED_TRACE(name.toStdString() + " " + help);
            const CliRun r = runCli({name, QLatin1String(help)});
            EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
            // Help goes to standard output and starts with the usage line of that command,
            // followed by a space.
            EXPECT_TRUE(r.out.startsWith(QStringLiteral("Usage: ostrel-cli ") + name + ' '))
                << r.out.toStdString();
        }
    }
}

TEST(CliConventions, DemoTakesAnOptionForNoFolderAndKeepsFilledFolders) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // "-h" as the folder is help; nothing is written.
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.start(QStringLiteral(OSTREL_CLI_PATH), {QStringLiteral("demo"), QStringLiteral("-h")});
    ASSERT_TRUE(p.waitForFinished(-1));
    EXPECT_EQ(p.exitCode(), 0);
    // The folder must still hold nothing at all, hidden entries included.
    EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));

    const QString folder = dir.filePath(QStringLiteral("press"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // A file of the user's own makes the target folder non-empty.
    const QString own = writeFile(dir, QStringLiteral("press/notes.txt"), "mine");
    const QStringList demo{QStringLiteral("demo"), folder, QStringLiteral("--size"),
                           QStringLiteral("small"), QStringLiteral("--no-reports")};
    CliRun r = runCli(demo);
    // The refusal exits with 1 and points to --force, and the folder still holds only notes.txt.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("not empty"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("--force")));
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 1);

    // With --force the demo is written beside the user's file, which keeps its contents.
    r = runCli(demo + QStringList{QStringLiteral("--force")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/Data/job.db")).isFile());
    EXPECT_EQ(readFile(own), "mine");
    // No hidden folder ending in "part" may remain beside the target once the run ends.
    EXPECT_TRUE(QDir(dir.path())
                    .entryList({QStringLiteral(".*part")}, QDir::Dirs | QDir::Hidden)
                    .isEmpty());

    // A new folder is made whole, with the mode of a new folder.
    const QString fresh = dir.filePath(QStringLiteral("fresh"));
    r = runCli({QStringLiteral("demo"), fresh, QStringLiteral("--size"), QStringLiteral("small")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(QFileInfo(fresh + QStringLiteral("/Data/job.db")).isFile());
    // The fresh folder must be readable by others, not restricted to its owner.
    EXPECT_TRUE(QFileInfo(fresh).permissions() & QFileDevice::ReadOther);
}

// Inputs that are no regular files are refused at once, by name, instead of hanging on a
// FIFO, reading a device for ever or reading gigabytes before the header's verdict.
TEST(CliConventions, InputsThatAreNoFilesAreRefusedAtOnce) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    // A named pipe with mode 0600; opening it for reading would block until a writer appears.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString sparse = dir.filePath(QStringLiteral("sparse.db"));
    {
        QFile f(sparse);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // qint64(2) << 30 is 2147483648, a 2 GiB file of zeros that would take long to read in
        // full.
        ASSERT_TRUE(f.resize(qint64(2) << 30));
    }
    const QString png = dir.filePath(QStringLiteral("out.png"));
    // For the sparse file, some cases only require the file name to appear in the message.
    const struct {
        QStringList args;
        const char* says;
    } cases[] = {
        {{QStringLiteral("table"), fifo}, "is a FIFO, not a table file"},
        {{QStringLiteral("schema"), dir.path()}, "is a folder, not a table file"},
        {{QStringLiteral("table"), QStringLiteral("/dev/zero")}, "is a device, not a table file"},
        {{QStringLiteral("table"), sparse}, "sparse.db"},
        {{QStringLiteral("qrp-info"), fifo}, "is a FIFO, not a stored report"},
        {{QStringLiteral("qrp-render"), fifo, QStringLiteral("1"), png}, "is a FIFO"},
        {{QStringLiteral("qrp-pdf"), QStringLiteral("/dev/zero"),
          dir.filePath(QStringLiteral("o.pdf"))},
         "is a device"},
        {{QStringLiteral("emf-render"), fifo, png}, "is a FIFO, not a metafile"},
        {{QStringLiteral("emf-render"), sparse, png}, "not an enhanced metafile"},
        {{QStringLiteral("qrp-info"), sparse}, "not a stored report"},
    };
    // Every refusal exits with 1 and names the kind of input in its message on standard error.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = runCli(c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << r.err.toStdString();
    }
    // The refused render writes no image, and no temporary output is left behind.
    EXPECT_FALSE(QFile::exists(png));
    EXPECT_TRUE(leftovers(dir).isEmpty()) << leftovers(dir).join(' ').toStdString();
}

class CliOutputs : public testing::Test {
protected:
    // Writes a stored report and keeps its bytes in m_report, so tests can prove the input
    // unchanged.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_qrp = m_dir.filePath(QStringLiteral("Job_C1.QRP"));
        writeStoredReportFile(m_qrp, 3);
        m_report = readFile(m_qrp);
    }
    // The stored report with page n changed by damage (applied to its metafile).
    QString damagedReport(const QString& name, int n,
                          const std::function<void(QByteArray&)>& damage) {
        QList<QByteArray> pages{storedPage(1), storedPage(2), storedPage(3)};
        damage(pages[n - 1]);
        const QString path = m_dir.filePath(name);
        qrp::saveStoredReport(path, pages);
        return path;
    }
    QTemporaryDir m_dir;
    QString m_qrp;
    QByteArray m_report;
};

TEST_F(CliOutputs, AnOutputThatIsTheInputIsRefusedAndTheInputKept) {
    const QString link = m_dir.filePath(QStringLiteral("link.QRP"));
    // A symbolic link to the input, so the refusal must recognise the same file through another
    // path.
    ASSERT_TRUE(QFile::link(m_qrp, link));
    const QString emf = writeFile(m_dir, QStringLiteral("p.emf"), storedPage(1));
    // The output is the input itself, a link to it, or a link reached by another command, and in
    // one case a metafile named as its own output.
    const QList<QStringList> calls{
        {QStringLiteral("qrp-pdf"), m_qrp, m_qrp},
        {QStringLiteral("qrp-pdf"), m_qrp, link},
        {QStringLiteral("qrp-render"), m_qrp, QStringLiteral("1"), link},
        {QStringLiteral("emf-render"), emf, emf},
    };
    for (const QStringList& args : calls) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const CliRun r = runCli(args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(QStringLiteral("is the input"))) << r.err.toStdString();
    }
    // Both inputs must still hold exactly their original bytes.
    EXPECT_EQ(readFile(m_qrp), m_report);
    EXPECT_EQ(readFile(emf), storedPage(1));
}

TEST_F(CliOutputs, AFailureHalfWayLeavesThePreviousOutputWhole) {
    // Page 2's record chain is broken behind a sound first and last page: the report opens
    // and printing fails at page 2.
    QByteArray bytes = m_report;
    // The page's offset is read from the report's own page table, so the damage hits the start of
    // page 2.
    const qint64 page2 = qrp::StoredReportFile::open(m_qrp).pageInfo(2).offset;
    bytes[qsizetype(page2)] = 9;  // page number
    const QString broken = writeFile(m_dir, QStringLiteral("broken.QRP"), bytes);
    // An existing output with known contents, which the failed run must leave as it is.
    const QString pdf = writeFile(m_dir, QStringLiteral("out.pdf"), "the previous PDF");
    const CliRun r = runCli({QStringLiteral("qrp-pdf"), broken, pdf});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("page 2"))) << r.err.toStdString();
    EXPECT_EQ(readFile(pdf), "the previous PDF");
    EXPECT_TRUE(leftovers(m_dir).isEmpty()) << leftovers(m_dir).join(' ').toStdString();

    // A sound run replaces it, keeping its mode.
    ASSERT_TRUE(QFile::setPermissions(pdf, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const CliRun ok = runCli({QStringLiteral("qrp-pdf"), m_qrp, pdf});
    ASSERT_EQ(ok.exitCode, 0) << ok.err.toStdString();
    EXPECT_TRUE(readFile(pdf).startsWith("%PDF"));
    // stat gives the raw mode bits, which QFile's permissions do not show directly.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(pdf).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(leftovers(m_dir).isEmpty());
}

TEST_F(CliOutputs, ADamagedPageFailsThePdfAndIsNamed) {
    const QString damaged = damagedReport(QStringLiteral("damaged.QRP"), 2, [](QByteArray& page) {
        // The record after the header claims more bytes than the metafile holds.
        quint32 headerSize;
        // Reads the header record's size from bytes 4 to 7. Offset headerSize + 4 is then the size
        // field of the next record, which is overwritten with 0x00FFFFF0.
        std::memcpy(&headerSize, page.constData() + 4, 4);
        const quint32 huge = 0x00FFFFF0;
        std::memcpy(page.data() + headerSize + 4, &huge, 4);
    });
    const QString pdf = m_dir.filePath(QStringLiteral("d.pdf"));
    const CliRun r = runCli({QStringLiteral("qrp-pdf"), damaged, pdf});
    EXPECT_EQ(r.exitCode, 1);
    // The message names both the file and the damaged page.
    EXPECT_TRUE(r.err.contains(QStringLiteral("damaged.QRP, page 2"))) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_FALSE(QFile::exists(pdf));
    // With --keep-going the run still exits with 1, but it writes a PDF and reports 3 pages on
    // standard output.
    const CliRun kept = runCli({QStringLiteral("qrp-pdf"), damaged, pdf, "--keep-going"});
    EXPECT_EQ(kept.exitCode, 1);
    EXPECT_TRUE(kept.out.startsWith(QStringLiteral("3 pages"))) << kept.out.toStdString();
    EXPECT_TRUE(readFile(pdf).startsWith("%PDF"));

    // 4000 bytes of 'n' with no report header at all.
    const QString notReport = writeFile(m_dir, QStringLiteral("notes.QRP"), QByteArray(4000, 'n'));
    const CliRun info = runCli({QStringLiteral("qrp-info"), notReport});
    EXPECT_EQ(info.exitCode, 1);
    EXPECT_TRUE(info.err.contains(QStringLiteral("not a stored report"))) << info.err.toStdString();
}

TEST_F(CliOutputs, TheImageExtensionChoosesTheFormat) {
    const QString jpg = m_dir.filePath(QStringLiteral("p.JPG"));
    const CliRun r = runCli({QStringLiteral("qrp-render"), m_qrp, QStringLiteral("1"), jpg});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // A JPEG file starts with the bytes FF D8, and the extension chooses the format even in upper
    // case.
    EXPECT_TRUE(readFile(jpg).startsWith("\xFF\xD8"));
}

// Whatever platform the environment names, the program needs no display and says nothing
// of its start.
TEST_F(CliOutputs, NeedsNoDisplayAndStartsQuietly) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Names the wayland platform but removes every variable that would let a connection be made,
    // so any attempt to use a display would fail.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    for (const QStringList& args :
         {QStringList{QStringLiteral("--version")},
          QStringList{QStringLiteral("qrp-render"), m_qrp, QStringLiteral("1"),
                      m_dir.filePath(QStringLiteral("p.png"))}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(OSTREL_CLI_PATH), args);
        ASSERT_TRUE(p.waitForFinished(-1));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
        // Standard error must stay empty, so no start-up warnings are printed.
        EXPECT_TRUE(p.readAllStandardError().isEmpty());
    }
}

}  // namespace
