// ostrel-cli trend of one field of the large demo job (1,280,000 measurement rows), run as
// the whole process, against the same process's start-up plus table decode (the same
// command for field 0: the installation opened and the open job built with its table
// decoded, then no trend). Prints its figures; asserts nothing. Best of 5, wall time.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <thread>

#include "demo/demo_installation.h"

namespace {

// Wall milliseconds of the best of five runs of ostrel-cli with arguments; -1 when it
// could not run. exitCode receives the last run's status.
double bestRun(const QStringList& arguments, int& exitCode) {
    double best = -1;
    for (int r = 0; r < 5; ++r) {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        QElapsedTimer clock;
        clock.start();
        process.start(QStringLiteral(OSTREL_CLI), arguments);
        if (!process.waitForFinished(120000)) {
            return -1;
        }
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        exitCode = process.exitCode();
        best = best < 0 ? ms : std::min(best, ms);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    std::printf("writing the large demo installation ...\n");
    std::fflush(stdout);
    demo::writeDemoInstallation(tmp.filePath("large"), {demo::DemoSize::Large, 0, true, false});
    const QString folder = tmp.filePath("large");

    int trendStatus = 0;
    int baseStatus = 0;
    const double trend = bestRun({"trend", folder, "13", "1", "7"}, trendStatus);
    const double base = bestRun({"trend", folder, "13", "1", "0"}, baseStatus);
    const double stats = bestRun({"trend", folder, "13", "1", "7", "--stats"}, trendStatus);
    std::printf("cores: %u\n", std::thread::hardware_concurrency());
    std::printf(
        "ostrel-cli trend of one field (5,000 points), whole process: %.0f ms wall "
        "(status %d); with --stats %.0f ms\n",
        trend, trendStatus, stats);
    std::printf(
        "the same process's start-up plus table decode (field 0, status %d): %.0f ms "
        "wall; ratio %.2f (target at most 3)\n",
        baseStatus, base, base > 0 ? trend / base : 0.0);
    return 0;
}
