/*
 * Keeps decoded table files in a most-recently-used list of four, keyed by path and decoded again
 * when the file's size or modification time or the password options differ, and wraps each in a
 * KeptTable. A KeptTable fills its caches lazily through mutable members, so const calls build
 * them on first use. `rowsWhere` goes through `index`, which reuses an index built for the same
 * column list or builds one. Building tries the dense cell layout first, which needs each column's
 * `range`, and otherwise falls back to hashing a key per row. The cache is one function-local
 * static; replacing the loader empties it.
 */
#include "platform/localsql/table_cache.h"

#include <sys/stat.h>

#include <algorithm>
#include <limits>
#include <list>

#include "platform/core/error.h"

namespace localsql {

// Only these three field types qualify, so dates, times and logicals are integer-like to SQLite
// yet never indexed here.
bool isIndexableType(paradox::FieldType type) {
    using paradox::FieldType;
    return type == FieldType::Short || type == FieldType::Long || type == FieldType::AutoIncrement;
}

bool isIntegerLike(paradox::FieldType type) {
    return sqlKindOf(type) == SqlKind::Integer;
}

// One slot per column: an empty outer optional means not computed yet, and an inner nullopt means
// the column has no non-null value.
KeptTable::KeptTable(std::shared_ptr<const paradox::DecodedTable> table)
    : m_table(std::move(table)), m_ranges(m_table->columnCount()) {}

// Each value is xored into the state, which is then multiplied, so keys with the same values in a
// different order hash differently.
std::size_t KeptTable::KeyHash::operator()(const std::vector<std::int64_t>& key) const {
    std::uint64_t h = 1469598103934665603ull;
    for (std::int64_t v : key)
        h = (h ^ static_cast<std::uint64_t>(v)) * 1099511628211ull;
    return static_cast<std::size_t>(h);
}

// The search compares whole column lists, so [1,2] and [2,1] get separate indexes. The returned
// reference stays valid when more indexes are added, because each is held by a unique_ptr.
const KeptTable::Index& KeptTable::index(const std::vector<std::size_t>& columns) const {
    for (const auto& idx : m_indexes) {
        if (idx->columns == columns)
            return *idx;
    }
    std::vector<const paradox::Column*> cols;
    for (std::size_t c : columns)
        cols.push_back(&m_table->column(c));
    const std::size_t n = m_table->rowCount();
    auto idx = std::make_unique<Index>();
    idx->columns = columns;
    if (denseIndex(*idx, cols)) {
        m_indexes.push_back(std::move(idx));
        return *m_indexes.back();
    }
    // Two passes: count each key, then place the rows, which keeps stored order inside a group.
    // A row with a null in any of the columns matches no equality and is left out.
    std::vector<std::int64_t> key(cols.size());
    auto keyOf = [&](std::size_t r) {
        for (std::size_t k = 0; k < cols.size(); ++k) {
            if (cols[k]->isNull(r))
                return false;
            key[k] = cols[k]->integer(r);
        }
        return true;
    };
    // First pass: `groups[key]` default-inserts {0,0}, and its second member counts the key's
    // rows.
    for (std::size_t r = 0; r < n; ++r) {
        if (keyOf(r))
            ++idx->groups[key].second;
    }
    std::uint32_t offset = 0;
    // Counts become start offsets, and the second member becomes the write cursor for the
    // placement pass. Example: counts 3 and 2 give {0,0} and {3,3}.
    for (auto& [value, g] : idx->groups) {
        const std::uint32_t count = g.second;
        g = {offset, offset};
        offset += count;
    }
    idx->rows.resize(offset);
    // After this pass each group's second member has advanced by its count, so it holds the
    // group's end.
    for (std::size_t r = 0; r < n; ++r) {
        if (keyOf(r))
            idx->rows[idx->groups[key].second++] = static_cast<std::uint32_t>(r);
    }
    m_indexes.push_back(std::move(idx));
    return *m_indexes.back();
}

// Returns false, leaving idx untouched, when a column has no range (no rows, or every value null)
// or the box of ranges has too many cells.
bool KeptTable::denseIndex(Index& idx, const std::vector<const paradox::Column*>& cols) const {
    // Where every column's values lie in a small range (a measurement table's strip and
    // field numbers), a key is a cell of the box of those ranges: the rows are counted and
    // placed by cell, without hashing a key per row.
    const std::size_t n = m_table->rowCount();
    // The count array may grow to 65,536 cells, or to the row count when that is larger. Example:
    // strips 1..40 and fields 1..500 make 20,000 cells, so the index is dense.
    const std::size_t limit = std::max<std::size_t>(std::size_t{1} << 16, n);
    std::vector<Range> ranges;
    std::size_t cells = 1;
    for (std::size_t c : idx.columns) {
        const std::optional<Range> r = range(c);
        if (!r)
            return false;
        // This is computed in unsigned 64 bits, so a range spanning all of int64 wraps to width 0
        // instead of overflowing, and is rejected.
        const std::uint64_t width = std::uint64_t(r->max) - std::uint64_t(r->min) + 1;
        if (width == 0 || width > limit || cells * width > limit)
            return false;
        cells *= std::size_t(width);
        ranges.push_back(*r);
    }
    constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    // The cells of the rows are worked out a piece at a time, once to count and once to
    // place, so that the index costs no more memory than its own rows.
    constexpr std::size_t kPiece = 4096;
    std::vector<std::uint32_t> cell(std::min(n, kPiece));
    std::vector<std::int64_t> values(cell.size());
    // A row's cell is the sum over columns of (value − min) × stride, with column 0 varying
    // fastest. Example: strip 3 of 1..40 and field 2 of 1..500 give 2×1 + 1×40 = 42.
    auto cellsOf = [&](std::size_t first, std::size_t count) {
        std::fill_n(cell.begin(), count, 0u);
        std::size_t stride = 1;
        for (std::size_t k = 0; k < cols.size(); ++k) {
            // Null rows are copied too; their values are discarded by the `isNull` check below.
            cols[k]->copyIntegers(first, count, values.data());
            for (std::size_t i = 0; i < count; ++i) {
                std::uint32_t& c = cell[i];
                if (c == kNone)
                    continue;
                // A row with a null in any of the columns matches no equality.
                if (cols[k]->isNull(first + i)) {
                    c = kNone;
                    continue;
                }
                c += std::uint32_t(std::size_t(values[i] - ranges[k].min) * stride);
            }
            stride *= std::size_t(ranges[k].max - ranges[k].min + 1);
        }
    };
    // `start[c+1]` first counts the rows of cell c; the prefix sum below turns `start[c]` into
    // cell c's first slot and `start[cells]` into the number of non-null rows.
    std::vector<std::uint32_t> start(cells + 1, 0);
    for (std::size_t first = 0; first < n; first += kPiece) {
        const std::size_t count = std::min(kPiece, n - first);
        cellsOf(first, count);
        for (std::size_t i = 0; i < count; ++i) {
            if (cell[i] != kNone)
                ++start[cell[i] + 1];
        }
    }
    for (std::size_t c = 0; c < cells; ++c)
        start[c + 1] += start[c];
    idx.rows.resize(start[cells]);
    // Each cell gets its own write cursor. Rows are visited in increasing order, so each cell
    // keeps stored order.
    std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
    for (std::size_t first = 0; first < n; first += kPiece) {
        const std::size_t count = std::min(kPiece, n - first);
        cellsOf(first, count);
        for (std::size_t i = 0; i < count; ++i) {
            if (cell[i] != kNone)
                idx.rows[next[cell[i]]++] = static_cast<std::uint32_t>(first + i);
        }
    }
    std::vector<std::int64_t> key(cols.size());
    // Decodes the cell back to a key in mixed radix: 42 gives strip 1 + 42%40 = 3, then field 1 +
    // 1%500 = 2. Empty cells get no group, so their keys are absent from the map.
    for (std::size_t c = 0; c < cells; ++c) {
        if (start[c] == start[c + 1])
            continue;
        std::size_t rest = c;
        for (std::size_t k = 0; k < cols.size(); ++k) {
            const std::size_t width = std::size_t(ranges[k].max - ranges[k].min + 1);
            key[k] = ranges[k].min + std::int64_t(rest % width);
            rest /= width;
        }
        idx.groups.emplace(key, std::pair<std::uint32_t, std::uint32_t>{start[c], start[c + 1]});
    }
    return true;
}

// `values` must follow the order of `columns`; an unknown key yields an empty span. The span
// points into the index, which lives as long as this KeptTable.
std::span<const std::uint32_t> KeptTable::rowsWhere(const std::vector<std::size_t>& columns,
                                                    const std::vector<std::int64_t>& values) const {
    const Index& idx = index(columns);
    auto it = idx.groups.find(values);
    if (it == idx.groups.end())
        return {};
    return std::span<const std::uint32_t>(idx.rows.data() + it->second.first,
                                          it->second.second - it->second.first);
}

// The outer optional is set even when the result is nullopt, so an all-null column is scanned only
// once.
std::optional<KeptTable::Range> KeptTable::range(std::size_t column) const {
    if (m_ranges[column])
        return *m_ranges[column];
    const paradox::Column& col = m_table->column(column);
    std::optional<Range> result;
    const std::size_t rows = m_table->rowCount();
    // This path runs only when there are rows and no nulls, so `found` always takes at least one
    // value.
    if (rows != 0 && !col.anyNull(rows)) {
        // No null: the values a block at a time, without a call per value.
        constexpr std::size_t kBlock = 1024;
        std::int64_t values[kBlock];
        Range found{std::numeric_limits<std::int64_t>::max(),
                    std::numeric_limits<std::int64_t>::min()};
        for (std::size_t first = 0; first < rows; first += kBlock) {
            const std::size_t count = std::min(kBlock, rows - first);
            col.copyIntegers(first, count, values);
            for (std::size_t i = 0; i < count; ++i) {
                found.min = std::min(found.min, values[i]);
                found.max = std::max(found.max, values[i]);
            }
        }
        m_ranges[column] = found;
        return found;
    }
    // This path skips nulls; the result stays nullopt when there are no rows or every value is
    // null.
    for (std::size_t r = 0, n = rows; r < n; ++r) {
        if (col.isNull(r))
            continue;
        const std::int64_t v = col.integer(r);
        if (!result) {
            result = Range{v, v};
        } else {
            if (v < result->min)
                result->min = v;
            if (v > result->max)
                result->max = v;
        }
    }
    m_ranges[column] = result;
    return result;
}

bool KeptTable::holds(const char* p, std::size_t n) const {
    for (std::size_t c = 0; c < m_table->columnCount(); ++c) {
        if (m_table->column(c).holds(p, n))
            return true;
    }
    return false;
}

// The index rows are counted exactly, but each group is costed as its key plus a fixed 64 bytes
// for map overhead, so the total is an estimate.
std::size_t KeptTable::memoryBytes() const {
    std::size_t bytes = m_table->memoryBytes();
    for (const auto& idx : m_indexes) {
        bytes += idx->rows.capacity() * sizeof(std::uint32_t);
        bytes += idx->groups.size() * (idx->columns.size() * sizeof(std::int64_t) + 64);
    }
    return bytes;
}

namespace {

// One decode of a file. Size and modification time detect a changed file; the passwords and
// password check must match the request before the entry is reused.
struct Entry {
    std::string path;
    std::int64_t size = 0;
    std::int64_t mtimeNs = 0;
    std::vector<std::string> passwords;  // a table decoded under other passwords is read again
    bool checkPassword = true;
    std::shared_ptr<const KeptTable> table;
};

// A job needs its job table and its measurement table; a few more keep switching cheap.
constexpr std::size_t kKeptTables = 4;

// Tables are read on one thread only (the viewer's UI thread; ostrel-cli has no other), so
// the cache takes no lock.
struct Cache {
    std::list<Entry> entries;  // most recently used first
    TableLoader loader;
};

// Constructed on first use and shared by every caller on the thread.
Cache& cache() {
    static Cache c;
    return c;
}

}  // namespace

// The entries are dropped so tables read by the previous loader are not served.
void setTableLoader(TableLoader loader) {
    Cache& c = cache();
    c.loader = std::move(loader);
    c.entries.clear();
}

void clearKeptTables() {
    Cache& c = cache();
    c.entries.clear();
}

std::shared_ptr<const KeptTable> keptTable(const std::string& path,
                                           const paradox::OpenOptions& options) {
    struct stat st {};
    // A failed stat and a path that is not a regular file (a directory, say) are both reported as
    // missing.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        throw ostrel::Error("Table file " + path + " does not exist");
    }
    const std::int64_t size = st.st_size;
    // Seconds and the nanosecond part are combined, so two writes within one second differ when
    // the file system records sub-second times.
    const std::int64_t mtimeNs =
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;

    Cache& c = cache();
    // At most one entry per path exists, since a stale entry is erased before its replacement is
    // added. A match is spliced to the front without copying.
    for (auto it = c.entries.begin(); it != c.entries.end(); ++it) {
        if (it->path != path)
            continue;
        if (it->size == size && it->mtimeNs == mtimeNs && it->passwords == options.passwords &&
            it->checkPassword == options.checkPassword) {
            c.entries.splice(c.entries.begin(), c.entries, it);
            return c.entries.front().table;
        }
        c.entries.erase(it);
        break;
    }
    // A null result from either reader becomes an error, and nothing is cached for it.
    std::shared_ptr<const paradox::DecodedTable> decoded =
        c.loader ? c.loader(path, options) : paradox::readTable(path, options);
    if (!decoded)
        throw ostrel::Error("Table file " + path + " could not be read");
    auto kept = std::make_shared<const KeptTable>(std::move(decoded));
    c.entries.push_front(
        Entry{path, size, mtimeNs, options.passwords, options.checkPassword, kept});
    // The least recently used entry is dropped. Callers still holding its shared_ptr keep that
    // table alive.
    if (c.entries.size() > kKeptTables)
        c.entries.pop_back();
    return kept;
}

}  // namespace localsql
