#pragma once
// Stored report files (.QRP): the finished report of a print job that the press keeps as a
// header followed by one record per page, each record holding a complete enhanced metafile.
//
// Layout (little-endian, offsets absolute from the start of the file):
//   header, 128 bytes (current layout) or 124 bytes (older layout):
//     0  u16 format number (3 in the current layout)   2  u16 second format number (40)
//     8  i32 page count
//     16 (12 in the older layout) f64 creation time, days since 1899-12-30
//     25 (21 in the older layout) u8 compression flag
//   page records, page 1 first, without gaps:
//     +0 u32 page number (from 1)   +4 u32 offset of the next record (the end of this one)
//     +8 the page's metafile        end-4 u32 offset of the start of this record
// The header length is told by where the first page's " EMF" signature lies: a
// zero-terminated "EMF" at 173 means 124 bytes, anything else 128 bytes.
//
// Pages are read on demand: opening reads the header and checks the first and last
// records (so a page count that disagrees with the chain is found at once); a page's
// metafile is read only when asked for. The file is opened for reading only and shared
// with other programs. Compressed page bodies are not supported: a page whose body is no
// metafile is refused, naming the compression flag when the header sets it.

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace qrp {

inline constexpr int kHeaderLength = 128;     // current layout
inline constexpr int kOldHeaderLength = 124;  // older layout

// Header fields.
inline constexpr std::size_t kOffFormat = 0;
inline constexpr std::size_t kOffFormat2 = 2;
inline constexpr std::size_t kOffPageCount = 8;
inline constexpr std::size_t kOffCreated = 16;     // 12 in the older layout
inline constexpr std::size_t kOffCompressed = 25;  // 21 in the older layout
inline constexpr std::size_t kOldLayoutShift = 4;  // later fields sit 4 bytes earlier there
// Where the detection rule looks for the zero-terminated "EMF".
inline constexpr std::size_t kOffProbeOld = 173;
inline constexpr std::size_t kOffProbeCurrent = 177;

// Page record fields, relative to the record start.
inline constexpr std::size_t kRecPageNumber = 0;
inline constexpr std::size_t kRecNext = 4;
inline constexpr std::size_t kRecBody = 8;
inline constexpr std::size_t kRecTrailer = 4;  // the back pointer after the body

struct PageInfo {
    int number = 0;               // 1-based
    std::int64_t offset = 0;      // start of the page record
    std::int64_t bodyOffset = 0;  // start of the metafile
    std::int64_t bodySize = 0;    // bytes of the metafile
    QRect bounds;                 // the metafile's inclusive bounds, device units
    QRect frame;                  // the metafile's inclusive frame, 0.01 mm
    QSizeF sizeMm() const;        // frame width and height in millimetres
};

class StoredReportFile {
public:
    // Opens path for shared reading. Raises ostrel::Error naming the file when it cannot be
    // opened or its header, first or last record do not follow the format.
    static StoredReportFile open(const QString& path);
    // The same over bytes in memory; context names them in messages.
    static StoredReportFile fromBytes(QByteArray data, const QString& context);

    const QString& fileName() const;
    int headerLength() const;  // 124 or 128
    int pageCount() const;     // from the header, checked against the last record
    int formatNumber() const;
    int formatNumber2() const;
    double created() const;  // day count, 0 when not set
    bool compressedFlag() const;
    std::int64_t fileSize() const;

    // Page n (1..pageCount()), found through the record chain; raises ostrel::Error naming
    // the file, page and offset when the chain is broken or the body is no metafile.
    PageInfo pageInfo(int n) const;
    QByteArray pageBytes(int n) const;

private:
    struct Impl;
    std::shared_ptr<Impl> m_impl;
};

struct WriteOptions {
    int headerLength = kHeaderLength;  // kOldHeaderLength writes the older layout
    int formatNumber = 3;
    int formatNumber2 = 40;
    double created = 0;
    bool compressedFlag = false;
};

// A stored report of the given page metafiles, page 1 first.
QByteArray writeStoredReport(const QList<QByteArray>& pages, const WriteOptions& options = {});
// Writes it to path; raises ostrel::Error naming the file when that fails.
void saveStoredReport(const QString& path, const QList<QByteArray>& pages,
                      const WriteOptions& options = {});

}  // namespace qrp
