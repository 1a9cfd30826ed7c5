/*
 * Reads and writes stored report files: a fixed-size header followed by a chain of page records,
 * each holding its page number, the offset of the next record, an EMF metafile body and a trailing
 * offset that points back to the record's own start. open and fromBytes fill a shared Impl, whose
 * readHeader checks the header, the first page and, when there are several, the last page found
 * through the file's final back-pointer. Later pages are located lazily by pageInfo, which follows
 * the next-record offsets under a mutex and caches them in known. writeStoredReport builds the
 * same layout in memory, and saveStoredReport writes it to a file.
 */
#include "platform/qrp/stored_report_file.h"

#include <QFile>

#include <cstring>
#include <mutex>

#include "platform/core/byte_cursor.h"
#include "platform/core/error.h"
#include "platform/emf/emf_records.h"
#include "platform/files/safe_io.h"

namespace qrp {

namespace {

// A page body is checked against the metafile header (offsets from emf_records.h,
// relative to the metafile's start).
constexpr std::size_t kEmfMinHeader = emf::kHeaderMinSize;

std::string num(std::int64_t v) {
    return std::to_string(v);
}

// True only when the four bytes at offset are "EMF" and a zero byte: strnlen stops at the zero, so
// a length of 3 within 4 bytes proves the fourth byte is zero. Returns false when head ends before
// offset + 4.
bool probeEmf(const QByteArray& head, std::size_t offset) {
    if (head.size() < 0 || std::size_t(head.size()) < offset + 4)
        return false;
    const char* p = head.constData() + offset;
    const std::size_t len = strnlen(p, 4);
    return len == 3 && std::memcmp(p, "EMF", 3) == 0;
}

// Four little-endian int32 values at off, in the order left, top, right, bottom, taken as the two
// corner points.
QRect rectAt(const ostrel::ByteCursor& c, std::size_t off) {
    return QRect(QPoint(c.i32leAt(off), c.i32leAt(off + 4)),
                 QPoint(c.i32leAt(off + 8), c.i32leAt(off + 12)));
}

}  // namespace

// The frame is in hundredths of a millimetre, as in the EMF header, so a frame from 0 to 21000
// gives 210 mm. The difference is taken in double so that extreme coordinates cannot overflow int.
QSizeF PageInfo::sizeMm() const {
    return QSizeF((double(frame.right()) - frame.left()) / 100.0,
                  (double(frame.bottom()) - frame.top()) / 100.0);
}

// Held through a shared pointer, so copies of a StoredReportFile share one file handle, one offset
// cache and one mutex.
struct StoredReportFile::Impl {
    QString name;
    std::string context;
    QByteArray memory;
    // Null for fromBytes, in which case read serves slices of memory instead.
    std::unique_ptr<QFile> file;
    std::int64_t size = 0;
    int headerLength = kHeaderLength;
    int pageCount = 0;
    int format = 0;
    int format2 = 0;
    double created = 0;
    bool compressed = false;
    // Record offsets met so far: pages 1..known.size() in order; grows only as pages are
    // visited, so opening a long report costs the same as opening a short one.
    mutable std::vector<std::int64_t> known;
    // Serialises use of known and of the file's seek position, since both are changed through
    // const methods.
    mutable std::mutex lock;

    [[noreturn]] void fail(const std::string& what) const {
        throw ostrel::Error(context + ": " + what);
    }

    QByteArray read(std::int64_t offset, std::int64_t length) const {
        // length is compared with size - offset rather than adding offset + length, so a huge
        // length cannot overflow the check.
        if (offset < 0 || length < 0 || offset > size || length > size - offset) {
            fail("range at offset " + num(offset) + " (length " + num(length) + ") outside the " +
                 num(size) + " bytes of the file");
        }
        if (!file)
            return memory.mid(qsizetype(offset), qsizetype(length));
        QByteArray out;
        // A short read counts as failure, so callers always get exactly length bytes.
        if (!file->seek(offset) || (out = file->read(length)).size() != length) {
            fail("cannot read " + num(length) + " bytes at offset " + num(offset) + ": " +
                 file->errorString().toStdString());
        }
        return out;
    }

    // Checks the record at offset as page n and describes it.
    PageInfo record(std::int64_t offset, int n) const {
        // Checks run in this order: the record lies inside the file, it carries page number n, its
        // next offset is plausible, the chain length agrees with the header, the trailer points
        // back to offset, and the body starts with a metafile that fits the record.
        const std::string where = "page " + num(n) + " (record at offset " + num(offset) + ")";
        // The record must start after the header and leave room for its leading fields and
        // trailer.
        if (offset < headerLength || offset > size - std::int64_t(kRecBody + kRecTrailer)) {
            fail(where + " lies outside the " + num(size) + " bytes of the file");
        }
        const QByteArray head = read(offset, kRecBody);
        ostrel::ByteCursor rc(head.constData(), std::size_t(head.size()), context);
        const std::uint32_t number = rc.u32leAt(kRecPageNumber);
        const std::int64_t next = rc.u32leAt(kRecNext);
        if (number != std::uint32_t(n)) {
            fail(where + " holds page number " + num(number));
        }
        const std::int64_t bodyOffset = offset + std::int64_t(kRecBody);
        // next must leave room for at least a minimal metafile header plus the trailer after the
        // body, and may be at most the file size.
        if (next < bodyOffset + std::int64_t(kEmfMinHeader + kRecTrailer) || next > size) {
            fail(where + ": next-record offset " + num(next) + " lies outside the file of " +
                 num(size) + " bytes");
        }
        // Only the last page's next offset equals the file size, so the chain ends exactly where
        // the header's page count says it does.
        if (n == pageCount && next != size) {
            fail("the header gives " + num(pageCount) +
                 " pages but the record chain goes on after " + where);
        }
        if (n < pageCount && next == size) {
            fail("the header gives " + num(pageCount) + " pages but the record chain ends with " +
                 where);
        }
        const QByteArray back = read(next - std::int64_t(kRecTrailer), kRecTrailer);
        ostrel::ByteCursor bc(back.constData(), std::size_t(back.size()), context);
        if (bc.u32leAt(0) != std::uint64_t(offset)) {
            fail(where + ": the offset at the record's end, " + num(bc.u32leAt(0)) +
                 ", does not point back to the record");
        }
        // room is the number of bytes between the body start and the trailer, the most a page's
        // metafile may occupy.
        const std::int64_t room = next - std::int64_t(kRecTrailer) - bodyOffset;
        const QByteArray emfHead = read(bodyOffset, std::int64_t(kEmfMinHeader));
        ostrel::ByteCursor ec(emfHead.constData(), std::size_t(emfHead.size()), context);
        if (ec.u32leAt(emf::kRecordTypeOffset) != emf::EMR_HEADER ||
            ec.u32leAt(emf::kHeaderSignatureOffset) != emf::kEmfSignature) {
            // The compressed flag only changes the error message; a page without a metafile header
            // fails either way.
            if (compressed) {
                fail(where + " is stored compressed; compressed pages cannot be shown");
            }
            fail(where + " holds no metafile at offset " + num(bodyOffset));
        }
        // bodySize comes from the metafile's own size field, so bytes between the metafile's end
        // and the trailer are not returned as page data.
        const std::int64_t emfBytes = ec.u32leAt(emf::kHeaderBytesOffset);
        if (ec.u32leAt(emf::kRecordSizeOffset) < kEmfMinHeader ||
            emfBytes < std::int64_t(kEmfMinHeader) || emfBytes > room) {
            fail(where + ": its metafile claims " + num(emfBytes) + " bytes but the record holds " +
                 num(room));
        }
        PageInfo info;
        info.number = n;
        info.offset = offset;
        info.bodyOffset = bodyOffset;
        info.bodySize = emfBytes;
        info.bounds = rectAt(ec, emf::kHeaderBoundsOffset);
        info.frame = rectAt(ec, emf::kHeaderFrameOffset);
        return info;
    }

    void readHeader() {
        constexpr std::int64_t kProbeEnd = kOffProbeCurrent + 4;
        if (size < kOldHeaderLength) {
            fail("too short for a stored report header (" + num(size) + " bytes)");
        }
        // Reads only as far as the later probe position, clamped to the file size, because the
        // layout must be known before any field is trusted.
        const QByteArray head = read(0, std::min<std::int64_t>(size, kProbeEnd));
        // A metafile signature at the earlier probe position marks the shorter, older header.
        headerLength = probeEmf(head, kOffProbeOld) ? kOldHeaderLength : kHeaderLength;
        if (size < headerLength) {
            fail("too short for a stored report header (" + num(size) + " bytes)");
        }
        ostrel::ByteCursor c(head.constData(), std::size_t(head.size()), context);
        // In the older layout the created and compressed fields sit shift bytes earlier; format
        // and page count use the same offsets in both layouts.
        const std::size_t shift = headerLength == kOldHeaderLength ? kOldLayoutShift : 0;
        format = c.u16leAt(kOffFormat);
        format2 = c.u16leAt(kOffFormat2);
        const std::int32_t count = c.i32leAt(kOffPageCount);
        compressed = c.u8At(kOffCompressed - shift) != 0;
        // Every stored report with pages has its first page's metafile signature at one of
        // the two places (unless its pages are compressed, flag 1); a file without it is
        // something else, which says more than any complaint about its page records would.
        const bool emfSeen = headerLength == kOldHeaderLength || probeEmf(head, kOffProbeCurrent);
        // Any nonzero byte sets compressed, but only the value 1 excuses a missing page signature.
        const bool mayBeCompressed = c.u8At(kOffCompressed - shift) == 1;
        if (!emfSeen && !mayBeCompressed && (count != 0 || size > headerLength)) {
            fail("not a stored report (no page metafile follows a header of " +
                 num(kOldHeaderLength) + " or " + num(kHeaderLength) + " bytes)");
        }
        if (count < 0)
            fail("negative page count " + num(count) + " at offset 8");
        pageCount = count;
        {
            ostrel::ByteCursor t = c.sub(kOffCreated - shift, 8);
            created = t.readF64le();
        }

        // A report without pages must consist of exactly the header.
        if (pageCount == 0) {
            if (size > headerLength) {
                fail("the header gives 0 pages but page records follow at offset " +
                     num(headerLength));
            }
            return;
        }
        // The smallest file with one page holds the header, one record's leading fields, a minimal
        // metafile header and a trailer.
        if (size < headerLength + std::int64_t(kRecBody + kEmfMinHeader + kRecTrailer)) {
            fail("the header gives " + num(pageCount) + " pages but the file ends at offset " +
                 num(size));
        }
        // The first page is validated eagerly and seeds the offset cache.
        known.push_back(record(headerLength, 1).offset);
        if (pageCount > 1) {
            // The last record is found through the file's final trailer; reading its page number
            // first turns a count mismatch into a clear message, and record then validates it
            // fully, also failing when last lies outside the file.
            const QByteArray tail = read(size - std::int64_t(kRecTrailer), kRecTrailer);
            ostrel::ByteCursor tc(tail.constData(), std::size_t(tail.size()), context);
            const std::int64_t last = tc.u32leAt(0);
            if (last >= headerLength && last <= size - std::int64_t(kRecBody + kRecTrailer)) {
                const QByteArray lastHead = read(last, 4);
                ostrel::ByteCursor lc(lastHead.constData(), 4, context);
                const std::uint32_t number = lc.u32leAt(kRecPageNumber);
                if (number != std::uint32_t(pageCount)) {
                    fail("the header gives " + num(pageCount) +
                         " pages but the last page record (at offset " + num(last) + ") is page " +
                         num(number));
                }
            }
            record(last, pageCount);
        }
    }
};

StoredReportFile StoredReportFile::open(const QString& path) {
    auto impl = std::make_shared<Impl>();
    impl->name = path;
    impl->context = path.toStdString();
    // Read-only access takes no lock, so the press software may go on using the file.
    impl->file = files::openRegularFile(path, QStringLiteral("a stored report"));
    impl->size = impl->file->size();
    impl->readHeader();
    StoredReportFile r;
    r.m_impl = std::move(impl);
    return r;
}

StoredReportFile StoredReportFile::fromBytes(QByteArray data, const QString& context) {
    auto impl = std::make_shared<Impl>();
    impl->name = context;
    impl->context = context.toStdString();
    impl->memory = std::move(data);
    impl->size = impl->memory.size();
    impl->readHeader();
    StoredReportFile r;
    r.m_impl = std::move(impl);
    return r;
}

const QString& StoredReportFile::fileName() const {
    return m_impl->name;
}
int StoredReportFile::headerLength() const {
    return m_impl->headerLength;
}
int StoredReportFile::pageCount() const {
    return m_impl->pageCount;
}
int StoredReportFile::formatNumber() const {
    return m_impl->format;
}
int StoredReportFile::formatNumber2() const {
    return m_impl->format2;
}
double StoredReportFile::created() const {
    return m_impl->created;
}
bool StoredReportFile::compressedFlag() const {
    return m_impl->compressed;
}
std::int64_t StoredReportFile::fileSize() const {
    return m_impl->size;
}

PageInfo StoredReportFile::pageInfo(int n) const {
    const Impl& d = *m_impl;
    // Pages are numbered from 1.
    if (n < 1 || n > d.pageCount) {
        d.fail("no page " + num(n) + " (the report has " + num(d.pageCount) + " pages)");
    }
    std::lock_guard guard(d.lock);
    // Each step re-checks the last cached record before trusting its next offset. With one cached
    // offset and n = 3, page 1 is checked and its next offset stored, then page 2, and finally
    // page 3 itself is checked on return.
    while (int(d.known.size()) < n) {
        const int last = int(d.known.size());
        const PageInfo prev = d.record(d.known.back(), last);
        const QByteArray head = d.read(prev.offset + std::int64_t(kRecNext), 4);
        ostrel::ByteCursor c(head.constData(), std::size_t(head.size()), d.context);
        d.known.push_back(c.u32leAt(0));
    }
    // The requested record is checked again on every call, even when its offset was already
    // cached.
    return d.record(d.known[std::size_t(n - 1)], n);
}

QByteArray StoredReportFile::pageBytes(int n) const {
    const PageInfo info = pageInfo(n);
    // The lock is taken only after pageInfo has released its own, since std::mutex cannot be
    // locked twice by one thread.
    std::lock_guard guard(m_impl->lock);
    return m_impl->read(info.bodyOffset, info.bodySize);
}

namespace {

// Little-endian writers; putU16 and putU32 overwrite bytes that must already exist, while
// appendU32 grows the array.
void putU16(QByteArray& b, std::size_t off, std::uint16_t v) {
    b[qsizetype(off)] = char(v & 0xFF);
    b[qsizetype(off + 1)] = char(v >> 8);
}
void putU32(QByteArray& b, std::size_t off, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[qsizetype(off + i)] = char((v >> (8 * i)) & 0xFF);
}
void appendU32(QByteArray& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

}  // namespace

QByteArray writeStoredReport(const QList<QByteArray>& pages, const WriteOptions& options) {
    if (options.headerLength != kHeaderLength && options.headerLength != kOldHeaderLength) {
        throw ostrel::Error("a stored report header has 124 or 128 bytes, not " +
                            num(options.headerLength));
    }
    // The header starts zero-filled, so every field not written below stays zero.
    QByteArray out(options.headerLength, '\0');
    const std::size_t shift = options.headerLength == kOldHeaderLength ? kOldLayoutShift : 0;
    putU16(out, kOffFormat, std::uint16_t(options.formatNumber));
    putU16(out, kOffFormat2, std::uint16_t(options.formatNumber2));
    putU32(out, kOffPageCount, std::uint32_t(pages.size()));
    std::uint64_t created;
    // The double's bit pattern is copied out and then written little-endian byte by byte, the form
    // readF64le reads back.
    std::memcpy(&created, &options.created, 8);
    for (int i = 0; i < 8; ++i) {
        out[qsizetype(kOffCreated - shift + i)] = char((created >> (8 * i)) & 0xFF);
    }
    out[qsizetype(kOffCompressed - shift)] = options.compressedFlag ? 1 : 0;
    int n = 0;
    for (const QByteArray& page : pages) {
        // With a 128-byte header and a 1000-byte first page, start is 128 and next is 128 +
        // kRecBody + 1000 + kRecTrailer.
        const std::int64_t start = out.size();
        const std::int64_t next =
            start + std::int64_t(kRecBody) + page.size() + std::int64_t(kRecTrailer);
        // Offsets are stored as 32-bit values, so a next offset beyond UINT32_MAX could not be
        // written.
        if (next > std::int64_t(UINT32_MAX))
            throw ostrel::Error("stored report larger than 4 GB");
        // Page numbers start at 1, matching the numbers record expects.
        appendU32(out, std::uint32_t(++n));
        appendU32(out, std::uint32_t(next));
        out.append(page);
        appendU32(out, std::uint32_t(start));
    }
    return out;
}

void saveStoredReport(const QString& path, const QList<QByteArray>& pages,
                      const WriteOptions& options) {
    const QByteArray data = writeStoredReport(pages, options);
    // Any existing file is truncated and rewritten in place; a failed open, a short write or a
    // failed flush raises an error carrying Qt's error string.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size() ||
        !file.flush()) {
        throw ostrel::Error("cannot write the stored report " + path.toStdString() + ": " +
                            file.errorString().toStdString());
    }
}

}  // namespace qrp
