// Connections: a folder of table files seen through SQLite.
//
// Tables are made known to SQLite on demand: a query naming a table SQLite does not know
// fails to prepare with "no such table: <name>"; the connection then looks for <name>.DB in
// its folder, declares it as a virtual table of the connection's temporary schema and
// prepares the query again. The name reaches SQLite only as a double-quoted identifier
// and reaches the file system only after it has been checked as a plain file name.
#include "platform/localsql/connection.h"

#include <sqlite3.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "platform/core/error.h"
#include "platform/files/files.h"
#include "platform/files/native_name.h"
#include "platform/localsql/binding.h"
#include "platform/localsql/table_cache.h"

namespace localsql {

namespace {

// The names a query text mentions: bare words and the contents of quoted names.
std::vector<std::string> mentionedNames(const std::string& sql) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < sql.size();) {
        const char c = sql[i];
        if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const char close = c == '[' ? ']' : c;
            std::string name;
            std::size_t j = i + 1;
            for (; j < sql.size(); ++j) {
                if (sql[j] == close) {
                    if (close != ']' && j + 1 < sql.size() && sql[j + 1] == close) {
                        name += close;
                        ++j;
                        continue;
                    }
                    break;
                }
                name += sql[j];
            }
            names.push_back(name);
            i = j + 1;
        } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' ||
                   static_cast<unsigned char>(c) >= 0x80) {
            std::size_t j = i;
            while (j < sql.size() &&
                   (std::isalnum(static_cast<unsigned char>(sql[j])) || sql[j] == '_' ||
                    static_cast<unsigned char>(sql[j]) >= 0x80)) {
                ++j;
            }
            names.push_back(sql.substr(i, j - i));
            i = j;
        } else {
            ++i;
        }
    }
    return names;
}

}  // namespace

std::string quotedName(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out;
}

std::string unquotedName(std::string_view quoted) {
    std::string out;
    for (std::size_t i = 0; i < quoted.size(); ++i) {
        out += quoted[i];
        if (quoted[i] == '\'')
            ++i;
    }
    return out;
}

Connection::Connection(std::string name) : m_name(std::move(name)) {}

Connection::~Connection() {
    std::set<Query*> queries = m_queries;
    close();
    for (Query* q : queries)
        q->m_connection = nullptr;
}

void Connection::point(const QString& folder) {
    close();
    m_folder = folder.isEmpty() ? QString() : files::AddPathDelimiter(folder);
    m_folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

void Connection::close() {
    for (Query* q : m_queries) {
        if (q->m_stmt)
            sqlite3_finalize(q->m_stmt);
        q->m_stmt = nullptr;
        q->m_onRow = false;
    }
    m_queries.clear();
    m_tables.clear();
    if (m_db)
        sqlite3_close(m_db);
    m_db = nullptr;
    m_served.clear();
}

sqlite3* Connection::database() {
    if (m_db)
        return m_db;
    sqlite3* db = nullptr;
    // Every query runs on the one user-interface thread: SQLite's locking on each call of
    // its interface would only cost time (a tenth of a full scan of a measurement table).
    if (sqlite3_open_v2(":memory:", &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw ostrel::Error("Connection " + m_name + " cannot be opened: " + message);
    }
    sqlite3_create_module_v2(db, kTableModuleName, &tableModule(), this, nullptr);
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    if (m_maxLength > 0)
        sqlite3_limit(db, SQLITE_LIMIT_LENGTH, m_maxLength);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    // Queries may read; everything else is refused, so no query text can change anything.
    auto authorize = [](void* aux, int action, const char* /*detail1*/, const char* detail2,
                        const char* /*schema*/, const char* /*trigger*/) {
        if (static_cast<Connection*>(aux)->m_internal)
            return SQLITE_OK;
        switch (action) {
            case SQLITE_SELECT:
            case SQLITE_READ:
            case SQLITE_RECURSIVE:
                return SQLITE_OK;
            case SQLITE_FUNCTION:
                // Even with one argument it hands out the address of a tokenizer's code.
                return detail2 && sqlite3_stricmp(detail2, "fts3_tokenizer") == 0 ? SQLITE_DENY
                                                                                  : SQLITE_OK;
            default:
                return SQLITE_DENY;
        }
    };
    sqlite3_set_authorizer(db, authorize, this);
    if (m_interruptFlag) {
        sqlite3_progress_handler(
            db, 200,
            [](void* flag) -> int { return *static_cast<const volatile std::sig_atomic_t*>(flag); },
            const_cast<std::sig_atomic_t*>(m_interruptFlag));
    }
    m_db = db;
    return m_db;
}

void Connection::limitValueLength(int maxBytes) {
    close();
    m_maxLength = maxBytes;
}

void Connection::interruptWhen(const volatile std::sig_atomic_t* flag) {
    close();
    m_interruptFlag = flag;
}

void Connection::attachTable(const std::string& name) {
    const QString qname = QString::fromStdString(name);
    if (qname.isEmpty() || !files::isSafeName(qname)) {
        throw ostrel::Error("\"" + name +
                            "\" cannot name a table: it holds a path separator, "
                            "\"..\" or a control character (connection " +
                            m_name + ")");
    }
    const QString file = qname + QStringLiteral(".DB");
    const QString path =
        files::resolveNoCase(m_folder.isEmpty() ? QStringLiteral("./") : m_folder, file);
    struct stat st {};
    if (::stat(files::systemName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        throw ostrel::Error(
            "Table \"" + name + "\" not found: there is no file " + file.toStdString() + " in " +
            (m_folder.isEmpty() ? std::string("the current folder") : m_folder.toStdString()) +
            " (connection " + m_name + ")");
    }
    sqlite3* db = database();
    m_internal = true;
    const std::string sql = tableDeclaration(name, files::systemNameString(path));
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    m_internal = false;
    if (rc != SQLITE_OK) {
        std::string message = error ? error : sqlite3_errmsg(db);
        sqlite3_free(error);
        throw ostrel::Error(message);
    }
    m_tables.push_back({name, files::systemNameString(path)});
}

const Connection::KnownTable* Connection::knownTable(const std::string& name) const {
    for (const KnownTable& t : m_tables) {
        if (equalNoCase(t.name, name))
            return &t;
    }
    return nullptr;
}

std::string Connection::describeTables(const std::string& sql) const {
    std::string out;
    const std::vector<std::string> names = mentionedNames(sql);
    for (const KnownTable& t : m_tables) {
        const bool mentioned = std::any_of(names.begin(), names.end(), [&](const std::string& n) {
            return equalNoCase(n, t.name);
        });
        if (!mentioned)
            continue;
        out += out.empty() ? " (table \"" : ", table \"";
        out += t.name + "\", file " + t.path;
    }
    if (out.empty())
        return " (connection " + m_name + ")";
    return out + ")";
}

}  // namespace localsql
