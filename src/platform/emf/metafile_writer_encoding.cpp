// Conversions of the metafile writer: colours, hatches, transforms, points and images into
// the values its records hold.

#include "platform/emf/metafile_writer_encoding.h"

#include <algorithm>
#include <cmath>

#include "platform/emf/emf_records.h"

namespace emf::writer {

// Red goes in the low byte, green in the next and blue in the third, with the top byte zero and
// alpha dropped; for example, QColor(255, 128, 0) gives 0x000080FF.
std::uint32_t colorRef(const QColor& c) {
    QColor rgb = c.toRgb();
    return std::uint32_t(rgb.red()) | (std::uint32_t(rgb.green()) << 8) |
           (std::uint32_t(rgb.blue()) << 16);
}

// The six Qt hatch styles map in order to indices 0 to 5; every other style, including the dense
// patterns, gets no index.
std::optional<std::uint32_t> hatchOf(Qt::BrushStyle style) {
    switch (style) {
        case Qt::HorPattern:
            return 0;
        case Qt::VerPattern:
            return 1;
        case Qt::FDiagPattern:
            return 2;
        case Qt::BDiagPattern:
            return 3;
        case Qt::CrossPattern:
            return 4;
        case Qt::DiagCrossPattern:
            return 5;
        default:
            return std::nullopt;
    }
}

// A transform that keeps angles and proportions (translation, uniform scale, rotation), so
// that pen widths and fonts scale by one factor.
bool isSimilarity(const QTransform& t, double* scale, double* angleDeg) {
    if (t.type() == QTransform::TxProject)
        return false;
    const double a = t.m11(), b = t.m12(), c = t.m21(), d = t.m22();
    const double det = a * d - b * c;
    // A negative determinant means a mirror and zero means a collapse; neither can be written as
    // one scale and one angle.
    if (det <= 0)
        return false;
    const double s1 = std::hypot(a, b), s2 = std::hypot(c, d);
    // The first two rows must have equal lengths within a relative 1e-6, which means the scale is
    // uniform.
    if (std::abs(s1 - s2) > 1e-6 * std::max(s1, s2))
        return false;
    // The rows must also be orthogonal, which rules out shear; for example, a 90° rotation scaled
    // by 2 (m11=0, m12=2, m21=-2, m22=0) passes with scale 2 and angle 90.
    if (std::abs(a * c + b * d) > 1e-6 * s1 * s2)
        return false;
    if (scale)
        *scale = s1;
    if (angleDeg)
        *angleDeg = std::atan2(b, a) * 180.0 / M_PI;
    return true;
}

QPoint rounded(const QPointF& p) {
    return QPoint(qRound(p.x()), qRound(p.y()));
}
QPoint logical(const QPointF& p) {
    // Each coordinate is scaled by kSub before rounding, so (1.5, 2.03) becomes (24, 32).
    return QPoint(qRound(p.x() * kSub), qRound(p.y() * kSub));
}
// Bounds of records are given in device units.
QRect deviceBounds(const QRect& logicalBounds) {
    // Left and top divide down while right and bottom round up, so the device rectangle covers the
    // logical one; for example, logical 17..33 becomes device 1..3.
    return QRect(QPoint(logicalBounds.left() / kSub, logicalBounds.top() / kSub),
                 QPoint((logicalBounds.right() + kSub - 1) / kSub,
                        (logicalBounds.bottom() + kSub - 1) / kSub));
}

QRect boundsOf(const QList<QPoint>& pts) {
    if (pts.isEmpty())
        return QRect(0, 0, 0, 0);
    int l = pts[0].x(), r = l, t = pts[0].y(), b = t;
    for (const QPoint& p : pts) {
        l = std::min(l, p.x());
        r = std::max(r, p.x());
        t = std::min(t, p.y());
        b = std::max(b, p.y());
    }
    // Corners are inclusive, as in the records' RECTL.
    return QRect(QPoint(l, t), QPoint(r, b));
}

// BITMAPINFOHEADER + bottom-up pixel rows: 24-bit BGR, or 32-bit premultiplied BGRA.
void dib(const QImage& source, bool withAlpha, QByteArray* info, QByteArray* bits) {
    // After conversion every scanline holds 32-bit QRgb values, which the loop below reads
    // whatever the source format was.
    const QImage img = source.convertToFormat(withAlpha ? QImage::Format_ARGB32_Premultiplied
                                                        : QImage::Format_RGB32);
    const int w = img.width(), h = img.height();
    const int bpp = withAlpha ? 32 : 24;
    // Rows are padded to a multiple of 4 bytes; for example, w=5 at 24 bpp gives (120+31)/32*4 =
    // 16 bytes, which is 15 of pixels and 1 of padding.
    const int stride = ((w * bpp + 31) / 32) * 4;
    Body bi;
    bi.u32(40);
    bi.i32(w);
    // A positive height marks the rows as bottom-up.
    bi.i32(h);
    bi.u16(1);
    bi.u16(static_cast<std::uint16_t>(bpp));
    bi.u32(0);  // BI_RGB
    bi.u32(static_cast<std::uint32_t>(stride * h));
    bi.i32(0);
    bi.i32(0);
    bi.u32(0);
    bi.u32(0);
    *info = bi.data();
    bits->resize(qsizetype(stride) * h);
    // Zeroing first leaves the row padding as zero bytes.
    bits->fill('\0');
    for (int y = 0; y < h; ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        // Source row y lands at h-1-y, because DIB rows run from the bottom.
        char* dst = bits->data() + qsizetype(h - 1 - y) * stride;
        for (int x = 0; x < w; ++x) {
            const QRgb px = src[x];
            *dst++ = char(qBlue(px));
            *dst++ = char(qGreen(px));
            *dst++ = char(qRed(px));
            if (withAlpha)
                *dst++ = char(qAlpha(px));
        }
    }
}

bool hasTransparency(const QImage& img) {
    // Without an alpha channel no scan is needed; otherwise any pixel with alpha below 255 counts.
    if (!img.hasAlphaChannel())
        return false;
    const QImage argb = img.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(line[x]) != 255)
                return true;
        }
    }
    return false;
}

QByteArray metafileBytes(QSize size, int dpi, const QByteArray& records, int recordCount) {
    // The reference device is chosen so that pixels per millimetre come out exact:
    // 5 x dpi pixels are exactly 127 mm.
    const int unitPx = 5 * dpi;
    // The reference size is rounded up to whole units of 5·dpi, with at least one unit; for
    // example, at 96 dpi a width of 1000 takes 3 units, which is 1440 px and 381 mm.
    const int devW = std::max(1, (size.width() + unitPx - 1) / unitPx) * unitPx;
    const int devH = std::max(1, (size.height() + unitPx - 1) / unitPx) * unitPx;
    const int devWmm = devW / unitPx * 127, devHmm = devH / unitPx * 127;

    Body eof;
    eof.u32(0);   // nPalEntries
    eof.u32(16);  // offPalEntries
    eof.u32(20);  // nSizeLast

    // The total is the header, the records and the 20-byte end record.
    const std::uint32_t total = kHeaderSize + std::uint32_t(records.size()) + 20;
    Body h;
    h.u32(EMR_HEADER);
    h.u32(kHeaderSize);
    // The bounds are inclusive, so the right edge is width − 1.
    h.rect(QRect(0, 0, size.width(), size.height()));
    h.i32(0);
    h.i32(0);
    // The frame is in hundredths of a millimetre, 2540 to the inch; for example, 960 px at 96 dpi
    // gives 25400.
    h.i32(qRound(size.width() * 2540.0 / dpi));
    h.i32(qRound(size.height() * 2540.0 / dpi));
    h.u32(kEmfSignature);
    h.u32(kEmfVersion);
    h.u32(total);
    // The header and end records are counted besides the ones written.
    h.u32(std::uint32_t(recordCount) + 2);
    h.u16(kHandleCount);
    h.u16(0);
    h.u32(0);  // nDescription
    h.u32(0);  // offDescription
    h.u32(0);  // nPalEntries
    h.i32(devW);
    h.i32(devH);
    h.i32(devWmm);
    h.i32(devHmm);
    h.u32(0);  // cbPixelFormat
    h.u32(0);  // offPixelFormat
    h.u32(0);  // bOpenGL
    // Millimetres times 1000 give the size in micrometres.
    h.i32(devWmm * 1000);
    h.i32(devHmm * 1000);

    QByteArray out = h.data();
    out.append(records);
    Body er;
    // The type and size here, followed by the three fields of eof, make up the 20 bytes that
    // nSizeLast repeats.
    er.u32(EMR_EOF);
    er.u32(20);
    out.append(er.data());
    out.append(eof.data());
    return out;
}

}  // namespace emf::writer
