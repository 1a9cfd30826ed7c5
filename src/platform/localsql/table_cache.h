#pragma once
// Decoded table files kept between queries. A file is decoded once and kept while its
// path, size and modification time stay the same, so that the many queries the views run
// for one job read it once. Beside the values each kept table holds, built on first use,
// an equality index per integer column and the minimum and maximum of each integer-like
// column.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/paradox/table.h"

namespace localsql {

// How one decoded value reaches SQLite.
enum class SqlKind : std::uint8_t { Integer, Real, Text, Blob };
// From the value kind of the field type: dates, times and logicals are integers to SQLite.
inline SqlKind sqlKindOf(paradox::FieldType type) {
    switch (paradox::valueKindOf(type)) {
        case paradox::ValueKind::Text:
            return SqlKind::Text;
        case paradox::ValueKind::Real:
            return SqlKind::Real;
        case paradox::ValueKind::Bytes:
            return SqlKind::Blob;
        default:
            return SqlKind::Integer;
    }
}
// True for the field types whose values are whole numbers the equality index can hold.
bool isIndexableType(paradox::FieldType type);
// True for the field types whose values SQLite sees as integers (dates and times included).
bool isIntegerLike(paradox::FieldType type);

class KeptTable {
public:
    explicit KeptTable(std::shared_ptr<const paradox::DecodedTable> table);

    const paradox::DecodedTable& table() const { return *m_table; }

    // Rows whose columns hold values (one value per column), in stored order; every column
    // must be indexable. The index of each set of columns is built on first use.
    std::span<const std::uint32_t> rowsWhere(const std::vector<std::size_t>& columns,
                                             const std::vector<std::int64_t>& values) const;

    // Minimum and maximum of an integer-like column over its non-null values;
    // nullopt when the column has none.
    struct Range {
        std::int64_t min = 0;
        std::int64_t max = 0;
    };
    std::optional<Range> range(std::size_t column) const;

    // True when the n bytes at p lie inside one of the table's decoded text or byte values.
    bool holds(const char* p, std::size_t n) const;

    // Bytes held by the decoded values and by the indexes built so far.
    std::size_t memoryBytes() const;

private:
    struct KeyHash {
        std::size_t operator()(const std::vector<std::int64_t>& key) const;
    };
    struct Index {
        std::vector<std::size_t> columns;
        std::vector<std::uint32_t> rows;  // grouped by key, stored order inside a group
        std::unordered_map<std::vector<std::int64_t>, std::pair<std::uint32_t, std::uint32_t>,
                           KeyHash>
            groups;  // begin, end
    };
    const Index& index(const std::vector<std::size_t>& columns) const;
    bool denseIndex(Index& idx, const std::vector<const paradox::Column*>& cols) const;

    std::shared_ptr<const paradox::DecodedTable> m_table;
    mutable std::vector<std::unique_ptr<Index>> m_indexes;
    mutable std::vector<std::optional<std::optional<Range>>> m_ranges;
};

using TableLoader = std::function<std::shared_ptr<const paradox::DecodedTable>(
    const std::string& path, const paradox::OpenOptions& options)>;

// Replaces the reader of table files (tests); an empty loader restores paradox::readTable.
void setTableLoader(TableLoader loader);

// The kept table of path, decoded again when the file's size or modification time
// changed. Raises ostrel::Error naming the file when it is missing or cannot be read.
std::shared_ptr<const KeptTable> keptTable(const std::string& path,
                                           const paradox::OpenOptions& options);

// Forgets every kept table.
void clearKeptTables();

}  // namespace localsql
