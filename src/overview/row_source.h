#pragma once
// Rows handed to SQLite from memory: "INSERT INTO t SELECT ... FROM <source table>" reads
// them as a table's rows, one value at a time as SQLite asks for it, with no parameter
// bound and no statement run per row.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "overview/sqlite_file.h"

struct sqlite3_context;

namespace overview {

// A value as SQLite receives it from a row source.
class ValueOut {
public:
    explicit ValueOut(sqlite3_context* context) : m_context(context) {}
    void null();
    void integer(std::int64_t value);
    void real(double value);
    // The bytes must stay where they are until the statement reading them has run.
    void text(std::string_view text);
    void blob(std::string_view bytes);
    // A text made for this value: copied.
    void textCopy(std::string_view text);

private:
    sqlite3_context* m_context;
};

class RowSource {
public:
    virtual ~RowSource() = default;
    virtual std::size_t rowCount() const = 0;
    // The value of column c (0-based) at row r.
    virtual void value(std::size_t r, int c, ValueOut& out) const = 0;
};

// A table of width columns c0..c<width-1> in the temporary schema of db whose rows are those
// of the source set by run(); without a source it has none. Dropped with the object.
class RowSourceTable {
public:
    RowSourceTable(SqliteFile& db, int width);
    ~RowSourceTable();
    RowSourceTable(const RowSourceTable&) = delete;
    RowSourceTable& operator=(const RowSourceTable&) = delete;

    // The table's name as SQL names it: temp.ostrel_rows_<n>.
    const std::string& name() const { return m_name; }
    int width() const { return m_width; }
    // "c0,c1,…": every column, for the statement's SELECT.
    std::string columnList() const;
    // Runs statement, which reads this table, over the rows of source; the rows it changed.
    std::int64_t run(Statement& statement, const RowSource& source);

    struct Table;  // the SQLite side

private:
    SqliteFile& m_db;
    int m_width;
    std::string m_module;
    std::string m_name;
    const RowSource* m_source = nullptr;  // while run() runs
};

}  // namespace overview
