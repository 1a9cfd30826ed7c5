// ostrel-cli: the viewer's command-line companion. It opens no window: whatever display or
// platform plugin the environment names, commands that draw use the offscreen platform.
#include <QApplication>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>

#include "cli/commands.h"
#include "platform/core/error.h"
#include "platform/files/native_name.h"

// The registry lives in a function-local static, built on its first call, so it exists whenever
// code first asks for it, even while another file's globals are being set up. main looks commands
// up here by name, and printHelp lists them.
std::vector<CliCommand>& cliCommands() {
    static std::vector<CliCommand> commands;
    return commands;
}

// Only the first occurrence of name is taken, and the word after it leaves args with it whatever
// that word looks like: {"a", "--width", "640"} gives "640" and leaves {"a"}. An absent option
// gives fallback and leaves args as it was. A name in last place has no value and is a wrong use.
QString takeOption(QStringList& args, const QString& name, const QString& fallback) {
    int i = args.indexOf(name);
    if (i < 0)
        return fallback;
    if (i + 1 >= args.size())
        throw UsageError("option " + name.toStdString() + " needs a value");
    QString value = args.at(i + 1);
    args.remove(i, 2);
    return value;
}

std::string jsonString(const QString& text) {
    std::string out = "\"";
    for (const char c : text.toStdString()) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(u));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Every occurrence of name is removed; the result is true when there was at least one.
bool takeFlag(QStringList& args, const QString& name) {
    return args.removeAll(name) > 0;
}

// A single "-" (standard output) and a word such as "-5" (a negative number) count as arguments,
// not options.
bool looksLikeOption(const QString& word) {
    return word.size() > 1 && word.front() == QLatin1Char('-') && !word.at(1).isDigit();
}

// Called once the command has taken its options out, so any option-like word still left is
// unknown; the number of words left must match count exactly.
void expectArguments(const QStringList& args, int count) {
    for (const QString& a : args) {
        if (looksLikeOption(a))
            throw UsageError("unknown option " + a.toStdString());
    }
    if (args.size() < count)
        throw UsageError("missing argument (" + std::to_string(count) + " expected, " +
                         std::to_string(args.size()) + " given)");
    if (args.size() > count)
        throw UsageError("too many arguments (" + std::to_string(count) + " expected, " +
                         std::to_string(args.size()) + " given)");
}

namespace {

void printHelp(std::FILE* to) {
    std::fprintf(to,
                 "Usage: ostrel-cli COMMAND [ARGUMENTS]\n\n"
                 "The command-line companion of OstrelViewer: reads the tables, metafiles and\n"
                 "stored reports of a press installation.\n\nCommands:\n");
    // A copy, so the sort orders the listing by name without reordering the registry itself.
    auto commands = cliCommands();
    std::sort(commands.begin(), commands.end(),
              [](const CliCommand& a, const CliCommand& b) { return qstrcmp(a.name, b.name) < 0; });
    for (const CliCommand& c : commands) {
        std::fprintf(to, "  %s %s\n      %s\n", c.name, c.usage, c.summary);
    }
    std::fprintf(to,
                 "\nOptions:\n  --help     show this text (COMMAND --help: that command's)\n"
                 "  --version  show the version\n\n"
                 "Exit status: 0 done, 1 failed, 2 wrong use (the usage is shown).\n");
}

void printUsage(std::FILE* to, const CliCommand& c) {
    std::fprintf(to, "Usage: ostrel-cli %s %s\n", c.name, c.usage);
}

struct KnownOption {
    QString name;
    bool takesValue = false;
};

// The options a command's usage names: "[--password P]" takes a value, "[--force]" not.
std::vector<KnownOption> optionsOf(const CliCommand& c) {
    std::vector<KnownOption> known;
    const QStringList words =
        QString::fromUtf8(c.usage).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < words.size(); ++i) {
        QString w = words[i];
        while (w.startsWith(QLatin1Char('[')))
            w.remove(0, 1);
        if (!w.startsWith(QLatin1String("--")))
            continue;
        // The name ends at ']', '|' or '='. In "FOLDER SQL [--password P]" the word "[--password"
        // loses its bracket and has no end, and the next word "P]" starts with neither '[' nor
        // '-', so --password takes a value. "[--force]" ends at a closing ']' and takes none.
        const qsizetype end = w.indexOf(QRegularExpression(QStringLiteral("[]|=]")));
        KnownOption option;
        option.name = end < 0 ? w : w.left(end);
        const bool closed = end >= 0 && w.at(end) == QLatin1Char(']');
        option.takesValue = !closed && i + 1 < words.size() &&
                            !words[i + 1].startsWith(QLatin1Char('[')) &&
                            !words[i + 1].startsWith(QLatin1Char('-'));
        known.push_back(option);
    }
    return known;
}

enum class Scan { Run, Help };

// Finds --help, and refuses options the command does not know before it runs.
Scan scanOptions(const CliCommand& c, const QStringList& args) {
    const std::vector<KnownOption> known = optionsOf(c);
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--help") || a == QLatin1String("-h"))
            return Scan::Help;
        if (!looksLikeOption(a))
            continue;
        const auto option = std::find_if(known.begin(), known.end(),
                                         [&a](const KnownOption& s) { return s.name == a; });
        if (option == known.end())
            throw UsageError("unknown option " + a.toStdString());
        // The word after a value-taking option is skipped unchecked. So "--password -x" passes -x
        // as the password, and a --help given as such a value does not ask for help.
        if (option->takesValue) {
            if (i + 1 >= args.size())
                throw UsageError("option " + a.toStdString() + " needs a value");
            ++i;
        }
    }
    return Scan::Run;
}

// The status is 0 after help or whatever the command returns. A wrong use gives 2, with the usage
// on standard error. Any other std::exception gives 1, with its message. UsageError is caught
// first, so it always gets status 2.
int runCommand(const CliCommand& c, const QStringList& args) {
    try {
        if (scanOptions(c, args) == Scan::Help) {
            printUsage(stdout, c);
            std::printf("%s\n", c.summary);
            return 0;
        }
        return c.run(args);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "ostrel-cli %s: %s\n", c.name, e.what());
        printUsage(stderr, c);
        return 2;
    } catch (const std::exception& e) {
        // Commands of older make report a wrong call as "usage: ...".
        if (std::strncmp(e.what(), "usage:", 6) == 0) {
            std::fprintf(stderr, "ostrel-cli %s: wrong arguments\n", c.name);
            printUsage(stderr, c);
            return 2;
        }
        std::fprintf(stderr, "ostrel-cli %s: %s\n", c.name, e.what());
        return 1;
    }
}

// Qt's own start-up chatter (platform plugin, fonts, runtime folder) is no business of a
// script reading our standard error; what Qt says later, while a command runs, is shown.
bool g_starting = true;
// While g_starting is set, only critical and fatal messages pass. Afterwards warnings pass too.
// Debug and info messages are dropped throughout.
void startupMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (g_starting && type != QtCriticalMsg && type != QtFatalMsg)
        return;
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    (void)context;
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

}  // namespace

int main(int argc, char** argv) {
    QStringList args;
    // File names are bytes: every byte survives into the path the commands open.
    for (int i = 1; i < argc; ++i)
        args.append(files::nameFromSystem(QByteArray(argv[i])));
    // No command at all is a wrong use: the help goes to standard error, with status 2.
    if (args.isEmpty()) {
        printHelp(stderr);
        return 2;
    }
    if (args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        printHelp(stdout);
        return 0;
    }
    if (args.first() == QLatin1String("--version")) {
        std::printf("ostrel-cli %s\n", OSTREL_VERSION);
        return 0;
    }
    // The command name leaves args, so the command sees only the words after it.
    const QString name = args.takeFirst();
    const auto command =
        std::find_if(cliCommands().begin(), cliCommands().end(),
                     [&name](const CliCommand& c) { return name == QLatin1String(c.name); });
    if (command == cliCommands().end()) {
        std::fprintf(stderr, "ostrel-cli: unknown %s '%s'\n",
                     looksLikeOption(name) ? "option" : "command", qPrintable(name));
        std::fprintf(stderr, "Usage: ostrel-cli COMMAND [ARGUMENTS] (see ostrel-cli --help)\n");
        return 2;
    }

    // Set only once the command is known, so help, version and an unknown name need no
    // application. Set before QApplication is built, because Qt picks its platform plugin when the
    // application is constructed; this overrides whatever the environment named.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("QT_QPA_PLATFORMTHEME");
    qInstallMessageHandler(startupMessages);
    // A widget application: the report command lays its charts out with the chart widgets.
    QApplication app(argc, argv);
    // From here on, Qt's warnings reach standard error.
    g_starting = false;
    return runCommand(*command, args);
}
