// ostrel-cli query: run one query on a folder of table files and print the result as
// tab-separated text, with the same value forms as ostrel-cli table.

#include <QFileInfo>

#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "platform/core/error.h"
#include "platform/localsql/connection.h"
#include "platform/paradox/table.h"

namespace {

constexpr const char* kConnection = "query";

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
    if (!QFileInfo(args.at(0)).isDir())
        throw ostrel::Error(args.at(0).toStdString() +
                            (QFileInfo::exists(args.at(0)) ? " is no folder" : ": no such folder") +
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
    try {
        return queryBody(arguments);
    } catch (const UsageError&) {
        throw;
    } catch (const ostrel::Error& e) {
        throw ostrel::Error(asSentence(e.what()));
    }
}

CommandRegistrar queryCommand{
    {"query", "FOLDER SQL [--password P]",
     "run a query on the tables of a folder and print the result as tab-separated text", runQuery}};

}  // namespace
