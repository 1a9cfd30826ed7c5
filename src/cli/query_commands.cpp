// ostrel-cli query: run one query on a folder of table files and print the result as
// tab-separated text, with the same value forms as ostrel-cli table.

#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "platform/core/error.h"
#include "platform/localsql/connection.h"
#include "platform/paradox/table.h"

namespace {

int runQuery(const QStringList& arguments) {
    QStringList args = arguments;
    const QString password = takeOption(args, "--password");
    if (args.size() != 2)
        throw ostrel::Error("usage: ostrel-cli query FOLDER SQL [--password P]");
    localsql::clearPasswords();
    if (password.isNull()) {
        localsql::setPasswordCheck(false);
    } else {
        localsql::setPasswordCheck(true);
        localsql::registerPassword(password.toStdString());
    }
    localsql::Connection connection("query");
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

CommandRegistrar queryCommand{
    {"query", "FOLDER SQL [--password P]",
     "run a query on the tables of a folder and print the result as tab-separated text", runQuery}};

}  // namespace
