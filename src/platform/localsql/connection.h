#pragma once
// SQL over table files. A Connection names a folder of table files (*.DB); a query on it
// runs through SQLite, in which every table file of the folder is a read-only virtual
// table named like its file without extension. A table is named plainly (Job) or quoted
// ('A12'); either way the name is looked up as a file in the connection's folder without
// regard to case, and never taken apart as a path: a name holding a separator, ".." or a
// control character is refused.
//
// Every failure, of SQLite or of reading a table file, is raised as ostrel::Error with a
// message naming the table or file.

#include <QString>

#include <csignal>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/paradox/table.h"

struct sqlite3;
struct sqlite3_stmt;

namespace localsql {

// The table passwords tried on encrypted tables, shared by all connections.
void clearPasswords();
void registerPassword(const std::string& password);
std::vector<std::string> registeredPasswords();
// false: encrypted tables are decoded without checking a password (inspection tools).
void setPasswordCheck(bool check);

// text with every apostrophe doubled, for building "select * from '" + text + "'" so that
// any text stays one quoted table name.
std::string quotedName(const std::string& text);

class Query;
class KeptTable;
struct TableModule;

class Connection {
public:
    explicit Connection(std::string name);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Folder of the table files, with a trailing separator; empty until pointed.
    const QString& folder() const { return m_folder; }

    // Closes the connection and points it at folder (stored paths may use '\').
    void point(const QString& folder);
    // Closes every query open on the connection; the next query opens it again.
    void close();
    // Number of queries open on the connection.
    std::size_t openQueries() const { return m_queries.size(); }

    // For query texts from outside the program: a text, blob or row longer than maxBytes
    // fails the query ("string or blob too big") instead of taking the memory. Applies
    // from the next query (the connection is closed).
    void limitValueLength(int maxBytes);
    // Queries of the connection stop, failing with "interrupted", as soon as *flag is
    // non-zero (a signal handler sets it); null = never. Checked every few hundred steps
    // of SQLite's machine, so also a query that returns no row for a long time stops.
    void interruptWhen(const volatile std::sig_atomic_t* flag);

private:
    friend class Query;
    friend struct TableModule;
    sqlite3* database();
    // Makes the table named name known to SQLite, declared over its file in the folder.
    void attachTable(const std::string& name);
    std::string describeTables(const std::string& sql) const;

    std::string m_name;
    QString m_folder;
    sqlite3* m_db = nullptr;
    std::set<Query*> m_queries;
    struct KnownTable {
        std::string name;
        std::string path;
    };
    const KnownTable* knownTable(const std::string& name) const;
    std::vector<KnownTable> m_tables;
    // Every decoded table the connection's tables have served while it was open: text and
    // blob values reach SQLite without a copy, pointing into these, so they live as long as
    // the connection's statements (a table file changed meanwhile is decoded anew).
    std::vector<std::shared_ptr<const KeptTable>> m_served;
    bool m_internal = false;  // our own statements pass the authorizer
    int m_maxLength = 0;      // 0 = SQLite's own limit
    const volatile std::sig_atomic_t* m_interruptFlag = nullptr;
};

// Column of a query result.
struct ResultColumn {
    std::string name;  // as SQLite names it: the stored column name, or the expression text
    bool hasFieldType = false;  // true when the column is a table column
    paradox::FieldType fieldType = paradox::FieldType::Alpha;
};

// One read-only SELECT statement on a connection, open until destroyed, closed or until
// its connection is closed or re-pointed.
class Query {
public:
    Query(Connection& connection, const std::string& sql);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // Moves to the next row; false after the last one.
    bool next();
    bool isOpen() const { return m_stmt != nullptr; }
    void close();

    const std::vector<ResultColumn>& columns() const { return m_columns; }
    std::size_t columnCount() const { return m_columns.size(); }
    // Index of the result column named name, without regard to case; -1 when none.
    int columnIndex(const std::string& name) const;

    // Values of the current row. A table column's value has the kind of its field type
    // (a date column gives ValueKind::Date); an expression's value the kind SQLite gives it.
    paradox::Value value(std::size_t column) const;
    bool isNull(std::size_t column) const;
    std::int64_t integer(std::size_t column) const;
    std::string text(std::size_t column) const;

    // A text or blob value that lies in a decoded table file, without copying it: bytes stay
    // valid as long as owner is held. owner is empty when the value is not a table's own
    // (an expression's result, a number, a null); take value() then.
    struct SharedBytes {
        std::shared_ptr<const void> owner;
        std::string_view bytes;
    };
    SharedBytes sharedBytes(std::size_t column) const;

private:
    friend class Connection;
    void requireRow(std::size_t column) const;
    void raise(const std::string& message) const;
    // Answers "select Min(c),Max(c)... from t" over integer columns from the kept table's
    // column ranges, sparing the full scan; false when the query is not of that form.
    bool answerFromRanges();

    Connection* m_connection;  // null once the connection is gone
    std::string m_connectionName;
    std::string m_sql;
    sqlite3_stmt* m_stmt = nullptr;
    std::vector<ResultColumn> m_columns;
    bool m_onRow = false;
    bool m_done = false;
    // Set when the query is answered from a table's column ranges instead of by SQLite.
    bool m_fromRanges = false;
    std::vector<paradox::Value> m_rangeRow;
};

}  // namespace localsql
