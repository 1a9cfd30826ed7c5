/*
 * Wraps one SQLite connection and its prepared statements so that every failure becomes an
 * ostrel::Error naming the file. SqliteFile owns the connection, and Statement and Transaction
 * hold a reference to it, so neither may outlive it. A Statement is prepared once, bound, stepped
 * with step() or run(), reset() or rewind() for reuse, and finalized when destroyed. Error text is
 * the connection's last error message, so raise() has to follow the failing call directly.
 */
#include "overview/sqlite_file.h"

#include <sqlite3.h>

#include "platform/core/error.h"
#include "platform/files/native_name.h"

namespace overview {

SqliteFile::SqliteFile(const QString& path, bool create) : m_path(path) {
    // One thread uses a connection at a time: no lock around every call.
    const int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    // On failure SQLite may still return a connection that holds the error message; a null handle
    // means it could not allocate one, hence "out of memory". The half-open handle is closed
    // before the throw.
    if (sqlite3_open_v2(files::systemName(path).constData(), &m_db, flags, nullptr) != SQLITE_OK) {
        const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        sqlite3_close(m_db);
        m_db = nullptr;
        throw ostrel::Error("cannot open " + path.toStdString() + ": " + message);
    }
    // A locked database is retried for up to 2000 ms before a call fails as busy.
    sqlite3_busy_timeout(m_db, 2000);
}

SqliteFile::~SqliteFile() {
    sqlite3_close(m_db);
}

int SqliteFile::parameterLimit() const {
    // Passing -1 reads the current limit without changing it.
    return sqlite3_limit(m_db, SQLITE_LIMIT_VARIABLE_NUMBER, -1);
}

void SqliteFile::raise(const std::string& what) const {
    throw ostrel::Error(m_path.toStdString() + ": " + what + ": " + sqlite3_errmsg(m_db));
}

void SqliteFile::exec(const std::string& sql) {
    char* error = nullptr;
    // SQLite allocates the message, so it is copied into a std::string before sqlite3_free and the
    // throw still carries it.
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw ostrel::Error(m_path.toStdString() + ": " + message);
    }
}

std::optional<std::int64_t> SqliteFile::integer(const std::string& sql) {
    // The statement is finalized on return, so only the first row is ever read.
    Statement st(*this, sql);
    if (!st.step()) {
        return std::nullopt;
    }
    return st.integer(0);
}

Statement::Statement(SqliteFile& file, const std::string& sql) : m_file(file) {
    if (sqlite3_prepare_v2(file.handle(), sql.c_str(), int(sql.size()), &m_stmt, nullptr) !=
        SQLITE_OK) {
        file.raise("cannot prepare \"" + sql + "\"");
    }
}

Statement::~Statement() {
    sqlite3_finalize(m_stmt);
}

void Statement::bindNull(int i) {
    sqlite3_bind_null(m_stmt, i);
}
void Statement::bind(int i, std::int64_t value) {
    sqlite3_bind_int64(m_stmt, i, value);
}
void Statement::bind(int i, double value) {
    sqlite3_bind_double(m_stmt, i, value);
}
void Statement::bind(int i, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view need not outlive the call.
    sqlite3_bind_text(m_stmt, i, text.data(), int(text.size()), SQLITE_TRANSIENT);
}
void Statement::bind(int i, const QString& text) {
    // The UTF-8 buffer is a local that dies at return; the transient binding copies it first.
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(m_stmt, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}
void Statement::bindBlob(int i, std::string_view bytes) {
    sqlite3_bind_blob(m_stmt, i, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT);
}
void Statement::bind(int i, const std::optional<double>& value) {
    if (value) {
        bind(i, *value);
    } else {
        bindNull(i);
    }
}

bool Statement::step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        return true;
    }
    // Any code other than a row or done, such as busy or a constraint failure, is raised with the
    // statement's SQL text.
    if (rc != SQLITE_DONE) {
        m_file.raise("cannot run \"" + std::string(sqlite3_sql(m_stmt)) + "\"");
    }
    return false;
}

void Statement::run() {
    while (step()) {
    }
    reset();
}

void Statement::reset() {
    // Resetting alone keeps the bound values; clearing sets every parameter back to NULL, so the
    // next use must bind afresh.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

void Statement::rewind() {
    sqlite3_reset(m_stmt);
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}
std::int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(m_stmt, column);
}
double Statement::real(int column) const {
    return sqlite3_column_double(m_stmt, column);
}
QString Statement::text(int column) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    // A NULL column gives a null pointer and an empty QString. The text is fetched before its byte
    // count so that the length matches the UTF-8 text.
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, column)) : QString();
}
std::string Statement::bytes(int column) const {
    const auto* p = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
    // An empty blob also yields a null pointer, so both NULL and zero-length blobs give an empty
    // string.
    return p ? std::string(p, std::size_t(sqlite3_column_bytes(m_stmt, column))) : std::string();
}
std::string Statement::type(int column) const {
    switch (sqlite3_column_type(m_stmt, column)) {
        case SQLITE_INTEGER:
            return "integer";
        case SQLITE_FLOAT:
            return "real";
        case SQLITE_TEXT:
            return "text";
        case SQLITE_BLOB:
            return "blob";
        default:
            return "null";
    }
}
std::optional<double> Statement::optionalReal(int column) const {
    if (isNull(column)) {
        return std::nullopt;
    }
    return real(column);
}

Transaction::Transaction(SqliteFile& file) : m_file(file) {
    m_file.exec("BEGIN");
}

Transaction::~Transaction() {
    // Reached when commit() never ran or when COMMIT itself threw, since m_open is cleared only
    // after a successful COMMIT.
    if (m_open) {
        try {
            m_file.exec("ROLLBACK");
        } catch (...) {
            // The rollback of a failed transaction has nothing left to report.
        }
    }
}

void Transaction::commit() {
    m_file.exec("COMMIT");
    m_open = false;
}

}  // namespace overview
