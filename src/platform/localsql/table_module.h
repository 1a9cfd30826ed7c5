#pragma once
// The virtual-table module that shows one kept table (table_cache.h) as a read-only SQLite
// table: declaring the table in table_module.cpp, planning and running its scans in
// table_scan.cpp.

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/localsql/table_cache.h"
#include "platform/paradox/table.h"

namespace localsql {

class Connection;

// The module's callbacks. A friend of Connection: a table reports the connection's name in
// its errors and adds the kept tables it serves to the connection's.
struct TableModule {
    struct VTab : sqlite3_vtab {
        Connection* connection = nullptr;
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

    static int create(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** out,
                      char** error);
    static int destroy(sqlite3_vtab* vtab);

    static int bestIndex(sqlite3_vtab* vtab, sqlite3_index_info* info);
    static int open(sqlite3_vtab* vtab, sqlite3_vtab_cursor** out);
    static int closeCursor(sqlite3_vtab_cursor* cursor);
    static int filter(sqlite3_vtab_cursor* cursor, int idxNum, const char* idxStr, int argc,
                      sqlite3_value** argv);
    static int next(sqlite3_vtab_cursor* cursor);
    static int eof(sqlite3_vtab_cursor* cursor);
    static int column(sqlite3_vtab_cursor* cursor, sqlite3_context* ctx, int index);
    static int rowid(sqlite3_vtab_cursor* cursor, sqlite3_int64* out);
};

}  // namespace localsql
