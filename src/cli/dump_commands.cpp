// ostrel-cli dump: the whole installation as one SQLite database for the tools a plant
// already has (sqlite3, pandas, R, DuckDB).

#include <QString>

#include <unistd.h>

#include <cstdio>

#include "cli/commands.h"
#include "overview/installation_dump.h"

namespace {

// Takes exactly two arguments, the installation folder and the output database, and writes the
// dump through dumpInstallation; every job the dump skipped is reported on standard error.
int runDump(const QStringList& arguments) {
    QStringList args = arguments;
    expectArguments(args, 2);
    // Progress is shown only when standard error is a terminal, so a redirected standard error
    // gets none of the carriage-return lines.
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    overview::DumpProgress progress;
    if (terminal) {
        progress = [](int done, int total) {
            std::fprintf(stderr, "\rdump: job %d of %d", done, total);
            // After the last job a line feed ends the rewritten line, so later messages start on a
            // line of their own.
            if (done == total) {
                std::fputc('\n', stderr);
            }
        };
    }
    const overview::DumpResult result = overview::dumpInstallation(args[0], args[1], progress);
    for (const overview::DumpProblem& p : result.skipped) {
        std::fprintf(stderr, "job %d (%s) skipped: %s\n", p.nr, p.code.toUtf8().constData(),
                     p.reason.toUtf8().constData());
    }
    // Exit status 1 as soon as one job was skipped, 0 when none was.
    return result.skipped.empty() ? 0 : 1;
}

CommandRegistrar dumpCommand{
    {"dump", "INSTALLATION OUT.sqlite",
     "the whole installation as one SQLite database: tables job, measurement (with job_nr), "
     "overview_job and overview_field",
     runDump}};

}  // namespace
