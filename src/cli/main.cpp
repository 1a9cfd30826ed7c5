// ostrel-cli: the viewer's command-line companion. It opens no window; commands that draw
// use the offscreen platform.
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <exception>

#include "cli/commands.h"
#include "platform/core/error.h"

std::vector<CliCommand>& cliCommands() {
    static std::vector<CliCommand> commands;
    return commands;
}

QString takeOption(QStringList& args, const QString& name, const QString& fallback) {
    int i = args.indexOf(name);
    if (i < 0)
        return fallback;
    if (i + 1 >= args.size())
        throw ostrel::Error("option " + name.toStdString() + " needs a value");
    QString value = args.at(i + 1);
    args.remove(i, 2);
    return value;
}

bool takeFlag(QStringList& args, const QString& name) {
    return args.removeAll(name) > 0;
}

namespace {

void printHelp() {
    std::printf(
        "Usage: ostrel-cli COMMAND [ARGUMENTS]\n\n"
        "The command-line companion of OstrelViewer: reads the tables, metafiles and\n"
        "stored reports of a press installation.\n\nCommands:\n");
    auto commands = cliCommands();
    std::sort(commands.begin(), commands.end(),
              [](const CliCommand& a, const CliCommand& b) { return qstrcmp(a.name, b.name) < 0; });
    for (const CliCommand& c : commands) {
        std::printf("  %s %s\n      %s\n", c.name, c.usage, c.summary);
    }
    std::printf("\nOptions:\n  --help     show this text\n  --version  show the version\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first() == "--help" || args.first() == "-h") {
        printHelp();
        return args.isEmpty() ? 1 : 0;
    }
    if (args.first() == "--version") {
        std::printf("ostrel-cli %s\n", OSTREL_VERSION);
        return 0;
    }
    const QString name = args.takeFirst();
    for (const CliCommand& c : cliCommands()) {
        if (name == QLatin1String(c.name)) {
            try {
                return c.run(args);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "ostrel-cli %s: %s\n", c.name, e.what());
                return 1;
            }
        }
    }
    std::fprintf(stderr, "ostrel-cli: unknown command '%s' (see ostrel-cli --help)\n",
                 qPrintable(name));
    return 1;
}
