#include "overview/sqlite_bulk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "platform/core/error.h"

namespace overview::bulk {

namespace {

// The file's variable-length integers: 7 bits a byte, most significant first, the ninth
// byte whole.
std::size_t putVarint(std::uint64_t v, std::uint8_t* out) {
    if (v < 0x80) {
        out[0] = std::uint8_t(v);
        return 1;
    }
    if (v < 0x4000) {
        out[0] = std::uint8_t((v >> 7) | 0x80);
        out[1] = std::uint8_t(v & 0x7F);
        return 2;
    }
    if (v & 0xFF00000000000000ULL) {
        out[8] = std::uint8_t(v);
        v >>= 8;
        for (int i = 7; i >= 0; --i) {
            out[i] = std::uint8_t((v & 0x7F) | 0x80);
            v >>= 7;
        }
        return 9;
    }
    std::uint8_t reversed[9];
    std::size_t n = 0;
    do {
        reversed[n++] = std::uint8_t((v & 0x7F) | 0x80);
        v >>= 7;
    } while (v != 0);
    reversed[0] &= 0x7F;
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = reversed[n - 1 - i];
    }
    return n;
}

std::size_t varintLength(std::uint64_t v) {
    std::size_t n = 1;
    while (n < 9 && (v >> (7 * n)) != 0) {
        ++n;
    }
    return n;
}

void appendVarint(std::uint64_t v, std::vector<std::uint8_t>& out) {
    std::uint8_t bytes[9];
    const std::size_t n = putVarint(v, bytes);
    out.insert(out.end(), bytes, bytes + n);
}

void put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v >> 8);
    p[1] = std::uint8_t(v);
}

void put32(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v >> 24);
    p[1] = std::uint8_t(v >> 16);
    p[2] = std::uint8_t(v >> 8);
    p[3] = std::uint8_t(v);
}

std::uint32_t get32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           std::uint32_t(p[3]);
}

// Serial type and body size of an integer (file format 4: 0 and 1 take no body).
std::pair<std::uint64_t, std::size_t> integerType(std::int64_t v) {
    if (v == 0) {
        return {8, 0};
    }
    if (v == 1) {
        return {9, 0};
    }
    if (v >= -128 && v <= 127) {
        return {1, 1};
    }
    if (v >= -32768 && v <= 32767) {
        return {2, 2};
    }
    if (v >= -8388608 && v <= 8388607) {
        return {3, 3};
    }
    if (v >= INT32_MIN && v <= INT32_MAX) {
        return {4, 4};
    }
    if (v >= -140737488355328LL && v <= 140737488355327LL) {
        return {5, 6};
    }
    return {6, 8};
}

std::pair<std::uint64_t, std::size_t> serialType(const Value& v) {
    switch (v.type) {
        case Value::Type::Integer:
            return integerType(v.integer);
        case Value::Type::Real:
            return std::isnan(v.real) ? std::pair<std::uint64_t, std::size_t>{0, 0}
                                      : std::pair<std::uint64_t, std::size_t>{7, 8};
        case Value::Type::Text:
            return {13 + 2 * std::uint64_t(v.bytes.size()), v.bytes.size()};
        case Value::Type::Blob:
            return {12 + 2 * std::uint64_t(v.bytes.size()), v.bytes.size()};
        case Value::Type::Null:
            break;
    }
    return {0, 0};
}

// How much of a payload of p bytes a cell keeps on its page, the rest going to overflow
// pages: maxLocal is the most a cell keeps whole (U - 35 for a table leaf, less for an index).
std::size_t localPayload(std::size_t p, std::size_t usable, std::size_t maxLocal) {
    if (p <= maxLocal) {
        return p;
    }
    const std::size_t minLocal = (usable - 12) * 32 / 255 - 23;
    const std::size_t k = minLocal + (p - minLocal) % (usable - 4);
    return k <= maxLocal ? k : minLocal;
}

std::size_t tableMaxLocal(std::size_t usable) {
    return usable - 35;
}

std::size_t indexMaxLocal(std::size_t usable) {
    return (usable - 12) * 64 / 255 - 23;
}

// Appends to cell the payload's part kept on the page and, for a longer payload, the number
// of the first overflow page; the rest goes to overflow pages written now.
void appendPayload(PageFile& file, std::span<const std::uint8_t> payload, std::size_t maxLocal,
                   std::vector<std::uint8_t>& cell) {
    const std::size_t usable = file.usableSize();
    const std::size_t local = localPayload(payload.size(), usable, maxLocal);
    cell.insert(cell.end(), payload.begin(), payload.begin() + std::ptrdiff_t(local));
    if (local == payload.size()) {
        return;
    }
    // The chain's pages are numbered first, so that each can name the next.
    const std::size_t rest = payload.size() - local;
    const std::size_t perPage = usable - 4;
    const std::size_t pages = (rest + perPage - 1) / perPage;
    std::vector<std::uint32_t> numbers(pages);
    for (std::uint32_t& n : numbers) {
        n = file.allocate();
    }
    std::uint8_t first[4];
    put32(first, numbers[0]);
    cell.insert(cell.end(), first, first + 4);
    std::vector<std::uint8_t> page(file.pageSize());
    std::size_t at = local;
    for (std::size_t i = 0; i < pages; ++i) {
        std::fill(page.begin(), page.end(), 0);
        put32(page.data(), i + 1 < pages ? numbers[i + 1] : 0);
        const std::size_t take = std::min(perPage, payload.size() - at);
        std::memcpy(page.data() + 4, payload.data() + at, take);
        at += take;
        file.write(numbers[i], page.data());
    }
}

// Children a page of a level above the leaves takes at most, for cells of at most cellSize
// bytes: its cells and the rightmost child. At least three, so that a level cut evenly
// gives every page two children or more (two cells of the largest size an index keeps on
// its page fit any page).
std::size_t childrenPerPage(std::size_t usable, std::size_t cellSize) {
    return std::max<std::size_t>(3, (usable - 12) / (std::max<std::size_t>(cellSize, 4) + 2) + 1);
}

// The first child of each of the pages a level of n children is cut into, every page taking
// about as many, at least two each.
std::vector<std::size_t> cutLevel(std::size_t n, std::size_t perPage) {
    const std::size_t pages = (n + perPage - 1) / perPage;
    std::vector<std::size_t> firsts;
    std::size_t at = 0;
    for (std::size_t p = 0; p < pages; ++p) {
        firsts.push_back(at);
        at += n / pages + (p < n % pages ? 1 : 0);
    }
    return firsts;
}

}  // namespace

// A page being filled: header, cell pointers from the front, cells from the back of the
// usable area.
class PageImage {
public:
    PageImage(std::uint32_t pageSize, std::uint32_t usable, std::uint8_t type)
        : m_bytes(pageSize, 0), m_usable(usable), m_contentStart(usable), m_type(type) {
        m_header = (type == 0x05 || type == 0x02) ? 12 : 8;
    }
    // Room for a cell of this size (a cell takes at least 4 bytes on the page).
    bool fits(std::size_t size) const {
        return m_header + 2 * (m_sizes.size() + 1) + (m_usable - m_contentStart) +
                   std::max<std::size_t>(size, 4) <=
               m_usable;
    }
    void add(std::span<const std::uint8_t> cell) { add({}, cell); }
    // A cell of head's bytes followed by rest's.
    void add(std::span<const std::uint8_t> head, std::span<const std::uint8_t> rest) {
        const std::size_t size = head.size() + rest.size();
        const std::size_t room = std::max<std::size_t>(size, 4);
        m_contentStart -= std::uint32_t(room);
        std::uint8_t* at = m_bytes.data() + m_contentStart;
        if (!head.empty()) {
            std::memcpy(at, head.data(), head.size());
        }
        if (!rest.empty()) {
            std::memcpy(at + head.size(), rest.data(), rest.size());
        }
        put16(m_bytes.data() + m_header + 2 * m_sizes.size(), m_contentStart);
        m_sizes.push_back(size);
    }
    // The last cell added, taken off the page.
    std::vector<std::uint8_t> takeLast() {
        const std::size_t size = m_sizes.back();
        m_sizes.pop_back();
        put16(m_bytes.data() + m_header + 2 * m_sizes.size(), 0);
        const auto* at = m_bytes.data() + m_contentStart;
        std::vector<std::uint8_t> cell(at, at + size);
        std::memset(m_bytes.data() + m_contentStart, 0, std::max<std::size_t>(size, 4));
        m_contentStart += std::uint32_t(std::max<std::size_t>(size, 4));
        return cell;
    }
    std::size_t cells() const { return m_sizes.size(); }
    std::uint8_t type() const { return m_type; }
    // Empty again, for the next page; its room stays.
    void clear() {
        std::fill(m_bytes.begin(), m_bytes.end(), 0);
        m_contentStart = m_usable;
        m_sizes.clear();
    }
    const std::uint8_t* finish(std::uint32_t rightChild) {
        m_bytes[0] = m_type;
        put16(m_bytes.data() + 1, 0);
        put16(m_bytes.data() + 3, std::uint32_t(m_sizes.size()));
        put16(m_bytes.data() + 5, m_contentStart == 65536 ? 0 : m_contentStart);
        m_bytes[7] = 0;
        if (m_header == 12) {
            put32(m_bytes.data() + 8, rightChild);
        }
        return m_bytes.data();
    }

private:
    std::vector<std::uint8_t> m_bytes;
    std::uint32_t m_usable;
    std::uint32_t m_contentStart;
    std::uint8_t m_type;
    std::size_t m_header;
    std::vector<std::size_t> m_sizes;  // of the cells, in order
};

void appendRecord(std::span<const Value> values, std::vector<std::uint8_t>& out) {
    // Serial types and sizes worked out once; the record then written in place.
    // (Left uninitialised: a pair's constructor would clear the whole array on every call.)
    struct Type {
        std::uint64_t first;
        std::size_t second;
    };
    constexpr std::size_t kOnStack = 32;
    Type onStack[kOnStack];
    std::vector<Type> onHeap;
    Type* types = onStack;
    if (values.size() > kOnStack) {
        onHeap.resize(values.size());
        types = onHeap.data();
    }
    std::size_t typesLength = 0;
    std::size_t bodyLength = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto [type, size] = serialType(values[i]);
        types[i] = {type, size};
        typesLength += varintLength(types[i].first);
        bodyLength += types[i].second;
    }
    std::size_t headerLength = typesLength + 1;
    while (varintLength(headerLength) + typesLength != headerLength) {
        headerLength = varintLength(headerLength) + typesLength;
    }
    const std::size_t start = out.size();
    out.resize(start + headerLength + bodyLength);
    std::uint8_t* p = out.data() + start;
    p += putVarint(headerLength, p);
    for (std::size_t i = 0; i < values.size(); ++i) {
        p += putVarint(types[i].first, p);
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto [type, size] = types[i];
        const Value& v = values[i];
        std::uint64_t bits = 0;
        if (type >= 1 && type <= 6) {
            bits = std::uint64_t(v.integer);
        } else if (type == 7) {
            std::memcpy(&bits, &v.real, 8);
        } else if (type >= 12) {
            if (size != 0) {
                std::memcpy(p, v.bytes.data(), size);
            }
            p += size;
            continue;
        }
        for (std::size_t b = size; b-- > 0;) {
            *p++ = std::uint8_t(bits >> (8 * b));
        }
    }
}

PageFile::PageFile(const std::string& path) : m_path(path) {
    m_fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (m_fd < 0) {
        throw ostrel::Error("cannot open " + path + ": " + std::strerror(errno));
    }
    std::uint8_t header[100];
    struct stat st {};
    if (::pread(m_fd, header, sizeof header, 0) != ssize_t(sizeof header) ||
        ::fstat(m_fd, &st) != 0) {
        ::close(m_fd);
        throw ostrel::Error(path + ": not a database file that can be read");
    }
    const std::uint32_t size = (std::uint32_t(header[16]) << 8) | header[17];
    m_pageSize = size == 1 ? 65536 : size;
    m_usable = m_pageSize - header[20];
    const bool sizeValid = get32(header + 24) == get32(header + 92) && get32(header + 28) != 0;
    m_pages = sizeValid ? get32(header + 28) : std::uint32_t(st.st_size / m_pageSize);
    if (m_pageSize < 512 || (m_pageSize & (m_pageSize - 1)) != 0 || m_usable < 480 ||
        std::uint64_t(st.st_size) < std::uint64_t(m_pages) * m_pageSize) {
        ::close(m_fd);
        throw ostrel::Error(path + ": not a database file that can be read");
    }
}

PageFile::~PageFile() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

std::uint32_t PageFile::allocate() {
    if (m_pages == UINT32_MAX - 1) {
        throw ostrel::Error(m_path + ": the database has reached its largest size");
    }
    return ++m_pages;
}

void PageFile::write(std::uint32_t page, const std::uint8_t* bytes) {
    constexpr std::size_t kPendingBytes = std::size_t(1) << 20;
    const std::size_t pending = m_pending.size() / m_pageSize;
    if (pending != 0 &&
        (page != m_pendingFirst + pending || m_pending.size() + m_pageSize > kPendingBytes)) {
        flush();
    }
    if (m_pending.empty()) {
        m_pendingFirst = page;
        m_pending.reserve(kPendingBytes);
    }
    m_pending.insert(m_pending.end(), bytes, bytes + m_pageSize);
}

void PageFile::flush() {
    const off_t at = off_t(m_pendingFirst - 1) * off_t(m_pageSize);
    std::size_t done = 0;
    while (done < m_pending.size()) {
        const ssize_t n =
            ::pwrite(m_fd, m_pending.data() + done, m_pending.size() - done, at + off_t(done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            m_pending.clear();
            throw ostrel::Error("cannot write " + m_path + ": " + std::strerror(errno));
        }
        done += std::size_t(n);
    }
    m_pending.clear();
}

void PageFile::finish() {
    flush();
    std::uint8_t header[100];
    if (::pread(m_fd, header, sizeof header, 0) != ssize_t(sizeof header)) {
        throw ostrel::Error("cannot read " + m_path + ": " + std::strerror(errno));
    }
    const std::uint32_t counter = get32(header + 24) + 1;
    put32(header + 24, counter);
    put32(header + 28, m_pages);
    put32(header + 92, counter);
    if (::pwrite(m_fd, header, sizeof header, 0) != ssize_t(sizeof header)) {
        throw ostrel::Error("cannot write " + m_path + ": " + std::strerror(errno));
    }
}

namespace {

// A leaf page of the type: the spare one emptied where there is one (a tree fills thousands
// of leaves one after another), else a new one.
std::unique_ptr<PageImage> recycled(std::unique_ptr<PageImage>& spare, const PageFile& file,
                                    std::uint8_t type) {
    if (spare && spare->type() == type) {
        spare->clear();
        return std::move(spare);
    }
    return std::make_unique<PageImage>(file.pageSize(), file.usableSize(), type);
}

}  // namespace

TableTreeBuilder::TableTreeBuilder(PageFile& file, std::uint32_t root)
    : m_file(file), m_root(root) {}

TableTreeBuilder::~TableTreeBuilder() = default;

std::unique_ptr<PageImage> TableTreeBuilder::nextLeaf(std::uint8_t type) {
    return recycled(m_spare, m_file, type);
}

void TableTreeBuilder::add(std::int64_t rowid, std::span<const std::uint8_t> record) {
    m_cell.clear();
    appendVarint(record.size(), m_cell);
    appendVarint(std::uint64_t(rowid), m_cell);
    appendPayload(m_file, record, tableMaxLocal(m_file.usableSize()), m_cell);
    if (m_leaf && !m_leaf->fits(m_cell.size())) {
        finishLeaf(false);
    }
    if (!m_leaf) {
        m_leaf = nextLeaf(0x0D);
    }
    m_leaf->add(m_cell);
    m_lastRowid = rowid;
}

void TableTreeBuilder::finishLeaf(bool last) {
    // A tree of one leaf has it as its root.
    const std::uint32_t page = last && m_leaves.empty() ? m_root : m_file.allocate();
    m_file.write(page, m_leaf->finish(0));
    m_spare = std::move(m_leaf);
    m_leaves.push_back({page, m_lastRowid});
}

void TableTreeBuilder::finish() {
    if (!m_leaf) {
        return;  // no rows: the root stays the empty leaf SQLite made
    }
    finishLeaf(true);
    std::vector<Child> level = std::move(m_leaves);
    const std::size_t usable = m_file.usableSize();
    // A child's cell: its page number and its largest rowid.
    const std::size_t perPage = childrenPerPage(usable, 4 + 9);
    while (level.size() > 1) {
        const std::vector<std::size_t> firsts = cutLevel(level.size(), perPage);
        std::vector<Child> above;
        for (std::size_t p = 0; p < firsts.size(); ++p) {
            const std::size_t first = firsts[p];
            const std::size_t end = p + 1 < firsts.size() ? firsts[p + 1] : level.size();
            PageImage page(m_file.pageSize(), std::uint32_t(usable), 0x05);
            for (std::size_t c = first; c + 1 < end; ++c) {
                std::uint8_t cell[13];
                put32(cell, level[c].page);
                const std::size_t n = 4 + putVarint(std::uint64_t(level[c].maxRowid), cell + 4);
                page.add(std::span<const std::uint8_t>(cell, n));
            }
            const std::uint32_t number = firsts.size() == 1 ? m_root : m_file.allocate();
            m_file.write(number, page.finish(level[end - 1].page));
            above.push_back({number, level[end - 1].maxRowid});
        }
        level = std::move(above);
    }
}

IndexTreeBuilder::IndexTreeBuilder(PageFile& file, std::uint32_t root, std::size_t count)
    : m_file(file), m_root(root), m_count(count) {}

IndexTreeBuilder::~IndexTreeBuilder() = default;

std::unique_ptr<PageImage> IndexTreeBuilder::nextLeaf(std::uint8_t type) {
    return recycled(m_spare, m_file, type);
}

void IndexTreeBuilder::add(std::span<const std::uint8_t> key) {
    if (m_added >= m_count) {
        throw ostrel::Error("more index entries than announced");
    }
    if (!m_leaf) {
        m_leaf = nextLeaf(0x0A);
    }
    // The usual short key, whole on the page after its size in one byte, goes straight in
    // where it fits.
    if (key.size() < 0x80 && key.size() <= indexMaxLocal(m_file.usableSize()) &&
        m_leaf->fits(1 + key.size())) {
        ++m_added;
        const std::uint8_t size = std::uint8_t(key.size());
        m_leaf->add(std::span<const std::uint8_t>(&size, 1), key);
        return;
    }
    m_cell.clear();
    appendVarint(key.size(), m_cell);
    appendPayload(m_file, key, indexMaxLocal(m_file.usableSize()), m_cell);
    const bool lastEntry = ++m_added == m_count;
    if (m_leaf->fits(m_cell.size())) {
        m_leaf->add(m_cell);
        return;
    }
    if (!lastEntry) {
        // The entry goes between this leaf and the next.
        finishLeaf(false);
        m_separators.push_back(m_cell);
        return;
    }
    // The last entry must not sit between two leaves with nothing after it: the leaf's own
    // last entry goes up instead, and the last one starts a leaf of its own.
    std::vector<std::uint8_t> up = m_leaf->takeLast();
    finishLeaf(false);
    m_separators.push_back(std::move(up));
    m_leaf = nextLeaf(0x0A);
    m_leaf->add(m_cell);
}

void IndexTreeBuilder::finishLeaf(bool isRoot) {
    const std::uint32_t number = isRoot ? m_root : m_file.allocate();
    m_file.write(number, m_leaf->finish(0));
    m_leaves.push_back(number);
    m_spare = std::move(m_leaf);
}

void IndexTreeBuilder::finish() {
    if (m_added != m_count) {
        throw ostrel::Error("fewer index entries than announced");
    }
    if (m_count == 0) {
        return;  // the root stays the empty leaf SQLite made
    }
    finishLeaf(m_leaves.empty());
    std::vector<std::uint32_t> children = std::move(m_leaves);
    std::vector<std::vector<std::uint8_t>> separators = std::move(m_separators);
    const std::size_t usable = m_file.usableSize();
    while (children.size() > 1) {
        std::size_t largest = 0;
        for (const auto& s : separators) {
            largest = std::max(largest, s.size());
        }
        const std::vector<std::size_t> firsts =
            cutLevel(children.size(), childrenPerPage(usable, 4 + largest));
        std::vector<std::uint32_t> above;
        std::vector<std::vector<std::uint8_t>> aboveSeparators;
        for (std::size_t p = 0; p < firsts.size(); ++p) {
            const std::size_t first = firsts[p];
            const std::size_t end = p + 1 < firsts.size() ? firsts[p + 1] : children.size();
            PageImage page(m_file.pageSize(), std::uint32_t(usable), 0x02);
            std::vector<std::uint8_t> cell;
            for (std::size_t c = first; c + 1 < end; ++c) {
                cell.assign(4, 0);
                put32(cell.data(), children[c]);
                cell.insert(cell.end(), separators[c].begin(), separators[c].end());
                page.add(cell);
            }
            const std::uint32_t number = firsts.size() == 1 ? m_root : m_file.allocate();
            m_file.write(number, page.finish(children[end - 1]));
            above.push_back(number);
            if (end < children.size()) {
                aboveSeparators.push_back(std::move(separators[end - 1]));
            }
        }
        children = std::move(above);
        separators = std::move(aboveSeparators);
    }
}

}  // namespace overview::bulk
