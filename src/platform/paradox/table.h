#pragma once
// Reading and writing table files of the desktop table engine (.DB with their .MB memo
// and blob companion). This header is the public face of the reader and the writer; the
// file-format details live in the .cpp files, which open with a description of the format.
//
// Values are decoded once into columns (DecodedTable), which the SQL binding and the
// views read without further parsing.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace paradox {

enum class FieldType : std::uint8_t {
    Alpha = 0x01,
    Date = 0x02,
    Short = 0x03,
    Long = 0x04,
    Currency = 0x05,
    Number = 0x06,
    Logical = 0x09,
    Memo = 0x0C,
    Blob = 0x0D,
    FormattedMemo = 0x0E,
    Ole = 0x0F,
    Graphic = 0x10,
    Time = 0x14,
    Timestamp = 0x15,
    AutoIncrement = 0x16,
    Bcd = 0x17,
    Bytes = 0x18,
};

// Name of a field type as printed by the schema command ("alpha", "long", ...).
const char* fieldTypeName(FieldType type);

// How a decoded value is held.
enum class ValueKind : std::uint8_t {
    Null,
    Integer,    // Short, Long, AutoIncrement
    Real,       // Number, Currency, Bcd
    Bool,       // Logical (0 or 1 in integer)
    Date,       // integer: days, 1 = 0001-01-01 (proleptic Gregorian)
    Time,       // integer: milliseconds since midnight
    Timestamp,  // integer: milliseconds since 0001-01-01 00:00:00 minus one day, as stored
    Text,       // Alpha, Memo, FormattedMemo: UTF-8
    Bytes,      // Blob, Ole, Graphic, Bytes: raw bytes
};

// Kind of the values of a field type. Inline: a query asks it for every value it reads.
inline ValueKind valueKindOf(FieldType type) {
    switch (type) {
        case FieldType::Short:
        case FieldType::Long:
        case FieldType::AutoIncrement:
            return ValueKind::Integer;
        case FieldType::Number:
        case FieldType::Currency:
        case FieldType::Bcd:
            return ValueKind::Real;
        case FieldType::Logical:
            return ValueKind::Bool;
        case FieldType::Date:
            return ValueKind::Date;
        case FieldType::Time:
            return ValueKind::Time;
        case FieldType::Timestamp:
            return ValueKind::Timestamp;
        case FieldType::Alpha:
        case FieldType::Memo:
        case FieldType::FormattedMemo:
            return ValueKind::Text;
        case FieldType::Blob:
        case FieldType::Ole:
        case FieldType::Graphic:
        case FieldType::Bytes:
            return ValueKind::Bytes;
    }
    return ValueKind::Null;
}

struct FieldInfo {
    std::string name;  // UTF-8, as stored
    FieldType type = FieldType::Alpha;
    int size =
        0;  // bytes the field takes in a record (for BCD: the stored digit count is in bcdDigits)
    int bcdDigits = 0;
};

struct TableInfo {
    std::string path;
    int fileVersion = 0;  // 30, 35, 40, 50, 70 (format version times ten)
    int codePage = 0;     // code page of the table's text; 0 = not recorded
    bool encrypted = false;
    std::uint32_t recordCount = 0;  // as the header states
    int recordSize = 0;
    int headerSize = 0;
    int blockSize = 0;  // bytes per data block
    std::vector<FieldInfo> fields;

    // Index of the field named name, matched without regard to case; -1 when none.
    int fieldIndex(std::string_view name) const;
};

// One value, used by the writer and by generic row access.
struct Value {
    ValueKind kind = ValueKind::Null;
    std::int64_t integer = 0;  // Integer, Bool, Date, Time, Timestamp
    double real = 0;           // Real
    std::string bytes;         // Text (UTF-8) or Bytes

    static Value null() { return {}; }
    static Value ofInteger(std::int64_t v) { return {ValueKind::Integer, v, 0, {}}; }
    static Value ofReal(double v) { return {ValueKind::Real, 0, v, {}}; }
    static Value ofBool(bool v) { return {ValueKind::Bool, v ? 1 : 0, 0, {}}; }
    static Value ofDate(std::int64_t days) { return {ValueKind::Date, days, 0, {}}; }
    static Value ofTime(std::int64_t ms) { return {ValueKind::Time, ms, 0, {}}; }
    static Value ofTimestamp(std::int64_t ms) { return {ValueKind::Timestamp, ms, 0, {}}; }
    static Value ofText(std::string utf8) { return {ValueKind::Text, 0, 0, std::move(utf8)}; }
    static Value ofBytes(std::string raw) { return {ValueKind::Bytes, 0, 0, std::move(raw)}; }
};

// All values of one field, in stored row order.
class Column {
public:
    virtual ~Column() = default;
    virtual FieldType type() const = 0;
    ValueKind kind() const { return valueKindOf(type()); }
    virtual bool isNull(std::size_t row) const = 0;
    // Whether any of the first rows rows is null (rows: the table's row count).
    virtual bool anyNull(std::size_t rows) const;
    // Integer, Bool, Date, Time and Timestamp values; 0 for a null.
    virtual std::int64_t integer(std::size_t row) const = 0;
    // Real values (Integer-kind values converted); 0 for a null.
    virtual double real(std::size_t row) const = 0;
    // Text (UTF-8) and Bytes values; empty for a null.
    virtual std::string_view text(std::size_t row) const = 0;
    Value value(std::size_t row) const;
    // integer() of the rows [first, first + count) into out, nulls as 0: the fast road for
    // views that read millions of values of one column.
    virtual void copyIntegers(std::size_t first, std::size_t count, std::int64_t* out) const;
    // The same clamped to 32 bits into out[0], out[stride], out[2 * stride], ...: one member
    // of an array of rows filled without a copy in between.
    virtual void copyInt32(std::size_t first, std::size_t count, std::int32_t* out,
                           std::size_t stride) const;
    // integer() of the rows at positions[0..count) into out, nulls as 0: one field of a
    // group of rows scattered over the table, without a call per value.
    virtual void gatherIntegers(const std::uint32_t* positions, std::size_t count,
                                std::int64_t* out) const;
    // True when every text value is followed in memory by a zero byte that is not part of it,
    // so that text(row).data() is a C string of the value when the value holds no zero byte.
    virtual bool textTerminated() const { return false; }
    // True when the n bytes at p lie inside this column's own text and byte values.
    virtual bool holds(const char* /*p*/, std::size_t /*n*/) const { return false; }
};

class DecodedTable {
public:
    virtual ~DecodedTable() = default;
    virtual const TableInfo& info() const = 0;
    virtual std::size_t rowCount() const = 0;
    std::size_t columnCount() const { return info().fields.size(); }
    virtual const Column& column(std::size_t index) const = 0;
    // Bytes held in memory by the decoded values.
    virtual std::size_t memoryBytes() const = 0;
};

struct OpenOptions {
    // Registered table passwords; an encrypted table must match one of them.
    std::vector<std::string> passwords;
    // false: decode an encrypted table without checking its password.
    bool checkPassword = true;
};

// Header and field list only. Raises ostrel::Error naming the file for a file that is
// missing, truncated or not a table.
TableInfo readTableInfo(const std::string& path, const OpenOptions& options = {});

// Every row and column, memo and blob values from the companion .MB file included.
// Raises ostrel::Error naming the file and, where it applies, the block or record.
std::shared_ptr<const DecodedTable> readTable(const std::string& path,
                                              const OpenOptions& options = {});

// Only the fields named (matched without regard to case), in the order given: info().fields
// lists just those. The fast road for a view that needs a few columns of a large table.
// Raises ostrel::Error also for a name the table does not have, unless missing is LeftOut:
// then such a name is passed over.
enum class MissingField { Fails, LeftOut };
std::shared_ptr<const DecodedTable> readTableColumns(const std::string& path,
                                                     const std::vector<std::string>& fieldNames,
                                                     const OpenOptions& options = {},
                                                     MissingField missing = MissingField::Fails);

// The same over file contents already in memory (used by the fuzz targets). name stands
// for the file in error messages; memo is the companion .MB, or nullptr when there is none.
std::shared_ptr<const DecodedTable> readTableFromMemory(const std::string& name,
                                                        std::span<const std::uint8_t> table,
                                                        const std::span<const std::uint8_t>* memo,
                                                        const OpenOptions& options = {});

// Bytes of a table file that its header declares: the header and the data blocks it counts.
// A file longer than that holds nothing more of the table; one shorter is damaged. Raises
// ostrel::Error for a file that is missing or not a table. The password is not checked.
std::uint64_t declaredTableLength(const std::string& path);

// Bytes of the memo file memoPath that the table at tablePath reaches: up to the end of the
// last block one of its values points at, as long as that block's own header counts (at least
// the header block). A memo file holds no length of its own, and the table reads nothing
// beyond that. May exceed the file's size when the file is damaged. Raises ostrel::Error for a
// table or memo file that cannot be read. The password is not checked.
std::uint64_t declaredMemoLength(const std::string& memoPath, const std::string& tablePath);

// Path of the .MB companion of a table (same name, extension matched without regard to
// case); empty when there is none.
std::string memoFilePath(const std::string& tablePath);

// Text of one value as the table command and the text export print it: NULL, decimal
// numbers (BCD with six decimals), YYYY-MM-DD dates, HH:MM:SS[.mmm] times,
// YYYY-MM-DD HH:MM:SS[.mmm] timestamps, TRUE/FALSE, UTF-8 text with tab, line feed,
// carriage return and backslash escaped as \t \n \r \\, bytes as blob:LENGTH:MD5.
std::string formatValueTsv(const Column& column, std::size_t row);
// The same for a value alone; bcd selects the six-decimal form for a Real.
std::string formatValueTsv(const Value& value, bool bcd = false);

// Calendar helpers for the stored day numbers (1 = 0001-01-01).
std::int64_t daysFromCivil(int year, int month, int day);
void civilFromDays(std::int64_t days, int& year, int& month, int& day);

// Writer of new table files: enough of the format for the job table with its memo
// columns and the measurement tables, optionally encrypted.
struct WriteField {
    std::string name;
    FieldType type = FieldType::Long;
    int size =
        0;  // Alpha and Bytes: length in bytes; memo and blob kinds: bytes kept in the record (>=
            // 10); Bcd: digits after the decimal point; other types: 0 = the type's fixed size
};

struct WriteOptions {
    int codePage = 1252;
    std::string password;  // empty = not encrypted
    int blockSizeKb = 4;   // 1, 2, 4, 8, 16 or 32
    // Format version times ten: 30 or 35 (short header, no code page recorded), 40, 50, 70.
    int fileVersion = 70;
};

class TableWriter {
public:
    TableWriter(std::string path, std::vector<WriteField> fields, WriteOptions options = {});
    ~TableWriter();
    TableWriter(const TableWriter&) = delete;
    TableWriter& operator=(const TableWriter&) = delete;
    // One row: values in field order; Null for an empty value.
    void addRow(const std::vector<Value>& values);
    // Writes the .DB (and .MB when the table has memo or blob fields). Raises ostrel::Error.
    void finish();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace paradox
