// Writer of table files: new tables without a key (format 7 by default; 3.0 to 5.0 with
// their header layouts on request), their .MB memo file, and
// optionally a password (data blocks and memo file scrambled, the password checksum in
// the header).
//
// Supported: every field type the reader knows. Records are packed into full blocks in
// the order they were added and the blocks are chained in file order. Memo and blob
// values that fit the field's leading part stay in the record; longer ones get a block
// of their own in the .MB file (no sub-allocated blocks are written, which every reader
// accepts). Not written: indexes, validity checks, referential integrity, the spare
// pointers of the header that the engine fills with addresses of its own memory.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/core/codepage.h"
#include "platform/core/error.h"
#include "platform/paradox/crypt.h"
#include "platform/paradox/format.h"
#include "platform/paradox/table.h"

namespace paradox {

using ostrel::Error;
namespace fmt = format;

namespace {

// Version ids as the header stores them.
std::uint8_t versionId(int version) {
    // An unsupported version gives 0, and the constructor rejects any version that maps to 0.
    switch (version) {
        case 30:
            return 3;
        case 35:
            return 4;
        case 40:
            return 9;
        case 50:
            return 11;
        case 70:
            return 12;
        default:
            return 0;
    }
}
// The header is padded to a multiple of this many bytes before the data blocks start.
constexpr std::size_t kHeaderGranule = 0x800;
constexpr const char* kSortOrderName = "ascii";

// Fixed-width types take the width from the format table. Blob types default to 10 bytes when no
// size is given. Alpha and Bytes use the declared size as it stands.
int typeSize(const WriteField& f) {
    if (const int fixed = format::fixedSize(f.type))
        return fixed;
    if (format::isBlobType(f.type))
        return f.size == 0 ? 10 : f.size;
    return f.size;  // Alpha, Bytes
}

bool isBlob(FieldType t) {
    return format::isBlobType(t);
}

// Header and memo integers are little-endian; field values use the big-endian helpers so that
// their bytes sort in value order.
void putLe16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void putLe32(std::uint8_t* p, std::uint32_t v) {
    putLe16(p, v);
    putLe16(p + 2, v >> 16);
}
void putBe16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}
void putBe32(std::uint8_t* p, std::uint32_t v) {
    putBe16(p, v >> 16);
    putBe16(p + 2, v);
}

// For a non-negative number only the sign bit is set; for a negative one every bit is inverted.
// Byte-wise comparison of the big-endian result then follows numeric order; 0.0 becomes
// 0x8000000000000000.
void putDouble(std::uint8_t* p, double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    bits = (bits & 0x8000000000000000ull) ? ~bits : (bits | 0x8000000000000000ull);
    putBe32(p, static_cast<std::uint32_t>(bits >> 32));
    putBe32(p + 4, static_cast<std::uint32_t>(bits));
}

// Truncates any existing file. Failure to open or to write throws an Error naming the path.
void writeFile(const std::string& path, const std::vector<std::uint8_t>& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        throw Error(path + ": cannot create the file");
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
    if (!out)
        throw Error(path + ": cannot write the file");
}

}  // namespace

struct TableWriter::Impl {
    std::string path;
    std::vector<WriteField> fields;
    WriteOptions options;
    // sizes and offsets run parallel to fields, and offsets are byte positions within one record.
    std::vector<int> sizes;
    std::vector<int> offsets;
    int recordSize = 0;
    // One zero-filled block of recordSize bytes per row, in the order the rows were added.
    std::vector<std::uint8_t> records;  // encoded, back to back
    std::uint32_t rows = 0;
    std::vector<std::uint8_t> memo;  // .MB contents, block 0 included
    // The highest auto-increment value written so far, explicit values included.
    std::uint32_t autoIncrement = 0;
    bool finished = false;

    std::string where(std::size_t field) const {
        // rows is incremented only after a row succeeds, so rows + 1 is the 1-based number of the
        // row being encoded.
        return path + ": row " + std::to_string(rows + 1) + ", field " + fields[field].name;
    }

    // A value of a memo or blob field longer than its leading part: a block of its own.
    void startMemo() {
        // Creates header block 0 on first use only, so the offsets of stored values start after
        // it; later calls change nothing.
        if (memo.empty()) {
            memo.assign(fmt::kMbBlockSize, 0);
            memo[0] = fmt::kMbTypeHeader;
            putLe16(&memo[1], 1);
            putLe16(&memo[3], 1);
            putLe16(&memo[0x0B], fmt::kMbBlockSize);
            putLe16(&memo[0x0D], fmt::kMbBlockSize);
            memo[0x10] = 0x10;
            putLe16(&memo[0x11], fmt::kMbSlotCount);
            putLe16(&memo[0x13], 0x800);
        }
    }

    // Appends a run of whole blocks that holds a small header and the bytes: chunks = ceil((header
    // + length) / block size). The run's offset is returned with kBlobOwnBlock ORed in. The chunk
    // count must fit 16 bits and the file must end below 0xFFFFFF00 bytes.
    std::uint32_t storeBlob(std::string_view bytes) {
        startMemo();
        const std::size_t at = memo.size();
        const std::size_t chunks =
            (fmt::kMbSingleHeaderSize + bytes.size() + fmt::kMbBlockSize - 1) / fmt::kMbBlockSize;
        if (chunks > 0xFFFF || at + chunks * fmt::kMbBlockSize > 0xFFFFFF00u)
            throw Error(path + ": memo file would exceed its 4 GiB limit");
        memo.resize(at + chunks * fmt::kMbBlockSize, 0);
        memo[at] = fmt::kMbTypeSingle;
        putLe16(&memo[at + 1], static_cast<std::uint32_t>(chunks));
        putLe32(&memo[at + 3], static_cast<std::uint32_t>(bytes.size()));
        putLe16(&memo[at + 7], 1);
        std::memcpy(&memo[at + fmt::kMbSingleHeaderSize], bytes.data(), bytes.size());
        return static_cast<std::uint32_t>(at) | fmt::kBlobOwnBlock;
    }

    // p points at field i inside a record that is all zero bytes, so anything left unwritten reads
    // as blank.
    void encode(std::size_t i, const Value& v, std::uint8_t* p) {
        const WriteField& f = fields[i];
        const auto size = static_cast<std::size_t>(sizes[i]);
        const ValueKind want = valueKindOf(f.type);
        if (v.kind == ValueKind::Null) {
            if (f.type == FieldType::AutoIncrement) {
                // Null auto-increment values take the next counter value. Integers are stored
                // big-endian with the sign bit flipped, so 1 becomes 0x80000001.
                putBe32(p, (++autoIncrement) ^ 0x80000000u);
            }
            return;  // the record is zero already: a blank value
        }
        const bool numericInput = v.kind == ValueKind::Integer || v.kind == ValueKind::Real;
        auto asInteger = [&]() -> std::int64_t {
            if (v.kind == ValueKind::Real)
                return std::llround(v.real);
            return v.integer;
        };
        auto asReal = [&]() -> double {
            return v.kind == ValueKind::Real ? v.real : static_cast<double>(v.integer);
        };
        auto kindError = [&]() {
            return Error(where(i) + ": a value of the wrong kind for a " + fieldTypeName(f.type) +
                         " field");
        };
        switch (f.type) {
            case FieldType::Short: {
                if (!numericInput)
                    throw kindError();
                const std::int64_t n = asInteger();
                // -32768 is rejected because its encoding would be 0x0000, the same bytes as a
                // blank value.
                if (n < -32767 || n > 32767)
                    throw Error(where(i) + ": " + std::to_string(n) +
                                " does not fit a short field");
                putBe16(p, static_cast<std::uint16_t>(n) ^ 0x8000u);
                return;
            }
            case FieldType::Long:
            case FieldType::AutoIncrement:
            case FieldType::Date:
            case FieldType::Time: {
                // A field whose value kind is Integer accepts either numeric input; the other
                // types here need input of exactly their own kind.
                if (want == ValueKind::Integer ? !numericInput : v.kind != want)
                    throw kindError();
                const std::int64_t n = asInteger();
                if (n < -2147483647 || n > 2147483647)
                    throw Error(where(i) + ": " + std::to_string(n) + " does not fit a " +
                                fieldTypeName(f.type) + " field");
                // Explicit positive ids raise the counter, so later null ids continue past them;
                // after a counter of 3 and an explicit 10, the next null gets 11.
                if (f.type == FieldType::AutoIncrement && n > 0)
                    autoIncrement = std::max(autoIncrement, static_cast<std::uint32_t>(n));
                putBe32(p, static_cast<std::uint32_t>(n) ^ 0x80000000u);
                return;
            }
            case FieldType::Number:
            case FieldType::Currency:
                if (!numericInput)
                    throw kindError();
                putDouble(p, asReal());
                return;
            case FieldType::Timestamp:
                if (v.kind != ValueKind::Timestamp)
                    throw kindError();
                putDouble(p, static_cast<double>(v.integer));
                return;
            case FieldType::Logical:
                if (v.kind != ValueKind::Bool && v.kind != ValueKind::Integer)
                    throw kindError();
                // True is 0x81 and false 0x80; zero is left for a null value.
                p[0] = v.integer ? 0x81 : 0x80;
                return;
            // 32 digits with the last decimals of them after the point. The first byte holds the
            // sign and the decimal count, and the digits are packed two to a byte. With 2
            // decimals, -1.5 prints as "1.50", becomes 29 zeros then "150", gets first byte 0x42,
            // and has every nibble inverted.
            case FieldType::Bcd: {
                if (!numericInput)
                    throw kindError();
                const int decimals = std::clamp(f.size, 0, 32);
                const double d = asReal();
                if (!std::isfinite(d))
                    throw Error(where(i) + ": not a finite number");
                char buf[400];
                std::snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(d));
                std::string text(buf);
                const std::size_t dot = text.find('.');
                std::string intPart = dot == std::string::npos ? text : text.substr(0, dot);
                std::string frac = dot == std::string::npos ? std::string() : text.substr(dot + 1);
                const std::size_t intDigits = static_cast<std::size_t>(32 - decimals);
                if (intPart.size() > intDigits)
                    throw Error(where(i) + ": " + text + " has too many digits for a BCD field");
                const std::string digits =
                    std::string(intDigits - intPart.size(), '0') + intPart + frac;
                // A value that rounds to all zeros, such as -0.001 with 2 decimals, is written as
                // positive.
                const bool negative = d < 0 && digits.find_first_not_of('0') != std::string::npos;
                p[0] = static_cast<std::uint8_t>((negative ? 0x40 : 0xC0) | decimals);
                for (std::size_t k = 0; k < 32; ++k) {
                    std::uint8_t nib = static_cast<std::uint8_t>(digits[k] - '0');
                    if (negative)
                        nib ^= 0x0F;
                    // The nibbles are ORed into bytes that must still be zero, which the
                    // zero-filled record guarantees.
                    p[1 + k / 2] |= (k % 2 == 0) ? static_cast<std::uint8_t>(nib << 4) : nib;
                }
                return;
            }
            case FieldType::Alpha: {
                if (v.kind != ValueKind::Text)
                    throw kindError();
                // Conversion to the table's code page comes before the length check, so the limit
                // counts bytes in that code page.
                const std::string raw = ostrel::encodeCodePage(v.bytes, options.codePage);
                if (raw.size() > size)
                    throw Error(where(i) + ": text of " + std::to_string(raw.size()) +
                                " bytes exceeds the field size " + std::to_string(size));
                std::memcpy(p, raw.data(), raw.size());
                return;
            }
            case FieldType::Bytes:
                if (v.kind != ValueKind::Bytes)
                    throw kindError();
                if (v.bytes.size() > size)
                    throw Error(where(i) + ": " + std::to_string(v.bytes.size()) +
                                " bytes exceed the field size " + std::to_string(size));
                std::memcpy(p, v.bytes.data(), v.bytes.size());
                return;
            case FieldType::Memo:
            case FieldType::FormattedMemo:
            case FieldType::Blob:
            case FieldType::Ole:
            case FieldType::Graphic: {
                if (v.kind != want)
                    throw kindError();
                std::string raw = want == ValueKind::Text
                                      ? ostrel::encodeCodePage(v.bytes, options.codePage)
                                      : v.bytes;
                // An empty value writes nothing and stays blank.
                if (raw.empty())
                    return;
                // The first size minus kBlobRefSize bytes hold the start of the value inline. The
                // last bytes are a reference: the memo offset (0 when the whole value fits
                // inline), the total length, and 1 when a memo block was used.
                const std::size_t leader = size - fmt::kBlobRefSize;
                std::uint8_t* ref = p + leader;
                std::memcpy(p, raw.data(), std::min(leader, raw.size()));
                std::uint32_t offset = 0;
                if (raw.size() > leader) {
                    // Graphic values stored in the memo file get kGraphicPrefix zero bytes in
                    // front, and these are counted in the stored length.
                    if (f.type == FieldType::Graphic)
                        raw.insert(0, fmt::kGraphicPrefix, '\0');
                    offset = storeBlob(raw);
                }
                if (raw.size() > 0xFFFFFFFFu)
                    throw Error(where(i) + ": value too large");
                putLe32(ref, offset);
                putLe32(ref + 4, static_cast<std::uint32_t>(raw.size()));
                putLe16(ref + 8, offset ? 1 : 0);
                return;
            }
        }
    }
};

// Checks the options and every field before any row is taken, and sets up each field's offset and
// size and the record size.
TableWriter::TableWriter(std::string path, std::vector<WriteField> fields, WriteOptions options)
    : m_impl(std::make_unique<Impl>()) {
    Impl& d = *m_impl;
    d.path = std::move(path);
    d.fields = std::move(fields);
    d.options = std::move(options);
    if (versionId(d.options.fileVersion) == 0)
        throw Error(d.path + ": format version " + std::to_string(d.options.fileVersion) +
                    " is not one of 30, 35, 40, 50, 70");
    const int kb = d.options.blockSizeKb;
    if (kb != 1 && kb != 2 && kb != 4 && kb != 8 && kb != 16 && kb != 32)
        throw Error(d.path + ": block size of " + std::to_string(kb) +
                    " KiB is not one of 1, 2, 4, 8, 16, 32");
    if (d.fields.empty() || d.fields.size() > 255)
        throw Error(d.path + ": a table needs 1 to 255 fields");
    for (const WriteField& f : d.fields) {
        const int size = typeSize(f);
        if (f.name.empty() || f.name.size() > 25)
            throw Error(d.path + ": field name \"" + f.name + "\" must have 1 to 25 characters");
        if ((f.type == FieldType::Alpha && (size < 1 || size > 255)) ||
            (f.type == FieldType::Bytes && (size < 1 || size > 255)))
            throw Error(d.path + ": field " + f.name + " needs a size of 1 to 255");
        if (isBlob(f.type) && (size < 10 || size > 250))
            throw Error(d.path + ": field " + f.name + " needs a size of 10 to 250");
        if (f.type == FieldType::Bcd && (f.size < 0 || f.size > 32))
            throw Error(d.path + ": BCD field " + f.name + " needs 0 to 32 decimals");
        d.offsets.push_back(d.recordSize);
        d.sizes.push_back(size);
        d.recordSize += size;
    }
    // A single record must fit in one data block after the block header.
    if (d.recordSize > kb * 1024 - static_cast<int>(fmt::kBlockHeaderSize))
        throw Error(d.path + ": a record of " + std::to_string(d.recordSize) +
                    " bytes does not fit a block of " + std::to_string(kb) + " KiB");
}

TableWriter::~TableWriter() = default;

void TableWriter::addRow(const std::vector<Value>& values) {
    Impl& d = *m_impl;
    if (d.finished)
        throw Error(d.path + ": rows added after the table was written");
    if (values.size() != d.fields.size())
        throw Error(d.path + ": row " + std::to_string(d.rows + 1) + " has " +
                    std::to_string(values.size()) + " values for " +
                    std::to_string(d.fields.size()) + " fields");
    // The new record starts zero-filled, which is what encode relies on for blank values.
    const std::size_t at = d.records.size();
    d.records.resize(at + static_cast<std::size_t>(d.recordSize), 0);
    try {
        for (std::size_t i = 0; i < values.size(); ++i)
            d.encode(i, values[i], d.records.data() + at + static_cast<std::size_t>(d.offsets[i]));
    } catch (...) {
        // A row that fails to encode is cut off again, so records still holds only whole rows and
        // rows stays unchanged.
        d.records.resize(at);
        throw;
    }
    ++d.rows;
}

// Builds the header and the data blocks in memory and writes the table file, then the memo file if
// there is one; a second call does nothing.
void TableWriter::finish() {
    Impl& d = *m_impl;
    if (d.finished)
        return;
    const std::size_t blockSize = static_cast<std::size_t>(d.options.blockSizeKb) * 1024;
    const std::size_t rec = static_cast<std::size_t>(d.recordSize);
    // perBlock is how many whole records fit after a block header, and the block count rounds up;
    // zero rows give zero blocks.
    const std::size_t perBlock = (blockSize - fmt::kBlockHeaderSize) / rec;
    const std::size_t blocks = (d.rows + perBlock - 1) / perBlock;
    if (blocks > 0xFFFF)
        throw Error(d.path + ": " + std::to_string(d.rows) +
                    " rows need more than 65535 blocks; use a larger block size");

    // Header: main part, extension, field list, name pointers, table name, field names,
    // field numbers, sort order name.
    const int version = d.options.fileVersion;
    const bool extended = version >= 40;
    const std::size_t tableNameLength =
        version >= 70 ? fmt::kTableNameLengthV7 : fmt::kTableNameLength;
    // The fixed part is zero-filled; then each field gets a type byte and a size byte, and for BCD
    // fields that byte is the decimal count.
    std::vector<std::uint8_t> header(extended ? fmt::kExtendedHeaderEnd : fmt::kMainHeaderEnd, 0);
    for (std::size_t i = 0; i < d.fields.size(); ++i) {
        header.push_back(static_cast<std::uint8_t>(d.fields[i].type));
        header.push_back(static_cast<std::uint8_t>(
            d.fields[i].type == FieldType::Bcd ? d.fields[i].size : d.sizes[i]));
    }
    // Reserves 4 bytes plus 4 per field for the field name pointers, which stay zero.
    header.resize(header.size() + 4 + 4 * d.fields.size(), 0);
    std::string tableName = std::filesystem::path(d.path).filename().string();
    // The file name is cut to leave room for at least one terminating zero.
    tableName.resize(std::min(tableName.size(), tableNameLength - 1));
    const std::size_t nameAt = header.size();
    header.resize(nameAt + tableNameLength, 0);
    std::memcpy(&header[nameAt], tableName.data(), tableName.size());
    for (const WriteField& f : d.fields) {
        const std::string name = ostrel::encodeCodePage(f.name, d.options.codePage);
        header.insert(header.end(), name.begin(), name.end());
        header.push_back(0);
    }
    for (std::size_t i = 0; i < d.fields.size(); ++i) {
        // Field numbers start at 1 and take two bytes each.
        header.push_back(static_cast<std::uint8_t>(i + 1));
        header.push_back(0);
    }
    header.insert(header.end(), kSortOrderName, kSortOrderName + std::strlen(kSortOrderName) + 1);
    const std::size_t used = header.size();
    // Pads to the next multiple of 0x800 bytes; 0x900 used bytes become 0x1000.
    header.resize((used + kHeaderGranule - 1) / kHeaderGranule * kHeaderGranule, 0);
    if (header.size() > 0xFFFF)
        throw Error(d.path + ": header too large");

    const std::uint32_t key = passwordChecksum(d.options.password);
    std::uint8_t* h = header.data();
    putLe16(h + fmt::kRecordSize, static_cast<std::uint32_t>(rec));
    putLe16(h + fmt::kHeaderSize, static_cast<std::uint32_t>(header.size()));
    h[fmt::kFileType] = 2;
    h[fmt::kMaxTableSize] = static_cast<std::uint8_t>(d.options.blockSizeKb);
    putLe32(h + fmt::kNumRecords, d.rows);
    putLe16(h + fmt::kBlocksInUse, static_cast<std::uint32_t>(blocks));
    putLe16(h + fmt::kFileBlocks, static_cast<std::uint32_t>(blocks));
    // Blocks are numbered from 1, so the first block is 1 when any exist and 0 otherwise.
    putLe16(h + fmt::kFirstBlock, blocks ? 1 : 0);
    putLe16(h + fmt::kLastBlock, static_cast<std::uint32_t>(blocks));
    putLe16(h + fmt::kNumFields, static_cast<std::uint32_t>(d.fields.size()));
    // Extended headers keep a no-password marker in this slot and hold the checksum at
    // kEncryption2.
    putLe32(h + fmt::kEncryption1, extended ? fmt::kNoPasswordMarker : key);
    h[fmt::kFileVersionId] = versionId(version);
    putLe16(h + fmt::kMaxBlocks, 1);
    h[0x3E] = 0x1F;  // constant bytes every writer of the format puts here
    h[0x3F] = 0x0F;
    putLe32(h + fmt::kAutoIncrement, d.autoIncrement);
    // Records the unpadded header length, not the padded one.
    putLe16(h + fmt::kRealHeaderSize, static_cast<std::uint32_t>(used));
    h[0x56] = 0x20;
    if (extended) {
        const std::uint32_t verId = 0x0100u | versionId(version);
        putLe16(h + fmt::kFileVerId3, verId);
        putLe16(h + fmt::kFileVerId4, verId);
        putLe32(h + fmt::kEncryption2, key);
        putLe16(h + fmt::kHiFieldId, static_cast<std::uint32_t>(d.fields.size() + 1));
        putLe16(h + fmt::kDosCodePage, static_cast<std::uint32_t>(d.options.codePage));
        h[0x6C] = 1;
        h[0x6D] = 1;
    }

    std::vector<std::uint8_t> file = std::move(header);
    const std::size_t dataAt = file.size();
    file.resize(dataAt + blocks * blockSize, 0);
    for (std::size_t b = 0; b < blocks; ++b) {
        std::uint8_t* bp = file.data() + dataAt + b * blockSize;
        const std::size_t first = b * perBlock;
        const std::size_t count = std::min(perBlock, static_cast<std::size_t>(d.rows) - first);
        // Block b is block number b + 1, so next is b + 2 (0 for the last block) and prev is b (0
        // for the first).
        putLe16(bp + fmt::kBlockNext, b + 1 < blocks ? static_cast<std::uint32_t>(b + 2) : 0);
        putLe16(bp + fmt::kBlockPrev, static_cast<std::uint32_t>(b));
        // Holds the offset of the last record in the block: three 50-byte records give 100.
        putLe16(bp + fmt::kBlockAddDataSize, static_cast<std::uint32_t>((count - 1) * rec));
        std::memcpy(bp + fmt::kBlockHeaderSize, d.records.data() + first * rec, count * rec);
        // Data blocks are scrambled only when the checksum is nonzero, and each block gets its
        // 1-based number.
        if (key)
            encryptDataBlock(bp, blockSize, key, static_cast<std::uint32_t>(b + 1));
    }

    const bool hasBlobs = std::any_of(d.fields.begin(), d.fields.end(),
                                      [](const WriteField& f) { return isBlob(f.type); });
    writeFile(d.path, file);
    // The .MB file is written whenever there is a memo or blob field, even if no value overflowed;
    // startMemo then supplies at least the header block.
    if (hasBlobs) {
        d.startMemo();
        if (key)
            encryptMemoData(d.memo.data(), d.memo.size(), key);
        std::filesystem::path mb(d.path);
        const std::string ext = mb.extension().string();
        // The memo extension follows the case of the table file's first extension letter: "x.db"
        // gets ".mb", "X.DB" gets ".MB".
        const bool lower = !ext.empty() && ext[1] >= 'a' && ext[1] <= 'z';
        mb.replace_extension(lower ? ".mb" : ".MB");
        writeFile(mb.string(), d.memo);
    }
    // Set only after both files are written, so a failed write leaves the writer open for another
    // finish.
    d.finished = true;
}

}  // namespace paradox
