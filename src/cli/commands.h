#pragma once
// Commands of ostrel-cli. Each command file defines its commands and registers them with
// a static CommandRegistrar, so main.cpp needs no list of them:
//
//   static CommandRegistrar reg{{"table", "FILE [--password P]", "print a table as TSV",
//   runTable}};
//
// A command gets its arguments after the command name, writes its result to standard
// output and returns the exit status; an ostrel::Error thrown by it is printed to standard
// error by main with exit status 1.
//
// Conventions main keeps for every command: "COMMAND --help" (or -h) prints the command's
// usage and summary; an option that its usage does not name, an option without its value,
// and a UsageError (also an ostrel::Error whose message begins with "usage:") print the
// message and the usage to standard error with exit status 2. So a word that looks like an
// option never reaches a command as a path.

#include <QStringList>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/error.h"

struct CliCommand {
    const char* name;
    const char* usage;    // arguments, for --help
    const char* summary;  // one line, for --help
    std::function<int(const QStringList& args)> run;
};

std::vector<CliCommand>& cliCommands();

struct CommandRegistrar {
    explicit CommandRegistrar(CliCommand command) { cliCommands().push_back(std::move(command)); }
};

// A mistake in how a command was called: main prints it with the usage, exit status 2.
class UsageError : public ostrel::Error {
public:
    using ostrel::Error::Error;
};

// Value of "--name VALUE" in args (removed from args), or fallback when absent; raises
// UsageError when the value is missing.
QString takeOption(QStringList& args, const QString& name, const QString& fallback = QString());
// True when "--name" stands in args (removed from args).
bool takeFlag(QStringList& args, const QString& name);
// True for a word that reads as an option: "-x", "--name" (not "-" alone, not "-12").
bool looksLikeOption(const QString& word);
// The arguments left after the options were taken: raises UsageError when one of them is
// still an option or there are not exactly count of them.
void expectArguments(const QStringList& args, int count);

// text as a JSON string: in quotes, with " and \ escaped and control characters as \u00XX.
std::string jsonString(const QString& text);

// Tab-separated output to standard output, written in large pieces: fields of a line are
// separated by tabs, each line ends with a line feed.
class TsvOut {
public:
    ~TsvOut() { flush(); }
    void field(const std::string& text) {
        if (!m_lineStart)
            m_out += '\t';
        m_out += text;
        m_lineStart = false;
    }
    void endLine() {
        m_out += '\n';
        m_lineStart = true;
        if (m_out.size() > (1u << 20))
            flush();
    }
    void flush() {
        std::fwrite(m_out.data(), 1, m_out.size(), stdout);
        std::fflush(stdout);
        m_out.clear();
    }

private:
    std::string m_out;
    bool m_lineStart = true;
};
