// The viewer's command line: --help, --version and Qt's own options, nothing else. Only
// command lines that end before a window opens are run here.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

namespace {

// The exit code stays -1 unless the process ended normally, so a crash can never pass for exit
// code 0 or 2; out and err hold standard output and standard error decoded as UTF-8.
struct ViewerRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Starts the viewer binary whose path is fixed at build time by OSTREL_VIEWER_PATH and waits with
// no time limit (-1), then collects both streams only after the process has ended.
ViewerRun runViewer(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(OSTREL_VIEWER_PATH), args);
    p.waitForFinished(-1);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Each case must exit with code 2, name the refused argument on stderr together with the usage
// text, and print nothing on stdout. The "--version --verbose" case shows that a bad option is
// refused even when --version is present. The "-reverse=yes" case shows that "-reverse" with an
// attached value is not passed to Qt.
TEST(ViewerOptions, WrongArgumentsAreRefusedWithTheUsage) {
    const struct {
        QStringList args;
        const char* message;
    } cases[] = {
        {{"--no-such-option"}, "unknown option '--no-such-option'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--version", "--verbose"}, "unknown option '--verbose'"},
        {{"-platform"}, "option '-platform' needs a value"},
        {{"job.txt"}, "unexpected argument 'job.txt'"},
        {{"-reverse=yes"}, "unknown option '-reverse=yes'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ViewerRun r = runViewer(c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.message))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("Usage: ostrel-viewer")) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

// Qt options are given both as separate words ("-platform offscreen") and as "name=value"
// ("-style=fusion"). Each command line must still reach --version, which exits 0 and prints a line
// starting with "ostrel-viewer ".
TEST(ViewerOptions, QtsOwnOptionsAreLeftToQt) {
    const QStringList lines[] = {
        {"-platform", "offscreen", "--version"},
        {"-style=fusion", "--stylesheet", "look.qss", "-reverse", "--version"},
        {"-display", ":7", "-qwindowgeometry", "640x480", "--version"},
    };
    for (const QStringList& args : lines) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const ViewerRun r = runViewer(args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith("ostrel-viewer ")) << r.out.toStdString();
    }
}

}  // namespace
