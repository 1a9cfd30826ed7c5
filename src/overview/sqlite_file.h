#pragma once
// A SQLite database file of our own (the summary store, the dump): statements prepared,
// bound and stepped with every failure raised as ostrel::Error naming the file.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace overview {

class SqliteFile {
public:
    // Opens (creating when asked) the file; raises ostrel::Error when it cannot.
    SqliteFile(const QString& path, bool create);
    ~SqliteFile();
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    void exec(const std::string& sql);
    // The first column of the first row of sql as an integer; nullopt when no row.
    std::optional<std::int64_t> integer(const std::string& sql);
    const QString& path() const { return m_path; }
    // The most parameters one statement may have.
    int parameterLimit() const;
    sqlite3* handle() const { return m_db; }
    [[noreturn]] void raise(const std::string& what) const;

private:
    QString m_path;
    sqlite3* m_db = nullptr;
};

class Statement {
public:
    Statement(SqliteFile& file, const std::string& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters count from 1.
    void bindNull(int i);
    void bind(int i, std::int64_t value);
    void bind(int i, double value);
    void bind(int i, std::string_view text);
    void bind(int i, const QString& text);
    void bindBlob(int i, std::string_view bytes);
    void bind(int i, const std::optional<double>& value);
    // Steps once: true while a row is there.
    bool step();
    // Steps to the end and resets for the next binding.
    void run();
    void reset();
    // Makes the statement ready to run again with the same bindings.
    void rewind();

    bool isNull(int column) const;
    std::int64_t integer(int column) const;
    double real(int column) const;
    QString text(int column) const;
    // The column's bytes as they are stored (text as UTF-8), and its type as typeof() names it.
    std::string bytes(int column) const;
    std::string type(int column) const;
    std::optional<double> optionalReal(int column) const;

private:
    SqliteFile& m_file;
    sqlite3_stmt* m_stmt = nullptr;
};

// Runs the statements between begin and end in one transaction; rolled back when an
// exception leaves the scope before commit().
class Transaction {
public:
    explicit Transaction(SqliteFile& file);
    ~Transaction();
    void commit();

private:
    SqliteFile& m_file;
    bool m_open = true;
};

}  // namespace overview
