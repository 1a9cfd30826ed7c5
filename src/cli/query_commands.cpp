// ostrel-cli query: run one query on a folder of table files and print the result as
// tab-separated text, with the same value forms as ostrel-cli table.
//
// The query text comes from outside, so the connection is held short: no value or row
// longer than 100 MB, no function that hands out code addresses, and Ctrl+C stops a query
// at once (exit status 130).

#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "platform/core/error.h"
#include "platform/files/native_name.h"
#include "platform/localsql/connection.h"
#include "platform/paradox/table.h"

namespace {

constexpr const char* kConnection = "query";
constexpr int kMaxValueBytes = 100 * 1000 * 1000;

volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void interruptQuery(int) {
    g_interrupted = 1;
}

// SIGINT interrupts the queries of connection while it lives; the previous handler comes
// back.
class InterruptOnSigint {
public:
    explicit InterruptOnSigint(localsql::Connection& connection) {
        connection.interruptWhen(&g_interrupted);
        struct sigaction action {};
        action.sa_handler = interruptQuery;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &m_previous);
    }
    ~InterruptOnSigint() { sigaction(SIGINT, &m_previous, nullptr); }
    InterruptOnSigint(const InterruptOnSigint&) = delete;
    InterruptOnSigint& operator=(const InterruptOnSigint&) = delete;

private:
    struct sigaction m_previous {};
};

// A message of the SQL layer as a sentence of its own: without the name of the connection,
// which means nothing here, and with a capital and a full stop.
std::string asSentence(std::string message) {
    const std::string tail = std::string(" (connection ") + kConnection + ")";
    for (std::size_t at; (at = message.find(tail)) != std::string::npos;)
        message.erase(at, tail.size());
    if (!message.empty() && message.front() >= 'a' && message.front() <= 'z')
        message.front() = char(message.front() - 'a' + 'A');
    if (!message.empty() && std::string(".!?").find(message.back()) == std::string::npos)
        message += '.';
    return message;
}

int queryBody(const QStringList& arguments) {
    QStringList args = arguments;
    const QString password = takeOption(args, "--password");
    expectArguments(args, 2);
    struct stat st {};
    const bool exists = ::stat(files::systemName(args.at(0)).constData(), &st) == 0;
    if (!exists || !S_ISDIR(st.st_mode))
        throw ostrel::Error(files::systemNameString(args.at(0)) +
                            (exists ? " is no folder" : ": no such folder") +
                            " (query reads the tables of a folder)");
    localsql::clearPasswords();
    if (password.isNull()) {
        localsql::setPasswordCheck(false);
    } else {
        localsql::setPasswordCheck(true);
        localsql::registerPassword(password.toStdString());
    }
    localsql::Connection connection(kConnection);
    connection.point(args.at(0));
    connection.limitValueLength(kMaxValueBytes);
    const InterruptOnSigint interruptible(connection);
    localsql::Query query(connection, args.at(1).toStdString());

    TsvOut out;
    for (std::size_t c = 0; c < query.columnCount(); ++c)
        out.field(query.columns()[c].name);
    out.endLine();
    while (query.next()) {
        for (std::size_t c = 0; c < query.columnCount(); ++c) {
            const localsql::ResultColumn& col = query.columns()[c];
            const bool bcd = col.hasFieldType && col.fieldType == paradox::FieldType::Bcd;
            out.field(paradox::formatValueTsv(query.value(c), bcd));
        }
        out.endLine();
    }
    return 0;
}

int runQuery(const QStringList& arguments) {
    g_interrupted = 0;
    try {
        return queryBody(arguments);
    } catch (const UsageError&) {
        throw;
    } catch (const ostrel::Error& e) {
        if (g_interrupted) {
            std::fflush(stdout);
            std::fprintf(stderr, "ostrel-cli query: interrupted\n");
            return 130;
        }
        throw ostrel::Error(asSentence(e.what()));
    }
}

CommandRegistrar queryCommand{
    {"query", "FOLDER SQL [--password P]",
     "run a query on the tables of a folder and print the result as tab-separated text", runQuery}};

}  // namespace
