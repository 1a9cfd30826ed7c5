#pragma once
// A table's rows and an index's entries written straight into the pages of a SQLite
// database file, for a table and an index that SQLite created empty: the rows in rowid order
// and the entries in index order, every page filled once and never split or searched. The
// pages follow the database file format (the file's header, records, table and index
// B-trees, overflow chains); SQLite reads the result as if it had inserted every row.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace overview::bulk {

class PageImage;

// A value of a record as the file stores it.
struct Value {
    enum class Type : std::uint8_t { Null, Integer, Real, Text, Blob };
    Type type = Type::Null;
    std::int64_t integer = 0;
    double real = 0;
    std::string_view bytes;  // Text (UTF-8) and Blob

    static Value null() { return {}; }
    static Value ofInteger(std::int64_t v) { return {Type::Integer, v, 0, {}}; }
    static Value ofReal(double v) { return {Type::Real, 0, v, {}}; }
    static Value ofText(std::string_view v) { return {Type::Text, 0, 0, v}; }
    static Value ofBlob(std::string_view v) { return {Type::Blob, 0, 0, v}; }
};

// Appends the record of the values to out. A real that is not a number is stored as NULL, as
// SQLite stores it.
void appendRecord(std::span<const Value> values, std::vector<std::uint8_t>& out);

// The database file, opened after SQLite has closed it: pages are added after its last one,
// and finish() records the new page count in the header. Raises ostrel::Error.
class PageFile {
public:
    explicit PageFile(const std::string& path);
    ~PageFile();
    PageFile(const PageFile&) = delete;
    PageFile& operator=(const PageFile&) = delete;

    std::uint32_t pageSize() const { return m_pageSize; }
    // Bytes of a page that hold data (the page size less the reserved bytes).
    std::uint32_t usableSize() const { return m_usable; }
    std::uint32_t allocate();
    // Pages written one after another in number order go to the file together.
    void write(std::uint32_t page, const std::uint8_t* bytes);
    // The header's page count and change counter brought up to date.
    void finish();

private:
    void flush();

    std::string m_path;
    std::vector<std::uint8_t> m_pending;  // pages from m_pendingFirst on, not yet written
    std::uint32_t m_pendingFirst = 0;
    int m_fd = -1;
    std::uint32_t m_pageSize = 0;
    std::uint32_t m_usable = 0;
    std::uint32_t m_pages = 0;
};

// The rows of a rowid table, given in ascending rowid order, into the table whose root page
// SQLite made; the root holds the tree's top page.
class TableTreeBuilder {
public:
    TableTreeBuilder(PageFile& file, std::uint32_t root);
    ~TableTreeBuilder();
    void add(std::int64_t rowid, std::span<const std::uint8_t> record);
    void finish();

private:
    struct Child {
        std::uint32_t page;
        std::int64_t maxRowid;
    };
    void finishLeaf(bool last);
    std::unique_ptr<PageImage> nextLeaf(std::uint8_t type);

    PageFile& m_file;
    std::uint32_t m_root;
    std::unique_ptr<PageImage> m_leaf;   // the leaf being filled
    std::unique_ptr<PageImage> m_spare;  // the last leaf written, for the next
    std::int64_t m_lastRowid = 0;
    std::vector<Child> m_leaves;
    std::vector<std::uint8_t> m_cell;
};

// The entries of an index (key records that end with the rowid), given in index order,
// exactly count of them, into the index whose root page SQLite made.
class IndexTreeBuilder {
public:
    IndexTreeBuilder(PageFile& file, std::uint32_t root, std::size_t count);
    ~IndexTreeBuilder();
    void add(std::span<const std::uint8_t> key);
    void finish();

private:
    void finishLeaf(bool isRoot);
    std::unique_ptr<PageImage> nextLeaf(std::uint8_t type);

    PageFile& m_file;
    std::uint32_t m_root;
    std::size_t m_count;
    std::size_t m_added = 0;
    std::unique_ptr<PageImage> m_leaf;   // the leaf being filled
    std::unique_ptr<PageImage> m_spare;  // the last leaf written, for the next
    std::vector<std::uint8_t> m_cell;
    // The leaves written, and the entries between them (as cells, without a child).
    std::vector<std::uint32_t> m_leaves;
    std::vector<std::vector<std::uint8_t>> m_separators;
};

}  // namespace overview::bulk
