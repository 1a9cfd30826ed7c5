#include "platform/localsql/table_cache.h"

#include <sys/stat.h>

#include <list>

#include "platform/core/error.h"

namespace localsql {

SqlKind sqlKindOf(paradox::FieldType type) {
    using paradox::FieldType;
    switch (type) {
        case FieldType::Alpha:
        case FieldType::Memo:
        case FieldType::FormattedMemo:
            return SqlKind::Text;
        case FieldType::Number:
        case FieldType::Currency:
        case FieldType::Bcd:
            return SqlKind::Real;
        case FieldType::Blob:
        case FieldType::Ole:
        case FieldType::Graphic:
        case FieldType::Bytes:
            return SqlKind::Blob;
        default:
            return SqlKind::Integer;
    }
}

bool isIndexableType(paradox::FieldType type) {
    using paradox::FieldType;
    return type == FieldType::Short || type == FieldType::Long || type == FieldType::AutoIncrement;
}

bool isIntegerLike(paradox::FieldType type) { return sqlKindOf(type) == SqlKind::Integer; }

KeptTable::KeptTable(std::shared_ptr<const paradox::DecodedTable> table)
    : m_table(std::move(table)),
      m_indexes(m_table->columnCount()),
      m_ranges(m_table->columnCount()) {}

const KeptTable::Index& KeptTable::index(std::size_t column) const {
    if (m_indexes[column]) return *m_indexes[column];
    const paradox::Column& col = m_table->column(column);
    const std::size_t n = m_table->rowCount();
    auto idx = std::make_unique<Index>();
    // Two passes: count each value, then place the rows, which keeps stored order inside a group.
    for (std::size_t r = 0; r < n; ++r) {
        if (col.isNull(r)) continue;
        ++idx->groups[col.integer(r)].second;
    }
    std::uint32_t offset = 0;
    for (auto& [value, g] : idx->groups) {
        const std::uint32_t count = g.second;
        g = {offset, offset};
        offset += count;
    }
    idx->rows.resize(offset);
    for (std::size_t r = 0; r < n; ++r) {
        if (col.isNull(r)) continue;
        auto& g = idx->groups[col.integer(r)];
        idx->rows[g.second++] = static_cast<std::uint32_t>(r);
    }
    m_indexes[column] = std::move(idx);
    return *m_indexes[column];
}

std::span<const std::uint32_t> KeptTable::rowsWhere(std::size_t column, std::int64_t value) const {
    const Index& idx = index(column);
    auto it = idx.groups.find(value);
    if (it == idx.groups.end()) return {};
    return std::span<const std::uint32_t>(idx.rows.data() + it->second.first,
                                          it->second.second - it->second.first);
}

std::optional<KeptTable::Range> KeptTable::range(std::size_t column) const {
    if (m_ranges[column]) return *m_ranges[column];
    const paradox::Column& col = m_table->column(column);
    std::optional<Range> result;
    for (std::size_t r = 0, n = m_table->rowCount(); r < n; ++r) {
        if (col.isNull(r)) continue;
        const std::int64_t v = col.integer(r);
        if (!result) {
            result = Range{v, v};
        } else {
            if (v < result->min) result->min = v;
            if (v > result->max) result->max = v;
        }
    }
    m_ranges[column] = result;
    return result;
}

std::size_t KeptTable::memoryBytes() const {
    std::size_t bytes = m_table->memoryBytes();
    for (const auto& idx : m_indexes) {
        if (!idx) continue;
        bytes += idx->rows.capacity() * sizeof(std::uint32_t);
        bytes += idx->groups.size() * (sizeof(std::int64_t) + 2 * sizeof(std::uint32_t) + 2 * sizeof(void*));
    }
    return bytes;
}

namespace {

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

struct Cache {
    std::mutex mutex;
    std::list<Entry> entries;  // most recently used first
    TableLoader loader;
};

Cache& cache() {
    static Cache c;
    return c;
}

}  // namespace

void setTableLoader(TableLoader loader) {
    Cache& c = cache();
    std::lock_guard lock(c.mutex);
    c.loader = std::move(loader);
    c.entries.clear();
}

void clearKeptTables() {
    Cache& c = cache();
    std::lock_guard lock(c.mutex);
    c.entries.clear();
}

std::shared_ptr<const KeptTable> keptTable(const std::string& path,
                                           const paradox::OpenOptions& options) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        throw ostrel::Error("Table file " + path + " does not exist");
    }
    const std::int64_t size = st.st_size;
    const std::int64_t mtimeNs =
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;

    Cache& c = cache();
    std::lock_guard lock(c.mutex);
    for (auto it = c.entries.begin(); it != c.entries.end(); ++it) {
        if (it->path != path) continue;
        if (it->size == size && it->mtimeNs == mtimeNs && it->passwords == options.passwords &&
            it->checkPassword == options.checkPassword) {
            c.entries.splice(c.entries.begin(), c.entries, it);
            return c.entries.front().table;
        }
        c.entries.erase(it);
        break;
    }
    std::shared_ptr<const paradox::DecodedTable> decoded =
        c.loader ? c.loader(path, options) : paradox::readTable(path, options);
    if (!decoded) throw ostrel::Error("Table file " + path + " could not be read");
    auto kept = std::make_shared<const KeptTable>(std::move(decoded));
    c.entries.push_front(Entry{path, size, mtimeNs, options.passwords, options.checkPassword, kept});
    if (c.entries.size() > kKeptTables) c.entries.pop_back();
    return kept;
}

}  // namespace localsql
