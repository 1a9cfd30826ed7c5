#pragma once
// Offsets and constants of the table file layout shared by the reader and the writer.
// All multi-byte header values are little-endian; field values in records are big-endian.

#include <cstddef>
#include <cstdint>

#include "platform/paradox/table.h"

namespace paradox::format {

// Main header, present in every version.
constexpr std::size_t kRecordSize = 0x00;      // u16
constexpr std::size_t kHeaderSize = 0x02;      // u16, bytes before the first data block
constexpr std::size_t kFileType = 0x04;        // u8: 0 keyed table, 2 table without key
constexpr std::size_t kMaxTableSize = 0x05;    // u8: block size in KiB
constexpr std::size_t kNumRecords = 0x06;      // u32
constexpr std::size_t kBlocksInUse = 0x0A;     // u16
constexpr std::size_t kFileBlocks = 0x0C;      // u16
constexpr std::size_t kFirstBlock = 0x0E;      // u16, 0 = no data block
constexpr std::size_t kLastBlock = 0x10;       // u16
constexpr std::size_t kModifiedFlags1 = 0x14;  // u8
constexpr std::size_t kIndexFieldNumber = 0x15;
constexpr std::size_t kNumFields = 0x21;         // u16
constexpr std::size_t kPrimaryKeyFields = 0x23;  // u16
constexpr std::size_t kEncryption1 = 0x25;  // u32: password checksum up to 3.5; 0xFF00FF00 later
constexpr std::size_t kSortOrder = 0x29;    // u8
constexpr std::size_t kChangeCount1 = 0x2D;
constexpr std::size_t kTableNamePtrPtr = 0x30;  // u32
constexpr std::size_t kFieldInfoPtr = 0x34;     // u32
constexpr std::size_t kWriteProtected = 0x38;   // u8
constexpr std::size_t kFileVersionId = 0x39;    // u8
constexpr std::size_t kMaxBlocks = 0x3A;        // u16
constexpr std::size_t kAuxPasswords = 0x3D;     // u8
constexpr std::size_t kCryptInfoStart = 0x40;   // u32
constexpr std::size_t kCryptInfoEnd = 0x44;     // u32
constexpr std::size_t kAutoIncrement = 0x49;    // u32, last value given
constexpr std::size_t kFirstFreeBlock = 0x4D;   // u16
constexpr std::size_t kRealHeaderSize = 0x51;   // u16
constexpr std::size_t kMainHeaderEnd = 0x58;    // field list of 3.0 and 3.5 tables starts here

// Extension of 4.0 and later tables.
constexpr std::size_t kFileVerId3 = 0x58;      // u16
constexpr std::size_t kFileVerId4 = 0x5A;      // u16
constexpr std::size_t kEncryption2 = 0x5C;     // u32: password checksum from 4.0 on
constexpr std::size_t kFileUpdateTime = 0x60;  // u32
constexpr std::size_t kHiFieldId = 0x64;       // u16
constexpr std::size_t kHiFieldIdInfo = 0x66;   // u16
constexpr std::size_t kSometimesNumFields = 0x68;
constexpr std::size_t kDosCodePage = 0x6A;   // u16
constexpr std::size_t kChangeCount4 = 0x70;  // u16
constexpr std::size_t kExtendedHeaderEnd = 0x78;

constexpr std::uint32_t kNoPasswordMarker = 0xFF00FF00u;

// After the field list (type u8 + size u8 per field): a u32 table-name pointer, a u32
// per field (name pointers), the table name of this fixed length, then the field names.
constexpr std::size_t kTableNameLength = 79;
constexpr std::size_t kTableNameLengthV7 = 261;

// Data block: next block u16, previous block u16, "added data size" i16 = bytes of
// records in the block minus one record (negative when the block is empty).
constexpr std::size_t kBlockNext = 0;
constexpr std::size_t kBlockPrev = 2;
constexpr std::size_t kBlockAddDataSize = 4;
constexpr std::size_t kBlockHeaderSize = 6;

// Memo/blob reference at the end of a memo or blob field: u32 offset (low byte: slot in a
// sub-allocated block, 0xFF = own block), u32 length, u16 modification number.
constexpr std::size_t kBlobRefSize = 10;
constexpr std::uint8_t kBlobOwnBlock = 0xFF;

// .MB file: blocks of 4 KiB, block 0 the header.
constexpr std::size_t kMbBlockSize = 4096;
constexpr std::uint8_t kMbTypeHeader = 0;
constexpr std::uint8_t kMbTypeSingle = 2;    // type u8, chunks u16, length u32, mod u16, data
constexpr std::uint8_t kMbTypeSubAlloc = 3;  // 12-byte header, 64 slots of 5 bytes
constexpr std::uint8_t kMbTypeFree = 4;
constexpr std::size_t kMbSingleHeaderSize = 9;
constexpr std::size_t kMbSlotTable = 12;
constexpr std::size_t kMbSlotSize = 5;  // offset/16 u8, length/16+1 u8, mod u16, length%16 u8
constexpr std::size_t kMbSlotCount = 64;

// Graphic blobs carry this many bytes of their own header before the picture.
constexpr std::size_t kGraphicPrefix = 8;

// True for the types whose values live in the memo file (with a reference in the record).
inline bool isBlobType(FieldType t) {
    return t == FieldType::Memo || t == FieldType::FormattedMemo || t == FieldType::Blob ||
           t == FieldType::Ole || t == FieldType::Graphic;
}

// Bytes a value of the type takes in a record; 0 for the types whose size the field list gives.
inline int fixedSize(FieldType t) {
    switch (t) {
        case FieldType::Short:
            return 2;
        case FieldType::Long:
        case FieldType::Date:
        case FieldType::Time:
        case FieldType::AutoIncrement:
            return 4;
        case FieldType::Number:
        case FieldType::Currency:
        case FieldType::Timestamp:
            return 8;
        case FieldType::Logical:
            return 1;
        case FieldType::Bcd:
            return 17;
        default:
            return 0;
    }
}

}  // namespace paradox::format
