// Scans of a table file's table. Equality conditions on integer columns are answered from
// the kept table's index. Only a comparison with an integer literal is left to the index
// alone; for any other value SQLite checks the condition again on the rows handed to it, so
// its own comparison rules hold.
#include "platform/localsql/table_module.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/core/error.h"
#include "platform/localsql/binding.h"
#include "platform/localsql/connection.h"

namespace localsql {

namespace {

// Longest text handed to SQLite as a C string (its length is an int).
constexpr std::size_t kMaxCString = 0x7FFFFFFF;

using Cursor = TableModule::Cursor;
using VTab = TableModule::VTab;

std::size_t rowAt(const Cursor& c, std::size_t pos) {
    return c.useRows ? c.rows[pos] : pos;
}

void gather(Cursor& c, const VTab& tab) {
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
        if (c.useRows) {
            for (std::size_t k = 0; k < c.blockLen; ++k) {
                const std::size_t row = rowAt(c, c.blockStart + k);
                values[k] = column.integer(row);
                nulls[k] = column.isNull(row) ? 1 : 0;
            }
        } else {
            // A plain scan reads consecutive rows: one call copies the block's values.
            column.copyIntegers(c.blockStart, c.blockLen, values);
            for (std::size_t k = 0; k < c.blockLen; ++k) {
                nulls[k] = column.isNull(c.blockStart + k) ? 1 : 0;
            }
        }
        c.gathered[col] = 1;
    }
}

void settle(Cursor& c, const VTab& tab) {
    if (c.pos >= c.end)
        return;
    c.row = rowAt(c, c.pos);
    if (c.pos >= c.blockStart + c.blockLen || c.pos < c.blockStart)
        gather(c, tab);
}

// Orders the cursor's candidate rows as SQL does: NULL before every value, DESC reversing
// each term; rows equal in every term keep their stored order.
void sortRows(Cursor& c, const std::string& terms) {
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

}  // namespace

int TableModule::bestIndex(sqlite3_vtab* vtab, sqlite3_index_info* info) {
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
            term.iColumn >= 0 ? sqlKindOf(tab->columnTypes[static_cast<std::size_t>(term.iColumn)])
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

int TableModule::open(sqlite3_vtab* /*vtab*/, sqlite3_vtab_cursor** out) {
    *out = new Cursor();
    return SQLITE_OK;
}

int TableModule::closeCursor(sqlite3_vtab_cursor* cursor) {
    delete static_cast<Cursor*>(cursor);
    return SQLITE_OK;
}

int TableModule::filter(sqlite3_vtab_cursor* cursor, int /*idxNum*/, const char* idxStr, int argc,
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

int TableModule::next(sqlite3_vtab_cursor* cursor) {
    auto* c = static_cast<Cursor*>(cursor);
    ++c->pos;
    settle(*c, *static_cast<VTab*>(cursor->pVtab));
    return SQLITE_OK;
}

int TableModule::eof(sqlite3_vtab_cursor* cursor) {
    auto* c = static_cast<Cursor*>(cursor);
    return c->pos >= c->end;
}

int TableModule::column(sqlite3_vtab_cursor* cursor, sqlite3_context* ctx, int index) {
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
            // Handed over as a C string, a value is one SQLite never copies to terminate it
            // (length(), LIKE and the other text functions want it so): a memo of a hundred
            // megabytes stays once in memory.
            if (col.textTerminated() && s.size() < kMaxCString &&
                std::memchr(s.data(), 0, s.size()) == nullptr) {
                sqlite3_result_text(ctx, s.data(), -1, SQLITE_STATIC);
            } else {
                sqlite3_result_text64(ctx, s.empty() ? "" : s.data(), s.size(), SQLITE_STATIC,
                                      SQLITE_UTF8);
            }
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

int TableModule::rowid(sqlite3_vtab_cursor* cursor, sqlite3_int64* out) {
    *out = static_cast<sqlite3_int64>(static_cast<Cursor*>(cursor)->row);
    return SQLITE_OK;
}

}  // namespace localsql
