// SQLite binding of the table files: a virtual-table module that shows one kept table
// (table_cache.h) as a read-only SQLite table, and the connections and queries built on it.
//
// Tables are made known to SQLite on demand: a query naming a table SQLite does not know
// fails to prepare with "no such table: <name>"; the connection then looks for <name>.DB in
// its folder, declares it as a virtual table of the connection's temporary schema and
// prepares the query again. The name reaches SQLite only as a double-quoted identifier
// and reaches the file system only after it has been checked as a plain file name.
//
// Equality conditions on integer columns are answered from the kept table's index. Only a
// comparison with an integer literal is left to the index alone; for any other value SQLite
// checks the condition again on the rows handed to it, so its own comparison rules hold.
#include "platform/localsql/connection.h"

#include <sqlite3.h>

#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <regex>

#include "platform/core/error.h"
#include "platform/files/files.h"
#include "platform/localsql/table_cache.h"

namespace localsql {

namespace {

// The table passwords tried on encrypted tables and whether they are checked. Tables are
// read on one thread only (the viewer's UI thread; ostrel-cli has no other), so the registry
// has a single owner and no lock.
struct PasswordRegistry {
    std::vector<std::string> passwords;
    bool check = true;
};

PasswordRegistry& passwordRegistry() {
    static PasswordRegistry registry;
    return registry;
}

paradox::OpenOptions openOptions() {
    const PasswordRegistry& registry = passwordRegistry();
    paradox::OpenOptions options;
    options.passwords = registry.passwords;
    options.checkPassword = registry.check;
    return options;
}

// Declared column types: the field type for mapping values back, and a word SQLite
// reads as the affinity that fits the values (INT, TEXT, REAL, BLOB).
struct TypeName {
    paradox::FieldType type;
    const char* declared;
};
constexpr TypeName kTypeNames[] = {
    {paradox::FieldType::Alpha, "ALPHA_TEXT"},
    {paradox::FieldType::Date, "DATE_INT"},
    {paradox::FieldType::Short, "SHORT_INT"},
    {paradox::FieldType::Long, "LONG_INT"},
    {paradox::FieldType::Currency, "CURRENCY_REAL"},
    {paradox::FieldType::Number, "NUMBER_REAL"},
    {paradox::FieldType::Logical, "LOGICAL_INT"},
    {paradox::FieldType::Memo, "MEMO_TEXT"},
    {paradox::FieldType::Blob, "BLOB"},
    {paradox::FieldType::FormattedMemo, "FMTMEMO_TEXT"},
    {paradox::FieldType::Ole, "OLE_BLOB"},
    {paradox::FieldType::Graphic, "GRAPHIC_BLOB"},
    {paradox::FieldType::Time, "TIME_INT"},
    {paradox::FieldType::Timestamp, "TIMESTAMP_INT"},
    {paradox::FieldType::AutoIncrement, "AUTOINC_INT"},
    {paradox::FieldType::Bcd, "BCD_REAL"},
    {paradox::FieldType::Bytes, "BYTES_BLOB"},
};

const char* declaredName(paradox::FieldType type) {
    for (const TypeName& t : kTypeNames) {
        if (t.type == type)
            return t.declared;
    }
    return "BLOB";
}

bool fieldTypeOfDeclared(const char* declared, paradox::FieldType& type) {
    if (!declared)
        return false;
    for (const TypeName& t : kTypeNames) {
        if (std::strcmp(t.declared, declared) == 0) {
            type = t.type;
            return true;
        }
    }
    return false;
}

paradox::ValueKind kindOf(paradox::FieldType type) {
    using paradox::FieldType;
    using paradox::ValueKind;
    switch (type) {
        case FieldType::Short:
        case FieldType::Long:
        case FieldType::AutoIncrement:
            return ValueKind::Integer;
        case FieldType::Number:
        case FieldType::Currency:
        case FieldType::Bcd:
            return ValueKind::Real;
        case FieldType::Logical:
            return ValueKind::Bool;
        case FieldType::Date:
            return ValueKind::Date;
        case FieldType::Time:
            return ValueKind::Time;
        case FieldType::Timestamp:
            return ValueKind::Timestamp;
        case FieldType::Alpha:
        case FieldType::Memo:
        case FieldType::FormattedMemo:
            return ValueKind::Text;
        default:
            return ValueKind::Bytes;
    }
}

std::string quotedIdentifier(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

bool equalNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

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

void clearPasswords() {
    passwordRegistry().passwords.clear();
}

void registerPassword(const std::string& password) {
    passwordRegistry().passwords.push_back(password);
}

std::vector<std::string> registeredPasswords() {
    return passwordRegistry().passwords;
}

void setPasswordCheck(bool check) {
    passwordRegistry().check = check;
}

std::string quotedName(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out;
}

namespace {

// quoted with every doubled apostrophe made single again: the text quotedName gave it.
std::string unquotedName(std::string_view quoted) {
    std::string out;
    for (std::size_t i = 0; i < quoted.size(); ++i) {
        out += quoted[i];
        if (quoted[i] == '\'')
            ++i;
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The virtual-table module.

struct Connection::TableModule {
    struct VTab : sqlite3_vtab {
        Connection* connection = nullptr;
        std::string name;
        std::string path;
        std::vector<std::string> columnNames;
        std::vector<paradox::FieldType> columnTypes;
    };

    struct Cursor : sqlite3_vtab_cursor {
        std::shared_ptr<const KeptTable> kept;
        const paradox::DecodedTable* table = nullptr;
        std::span<const std::uint32_t> rows;  // candidate rows when useRows
        std::vector<std::uint32_t> ordered;   // the candidate rows sorted, when the scan sorts
        bool useRows = false;
        std::size_t pos = 0;
        std::size_t end = 0;
        std::size_t row = 0;
        // Integer values of the next rows, gathered column by column: the rows of one group
        // lie far apart in the columns, and reading them in one tight loop lets the loads
        // overlap instead of waiting for each inside SQLite's row loop.
        static constexpr std::size_t kBlock = 256;
        std::size_t blockStart = 0;
        std::size_t blockLen = 0;
        std::vector<std::int64_t> values;    // [column * kBlock + offset]
        std::vector<std::uint8_t> nulls;     // same layout
        std::vector<std::uint8_t> gathered;  // per column: 1 when values holds it
    };

    // The one place where an error of ours becomes SQLite's error message.
    static int toSqliteError(char** slot, const std::exception& e) {
        if (*slot)
            sqlite3_free(*slot);
        *slot = sqlite3_mprintf("%s", e.what());
        return SQLITE_ERROR;
    }

    // argv: the module, the schema and the table, then the arguments of the declaration, of
    // which the connection gives one, the file's path as a string literal. Naming the module
    // in a query gives none.
    static int create(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** out,
                      char** error) {
        auto* connection = static_cast<Connection*>(aux);
        auto tab = std::make_unique<VTab>();
        try {
            const std::string_view literal = argc == 4 ? argv[3] : "";
            if (literal.size() < 2 || literal.front() != '\'' || literal.back() != '\'') {
                throw ostrel::Error("tables of connection " + connection->m_name +
                                    " are declared by the connection itself");
            }
            tab->connection = connection;
            tab->path = unquotedName(literal.substr(1, literal.size() - 2));
            auto kept = keptTable(tab->path, openOptions());
            const paradox::TableInfo& info = kept->table().info();
            std::string schema = "CREATE TABLE x(";
            for (std::size_t i = 0; i < info.fields.size(); ++i) {
                if (i)
                    schema += ',';
                schema += quotedIdentifier(info.fields[i].name);
                schema += ' ';
                schema += declaredName(info.fields[i].type);
                tab->columnNames.push_back(info.fields[i].name);
                tab->columnTypes.push_back(info.fields[i].type);
            }
            schema += ')';
            if (kept->table().columnCount() != info.fields.size()) {
                throw ostrel::Error("Table file " + tab->path + " has no values for its columns");
            }
            if (sqlite3_declare_vtab(db, schema.c_str()) != SQLITE_OK) {
                throw ostrel::Error("Table file " + tab->path +
                                    " cannot be shown as a table: " + sqlite3_errmsg(db));
            }
        } catch (const std::exception& e) {
            return toSqliteError(error, e);
        }
        *out = tab.release();
        return SQLITE_OK;
    }

    static int bestIndex(sqlite3_vtab* vtab, sqlite3_index_info* info) {
        auto* tab = static_cast<VTab*>(vtab);
        std::string columns;
        int used = 0;
        for (int i = 0; i < info->nConstraint; ++i) {
            const auto& c = info->aConstraint[i];
            if (!c.usable || c.op != SQLITE_INDEX_CONSTRAINT_EQ || c.iColumn < 0)
                continue;
            if (!isIndexableType(tab->columnTypes[static_cast<std::size_t>(c.iColumn)]))
                continue;
            info->aConstraintUsage[i].argvIndex = ++used;
            // With an integer literal the index answers the condition exactly; any other
            // value (text, a parameter) is compared by SQLite again on the rows we give.
            sqlite3_value* rhs = nullptr;
            const bool literal = sqlite3_vtab_rhs_value(info, i, &rhs) == SQLITE_OK && rhs &&
                                 sqlite3_value_type(rhs) == SQLITE_INTEGER;
            info->aConstraintUsage[i].omit = literal ? 1 : 0;
            if (!columns.empty())
                columns += ',';
            columns += std::to_string(c.iColumn);
        }
        // A sort on number-valued columns is done by the scan itself: it orders row numbers
        // by the decoded values, which spares SQLite's sorter a copy of every selected value
        // (the job list selects every memo of the job table). Such values compare alike
        // under any collation.
        std::string order;
        bool sorts = info->nOrderBy > 0;
        for (int i = 0; sorts && i < info->nOrderBy; ++i) {
            const auto& term = info->aOrderBy[i];
            const SqlKind kind =
                term.iColumn >= 0
                    ? sqlKindOf(tab->columnTypes[static_cast<std::size_t>(term.iColumn)])
                    : SqlKind::Blob;
            sorts = kind == SqlKind::Integer || kind == SqlKind::Real;
            if (!order.empty())
                order += ',';
            order += std::to_string(term.iColumn) + (term.desc ? "d" : "a");
        }
        if (!sorts)
            order.clear();
        info->orderByConsumed = sorts ? 1 : 0;
        info->idxNum = used;
        if (used || sorts) {
            info->idxStr = sqlite3_mprintf("%s|%s", columns.c_str(), order.c_str());
            info->needToFreeIdxStr = 1;
        }
        if (used) {
            info->estimatedCost = 10.0 / used;
            info->estimatedRows = 10;
        } else {
            info->estimatedCost = 1e6;
            info->estimatedRows = 1000000;
        }
        return SQLITE_OK;
    }

    static int destroy(sqlite3_vtab* vtab) {
        delete static_cast<VTab*>(vtab);
        return SQLITE_OK;
    }

    static int open(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
        *out = new Cursor();
        return SQLITE_OK;
    }

    static int closeCursor(sqlite3_vtab_cursor* cursor) {
        delete static_cast<Cursor*>(cursor);
        return SQLITE_OK;
    }

    static std::size_t rowAt(const Cursor& c, std::size_t pos) {
        return c.useRows ? c.rows[pos] : pos;
    }

    static void gather(Cursor& c, const VTab& tab) {
        const std::size_t columns = tab.columnTypes.size();
        c.blockStart = c.pos;
        c.blockLen = std::min(Cursor::kBlock, c.end - c.pos);
        c.values.resize(columns * Cursor::kBlock);
        c.nulls.resize(columns * Cursor::kBlock);
        c.gathered.assign(columns, 0);
        for (std::size_t col = 0; col < columns; ++col) {
            if (sqlKindOf(tab.columnTypes[col]) != SqlKind::Integer)
                continue;
            const paradox::Column& column = c.table->column(col);
            std::int64_t* values = &c.values[col * Cursor::kBlock];
            std::uint8_t* nulls = &c.nulls[col * Cursor::kBlock];
            for (std::size_t k = 0; k < c.blockLen; ++k) {
                const std::size_t row = rowAt(c, c.blockStart + k);
                values[k] = column.integer(row);
                nulls[k] = column.isNull(row) ? 1 : 0;
            }
            c.gathered[col] = 1;
        }
    }

    static void settle(Cursor& c, const VTab& tab) {
        if (c.pos >= c.end)
            return;
        c.row = rowAt(c, c.pos);
        if (c.pos >= c.blockStart + c.blockLen || c.pos < c.blockStart)
            gather(c, tab);
    }

    // Orders the cursor's candidate rows as SQL does: NULL before every value, DESC reversing
    // each term; rows equal in every term keep their stored order.
    static void sortRows(Cursor& c, const std::string& terms) {
        struct Term {
            const paradox::Column* column;
            bool real;
            bool desc;
        };
        std::vector<Term> order;
        for (const char* p = terms.c_str(); *p;) {
            char* endp = nullptr;
            const auto index = static_cast<std::size_t>(std::strtoul(p, &endp, 10));
            if (endp == p || index >= c.table->columnCount())
                break;
            const paradox::Column& column = c.table->column(index);
            order.push_back({&column, sqlKindOf(column.type()) == SqlKind::Real, *endp == 'd'});
            p = endp;
            while (*p && *p != ',')
                ++p;
            if (*p == ',')
                ++p;
        }
        c.ordered.resize(c.end);
        for (std::size_t i = 0; i < c.end; ++i)
            c.ordered[i] = static_cast<std::uint32_t>(rowAt(c, i));
        // SQLite holds a NaN as NULL, so it sorts as one.
        auto isNull = [](const Term& t, std::uint32_t r) {
            return t.column->isNull(r) || (t.real && std::isnan(t.column->real(r)));
        };
        std::stable_sort(c.ordered.begin(), c.ordered.end(), [&](std::uint32_t a, std::uint32_t b) {
            for (const Term& t : order) {
                const bool nullA = isNull(t, a), nullB = isNull(t, b);
                int cmp = 0;
                if (nullA || nullB) {
                    cmp = nullA == nullB ? 0 : (nullA ? -1 : 1);
                } else if (t.real) {
                    const double x = t.column->real(a), y = t.column->real(b);
                    cmp = x < y ? -1 : (y < x ? 1 : 0);
                } else {
                    const std::int64_t x = t.column->integer(a), y = t.column->integer(b);
                    cmp = x < y ? -1 : (y < x ? 1 : 0);
                }
                if (cmp != 0)
                    return t.desc ? cmp > 0 : cmp < 0;
            }
            return false;
        });
        c.useRows = true;
        c.rows = c.ordered;
        c.end = c.ordered.size();
    }

    static int filter(sqlite3_vtab_cursor* cursor, int, const char* idxStr, int argc,
                      sqlite3_value** argv) {
        auto* c = static_cast<Cursor*>(cursor);
        auto* tab = static_cast<VTab*>(cursor->pVtab);
        try {
            c->kept = keptTable(tab->path, openOptions());
            c->table = &c->kept->table();
            auto& served = tab->connection->m_served;
            if (std::find(served.begin(), served.end(), c->kept) == served.end())
                served.push_back(c->kept);
            const paradox::TableInfo& info = c->table->info();
            bool same = info.fields.size() == tab->columnNames.size() &&
                        c->table->columnCount() == tab->columnNames.size();
            for (std::size_t i = 0; same && i < info.fields.size(); ++i) {
                same = info.fields[i].name == tab->columnNames[i] &&
                       info.fields[i].type == tab->columnTypes[i];
            }
            if (!same) {
                throw ostrel::Error("Table file " + tab->path +
                                    " changed its columns while it was open; open the job again");
            }
            c->useRows = false;
            c->blockStart = c->blockLen = 0;
            c->pos = 0;
            c->end = c->table->rowCount();
            bool empty = false;
            std::vector<std::pair<std::size_t, std::int64_t>> keys;
            // idxStr: the compared columns, then after '|' the sort terms ("3d,4a").
            const std::string plan = idxStr ? idxStr : "";
            const std::size_t bar = plan.find('|');
            const std::string compared = plan.substr(0, bar);
            const std::string sortTerms =
                bar == std::string::npos ? std::string() : plan.substr(bar + 1);
            const char* p = compared.c_str();
            for (int i = 0; i < argc && *p; ++i) {
                const std::size_t column = std::strtoul(p, nullptr, 10);
                p = std::strchr(p, ',');
                p = p ? p + 1 : "";
                sqlite3_value* v = argv[i];
                switch (sqlite3_value_numeric_type(v)) {
                    case SQLITE_INTEGER:
                        keys.emplace_back(column, sqlite3_value_int64(v));
                        break;
                    case SQLITE_FLOAT: {
                        const double d = sqlite3_value_double(v);
                        if (d == std::floor(d) && std::fabs(d) < 9e18) {
                            keys.emplace_back(column, static_cast<std::int64_t>(d));
                        } else {
                            empty = true;
                        }
                        break;
                    }
                    case SQLITE_NULL:
                        empty = true;  // nothing equals NULL
                        break;
                    default:
                        break;  // left to SQLite's own comparison
                }
            }
            if (empty) {
                c->end = 0;
            } else if (!keys.empty()) {
                std::sort(keys.begin(), keys.end());
                std::vector<std::size_t> columns;
                std::vector<std::int64_t> values;
                for (const auto& [column, value] : keys) {
                    if (!columns.empty() && columns.back() == column) {
                        if (values.back() != value)
                            empty = true;  // a = 1 and a = 2
                        continue;
                    }
                    columns.push_back(column);
                    values.push_back(value);
                }
                c->useRows = true;
                c->rows =
                    empty ? std::span<const std::uint32_t>() : c->kept->rowsWhere(columns, values);
                c->end = c->rows.size();
            }
            if (!sortTerms.empty() && c->end > 0)
                sortRows(*c, sortTerms);
            settle(*c, *tab);
        } catch (const std::exception& e) {
            return toSqliteError(&tab->zErrMsg, e);
        }
        return SQLITE_OK;
    }

    static int next(sqlite3_vtab_cursor* cursor) {
        auto* c = static_cast<Cursor*>(cursor);
        ++c->pos;
        settle(*c, *static_cast<VTab*>(cursor->pVtab));
        return SQLITE_OK;
    }

    static int eof(sqlite3_vtab_cursor* cursor) {
        auto* c = static_cast<Cursor*>(cursor);
        return c->pos >= c->end;
    }

    static int column(sqlite3_vtab_cursor* cursor, sqlite3_context* ctx, int index) {
        auto* c = static_cast<Cursor*>(cursor);
        auto* tab = static_cast<VTab*>(cursor->pVtab);
        const auto i = static_cast<std::size_t>(index);
        if (c->gathered[i]) {
            const std::size_t at = i * Cursor::kBlock + (c->pos - c->blockStart);
            if (c->nulls[at]) {
                sqlite3_result_null(ctx);
            } else {
                sqlite3_result_int64(ctx, c->values[at]);
            }
            return SQLITE_OK;
        }
        const paradox::Column& col = c->table->column(i);
        if (col.isNull(c->row)) {
            sqlite3_result_null(ctx);
            return SQLITE_OK;
        }
        switch (sqlKindOf(tab->columnTypes[i])) {
            case SqlKind::Integer:
                sqlite3_result_int64(ctx, col.integer(c->row));
                break;
            case SqlKind::Real:
                sqlite3_result_double(ctx, col.real(c->row));
                break;
            case SqlKind::Text: {
                const std::string_view s = col.text(c->row);
                sqlite3_result_text64(ctx, s.empty() ? "" : s.data(), s.size(), SQLITE_STATIC,
                                      SQLITE_UTF8);
                break;
            }
            case SqlKind::Blob: {
                const std::string_view s = col.text(c->row);
                sqlite3_result_blob64(ctx, s.empty() ? "" : s.data(), s.size(), SQLITE_STATIC);
                break;
            }
        }
        return SQLITE_OK;
    }

    static int rowid(sqlite3_vtab_cursor* cursor, sqlite3_int64* out) {
        *out = static_cast<sqlite3_int64>(static_cast<Cursor*>(cursor)->row);
        return SQLITE_OK;
    }

    static const sqlite3_module& module() {
        static const sqlite3_module m = [] {
            sqlite3_module mod{};
            mod.iVersion = 1;
            mod.xCreate = create;
            mod.xConnect = create;
            mod.xBestIndex = bestIndex;
            mod.xDisconnect = destroy;
            mod.xDestroy = destroy;
            mod.xOpen = open;
            mod.xClose = closeCursor;
            mod.xFilter = filter;
            mod.xNext = next;
            mod.xEof = eof;
            mod.xColumn = column;
            mod.xRowid = rowid;
            return mod;
        }();
        return m;
    }

    // Queries may read; everything else is refused, so no query text can change anything.
    static int authorize(void* aux, int action, const char*, const char*, const char*,
                         const char*) {
        auto* connection = static_cast<Connection*>(aux);
        if (connection->m_internal)
            return SQLITE_OK;
        switch (action) {
            case SQLITE_SELECT:
            case SQLITE_READ:
            case SQLITE_FUNCTION:
            case SQLITE_RECURSIVE:
                return SQLITE_OK;
            default:
                return SQLITE_DENY;
        }
    }
};

// ---------------------------------------------------------------------------------------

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
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw ostrel::Error("Connection " + m_name + " cannot be opened: " + message);
    }
    sqlite3_create_module_v2(db, "ostrel_table", &TableModule::module(), this, nullptr);
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_set_authorizer(db, &TableModule::authorize, this);
    m_db = db;
    return m_db;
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
    if (!QFileInfo(path).isFile()) {
        throw ostrel::Error(
            "Table \"" + name + "\" not found: there is no file " + file.toStdString() + " in " +
            (m_folder.isEmpty() ? std::string("the current folder") : m_folder.toStdString()) +
            " (connection " + m_name + ")");
    }
    sqlite3* db = database();
    m_internal = true;
    const std::string sql = "CREATE VIRTUAL TABLE temp." + quotedIdentifier(name) +
                            " USING ostrel_table('" + quotedName(path.toStdString()) + "')";
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    m_internal = false;
    if (rc != SQLITE_OK) {
        std::string message = error ? error : sqlite3_errmsg(db);
        sqlite3_free(error);
        throw ostrel::Error(message);
    }
    m_tables.push_back({name, path.toStdString()});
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

// ---------------------------------------------------------------------------------------

Query::Query(Connection& connection, const std::string& sql)
    : m_connection(&connection), m_connectionName(connection.m_name), m_sql(sql) {
    sqlite3* db = connection.database();
    std::vector<std::string> attached;
    for (;;) {
        const char* tail = nullptr;
        sqlite3_stmt* stmt = nullptr;
        const int rc =
            sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()), 0, &stmt, &tail);
        if (rc == SQLITE_OK) {
            m_stmt = stmt;
            const std::string rest = tail ? std::string(tail) : std::string();
            if (rest.find_first_not_of(" \t\r\n;") != std::string::npos) {
                close();
                throw ostrel::Error("Only one statement can be run at a time (connection " +
                                    connection.m_name + ")");
            }
            break;
        }
        const std::string message = sqlite3_errmsg(db);
        static constexpr std::string_view kNoTable = "no such table: ";
        if (message.rfind(kNoTable, 0) == 0) {
            const std::string name = message.substr(kNoTable.size());
            if (std::find(attached.begin(), attached.end(), name) == attached.end()) {
                connection.attachTable(name);
                attached.push_back(name);
                continue;
            }
        }
        if (message.rfind("not authorized", 0) == 0) {
            throw ostrel::Error("Only queries that read can be run (connection " +
                                connection.m_name + "): " + sql);
        }
        raise(message);
    }
    if (!m_stmt)
        throw ostrel::Error("The query is empty (connection " + connection.m_name + ")");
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
        col.hasFieldType = fieldTypeOfDeclared(sqlite3_column_decltype(m_stmt, i), col.fieldType);
        m_columns.push_back(std::move(col));
    }
    connection.m_queries.insert(this);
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
    if (!std::regex_match(m_sql, m, pattern))
        return false;
    const std::string table = m[2].matched ? unquotedName(m[2].str()) : m[3].str();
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
        for (std::size_t c = 0; c < info.fields.size(); ++c) {
            if (equalNoCase(info.fields[c].name, name))
                column = static_cast<int>(c);
        }
        if (column < 0 || !isIntegerLike(info.fields[static_cast<std::size_t>(column)].type))
            return false;
        const auto range = kept->range(static_cast<std::size_t>(column));
        if (!range) {
            row.push_back(paradox::Value::null());
        } else {
            row.push_back(
                paradox::Value::ofInteger(equalNoCase(fn, "min") ? range->min : range->max));
        }
    }
    if (row.size() != m_columns.size())
        return false;
    for (ResultColumn& c : m_columns)
        c.hasFieldType = false;
    m_rangeRow = std::move(row);
    return true;
}

Query::~Query() {
    close();
}

void Query::close() {
    if (m_stmt)
        sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    m_onRow = false;
    if (m_connection)
        m_connection->m_queries.erase(this);
}

void Query::raise(const std::string& message) const {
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
    if (!p || n == 0)
        return {};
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
    if (col.hasFieldType) {
        using paradox::ValueKind;
        const ValueKind kind = kindOf(col.fieldType);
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
        default:
            return paradox::Value::ofBytes(bytes());
    }
}

}  // namespace localsql
