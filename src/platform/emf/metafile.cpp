// Enhanced metafiles: the header, and the entry points of the player (emf_player.cpp).
// A metafile is accepted when it begins with a header record carrying the " EMF"
// signature; the records behind it are checked while they are played.

#include "platform/emf/metafile.h"

#include <QFile>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/core/byte_cursor.h"
#include "platform/core/error.h"
#include "platform/emf/emf_player.h"
#include "platform/emf/emf_records.h"
#include "platform/files/safe_io.h"

namespace emf {

namespace {

// Reads left, top, right and bottom as little-endian signed 32-bit values at at, at+4, at+8 and
// at+12. QRect's two-corner form keeps them as inclusive corners, so right and bottom are stored
// as the header gives them.
QRect readRect(const ostrel::ByteCursor& c, std::size_t at) {
    return QRect(QPoint(c.i32leAt(at), c.i32leAt(at + 4)),
                 QPoint(c.i32leAt(at + 8), c.i32leAt(at + 12)));
}

}  // namespace

Metafile Metafile::fromBytes(QByteArray data, const QString& context) {
    Metafile mf;
    mf.m_context = context;
    const std::string ctx = context.toStdString();
    const ostrel::ByteCursor c(reinterpret_cast<const std::uint8_t*>(data.constData()),
                               std::size_t(data.size()), ctx);
    // The size check comes before any read at a fixed header offset, so every read below stays
    // inside the data.
    if (c.size() < kHeaderMinSize)
        throw ostrel::Error(ctx + ": too short for a metafile (" + std::to_string(c.size()) +
                            " bytes)");
    if (c.u32leAt(kRecordTypeOffset) != EMR_HEADER ||
        c.u32leAt(kHeaderSignatureOffset) != kEmfSignature)
        throw ostrel::Error(ctx + ": not an enhanced metafile (no EMF header at offset 0)");
    const std::uint32_t headerSize = c.u32leAt(kRecordSizeOffset);
    // headerSize must cover the fixed fields and fit in the data; the description bounds below
    // rely on both.
    if (headerSize < kHeaderMinSize || headerSize > c.size())
        throw ostrel::Error(ctx + ": header record at offset 0 has a size of " +
                            std::to_string(headerSize) + " bytes, which is not valid");
    Header& h = mf.m_header;
    h.bounds = readRect(c, kHeaderBoundsOffset);
    h.frame = readRect(c, kHeaderFrameOffset);
    h.fileSize = c.u32leAt(kHeaderBytesOffset);
    h.recordCount = c.u32leAt(kHeaderRecordsOffset);
    h.handleCount = c.u16leAt(kHeaderHandlesOffset);
    h.deviceSizePx = QSize(c.i32leAt(kHeaderDeviceOffset), c.i32leAt(kHeaderDeviceOffset + 4));
    h.deviceSizeMm =
        QSize(c.i32leAt(kHeaderMillimetersOffset), c.i32leAt(kHeaderMillimetersOffset + 4));
    const std::uint32_t descLen = c.u32leAt(kHeaderDescLengthOffset);
    const std::uint32_t descOff = c.u32leAt(kHeaderDescOffsetOffset);
    // A description outside the header record is ignored rather than refused: old writers
    // get its offset wrong and nothing else depends on it.
    if (descLen && descOff >= kHeaderMinSize && descOff <= headerSize &&
        descLen <= (headerSize - descOff) / 2) {
        for (std::uint32_t i = 0; i < descLen; ++i) {
            const char16_t ch = c.u16leAt(descOff + std::size_t(i) * 2);
            // NUL units become newlines and trailing ones are then chopped, so "ab", NUL, "cd",
            // NUL, NUL reads as "ab\ncd".
            h.description += ch ? QChar(ch) : QChar(u'\n');
        }
        while (h.description.endsWith(QChar(u'\n')))
            h.description.chop(1);
    }
    // Data after the stated size (a page inside a larger file) are not part of the picture.
    if (h.fileSize >= headerSize && h.fileSize < std::uint32_t(data.size()))
        data.truncate(qsizetype(h.fileSize));
    mf.m_data = std::move(data);
    return mf;
}

Metafile Metafile::fromFile(const QString& path) {
    const std::unique_ptr<QFile> f = files::openRegularFile(path, QStringLiteral("a metafile"));
    // The header first: what is no metafile is refused before the rest is read, and a
    // metafile is read only as far as its header says it reaches.
    QByteArray bytes = f->read(kHeaderMinSize);
    // After a failed or short read this block is skipped, and the error check or fromBytes (too
    // short) reports it.
    if (f->error() == QFileDevice::NoError && bytes.size() == qsizetype(kHeaderMinSize)) {
        const ostrel::ByteCursor c(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                   std::size_t(bytes.size()), path.toStdString());
        if (c.u32leAt(kRecordTypeOffset) != EMR_HEADER ||
            c.u32leAt(kHeaderSignatureOffset) != kEmfSignature)
            return fromBytes(std::move(bytes), path);  // raises: no metafile
        const qint64 stated = c.u32leAt(kHeaderBytesOffset);
        const qint64 size = f->size();
        // A stated size of 5000 in an 8000-byte file reads 5000 bytes in total. A stated size no
        // larger than the header, or not below the file size, reads the whole file.
        const qint64 wanted = stated > qint64(kHeaderMinSize) && stated < size ? stated : size;
        bytes += f->read(wanted - bytes.size());
    }
    if (f->error() != QFileDevice::NoError)
        throw ostrel::Error(path.toStdString() + ": cannot be read (" +
                            f->errorString().toStdString() + ")");
    return fromBytes(std::move(bytes), path);
}

QSizeF Metafile::frameSizeMm() const {
    // The frame is inclusive: 0..20999 in 0.01 mm is 210 mm.
    const double w = inclusiveExtent(m_header.frame.left(), m_header.frame.right()) / 100.0;
    const double h = inclusiveExtent(m_header.frame.top(), m_header.frame.bottom()) / 100.0;
    if (w > 0 && h > 0)
        return QSizeF(w, h);
    // Without a usable frame, the size comes from the bounds at the reference device's pixels per
    // millimetre.
    const QSize px = m_header.deviceSizePx;
    const QSize mm = m_header.deviceSizeMm;
    // 1920 pixels over 508 mm gives 3.78 pixels per mm; a missing or non-positive size falls back
    // to 96 dpi, about 3.78 as well.
    const double ppmX =
        px.width() > 0 && mm.width() > 0 ? double(px.width()) / mm.width() : 96 / 25.4;
    const double ppmY =
        px.height() > 0 && mm.height() > 0 ? double(px.height()) / mm.height() : 96 / 25.4;
    const double bw = inclusiveExtent(m_header.bounds.left(), m_header.bounds.right());
    const double bh = inclusiveExtent(m_header.bounds.top(), m_header.bounds.bottom());
    // Bounds 0..377 span 378 pixels, which at 3.78 pixels per mm is 100 mm; empty bounds give an
    // empty size.
    if (bw > 0 && bh > 0)
        return QSizeF(bw / ppmX, bh / ppmY);
    return QSizeF();
}

PlayResult play(const Metafile& metafile, QPainter& painter, const QRectF& target) {
    // An empty byte array is reported as an incomplete result instead of being passed to the
    // record player.
    if (metafile.data().isEmpty()) {
        PlayResult r;
        r.complete = false;
        r.error = metafile.context() + QStringLiteral(": empty metafile");
        return r;
    }
    return playRecords(metafile, painter, target);
}

QImage renderToImage(const Metafile& metafile, int width, PlayResult* result) {
    const QSizeF mm = metafile.frameSizeMm();
    PlayResult local;
    // The result is written through whether or not the caller asked for it, and reset first so
    // nothing from an earlier call remains.
    PlayResult& res = result ? *result : local;
    res = PlayResult();
    // The negated comparisons also reject NaN sizes.
    if (width <= 0 || !(mm.width() > 0) || !(mm.height() > 0)) {
        res.complete = false;
        res.error = metafile.context() + QStringLiteral(": the picture has no size");
        return QImage();
    }
    // A width of 800 for a 210 × 297 mm frame gives 800 × 297 / 210 = 1131.4, so 1131; the height
    // is never below 1.
    const double height = std::max(1.0, std::round(width * mm.height() / mm.width()));
    if (width > kMaxImageSide || height > kMaxImageSide) {
        res.complete = false;
        res.error = metafile.context() +
                    QStringLiteral(": the picture would be %1 x %2 pixels; at most %3 a side")
                        .arg(width)
                        .arg(height, 0, 'f', 0)
                        .arg(kMaxImageSide);
        return QImage();
    }
    QImage image(width, int(height), QImage::Format_RGB32);
    if (image.isNull()) {
        res.complete = false;
        res.error = metafile.context() + QStringLiteral(": image too large");
        return image;
    }
    // White is filled first, so areas the records leave undrawn stay white.
    image.fill(Qt::white);
    QPainter painter(&image);
    res = play(metafile, painter, QRectF(0, 0, image.width(), image.height()));
    // The painter is ended before the image is returned, so all drawing has finished on it.
    painter.end();
    return image;
}

}  // namespace emf
