// Reader of table files (.DB) and their memo/blob companions (.MB).
//
// Supported: format versions 3.0 to 7 with both header layouts (3.0/3.5 put the field
// list right after the 0x58-byte main header; 4.0 and later add a 0x20-byte extension
// with the code page and the second password checksum), keyed and unkeyed tables, every
// field type, nulls, encrypted tables (data blocks and memo file), memo and blob values
// kept in the record when short, in sub-allocated slots or in blocks of their own.
// Rows come in the order of the data block chain from the header's first block; space
// after the last record of a block is unused and skipped. Indexes (.PX, .Xnn) are not
// read: the block chain already holds the rows in key order. A table is read only as far as
// its header's block count reaches (a file extended past it, even by gigabytes of sparse
// tail, costs nothing); a shorter file is damaged. A memo file records no length of its own:
// only the blocks the table's references point at are read, each as long as its own header
// says.
//
// Field values are big-endian. Integers, dates and times have their sign bit inverted so
// that byte order sorts; 0 is a null. Floating-point values have the sign bit inverted
// for positive numbers and every bit inverted for negative ones. Logical values are
// 0x80/0x81. BCD values are 17 bytes: a sign/precision byte, then 32 decimal digits, of
// which the field's digit count are decimals; negative values store every nibble
// inverted. Old writers leave garbage after the terminating zero of alpha values and
// store an empty memo as a zero length, both of which read as a null or a cut string;
// dates and timestamps before 0001-01-01 (which no writer can enter) read as null.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <thread>
#include <unordered_set>

#include "platform/core/byte_cursor.h"
#include "platform/core/codepage.h"
#include "platform/core/error.h"
#include "platform/paradox/columns.h"
#include "platform/paradox/crypt.h"
#include "platform/paradox/format.h"
#include "platform/paradox/table.h"

namespace paradox {

using ostrel::ByteCursor;
using ostrel::Error;
namespace fmt = format;

const char* fieldTypeName(FieldType type) {
    switch (type) {
        case FieldType::Alpha:
            return "alpha";
        case FieldType::Date:
            return "date";
        case FieldType::Short:
            return "short";
        case FieldType::Long:
            return "long";
        case FieldType::Currency:
            return "currency";
        case FieldType::Number:
            return "number";
        case FieldType::Logical:
            return "logical";
        case FieldType::Memo:
            return "memo";
        case FieldType::Blob:
            return "blob";
        case FieldType::FormattedMemo:
            return "fmtmemo";
        case FieldType::Ole:
            return "ole";
        case FieldType::Graphic:
            return "graphic";
        case FieldType::Time:
            return "time";
        case FieldType::Timestamp:
            return "timestamp";
        case FieldType::AutoIncrement:
            return "autoinc";
        case FieldType::Bcd:
            return "bcd";
        case FieldType::Bytes:
            return "bytes";
    }
    return "unknown";
}

namespace {

std::string lowerAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return r;
}

bool isKnownType(std::uint8_t t) {
    switch (t) {
        case 0x01:
        case 0x02:
        case 0x03:
        case 0x04:
        case 0x05:
        case 0x06:
        case 0x09:
        case 0x0C:
        case 0x0D:
        case 0x0E:
        case 0x0F:
        case 0x10:
        case 0x14:
        case 0x15:
        case 0x16:
        case 0x17:
        case 0x18:
            return true;
        default:
            return false;
    }
}

using fmt::fixedSize;
using fmt::isBlobType;

int versionFromId(std::uint8_t id) {
    switch (id) {
        case 3:
            return 30;
        case 4:
            return 35;
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
            return 40;
        case 10:
        case 11:
            return 50;
        case 12:
            return 70;
        default:
            return 0;
    }
}

// Header as parsed, with what the block decoder needs beyond TableInfo.
struct Header {
    TableInfo info;
    std::uint32_t key = 0;  // password checksum; the scrambling key of an encrypted table
    std::uint32_t fileBlocks = 0;
    std::uint32_t firstBlock = 0;
    std::vector<int> offsets;  // of each field in a record
};

Header parseHeader(std::span<const std::uint8_t> bytes, std::uint64_t fileSize,
                   const std::string& name, const OpenOptions& options) {
    ByteCursor c(bytes, name);
    if (bytes.size() < fmt::kMainHeaderEnd)
        throw Error(name + ": not a table file (only " + std::to_string(bytes.size()) + " bytes)");
    Header h;
    TableInfo& info = h.info;
    info.path = name;
    info.recordSize = c.u16leAt(fmt::kRecordSize);
    info.headerSize = c.u16leAt(fmt::kHeaderSize);
    const std::uint8_t fileType = c.u8At(fmt::kFileType);
    const std::uint8_t maxTableSize = c.u8At(fmt::kMaxTableSize);
    info.recordCount = c.u32leAt(fmt::kNumRecords);
    h.fileBlocks = c.u16leAt(fmt::kFileBlocks);
    h.firstBlock = c.u16leAt(fmt::kFirstBlock);
    const int numFields = c.i16leAt(fmt::kNumFields);
    const std::uint8_t versionId = c.u8At(fmt::kFileVersionId);
    info.fileVersion = versionFromId(versionId);

    if (fileType != 0 && fileType != 2)
        throw Error(name + ": not a data table (file type " + std::to_string(fileType) +
                    " at offset 4)");
    if (info.fileVersion == 0)
        throw Error(name + ": unknown format version id " + std::to_string(versionId) +
                    " at offset 57");
    if (maxTableSize == 0 || maxTableSize > 32)
        throw Error(name + ": invalid block size " + std::to_string(maxTableSize) +
                    " KiB at offset 5");
    info.blockSize = maxTableSize * 1024;
    if (numFields <= 0 || numFields > 1024)
        throw Error(name + ": invalid field count " + std::to_string(numFields) + " at offset 33");
    if (info.recordSize <= 0 ||
        info.recordSize > info.blockSize - static_cast<int>(fmt::kBlockHeaderSize))
        throw Error(name + ": record size " + std::to_string(info.recordSize) +
                    " does not fit the block size " + std::to_string(info.blockSize));
    if (static_cast<std::uint64_t>(info.headerSize) > fileSize)
        throw Error(name + ": header size " + std::to_string(info.headerSize) +
                    " exceeds the file size " + std::to_string(fileSize) + " (truncated file?)");
    if (bytes.size() < static_cast<std::size_t>(info.headerSize))
        throw Error(name + ": header truncated at " + std::to_string(bytes.size()) + " bytes");

    const bool extended = info.fileVersion >= 40;
    std::uint32_t encryption = c.u32leAt(fmt::kEncryption1);
    if (extended) {
        if (info.headerSize < static_cast<int>(fmt::kExtendedHeaderEnd))
            throw Error(name + ": header size " + std::to_string(info.headerSize) +
                        " too small for version " +
                        std::to_string(info.fileVersion / 10.0).substr(0, 3));
        encryption = c.u32leAt(fmt::kEncryption2);
        info.codePage = c.u16leAt(fmt::kDosCodePage);
    } else if (encryption == fmt::kNoPasswordMarker) {
        encryption = 0;
    }
    info.encrypted = encryption != 0;
    h.key = encryption;

    // Field list, name pointers, table name, field names; all inside the header.
    ByteCursor hc = c.sub(0, static_cast<std::size_t>(info.headerSize));
    hc.seek(extended ? fmt::kExtendedHeaderEnd : fmt::kMainHeaderEnd);
    int offset = 0;
    info.fields.resize(static_cast<std::size_t>(numFields));
    for (int i = 0; i < numFields; ++i) {
        FieldInfo& f = info.fields[static_cast<std::size_t>(i)];
        const std::size_t at = hc.pos();
        std::uint8_t type = 0, size = 0;
        try {
            type = hc.readU8();
            size = hc.readU8();
        } catch (const Error&) {
            throw Error(name + ": field list runs past the header size " +
                        std::to_string(info.headerSize));
        }
        if (!isKnownType(type))
            throw Error(name + ": field " + std::to_string(i + 1) + " has the unknown type 0x" +
                        [](unsigned v) {
                            char b[8];
                            std::snprintf(b, sizeof b, "%02X", v);
                            return std::string(b);
                        }(type) +
                        " (offset " + std::to_string(at) + ")");
        f.type = static_cast<FieldType>(type);
        if (f.type == FieldType::Bcd) {
            f.size = 17;
            f.bcdDigits = size;
        } else {
            f.size = size;
            const int fixed = fixedSize(f.type);
            if (fixed != 0 && size != fixed)
                throw Error(name + ": field " + std::to_string(i + 1) + " of type " +
                            fieldTypeName(f.type) + " has size " + std::to_string(size) +
                            " instead of " + std::to_string(fixed));
            if (isBlobType(f.type) && size < static_cast<int>(fmt::kBlobRefSize))
                throw Error(name + ": memo/blob field " + std::to_string(i + 1) + " has size " +
                            std::to_string(size) + ", less than its 10-byte reference");
            if (size == 0)
                throw Error(name + ": field " + std::to_string(i + 1) + " has size 0");
        }
        h.offsets.push_back(offset);
        offset += f.size;
    }
    if (offset != info.recordSize)
        throw Error(name + ": the fields take " + std::to_string(offset) +
                    " bytes but the header states a record size of " +
                    std::to_string(info.recordSize));

    const std::size_t tableNameLength =
        info.fileVersion >= 70 ? fmt::kTableNameLengthV7 : fmt::kTableNameLength;
    const std::size_t namesAt =
        hc.pos() + 4 + 4 * static_cast<std::size_t>(numFields) + tableNameLength;
    if (namesAt > hc.size())
        throw Error(name + ": field names lie outside the header");
    hc.seek(namesAt);
    for (int i = 0; i < numFields; ++i) {
        std::string raw;
        for (;;) {
            if (hc.atEnd())
                throw Error(name + ": name of field " + std::to_string(i + 1) +
                            " runs past the header");
            const auto ch = static_cast<char>(hc.readU8());
            if (ch == '\0')
                break;
            raw += ch;
        }
        info.fields[static_cast<std::size_t>(i)].name = ostrel::decodeCodePage(raw, info.codePage);
    }

    if (info.encrypted && options.checkPassword) {
        const bool ok =
            std::any_of(options.passwords.begin(), options.passwords.end(),
                        [&](const std::string& p) { return passwordChecksum(p) == encryption; });
        if (!ok)
            throw Error(
                name +
                ": the table is protected by a password that is not registered (wrong password)");
    }
    return h;
}

std::vector<std::uint8_t> readFileBytes(const std::string& path, std::size_t limit = SIZE_MAX) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw Error(path + ": cannot open the file");
    in.seekg(0, std::ios::end);
    const auto size = static_cast<std::uint64_t>(in.tellg());
    in.seekg(0);
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, limit));
    std::vector<std::uint8_t> data(n);
    if (n && !in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(n)))
        throw Error(path + ": cannot read the file");
    return data;
}

// A file read through and no larger than this is read into memory rather than mapped:
// setting up a mapping and tearing it down (which interrupts the other cores to drop the
// pages from their tables) costs more than copying a small file, and an overview reads
// thousands of them on every core.
constexpr std::uint64_t kReadWholeUpTo = std::uint64_t{1} << 20;

// The first limit bytes of a file (all of it when shorter), mapped read-only where the system
// allows it, read into memory otherwise. populate reads the pages in at once, for a file that
// is read through; without it only the pages touched are ever read, as for a memo file whose
// values are a few of its blocks.
class FileBytes {
public:
    FileBytes(const std::string& path, std::uint64_t limit, bool populate) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            throw Error(path + ": cannot open the file (" + std::strerror(errno) + ")");
        struct stat st {};
        bool read = false;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
            m_size = static_cast<std::size_t>(
                std::min<std::uint64_t>(static_cast<std::uint64_t>(st.st_size), limit));
            if (populate && m_size <= kReadWholeUpTo) {
                read = readWhole(fd);
            } else {
                void* p = m_size == 0 ? MAP_FAILED
                                      : ::mmap(nullptr, m_size, PROT_READ,
                                               MAP_PRIVATE | (populate ? MAP_POPULATE : 0), fd, 0);
                if (p != MAP_FAILED)
                    m_map = static_cast<const std::uint8_t*>(p);
            }
        }
        ::close(fd);
        if (!m_map && !read) {
            m_copy = readFileBytes(path, static_cast<std::size_t>(std::min<std::uint64_t>(
                                             limit, std::numeric_limits<std::size_t>::max())));
            m_size = m_copy.size();
        }
    }
    ~FileBytes() {
        if (m_map)
            ::munmap(const_cast<std::uint8_t*>(m_map), m_size);
    }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    bool mapped() const { return m_map != nullptr; }
    std::span<const std::uint8_t> bytes() const {
        return m_map ? std::span<const std::uint8_t>(m_map, m_size)
                     : std::span<const std::uint8_t>(m_copy);
    }

private:
    // The first m_size bytes, or up to the end of a file that has become shorter since;
    // false when the file cannot be read this way.
    bool readWhole(int fd) {
        m_copy.resize(m_size);
        std::size_t got = 0;
        while (got < m_size) {
            const ssize_t n = ::pread(fd, m_copy.data() + got, m_size - got, off_t(got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return false;
            if (n == 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        m_copy.resize(got);
        m_size = got;
        return true;
    }

    const std::uint8_t* m_map = nullptr;
    std::size_t m_size = 0;
    std::vector<std::uint8_t> m_copy;
};

std::uint64_t fileSizeOf(const std::string& path) {
    std::error_code ec;
    auto s = std::filesystem::file_size(path, ec);
    if (ec)
        throw Error(path + ": cannot open the file (" + ec.message() + ")");
    return s;
}

// One data block in the chain: where its records start and how many it holds.
struct BlockRef {
    const std::uint8_t* records;
    std::size_t count;
};

class DecodedTableImpl final : public DecodedTable {
public:
    const TableInfo& info() const override { return m_info; }
    std::size_t rowCount() const override { return m_rows; }
    const Column& column(std::size_t index) const override { return *m_columns.at(index); }
    std::size_t memoryBytes() const override {
        std::size_t n = sizeof(*this);
        for (const auto& c : m_columns)
            n += m_sizes(c.get());
        return n;
    }

    TableInfo m_info;
    std::size_t m_rows = 0;
    std::vector<std::unique_ptr<Column>> m_columns;
    std::size_t (*m_sizes)(const Column*) = nullptr;
};

std::size_t columnBytes(const Column* c) {
    if (auto p = dynamic_cast<const detail::BytesColumn*>(c))
        return p->memoryBytes();
    if (auto p = dynamic_cast<const detail::FixedColumn<std::int16_t>*>(c))
        return p->memoryBytes();
    if (auto p = dynamic_cast<const detail::FixedColumn<std::int32_t>*>(c))
        return p->memoryBytes();
    if (auto p = dynamic_cast<const detail::FixedColumn<std::int64_t>*>(c))
        return p->memoryBytes();
    if (auto p = dynamic_cast<const detail::FixedColumn<std::int8_t>*>(c))
        return p->memoryBytes();
    if (auto p = dynamic_cast<const detail::FixedColumn<double>*>(c))
        return p->memoryBytes();
    return 0;
}

inline std::uint16_t be16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}
inline std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}
inline std::uint32_t le32(const std::uint8_t* p) {
    return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) |
           p[0];
}
inline std::uint64_t be64(const std::uint8_t* p) {
    return (std::uint64_t{be32(p)} << 32) | be32(p + 4);
}

// Stored 8-byte floating point: 0 = null.
inline bool decodeDouble(const std::uint8_t* p, double& out) {
    std::uint64_t v = be64(p);
    if (v == 0)
        return false;
    if (v & 0x8000000000000000ull)
        v &= 0x7FFFFFFFFFFFFFFFull;
    else
        v = ~v;
    std::memcpy(&out, &v, sizeof out);
    return true;
}

bool decodeBcd(const std::uint8_t* p, int decimals, double& out) {
    // First byte: 0x80 sign (set = positive), 0x40 set for a value, low bits the decimals.
    if (!(p[0] & 0x40))
        return false;
    const bool negative = !(p[0] & 0x80);
    const std::uint8_t flip = negative ? 0x0F : 0x00;
    const int digits = 32;
    decimals = std::clamp(decimals, 0, digits);
    double intPart = 0, frac = 0, scale = 1;
    for (int i = 0; i < digits; ++i) {
        const std::uint8_t byte = p[1 + i / 2];
        std::uint8_t nib =
            static_cast<std::uint8_t>(((i % 2 == 0) ? (byte >> 4) : (byte & 0x0F)) ^ flip);
        if (nib > 9)
            nib = 9;
        if (i < digits - decimals) {
            intPart = intPart * 10 + nib;
        } else {
            scale /= 10;
            frac += nib * scale;
        }
    }
    out = intPart + frac;
    if (negative)
        out = -out;
    return true;
}

class MemoFile {
public:
    // mapped: data is a read-only mapping of the file, whose pages may be dropped once read.
    MemoFile(std::string name, const std::span<const std::uint8_t>* data, std::uint32_t key,
             bool encrypted, bool mapped = false)
        : m_name(std::move(name)), m_key(key), m_encrypted(encrypted), m_mapped(mapped) {
        if (data) {
            m_present = true;
            m_bytes = *data;
        }
    }

    std::size_t size() const { return m_bytes.size(); }

    // Appends the bytes of the value the reference points at, in the clear, to out, leaving
    // out the first skip of them (at most length). where names the record and field for an
    // error; it is only called on failure.
    template <typename Where>
    void appendValue(std::string& out, std::uint32_t offset, std::uint32_t length, std::size_t skip,
                     const Where& where) const {
        if (!m_present)
            throw Error(where() + ": the value lies in the memo file " + m_name +
                        ", which is missing");
        const std::size_t slot = offset & 0xFFu;
        const std::size_t block = offset & ~std::size_t{0xFF};
        auto bad = [&](const std::string& what) -> Error {
            return Error(m_name + ": " + what + " (memo reference at offset " +
                         std::to_string(block) + ", slot " + std::to_string(slot) + ", for " +
                         where() + ")");
        };
        if (block == 0 || block >= m_bytes.size())
            throw bad("reference outside the memo file of " + std::to_string(m_bytes.size()) +
                      " bytes");
        const std::uint8_t type = plain(block, 1, m_head)[0];
        std::size_t dataAt = 0;
        std::size_t blockEnd = 0;
        if (slot == fmt::kBlobOwnBlock) {
            if (type != fmt::kMbTypeSingle)
                throw bad("block of type " + std::to_string(type) +
                          " where a single blob is expected");
            if (block + fmt::kMbSingleHeaderSize > m_bytes.size())
                throw bad("truncated blob block");
            const std::span<const std::uint8_t> head =
                plain(block, fmt::kMbSingleHeaderSize, m_head);
            const std::size_t chunks = head[1] | (head[2] << 8);
            const std::uint32_t stored =
                static_cast<std::uint32_t>(head[3] | (head[4] << 8) | (head[5] << 16)) |
                (std::uint32_t{head[6]} << 24);
            if (stored != length)
                throw bad("blob length " + std::to_string(stored) +
                          " disagrees with the record's " + std::to_string(length));
            dataAt = block + fmt::kMbSingleHeaderSize;
            blockEnd = block + chunks * fmt::kMbBlockSize;
        } else {
            if (type != fmt::kMbTypeSubAlloc)
                throw bad("block of type " + std::to_string(type) +
                          " where a sub-allocated block is expected");
            if (slot >= fmt::kMbSlotCount)
                throw bad("slot number out of range");
            const std::size_t entry = block + fmt::kMbSlotTable + slot * fmt::kMbSlotSize;
            if (entry + fmt::kMbSlotSize > m_bytes.size())
                throw bad("truncated slot table");
            const std::span<const std::uint8_t> entryBytes = plain(entry, fmt::kMbSlotSize, m_head);
            const std::size_t off16 = entryBytes[0];
            const std::size_t len16 = entryBytes[1];
            const std::size_t lenMod = entryBytes[4];
            if (off16 == 0 || len16 == 0)
                throw bad("empty slot");
            const std::size_t slotLength = (len16 - 1) * 16 + lenMod;
            if (slotLength != length)
                throw bad("slot length " + std::to_string(slotLength) +
                          " disagrees with the record's " + std::to_string(length));
            dataAt = block + off16 * 16;
            blockEnd = block + fmt::kMbBlockSize;
        }
        if (dataAt + length > blockEnd || dataAt + length > m_bytes.size())
            throw bad("value of " + std::to_string(length) +
                      " bytes runs past its block or the end of the file");
        // A slice at a time, each given back once it is in out (see release).
        constexpr std::size_t kSlice = std::size_t{8} << 20;
        for (std::size_t at = dataAt + skip, end = dataAt + length; at < end;) {
            const std::size_t n = std::min(kSlice, end - at);
            appendPlain(out, at, n);
            release(at, n);
            at += n;
        }
    }

    // One past the last byte of the block a reference's offset points at, as the block's own
    // header counts it; 0 for a reference to the header block. May lie past the file's end
    // (a damaged file).
    std::uint64_t blockEnd(std::uint32_t offset) const {
        const std::size_t block = offset & ~std::size_t{0xFF};
        if (block == 0)
            return 0;
        std::uint64_t chunks = 1;
        if ((offset & 0xFFu) == fmt::kBlobOwnBlock &&
            block + fmt::kMbSingleHeaderSize <= m_bytes.size()) {
            const std::span<const std::uint8_t> head =
                plain(block, fmt::kMbSingleHeaderSize, m_head);
            if (head[0] == fmt::kMbTypeSingle)
                chunks = std::max<std::uint64_t>(1, head[1] | (head[2] << 8));
        }
        return block + chunks * fmt::kMbBlockSize;
    }

private:
    // The n bytes at from (inside the file) in the clear. An encrypted file is unscrambled
    // only in the 256-byte chunks that hold them, into scratch, so a memo file of hundreds of
    // megabytes is never copied whole.
    std::span<const std::uint8_t> plain(std::size_t from, std::size_t n,
                                        std::vector<std::uint8_t>& scratch) const {
        if (!m_encrypted)
            return m_bytes.subspan(from, n);
        constexpr std::size_t kChunk = 256;
        const std::size_t first = from & ~(kChunk - 1);
        // Past the last whole chunk the file is stored as it is; decryptMemoDataTo keeps such
        // a tail, which can only be the file's own end here.
        const std::size_t last = std::min(m_bytes.size(), (from + n + kChunk - 1) & ~(kChunk - 1));
        scratch.resize(last - first);
        decryptMemoDataTo(m_bytes.data() + first, scratch.data(), last - first, m_key);
        return std::span<const std::uint8_t>(scratch).subspan(from - first, n);
    }

    // The n bytes at from (inside the file) appended to out in the clear. An encrypted value
    // goes through a small buffer a batch of chunks at a time, so that a memo of hundreds of
    // megabytes is held once, in the column, and not a second time on its way there.
    void appendPlain(std::string& out, std::size_t from, std::size_t n) const {
        if (!m_encrypted) {
            out.append(reinterpret_cast<const char*>(m_bytes.data() + from), n);
            return;
        }
        constexpr std::size_t kChunk = 256;
        constexpr std::size_t kBatch = 256 * kChunk;
        const std::size_t end = from + n;
        for (std::size_t pos = from; pos < end;) {
            const std::size_t first = pos & ~(kChunk - 1);
            const std::size_t last = std::min(
                m_bytes.size(), (std::min(end, first + kBatch) + kChunk - 1) & ~(kChunk - 1));
            m_value.resize(last - first);
            decryptMemoDataTo(m_bytes.data() + first, m_value.data(), last - first, m_key);
            const std::size_t take = std::min(end, last) - pos;
            out.append(reinterpret_cast<const char*>(m_value.data() + (pos - first)), take);
            pos += take;
        }
    }

    // Once a large part of a value is in its column, the pages of the mapping that held it
    // are given back: a memo file of hundreds of megabytes is not held in memory twice.
    void release(std::size_t from, std::size_t n) const {
        constexpr std::size_t kLarge = std::size_t{1} << 20;
        if (!m_mapped || n < kLarge)
            return;
        const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        const auto begin = reinterpret_cast<std::uintptr_t>(m_bytes.data() + from);
        const std::uintptr_t first = (begin + page - 1) / page * page;
        const std::uintptr_t last = (begin + n) / page * page;
        if (last > first)
            ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
    }

    std::string m_name;
    std::uint32_t m_key = 0;
    bool m_encrypted = false;
    bool m_mapped = false;
    bool m_present = false;
    std::span<const std::uint8_t> m_bytes;
    mutable std::vector<std::uint8_t> m_head;
    mutable std::vector<std::uint8_t> m_value;
};

bool isAscii(std::string_view raw) {
    const char* p = raw.data();
    std::size_t n = raw.size();
    // Eight bytes at a time: memo columns run to hundreds of megabytes of plain text.
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        if (word & 0x8080808080808080ull)
            return false;
    }
    for (; n; ++p, --n)
        if (static_cast<unsigned char>(*p) >= 0x80)
            return false;
    return true;
}

void appendText(std::string& out, std::string_view raw, int codePage) {
    if (isAscii(raw))
        out.append(raw);
    else
        out.append(ostrel::decodeCodePage(raw, codePage));
}

std::string whereRecord(const std::string& name, std::size_t row, std::size_t field,
                        const TableInfo& info) {
    return name + ": record " + std::to_string(row + 1) + ", field " + info.fields[field].name;
}

// Decodes one field of every row into a new column.
std::unique_ptr<Column> decodeColumn(const Header& h, std::size_t field,
                                     const std::vector<BlockRef>& blocks, std::size_t rows,
                                     const MemoFile& memo) {
    const FieldInfo& f = h.info.fields[field];
    const std::size_t off = static_cast<std::size_t>(h.offsets[field]);
    const std::size_t rec = static_cast<std::size_t>(h.info.recordSize);

    auto forEach = [&](auto&& fn) {
        std::size_t row = 0;
        for (const BlockRef& b : blocks) {
            const std::uint8_t* p = b.records + off;
            for (std::size_t i = 0; i < b.count; ++i, p += rec)
                fn(row++, p);
        }
    };

    switch (f.type) {
        case FieldType::Short: {
            auto col = std::make_unique<detail::FixedColumn<std::int16_t>>(f.type, rows);
            std::int16_t* v = col->values();
            auto& nulls = col->nulls();
            forEach([&](std::size_t r, const std::uint8_t* p) {
                const std::uint16_t raw = be16(p);
                if (raw == 0)
                    nulls.set(r);
                v[r] = static_cast<std::int16_t>(raw ^ 0x8000u);
                if (raw == 0)
                    v[r] = 0;
            });
            return col;
        }
        case FieldType::Long:
        case FieldType::AutoIncrement:
        case FieldType::Date:
        case FieldType::Time: {
            auto col = std::make_unique<detail::FixedColumn<std::int32_t>>(f.type, rows);
            const bool isDate = f.type == FieldType::Date;
            std::int32_t* v = col->values();
            auto& nulls = col->nulls();
            forEach([&](std::size_t r, const std::uint8_t* p) {
                const std::uint32_t raw = be32(p);
                const auto value = static_cast<std::int32_t>(raw ^ 0x80000000u);
                // A day before 0001-01-01 cannot be entered; old writers leave such garbage.
                if (raw == 0 || (isDate && value <= 0)) {
                    nulls.set(r);
                    v[r] = 0;
                } else {
                    v[r] = value;
                }
            });
            return col;
        }
        case FieldType::Number:
        case FieldType::Currency: {
            auto col = std::make_unique<detail::FixedColumn<double>>(f.type, rows);
            double* v = col->values();
            auto& nulls = col->nulls();
            forEach([&](std::size_t r, const std::uint8_t* p) {
                if (!decodeDouble(p, v[r])) {
                    nulls.set(r);
                    v[r] = 0;
                }
            });
            return col;
        }
        case FieldType::Timestamp: {
            auto col = std::make_unique<detail::FixedColumn<std::int64_t>>(f.type, rows);
            std::int64_t* v = col->values();
            auto& nulls = col->nulls();
            forEach([&](std::size_t r, const std::uint8_t* p) {
                double d = 0;
                if (!decodeDouble(p, d) || !std::isfinite(d) || d < 0 || d > 9.0e18) {
                    nulls.set(r);
                    v[r] = 0;
                } else {
                    v[r] = static_cast<std::int64_t>(std::llround(d));
                }
            });
            return col;
        }
        case FieldType::Bcd: {
            auto col = std::make_unique<detail::FixedColumn<double>>(f.type, rows);
            double* v = col->values();
            auto& nulls = col->nulls();
            forEach([&](std::size_t r, const std::uint8_t* p) {
                if (!decodeBcd(p, f.bcdDigits, v[r])) {
                    nulls.set(r);
                    v[r] = 0;
                }
            });
            return col;
        }
        case FieldType::Logical: {
            auto col = std::make_unique<detail::FixedColumn<std::int8_t>>(f.type, rows);
            std::int8_t* v = col->values();
            auto& nulls = col->nulls();
            forEach([&](std::size_t r, const std::uint8_t* p) {
                if (p[0] == 0) {
                    nulls.set(r);
                    v[r] = 0;
                } else {
                    v[r] = (p[0] & 0x7F) ? 1 : 0;
                }
            });
            return col;
        }
        case FieldType::Alpha: {
            auto col = std::make_unique<detail::BytesColumn>(f.type, rows);
            const std::size_t size = static_cast<std::size_t>(f.size);
            forEach([&](std::size_t, const std::uint8_t* p) {
                const auto* end = static_cast<const std::uint8_t*>(std::memchr(p, 0, size));
                const std::size_t len = end ? static_cast<std::size_t>(end - p) : size;
                appendText(col->data(), std::string_view(reinterpret_cast<const char*>(p), len),
                           h.info.codePage);
                col->endValue(len == 0);
            });
            col->shrink();
            return col;
        }
        case FieldType::Bytes: {
            auto col = std::make_unique<detail::BytesColumn>(f.type, rows);
            const std::size_t size = static_cast<std::size_t>(f.size);
            forEach([&](std::size_t, const std::uint8_t* p) {
                const bool null = std::all_of(p, p + size, [](std::uint8_t b) { return b == 0; });
                if (!null)
                    col->data().append(reinterpret_cast<const char*>(p), size);
                col->endValue(null);
            });
            col->shrink();
            return col;
        }
        case FieldType::Memo:
        case FieldType::FormattedMemo:
        case FieldType::Blob:
        case FieldType::Ole:
        case FieldType::Graphic: {
            auto col = std::make_unique<detail::BytesColumn>(f.type, rows);
            const std::size_t leader = static_cast<std::size_t>(f.size) - fmt::kBlobRefSize;
            const bool text = valueKindOf(f.type) == ValueKind::Text;
            auto lengthOf = [&](const std::uint8_t* p) {
                const std::uint8_t* ref = p + leader + 4;
                return static_cast<std::uint32_t>(ref[0] | (ref[1] << 8) | (ref[2] << 16)) |
                       (std::uint32_t{ref[3]} << 24);
            };
            // The values' total length from the records, so the column's bytes are allocated once
            // (bounded by the memo file, since each value must lie inside it).
            std::size_t total = 0;
            forEach([&](std::size_t, const std::uint8_t* p) { total += lengthOf(p); });
            col->data().reserve(std::min(total, memo.size() + rows * leader) +
                                rows * col->overhead());
            forEach([&](std::size_t r, const std::uint8_t* p) {
                const std::uint8_t* ref = p + leader;
                const std::uint32_t offset =
                    static_cast<std::uint32_t>(ref[0] | (ref[1] << 8) | (ref[2] << 16)) |
                    (std::uint32_t{ref[3]} << 24);
                const std::uint32_t length = lengthOf(p);
                if (length == 0) {
                    col->endValue(true);
                    return;
                }
                std::string& data = col->data();
                if (length <= leader) {
                    const std::string_view raw(reinterpret_cast<const char*>(p), length);
                    if (text)
                        appendText(data, raw, h.info.codePage);
                    else
                        data.append(raw);
                } else {
                    const std::size_t start = data.size();
                    const std::size_t skip =
                        f.type == FieldType::Graphic && length >= fmt::kGraphicPrefix
                            ? fmt::kGraphicPrefix
                            : 0;
                    memo.appendValue(data, offset, length, skip,
                                     [&] { return whereRecord(h.info.path, r, field, h.info); });
                    // The bytes went straight into the column; only text outside ASCII is
                    // decoded again, in place of them.
                    const std::string_view raw = std::string_view(data).substr(start);
                    if (text && !isAscii(raw)) {
                        std::string decoded = ostrel::decodeCodePage(raw, h.info.codePage);
                        data.resize(start);
                        data.append(decoded);
                    }
                }
                col->endValue(false);
            });
            col->shrink();
            return col;
        }
    }
    throw Error(h.info.path + ": unknown field type");
}

// Walks the block chain, checking every block against the file before it is used.
std::vector<BlockRef> walkBlocks(const Header& h, std::span<const std::uint8_t> file,
                                 std::vector<std::uint8_t>& plain, std::size_t& rows) {
    const TableInfo& info = h.info;
    const std::string& name = info.path;
    const std::size_t blockSize = static_cast<std::size_t>(info.blockSize);
    const std::size_t headerSize = static_cast<std::size_t>(info.headerSize);
    const std::size_t available = (file.size() - headerSize) / blockSize;
    if (h.fileBlocks > available)
        throw Error(name + ": the header states " + std::to_string(h.fileBlocks) +
                    " data blocks but the file holds " + std::to_string(available) +
                    " (truncated file?)");
    std::vector<BlockRef> blocks;
    rows = 0;
    if (h.fileBlocks == 0)
        return blocks;
    if (info.encrypted) {
        plain.assign(
            file.begin() + static_cast<std::ptrdiff_t>(headerSize),
            file.begin() + static_cast<std::ptrdiff_t>(headerSize + h.fileBlocks * blockSize));
    }
    std::vector<bool> seen(h.fileBlocks + 1u, false);
    std::uint32_t block = h.firstBlock;
    const std::size_t rec = static_cast<std::size_t>(info.recordSize);
    while (block != 0) {
        if (block > h.fileBlocks)
            throw Error(name + ": block chain points to block " + std::to_string(block) +
                        ", outside the " + std::to_string(h.fileBlocks) + " blocks of the file");
        if (seen[block])
            throw Error(name + ": block chain loops back to block " + std::to_string(block));
        seen[block] = true;
        const std::size_t at = (block - 1) * blockSize;
        const std::uint8_t* bp;
        if (info.encrypted) {
            bp = plain.data() + at;
            decryptDataBlock(plain.data() + at, blockSize, h.key, block);
        } else {
            bp = file.data() + headerSize + at;
        }
        ByteCursor bc(bp, blockSize, name);
        const std::uint16_t next = bc.u16leAt(fmt::kBlockNext);
        const std::int16_t addDataSize = bc.i16leAt(fmt::kBlockAddDataSize);
        std::size_t count = 0;
        if (addDataSize >= 0) {
            count = static_cast<std::size_t>(addDataSize) / rec + 1;
            if (static_cast<std::size_t>(addDataSize) % rec != 0 ||
                fmt::kBlockHeaderSize + count * rec > blockSize)
                throw Error(name + ": block " + std::to_string(block) + " states " +
                            std::to_string(addDataSize + rec) +
                            " bytes of records, which do not fit records of " +
                            std::to_string(rec) + " bytes in a block of " +
                            std::to_string(blockSize));
        }
        if (count)
            blocks.push_back({bp + fmt::kBlockHeaderSize, count});
        rows += count;
        block = next;
    }
    return blocks;
}

// From this many bytes of table and memo file on, decode() takes a second core.
constexpr std::size_t kSplitDecodeFrom = std::size_t{8} << 20;

std::shared_ptr<const DecodedTable> decode(const std::string& name,
                                           std::span<const std::uint8_t> file,
                                           const std::span<const std::uint8_t>* memoBytes,
                                           const std::string& memoName, const OpenOptions& options,
                                           const std::vector<std::string>* only,
                                           bool memoMapped = false,
                                           MissingField missing = MissingField::Fails) {
    Header h = parseHeader(file, file.size(), name, options);
    std::vector<std::size_t> wanted;
    if (only) {
        for (const std::string& n : *only) {
            const int i = h.info.fieldIndex(n);
            if (i < 0 && missing == MissingField::LeftOut)
                continue;
            if (i < 0)
                throw Error(name + ": the table has no field " + n);
            wanted.push_back(static_cast<std::size_t>(i));
        }
    } else {
        for (std::size_t i = 0; i < h.info.fields.size(); ++i)
            wanted.push_back(i);
    }
    std::vector<std::uint8_t> plain;
    std::size_t rows = 0;
    std::vector<BlockRef> blocks = walkBlocks(h, file, plain, rows);

    bool needsMemo = false;
    for (std::size_t i : wanted)
        needsMemo = needsMemo || isBlobType(h.info.fields[i].type);
    MemoFile memo(memoName, needsMemo ? memoBytes : nullptr, h.key, h.info.encrypted, memoMapped);

    auto table = std::make_shared<DecodedTableImpl>();
    table->m_sizes = &columnBytes;
    table->m_rows = rows;
    table->m_columns.resize(wanted.size());
    // A large table's columns are decoded on two cores, every other column on a second
    // thread with a memo reader of its own; a small one's on the calling thread alone, as
    // callers that decode many tables at once have the cores busy already.
    const std::size_t bytes = file.size() + (needsMemo && memoBytes ? memoBytes->size() : 0);
    std::thread second;
    std::exception_ptr secondError;
    const bool split =
        bytes >= kSplitDecodeFrom && wanted.size() >= 2 && std::thread::hardware_concurrency() > 1;
    if (split) {
        second = std::thread([&] {
            try {
                MemoFile own(memoName, needsMemo ? memoBytes : nullptr, h.key, h.info.encrypted,
                             memoMapped);
                for (std::size_t k = 1; k < wanted.size(); k += 2)
                    table->m_columns[k] = decodeColumn(h, wanted[k], blocks, rows, own);
            } catch (...) {
                secondError = std::current_exception();
            }
        });
    }
    try {
        for (std::size_t k = 0; k < wanted.size(); k += split ? 2 : 1)
            table->m_columns[k] = decodeColumn(h, wanted[k], blocks, rows, memo);
    } catch (...) {
        if (second.joinable())
            second.join();
        throw;
    }
    if (second.joinable())
        second.join();
    if (secondError)
        std::rethrow_exception(secondError);
    table->m_info = h.info;
    if (only) {
        std::vector<FieldInfo> fields;
        for (std::size_t i : wanted)
            fields.push_back(h.info.fields[i]);
        table->m_info.fields = std::move(fields);
    }
    return table;
}

// A table file's first bytes read to find its header.
constexpr std::size_t kHeadRead = 4096;

// How many of a file's first bytes its header takes, given up to kHeadRead of them: those
// given, or the header size they declare where that is more and the file holds it.
std::size_t headerLength(std::span<const std::uint8_t> head, std::uint64_t fileSize) {
    if (head.size() >= fmt::kMainHeaderEnd) {
        const std::size_t headerSize =
            static_cast<std::size_t>(head[fmt::kHeaderSize] | (head[fmt::kHeaderSize + 1] << 8));
        if (headerSize > head.size() && headerSize <= fileSize)
            return headerSize;
    }
    return head.size();
}

// Header of the table at path, read from the file's first bytes only.
Header readHeader(const std::string& path, const OpenOptions& options) {
    const std::uint64_t size = fileSizeOf(path);
    std::vector<std::uint8_t> head = readFileBytes(path, kHeadRead);
    const std::size_t length = headerLength(head, size);
    if (length > head.size())
        head = readFileBytes(path, length);
    return parseHeader(head, size, path, options);
}

std::uint64_t declaredLength(const Header& h) {
    return static_cast<std::uint64_t>(h.info.headerSize) +
           std::uint64_t{h.fileBlocks} * static_cast<std::uint64_t>(h.info.blockSize);
}

std::shared_ptr<const DecodedTable> readFromFile(const std::string& path,
                                                 const OpenOptions& options,
                                                 const std::vector<std::string>* only,
                                                 MissingField missing = MissingField::Fails) {
    // Only what the header declares is used: bytes past its last block (a file extended on
    // a share, or sparse) are nobody's data and would cost their size in reading.
    const std::uint64_t size = fileSizeOf(path);
    Header header;
    std::optional<FileBytes> file;
    std::span<const std::uint8_t> tableBytes;
    if (size <= kReadWholeUpTo) {
        // A small table is read once; its header is taken from the bytes read, as much of
        // them as readHeader would read.
        file.emplace(path, size, true);
        const std::span<const std::uint8_t> all = file->bytes();
        const std::size_t headLength =
            headerLength(all.first(std::min(all.size(), kHeadRead)), size);
        header = parseHeader(all.first(std::min(headLength, all.size())), size, path, options);
        tableBytes = all.first(
            static_cast<std::size_t>(std::min<std::uint64_t>(all.size(), declaredLength(header))));
    } else {
        header = readHeader(path, options);
        file.emplace(path, declaredLength(header), true);
        tableBytes = file->bytes();
    }
    // Only a table with memo or blob fields looks for its memo file (a folder of measurement
    // tables has no memo files, and the case-insensitive lookup lists the folder).
    const TableInfo& info = header.info;
    const bool hasBlobs = std::any_of(info.fields.begin(), info.fields.end(),
                                      [](const FieldInfo& f) { return isBlobType(f.type); });
    const std::string mbPath = hasBlobs ? memoFilePath(path) : std::string();
    std::unique_ptr<FileBytes> mb;
    std::span<const std::uint8_t> mbSpan;
    if (!mbPath.empty()) {
        // The references say which blocks hold values; only those pages are read.
        mb = std::make_unique<FileBytes>(mbPath, std::numeric_limits<std::uint64_t>::max(), false);
        mbSpan = mb->bytes();
    }
    std::string mbName = mbPath;
    if (mbName.empty()) {
        std::filesystem::path p(path);
        mbName = p.replace_extension(".MB").string();
    }
    return decode(path, tableBytes, mbPath.empty() ? nullptr : &mbSpan, mbName, options, only,
                  mb && mb->mapped(), missing);
}

}  // namespace

int TableInfo::fieldIndex(std::string_view name) const {
    const std::string wanted = lowerAscii(name);
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (lowerAscii(fields[i].name) == wanted)
            return static_cast<int>(i);
    return -1;
}

Value Column::value(std::size_t row) const {
    if (isNull(row))
        return Value::null();
    Value v;
    v.kind = kind();
    switch (v.kind) {
        case ValueKind::Real:
            v.real = real(row);
            break;
        case ValueKind::Text:
        case ValueKind::Bytes:
            v.bytes = std::string(text(row));
            break;
        case ValueKind::Null:
            break;
        default:
            v.integer = integer(row);
            break;
    }
    return v;
}

bool Column::anyNull(std::size_t rows) const {
    for (std::size_t r = 0; r < rows; ++r)
        if (isNull(r))
            return true;
    return false;
}

void Column::copyIntegers(std::size_t first, std::size_t count, std::int64_t* out) const {
    for (std::size_t i = 0; i < count; ++i)
        out[i] = integer(first + i);
}

void Column::copyInt32(std::size_t first, std::size_t count, std::int32_t* out,
                       std::size_t stride) const {
    for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t v = integer(first + i);
        out[i * stride] = static_cast<std::int32_t>(std::clamp<std::int64_t>(
            v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    }
}

void Column::gatherIntegers(const std::uint32_t* positions, std::size_t count,
                            std::int64_t* out) const {
    for (std::size_t i = 0; i < count; ++i)
        out[i] = integer(positions[i]);
}

std::string memoFilePath(const std::string& tablePath) {
    namespace fs = std::filesystem;
    fs::path p(tablePath);
    const std::string stem = p.stem().string();
    for (const char* ext : {".MB", ".mb", ".Mb", ".mB"}) {
        fs::path candidate = p.parent_path() / (stem + ext);
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec))
            return candidate.string();
    }
    // A table copied from another system may spell the stem in another case, too.
    std::error_code ec;
    const fs::path dir = p.parent_path().empty() ? fs::path(".") : p.parent_path();
    const std::string want = lowerAscii(stem + ".mb");
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (lowerAscii(it->path().filename().string()) == want && it->is_regular_file(ec))
            return it->path().string();
    return {};
}

TableInfo readTableInfo(const std::string& path, const OpenOptions& options) {
    return readHeader(path, options).info;
}

std::uint64_t declaredTableLength(const std::string& path) {
    OpenOptions options;
    options.checkPassword = false;
    return declaredLength(readHeader(path, options));
}

std::uint64_t declaredMemoLength(const std::string& memoPath, const std::string& tablePath) {
    OpenOptions options;
    options.checkPassword = false;
    const Header header = readHeader(tablePath, options);
    const FileBytes db(tablePath, declaredLength(header), false);
    const Header h = parseHeader(db.bytes(), db.bytes().size(), tablePath, options);
    std::vector<std::uint8_t> plainBlocks;
    std::size_t rows = 0;
    const std::vector<BlockRef> blocks = walkBlocks(h, db.bytes(), plainBlocks, rows);
    const FileBytes mbBytes(memoPath, std::numeric_limits<std::uint64_t>::max(), false);
    const std::span<const std::uint8_t> mbSpan = mbBytes.bytes();
    const MemoFile memo(memoPath, &mbSpan, h.key, h.info.encrypted);
    std::uint64_t end = fmt::kMbBlockSize;  // the header block
    const std::size_t rec = static_cast<std::size_t>(h.info.recordSize);
    for (std::size_t field = 0; field < h.info.fields.size(); ++field) {
        const FieldInfo& f = h.info.fields[field];
        if (!isBlobType(f.type))
            continue;
        const std::size_t leader = static_cast<std::size_t>(f.size) - fmt::kBlobRefSize;
        const std::size_t at = static_cast<std::size_t>(h.offsets[field]) + leader;
        for (const BlockRef& b : blocks) {
            for (std::size_t i = 0; i < b.count; ++i) {
                // Inside the block: walkBlocks checked the records, the header the fields.
                const std::uint8_t* ref = b.records + i * rec + at;
                const std::uint32_t offset = le32(ref);
                const std::uint32_t length = le32(ref + 4);
                if (length > leader)
                    end = std::max(end, memo.blockEnd(offset));
            }
        }
    }
    return end;
}

std::shared_ptr<const DecodedTable> readTable(const std::string& path, const OpenOptions& options) {
    return readFromFile(path, options, nullptr);
}

std::shared_ptr<const DecodedTable> readTableColumns(const std::string& path,
                                                     const std::vector<std::string>& fieldNames,
                                                     const OpenOptions& options,
                                                     MissingField missing) {
    return readFromFile(path, options, &fieldNames, missing);
}

std::shared_ptr<const DecodedTable> readTableFromMemory(const std::string& name,
                                                        std::span<const std::uint8_t> table,
                                                        const std::span<const std::uint8_t>* memo,
                                                        const OpenOptions& options) {
    return decode(name, table, memo, name + " (memo file)", options, nullptr);
}

}  // namespace paradox
