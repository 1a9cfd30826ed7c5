/*
 * Exposes rows held in memory to SQLite as a read-only virtual table. The constructor registers a
 * module under a numbered name, with this object as its client data, and then creates a temp table
 * on it. connect declares the columns and links the SQLite-side table object back to its owner.
 * run() sets the source only while its statement runs. filter takes the row count from that
 * source, and column asks it for one value at a time through ValueOut. The destructor drops the
 * table before unregistering the module.
 */
#include "overview/row_source.h"

#include <sqlite3.h>

#include <atomic>
#include <new>

namespace overview {

void ValueOut::null() {
    sqlite3_result_null(m_context);
}
void ValueOut::integer(std::int64_t value) {
    sqlite3_result_int64(m_context, value);
}
void ValueOut::real(double value) {
    sqlite3_result_double(m_context, value);
}
void ValueOut::text(std::string_view text) {
    sqlite3_result_text64(m_context, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}
void ValueOut::blob(std::string_view bytes) {
    sqlite3_result_blob64(m_context, bytes.data(), bytes.size(), SQLITE_STATIC);
}
void ValueOut::textCopy(std::string_view text) {
    sqlite3_result_text64(m_context, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// SQLite may make the table's object more than once (again after a change of the schema):
// each reads the source its owner holds.
struct RowSourceTable::Table : sqlite3_vtab {
    // Reaches the source through the owner, so every table object SQLite makes sees whatever
    // source run() has set at that moment.
    const RowSourceTable* owner = nullptr;
    const RowSource* source() const { return owner->m_source; }
};

namespace {

struct Cursor : sqlite3_vtab_cursor {
    // row is the 0-based position; rows is the count taken when filter ran.
    std::size_t row = 0;
    std::size_t rows = 0;
};

int connect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char**) {
    auto* owner = static_cast<RowSourceTable*>(aux);
    // With a width of 3 this gives "CREATE TABLE x(c0,c1,c2)".
    const std::string declaration = "CREATE TABLE x(" + owner->columnList() + ")";
    const int rc = sqlite3_declare_vtab(db, declaration.c_str());
    if (rc != SQLITE_OK) {
        return rc;
    }
    auto* table = new (std::nothrow) RowSourceTable::Table();
    if (!table) {
        return SQLITE_NOMEM;
    }
    table->owner = owner;
    *out = table;
    return SQLITE_OK;
}

int disconnect(sqlite3_vtab* vtab) {
    delete static_cast<RowSourceTable::Table*>(vtab);
    return SQLITE_OK;
}

// No entry in aConstraint is claimed, so SQLite tests every WHERE term itself, and filter can
// ignore its arguments.
int bestIndex(sqlite3_vtab*, sqlite3_index_info* info) {
    // Read whole, in order: no constraint is used.
    info->estimatedCost = 1e6;
    info->estimatedRows = 1000000;
    return SQLITE_OK;
}

int open(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
    auto* cursor = new (std::nothrow) Cursor();
    if (!cursor) {
        return SQLITE_NOMEM;
    }
    *out = cursor;
    return SQLITE_OK;
}

int close(sqlite3_vtab_cursor* cursor) {
    delete static_cast<Cursor*>(cursor);
    return SQLITE_OK;
}

int filter(sqlite3_vtab_cursor* base, int, const char*, int, sqlite3_value**) {
    auto* cursor = static_cast<Cursor*>(base);
    const auto* table = static_cast<const RowSourceTable::Table*>(base->pVtab);
    cursor->row = 0;
    // With no source set, rows is 0, so eof is true at once and the scan yields nothing.
    cursor->rows = table->source() ? table->source()->rowCount() : 0;
    return SQLITE_OK;
}

int next(sqlite3_vtab_cursor* base) {
    ++static_cast<Cursor*>(base)->row;
    return SQLITE_OK;
}

int eof(sqlite3_vtab_cursor* base) {
    const auto* cursor = static_cast<const Cursor*>(base);
    return cursor->row >= cursor->rows ? 1 : 0;
}

int column(sqlite3_vtab_cursor* base, sqlite3_context* context, int c) {
    const auto* cursor = static_cast<const Cursor*>(base);
    const auto* table = static_cast<const RowSourceTable::Table*>(base->pVtab);
    ValueOut out(context);
    // An out-of-range row or column gives NULL rather than reaching the source.
    if (!table->source() || cursor->row >= cursor->rows || c < 0 || c >= table->owner->width()) {
        out.null();
        return SQLITE_OK;
    }
    table->source()->value(cursor->row, c, out);
    return SQLITE_OK;
}

int rowid(sqlite3_vtab_cursor* base, sqlite3_int64* out) {
    *out = sqlite3_int64(static_cast<const Cursor*>(base)->row);
    return SQLITE_OK;
}

// Read only: no update, transaction or rename callbacks. The same table comes back after a
// change of the schema through connect.
sqlite3_module rowSourceModule() {
    sqlite3_module m{};
    m.xCreate = connect;
    m.xConnect = connect;
    m.xBestIndex = bestIndex;
    m.xDisconnect = disconnect;
    m.xDestroy = disconnect;
    m.xOpen = open;
    m.xClose = close;
    m.xFilter = filter;
    m.xNext = next;
    m.xEof = eof;
    m.xColumn = column;
    m.xRowid = rowid;
    return m;
}

// Kept for the whole program because SQLite holds on to the module pointer for as long as the
// module stays registered.
const sqlite3_module kModule = rowSourceModule();

// Each table in the process gets its own number, so the third one made uses ostrel_rows_3 for both
// module and table.
std::atomic<unsigned> g_tables{0};

}  // namespace

RowSourceTable::RowSourceTable(SqliteFile& db, int width) : m_db(db), m_width(width) {
    const std::string id = std::to_string(++g_tables);
    m_module = "ostrel_rows_" + id;
    if (sqlite3_create_module_v2(db.handle(), m_module.c_str(), &kModule, this, nullptr) !=
        SQLITE_OK) {
        db.raise("cannot make the row source");
    }
    m_name = "temp.ostrel_rows_" + id;
    try {
        db.exec("CREATE VIRTUAL TABLE " + m_name + " USING " + m_module);
    } catch (...) {
        // Passing a null module unregisters the name, so a failed construction leaves nothing
        // registered.
        sqlite3_create_module_v2(db.handle(), m_module.c_str(), nullptr, nullptr, nullptr);
        throw;
    }
}

RowSourceTable::~RowSourceTable() {
    try {
        // Dropped while the module is still registered, since dropping goes through its xDestroy.
        m_db.exec("DROP TABLE IF EXISTS " + m_name);
    } catch (...) {
        // The connection is closing with it: nothing left to free.
    }
    sqlite3_create_module_v2(m_db.handle(), m_module.c_str(), nullptr, nullptr, nullptr);
}

std::string RowSourceTable::columnList() const {
    std::string list;
    for (int c = 0; c < m_width; ++c) {
        // A width of 0 gives an empty list.
        list += (c == 0 ? "c" : ",c") + std::to_string(c);
    }
    return list;
}

std::int64_t RowSourceTable::run(Statement& statement, const RowSource& source) {
    // Clears m_source even when statement.run() throws, so later scans see no rows.
    struct Reset {
        RowSourceTable* self;
        ~Reset() { self->m_source = nullptr; }
    } reset{this};
    m_source = &source;
    statement.run();
    // Counts the rows changed by the connection's latest INSERT, UPDATE or DELETE.
    return std::int64_t(sqlite3_changes64(m_db.handle()));
}

}  // namespace overview
