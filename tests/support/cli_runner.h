#pragma once
// Runs the built ostrel-cli as a user would and collects what it said. For the test program
// of the command-line tool, which knows where the program was built (OSTREL_CLI_PATH).

#include <QProcess>
#include <QString>
#include <QStringList>

struct CliRun {
    int exitCode = -1;  // -1 when the program did not end normally (a crash)
    QString out;
    QString err;
};

inline CliRun runCli(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(OSTREL_CLI_PATH), args);
    p.waitForFinished(-1);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}
