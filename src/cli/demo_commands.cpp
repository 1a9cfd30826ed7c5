// ostrel-cli demo: writes the demo installation.
#include <cstdio>

#include "cli/commands.h"
#include "demo/demo_installation.h"
#include "platform/core/error.h"

namespace {

int runDemo(const QStringList& arguments) {
    QStringList args = arguments;
    const QString sizeText = takeOption(args, QStringLiteral("--size"), QStringLiteral("typical"));
    const QString jobsText = takeOption(args, QStringLiteral("--jobs"));
    const bool noReports = takeFlag(args, QStringLiteral("--no-reports"));
    if (args.size() != 1 || args.first().startsWith(QLatin1String("--"))) {
        throw ostrel::Error(
            "usage: ostrel-cli demo FOLDER [--size small|typical|large] [--jobs N] [--no-reports]");
    }
    demo::DemoOptions options;
    const std::optional<demo::DemoSize> size = demo::parseDemoSize(sizeText.toStdString());
    if (!size)
        throw ostrel::Error("unknown size '" + sizeText.toStdString() +
                            "' (small, typical or large)");
    options.size = *size;
    if (!jobsText.isEmpty()) {
        bool ok = false;
        options.jobCount = jobsText.toInt(&ok);
        if (!ok || options.jobCount < 1)
            throw ostrel::Error("--jobs needs a positive number, not '" + jobsText.toStdString() +
                                "'");
    }
    options.storedReports = !noReports;
    const demo::DemoSummary summary = demo::writeDemoInstallation(args.first(), options);
    std::printf("%d jobs, %d measurement tables (%lld rows), %d stored reports written to %s\n",
                summary.jobs, summary.measurementTables,
                static_cast<long long>(summary.measurementRows), summary.storedReports,
                qPrintable(args.first()));
    return 0;
}

CommandRegistrar registrar{
    {"demo", "FOLDER [--size small|typical|large] [--jobs N] [--no-reports]",
     "write a demo installation (job table, measurement tables, stored reports)", runDemo}};

}  // namespace
