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

#include <QStringList>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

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

// Value of "--name VALUE" in args (removed from args), or fallback when absent.
QString takeOption(QStringList& args, const QString& name, const QString& fallback = QString());
// True when "--name" stands in args (removed from args).
bool takeFlag(QStringList& args, const QString& name);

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
