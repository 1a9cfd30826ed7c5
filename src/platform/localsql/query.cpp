// Queries: one read-only statement prepared by SQLite, its values mapped back to the kinds
// of the tables' field types.
#include "platform/localsql/connection.h"

#include <sqlite3.h>

#include <algorithm>
#include <regex>

#include "platform/core/error.h"
#include "platform/localsql/binding.h"
#include "platform/localsql/table_cache.h"

namespace localsql {

// Prepares sql on the connection's database, attaching each table SQLite reports missing and
// preparing again, then rejects anything after the first statement or anything that would write.
// It registers the query with the connection so that Connection::close can finalize it, and
// finally tries to answer from column ranges.
Query::Query(Connection& connection, const std::string& sql)
    : m_connection(&connection), m_connectionName(connection.m_name), m_sql(sql) {
    sqlite3* db = connection.database();
    std::vector<std::string> attached;
    // Each pass prepares from scratch. The attached list stops the loop: a name that is still
    // missing after its table was declared falls through to raise instead of being attached again.
    for (;;) {
        const char* tail = nullptr;
        sqlite3_stmt* stmt = nullptr;
        const int rc =
            sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()), 0, &stmt, &tail);
        if (rc == SQLITE_OK) {
            m_stmt = stmt;
            const std::string rest = tail ? std::string(tail) : std::string();
            // Only blanks and semicolons may follow the first statement. For example, "select 1;
            // select 2" leaves "select 2" in the tail and is refused.
            if (rest.find_first_not_of(" \t\r\n;") != std::string::npos) {
                close();
                throw ostrel::Error("Only one statement can be run at a time (connection " +
                                    connection.m_name + ")");
            }
            break;
        }
        const std::string message = sqlite3_errmsg(db);
        static constexpr std::string_view kNoTable = "no such table: ";
        // The missing name is taken from the end of SQLite's message. attachTable refuses a name
        // that is not a plain file name and raises when no file matches.
        if (message.rfind(kNoTable, 0) == 0) {
            const std::string name = message.substr(kNoTable.size());
            if (std::find(attached.begin(), attached.end(), name) == attached.end()) {
                connection.attachTable(name);
                attached.push_back(name);
                continue;
            }
        }
        // This check must come before the general "not authorized" test at 749, which would
        // otherwise hide the function's name.
        static constexpr std::string_view kFunction = "not authorized to use function: ";
        if (message.rfind(kFunction, 0) == 0) {
            throw ostrel::Error("The function " + message.substr(kFunction.size()) +
                                " cannot be used in a query (connection " + connection.m_name +
                                ")");
        }
        if (message.rfind("not authorized", 0) == 0) {
            throw ostrel::Error("Only queries that read can be run (connection " +
                                connection.m_name + "): " + sql);
        }
        raise(message);
    }
    // Preparing text that holds only blanks or comments succeeds with a null statement.
    if (!m_stmt)
        throw ostrel::Error("The query is empty (connection " + connection.m_name + ")");
    // This is checked on the prepared statement in addition to the authorizer, so a statement that
    // passed the authorizer but would still write is refused.
    if (!sqlite3_stmt_readonly(m_stmt)) {
        close();
        throw ostrel::Error("Only queries that read can be run (connection " + connection.m_name +
                            "): " + sql);
    }
    const int n = sqlite3_column_count(m_stmt);
    for (int i = 0; i < n; ++i) {
        ResultColumn col;
        const char* name = sqlite3_column_name(m_stmt, i);
        col.name = name ? name : "";
        // The field type is kept only for columns the table module declared. Expression columns
        // keep hasFieldType false and take SQLite's own kinds in value().
        col.hasFieldType = fieldTypeOfDeclared(sqlite3_column_decltype(m_stmt, i), col.fieldType);
        m_columns.push_back(std::move(col));
    }
    connection.m_queries.insert(this);
    // The constructor throws here, so the destructor will not run. The statement is finalized and
    // the query unregistered by hand before the exception goes on.
    try {
        m_fromRanges = answerFromRanges();
    } catch (...) {
        close();
        throw;
    }
}

bool Query::answerFromRanges() {
    // SQLite has prepared the statement already, so names, columns and errors are its own;
    // only the scan is replaced.
    static const std::regex pattern(
        R"(^\s*select\s+((?:(?:min|max)\s*\(\s*[A-Za-z_][A-Za-z0-9_]*\s*\)\s*,\s*)*(?:min|max)\s*\(\s*[A-Za-z_][A-Za-z0-9_]*\s*\))\s+from\s+(?:'((?:[^']|'')+)'|([A-Za-z_][A-Za-z0-9_]*))\s*;?\s*$)",
        std::regex::icase | std::regex::optimize);
    std::smatch m;
    // Only a list of Min(column) or Max(column) calls over one table, plain or single-quoted, is
    // taken. For example, "select Min(Nr),Max(Nr) from Job" gives m[1] "Min(Nr),Max(Nr)" and m[3]
    // "Job". Any other form runs through SQLite as usual.
    if (!std::regex_match(m_sql, m, pattern))
        return false;
    const std::string table = m[2].matched ? unquotedName(m[2].str()) : m[3].str();
    // The table was declared while preparing, so it is normally known. When it is not, SQLite runs
    // the query.
    const Connection::KnownTable* known = m_connection->knownTable(table);
    if (!known)
        return false;
    auto kept = keptTable(known->path, openOptions());
    const paradox::TableInfo& info = kept->table().info();

    static const std::regex aggregate(R"((min|max)\s*\(\s*([A-Za-z_][A-Za-z0-9_]*)\s*\))",
                                      std::regex::icase);
    const std::string list = m[1].str();
    std::vector<paradox::Value> row;
    for (auto it = std::sregex_iterator(list.begin(), list.end(), aggregate);
         it != std::sregex_iterator(); ++it) {
        const std::string fn = (*it)[1].str();
        const std::string name = (*it)[2].str();
        int column = -1;
        // The field is matched without regard to case. When two fields match, the later one wins.
        for (std::size_t c = 0; c < info.fields.size(); ++c) {
            if (equalNoCase(info.fields[c].name, name))
                column = static_cast<int>(c);
        }
        // A single column that is unknown or not integer-like sends the whole query back to
        // SQLite.
        if (column < 0 || !isIntegerLike(info.fields[static_cast<std::size_t>(column)].type))
            return false;
        const auto range = kept->range(static_cast<std::size_t>(column));
        // When the kept table has no range for the column, Min and Max both give null, as SQLite
        // would for no values.
        if (!range) {
            row.push_back(paradox::Value::null());
        } else {
            row.push_back(
                paradox::Value::ofInteger(equalNoCase(fn, "min") ? range->min : range->max));
        }
    }
    // A count that differs from SQLite's column count means the text did not split as expected. In
    // that case the scan is kept.
    if (row.size() != m_columns.size())
        return false;
    // The values are plain integers, so the columns are reported as expressions.
    for (ResultColumn& c : m_columns)
        c.hasFieldType = false;
    m_rangeRow = std::move(row);
    return true;
}

Query::~Query() {
    close();
}

// When the connection closes it finalizes the statement itself. Here the query also removes itself
// from the connection's set so that it is not finalized twice.
void Query::close() {
    if (m_stmt)
        sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    m_onRow = false;
    if (m_connection)
        m_connection->m_queries.erase(this);
}

void Query::raise(const std::string& message) const {
    // Once the connection is gone, only its saved name can be given. Otherwise the message names
    // each known table the query text mentions, with its file.
    if (!m_connection)
        throw ostrel::Error(message + " (connection " + m_connectionName + ")");
    throw ostrel::Error(message + m_connection->describeTables(m_sql));
}

bool Query::next() {
    if (!m_stmt) {
        throw ostrel::Error("The query was closed with its connection " + m_connectionName);
    }
    if (m_done)
        return false;
    // A ranges answer has exactly one row. The first call returns true, the second returns false
    // and sets m_done, and later calls return false at 849.
    if (m_fromRanges) {
        m_onRow = !m_onRow;
        m_done = !m_onRow;
        return m_onRow;
    }
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        m_onRow = true;
        return true;
    }
    m_onRow = false;
    if (rc == SQLITE_DONE) {
        m_done = true;
        return false;
    }
    // The message is read before the reset. m_done makes later calls return false instead of
    // stepping a failed statement again.
    const std::string message = sqlite3_errmsg(sqlite3_db_handle(m_stmt));
    sqlite3_reset(m_stmt);
    m_done = true;
    raise(message);
    return false;
}

int Query::columnIndex(const std::string& name) const {
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        if (equalNoCase(m_columns[i].name, name))
            return static_cast<int>(i);
    }
    return -1;
}

void Query::requireRow(std::size_t column) const {
    if (!m_stmt) {
        throw ostrel::Error("The query was closed with its connection " + m_connectionName);
    }
    if (!m_onRow)
        throw ostrel::Error("The query has no current row: " + m_sql);
    if (column >= m_columns.size()) {
        // Columns are counted from 0 here, but the message counts them from 1.
        throw ostrel::Error("The query has no column " + std::to_string(column + 1) + ": " + m_sql);
    }
}

bool Query::isNull(std::size_t column) const {
    requireRow(column);
    if (m_fromRanges)
        return m_rangeRow[column].kind == paradox::ValueKind::Null;
    return sqlite3_column_type(m_stmt, static_cast<int>(column)) == SQLITE_NULL;
}

std::int64_t Query::integer(std::size_t column) const {
    requireRow(column);
    if (m_fromRanges)
        return m_rangeRow[column].integer;
    return sqlite3_column_int64(m_stmt, static_cast<int>(column));
}

std::string Query::text(std::size_t column) const {
    requireRow(column);
    if (m_fromRanges) {
        const paradox::Value& v = m_rangeRow[column];
        return v.kind == paradox::ValueKind::Null ? std::string() : std::to_string(v.integer);
    }
    const int i = static_cast<int>(column);
    // A text value is read as bytes, which spares SQLite a terminated copy of it.
    const int type = sqlite3_column_type(m_stmt, i);
    // A number has no bytes of its own, so sqlite3_column_text converts it to text. The length is
    // read after the pointer, so it is the length of the form the pointer shows.
    const auto* p = type == SQLITE_TEXT || type == SQLITE_BLOB
                        ? static_cast<const char*>(sqlite3_column_blob(m_stmt, i))
                        : reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, i)))
             : std::string();
}

Query::SharedBytes Query::sharedBytes(std::size_t column) const {
    requireRow(column);
    if (m_fromRanges || !m_connection)
        return {};
    const int i = static_cast<int>(column);
    const int type = sqlite3_column_type(m_stmt, i);
    if (type != SQLITE_TEXT && type != SQLITE_BLOB)
        return {};
    const auto* p = static_cast<const char*>(sqlite3_column_blob(m_stmt, i));
    const auto n = static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, i));
    // An empty value is given no owner and is read through value() like any other.
    if (!p || n == 0)
        return {};
    // The value is shared only when its bytes lie inside a decoded table the connection keeps.
    // Anything else, such as text that SQLite built, has no owner.
    for (const auto& kept : m_connection->m_served) {
        if (kept->holds(p, n))
            return {kept, std::string_view(p, n)};
    }
    return {};
}

paradox::Value Query::value(std::size_t column) const {
    requireRow(column);
    if (m_fromRanges)
        return m_rangeRow[column];
    const int i = static_cast<int>(column);
    const int type = sqlite3_column_type(m_stmt, i);
    if (type == SQLITE_NULL)
        return paradox::Value::null();
    auto bytes = [&] {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(m_stmt, i));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, i)))
                 : std::string();
    };
    const ResultColumn& col = m_columns[column];
    // The field's kind is used only when SQLite's storage class fits it. For example, a Date field
    // holding integer n gives Value::ofDate(n), while a text result in the same column falls
    // through to the plain switch below.
    if (col.hasFieldType) {
        using paradox::ValueKind;
        const ValueKind kind = paradox::valueKindOf(col.fieldType);
        const std::int64_t n = sqlite3_column_int64(m_stmt, i);
        switch (kind) {
            case ValueKind::Integer:
                if (type == SQLITE_INTEGER)
                    return paradox::Value::ofInteger(n);
                break;
            case ValueKind::Bool:
                if (type == SQLITE_INTEGER)
                    return paradox::Value::ofBool(n != 0);
                break;
            case ValueKind::Date:
                if (type == SQLITE_INTEGER)
                    return paradox::Value::ofDate(n);
                break;
            case ValueKind::Time:
                if (type == SQLITE_INTEGER)
                    return paradox::Value::ofTime(n);
                break;
            case ValueKind::Timestamp:
                if (type == SQLITE_INTEGER)
                    return paradox::Value::ofTimestamp(n);
                break;
            case ValueKind::Real:
                if (type == SQLITE_FLOAT)
                    return paradox::Value::ofReal(sqlite3_column_double(m_stmt, i));
                break;
            case ValueKind::Text:
                if (type == SQLITE_TEXT)
                    return paradox::Value::ofText(text(column));
                break;
            case ValueKind::Bytes:
                if (type == SQLITE_BLOB)
                    return paradox::Value::ofBytes(bytes());
                break;
            case ValueKind::Null:
                break;
        }
    }
    switch (type) {
        case SQLITE_INTEGER:
            return paradox::Value::ofInteger(sqlite3_column_int64(m_stmt, i));
        case SQLITE_FLOAT:
            return paradox::Value::ofReal(sqlite3_column_double(m_stmt, i));
        case SQLITE_TEXT:
            return paradox::Value::ofText(text(column));
        // NULL returned early, so the remaining storage class is BLOB.
        default:
            return paradox::Value::ofBytes(bytes());
    }
}

}  // namespace localsql
