// Declaring a table file as a table of SQLite: the columns with their field types, and the
// file's path passed as the declaration's argument.
#include "platform/localsql/table_module.h"

#include <cstring>

#include "platform/core/error.h"
#include "platform/localsql/binding.h"
#include "platform/localsql/connection.h"

namespace localsql {

namespace {

// Declared column types: the field type for mapping values back, and a word SQLite
// reads as the affinity that fits the values (INT, TEXT, REAL, BLOB).
struct TypeName {
    paradox::FieldType type;
    const char* declared;
};
// Every declared name is distinct, so `fieldTypeOfDeclared` maps a name back to exactly one field
// type.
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

// Unknown field types are declared as "BLOB", which `fieldTypeOfDeclared` maps back to
// FieldType::Blob.
const char* declaredName(paradox::FieldType type) {
    for (const TypeName& t : kTypeNames) {
        if (t.type == type)
            return t.declared;
    }
    return "BLOB";
}

// Doubles each embedded quote: a"b becomes "a""b".
std::string quotedIdentifier(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

}  // namespace

// The match is exact and case-sensitive. A null declared type returns false and leaves `type`
// unchanged.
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

// The table goes into the temp schema. The path sits inside single quotes after `quotedName`, and
// `create` strips them and applies `unquotedName`.
std::string tableDeclaration(const std::string& name, const std::string& path) {
    return "CREATE VIRTUAL TABLE temp." + quotedIdentifier(name) + " USING " + kTableModuleName +
           "('" + quotedName(path) + "')";
}

// argv: the module, the schema and the table, then the arguments of the declaration, of
// which the connection gives one, the file's path as a string literal. Naming the module
// in a query gives none.
int TableModule::create(sqlite3* db, void* aux, int argc, const char* const* argv,
                        sqlite3_vtab** out, char** error) {
    auto* connection = static_cast<Connection*>(aux);
    auto tab = std::make_unique<VTab>();
    try {
        // argc 4 means exactly one declaration argument. Any other count yields an empty literal,
        // which fails the quote check below.
        const std::string_view literal = argc == 4 ? argv[3] : "";
        if (literal.size() < 2 || literal.front() != '\'' || literal.back() != '\'') {
            throw ostrel::Error("tables of connection " + connection->m_name +
                                " are declared by the connection itself");
        }
        tab->connection = connection;
        tab->path = unquotedName(literal.substr(1, literal.size() - 2));
        // Decoding the file here makes a missing or unreadable file fail the declaration itself.
        auto kept = keptTable(tab->path, openOptions());
        const paradox::TableInfo& info = kept->table().info();
        // SQLite ignores the table name given to `sqlite3_declare_vtab`; only the column list
        // matters.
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
        // The declared fields and the decoded columns must agree in count, or a column index could
        // reach a column with no values.
        if (kept->table().columnCount() != info.fields.size()) {
            throw ostrel::Error("Table file " + tab->path + " has no values for its columns");
        }
        if (sqlite3_declare_vtab(db, schema.c_str()) != SQLITE_OK) {
            throw ostrel::Error("Table file " + tab->path +
                                " cannot be shown as a table: " + sqlite3_errmsg(db));
        }
    } catch (const std::exception& e) {
        // On error the unique_ptr frees the half-built VTab.
        return toSqliteError(error, e);
    }
    *out = tab.release();
    return SQLITE_OK;
}

int TableModule::destroy(sqlite3_vtab* vtab) {
    delete static_cast<VTab*>(vtab);
    return SQLITE_OK;
}

const sqlite3_module& tableModule() {
    static const sqlite3_module m = [] {
        sqlite3_module mod{};
        // No xUpdate is set, so SQLite treats the table as read-only.
        mod.iVersion = 1;
        mod.xCreate = TableModule::create;
        // Connecting decodes the file again through `create`, just as declaring it does.
        mod.xConnect = TableModule::create;
        mod.xBestIndex = TableModule::bestIndex;
        // Nothing persists beyond the VTab, so disconnecting and destroying both just free it.
        mod.xDisconnect = TableModule::destroy;
        mod.xDestroy = TableModule::destroy;
        mod.xOpen = TableModule::open;
        mod.xClose = TableModule::closeCursor;
        mod.xFilter = TableModule::filter;
        mod.xNext = TableModule::next;
        mod.xEof = TableModule::eof;
        mod.xColumn = TableModule::column;
        mod.xRowid = TableModule::rowid;
        return mod;
    }();
    return m;
}

}  // namespace localsql
