// Bitmaps of the player: the bit-block transfers (BITBLT, STRETCHBLT, MASKBLT, ALPHABLEND,
// TRANSPARENTBLT, PLGBLT), STRETCHDIBITS and SETDIBITSTODEVICE, and BITBLT without a source
// as a pattern fill. The bitmaps themselves are decoded by emf_dib.
//
// Supported: the raster operations that combine source and destination on a raster paint
// device, constant and per-pixel alpha, a transparent colour, mirroring by negative extents.
// Not supported: MASKBLT's mask and PLGBLT's mask (the source is drawn whole), the source's
// world transform of the bit-block records, the text and background colours for 1-bit
// sources (they keep their own colour table), other raster operations (drawn as a copy,
// with a warning).
//
// Quirks of old writers: bitmaps with fewer rows than their header says are drawn with
// what is there, with a warning.

#include <QImage>

#include <algorithm>

#include "platform/emf/emf_player_state.h"

namespace emf::detail {

namespace {

// The fields that STRETCHDIBITS and SETDIBITSTODEVICE share.
struct DibitsFields {
    double xDest, yDest, xSrc, ySrc, cxSrc, cySrc;
    DibSource src;
};

DibitsFields dibitsFields(const Cursor& r) {
    DibitsFields f;
    f.xDest = r.i32leAt(kDibitsDestX);
    f.yDest = r.i32leAt(kDibitsDestY);
    f.xSrc = r.i32leAt(kDibitsSrcX);
    f.ySrc = r.i32leAt(kDibitsSrcY);
    f.cxSrc = r.i32leAt(kDibitsSrcWidth);
    f.cySrc = r.i32leAt(kDibitsSrcHeight);
    f.src = dibSourceAt(r, kDibitsDib, kDibitsUsage);
    return f;
}

}  // namespace

// ------------------------------------------------------------------------------- bitmaps

void Player::warnIfTruncated(const DecodedDib& dib) {
    if (dib.truncated)
        warnOnce(QStringLiteral("dibcut"),
                 QStringLiteral("record %1: bitmap has fewer rows than its header says")
                     .arg(m_recordIndex));
}

void Player::drawBitmap(const QRectF& destIn, const QImage& imageIn, QRectF src, std::uint32_t rop,
                        double opacity) {
    QRectF dest = destIn;
    QImage image = imageIn;
    // Negative extents mirror the picture.
    const bool mirrorX = (dest.width() < 0) != (src.width() < 0);
    const bool mirrorY = (dest.height() < 0) != (src.height() < 0);
    dest = dest.normalized();
    src = src.normalized();
    if (dest.isEmpty() || src.isEmpty())
        return;
    if (mirrorX || mirrorY) {
        image = image.mirrored(mirrorX, mirrorY);
        if (mirrorX)
            src.moveLeft(image.width() - src.right());
        if (mirrorY)
            src.moveTop(image.height() - src.bottom());
    }
    usePainterLogical();
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    bool supported = true;
    switch (rop) {
        case SRCCOPY:
            break;
        case SRCPAINT:
            mode = QPainter::RasterOp_SourceOrDestination;
            break;
        case SRCAND:
            mode = QPainter::RasterOp_SourceAndDestination;
            break;
        case SRCINVERT:
            mode = QPainter::RasterOp_SourceXorDestination;
            break;
        case NOTSRCCOPY:
            mode = QPainter::RasterOp_NotSource;
            break;
        case SRCERASE:
            mode = QPainter::RasterOp_SourceAndNotDestination;
            break;
        case NOTSRCERASE:
            mode = QPainter::RasterOp_NotSourceAndNotDestination;
            break;
        case MERGEPAINT:
            mode = QPainter::RasterOp_NotSourceOrDestination;
            break;
        case MERGECOPY:
            mode = QPainter::RasterOp_SourceAndDestination;
            break;
        default:
            supported = false;
            break;
    }
    if (!supported) {
        warnOnce(QStringLiteral("rop%1").arg(rop),
                 QStringLiteral("record %1: raster operation 0x%2 drawn as a copy")
                     .arg(m_recordIndex)
                     .arg(rop, 8, 16, QChar(u'0')));
    }
    if (mode != QPainter::CompositionMode_SourceOver) {
        if (m_rasterOps) {
            // Raster operations work on opaque pixels; transparent ones would mix oddly.
            if (image.hasAlphaChannel())
                image = image.convertToFormat(QImage::Format_RGB32);
            m_p.setCompositionMode(mode);
            m_compositionChanged = true;
        } else if (rop == SRCAND) {
            // Without raster operations, ANDing a mask onto white paper shows only its dark parts.
            image = image.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < image.height(); ++y) {
                QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x)
                    if ((line[x] & 0xFFFFFF) == 0xFFFFFF)
                        line[x] = 0;
            }
        }
    }
    if (opacity < 1.0) {
        m_p.setOpacity(opacity);
        m_compositionChanged = true;
    }
    m_p.drawImage(dest, image, src);
    restoreComposition();
}

void Player::patBlt(const QRectF& dest, std::uint32_t rop) {
    // The operation's middle byte is its truth table over pattern, source and destination;
    // 0xAA leaves the destination as it is.
    if (((rop >> 16) & 0xFF) == 0xAA)
        return;
    usePainterLogical();
    const QRectF d = dest.normalized();
    switch (rop) {
        case BLACKNESS:
            m_p.fillRect(d, Qt::black);
            break;
        case WHITENESS:
            m_p.fillRect(d, Qt::white);
            break;
        case DSTINVERT:
            if (m_rasterOps) {
                m_p.setCompositionMode(QPainter::RasterOp_NotDestination);
                m_p.fillRect(d, Qt::black);
                m_p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            }
            break;
        case PATINVERT:
            if (m_rasterOps) {
                m_p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
                m_p.fillRect(d, qbrush(m_dc.brush.get()));
                m_p.setCompositionMode(QPainter::CompositionMode_SourceOver);
                break;
            }
            [[fallthrough]];
        default: {
            const QBrush b = qbrush(m_dc.brush.get());
            if (b.style() != Qt::NoBrush)
                m_p.fillRect(d, b);
            break;
        }
    }
}

void Player::bitBlt(std::uint32_t type, const Cursor& r) {
    const QRectF dest(r.i32leAt(kBltDestX), r.i32leAt(kBltDestY), r.i32leAt(kBltDestWidth),
                      r.i32leAt(kBltDestHeight));
    const std::uint32_t ropOrBlend = r.u32leAt(kBltRop);
    const double xSrc = r.i32leAt(kBltSrcX), ySrc = r.i32leAt(kBltSrcY);
    const DibSource src = dibSourceAt(r, kBltDibSrc, kBltUsageSrc);
    double cxSrc = dest.width(), cySrc = dest.height();
    if (type != EMR_BITBLT) {
        cxSrc = r.i32leAt(kBltSrcWidth);
        cySrc = r.i32leAt(kBltSrcHeight);
    }
    if (type == EMR_BITBLT && src.cbBmi == 0) {
        patBlt(dest, ropOrBlend);
        return;
    }
    if (src.cbBmi == 0)
        return;
    const bool alphaBlend = type == EMR_ALPHABLEND;
    // BLENDFUNCTION: operation, flags, constant alpha, alpha format (one byte each).
    const bool perPixelAlpha = alphaBlend && ((ropOrBlend >> 24) & 0xFF) == AC_SRC_ALPHA;
    DecodedDib dib = decodeDib(r, src, currentPalette(), perPixelAlpha);
    warnIfTruncated(dib);
    // A 1-bit source shows the colours of its own table. The text and background colours
    // that colour a monochrome device bitmap, and the source's background colour that
    // turns a colour source into a monochrome one, are not applied.
    QImage img = dib.image;
    if (type == EMR_TRANSPARENTBLT) {
        const QRgb key = colorRef(ropOrBlend).rgb() & 0xFFFFFF;
        img = img.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < img.height(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x)
                if ((line[x] & 0xFFFFFF) == key)
                    line[x] = 0;
        }
        drawBitmap(dest, img, QRectF(xSrc, ySrc, cxSrc, cySrc), SRCCOPY);
        return;
    }
    if (alphaBlend) {
        const double constant = ((ropOrBlend >> 16) & 0xFF) / 255.0;
        drawBitmap(dest, img, QRectF(xSrc, ySrc, cxSrc, cySrc), SRCCOPY, constant);
        return;
    }
    drawBitmap(dest, img, QRectF(xSrc, ySrc, cxSrc, cySrc),
               type == EMR_MASKBLT ? SRCCOPY : ropOrBlend);
}

void Player::stretchDIBits(const Cursor& r) {
    const auto [xDest, yDest, xSrc, ySrc, cxSrc, cySrc, src] = dibitsFields(r);
    const std::uint32_t rop = r.u32leAt(kStretchDibitsRop);
    const double cxDest = r.i32leAt(kStretchDibitsDestWidth),
                 cyDest = r.i32leAt(kStretchDibitsDestHeight);
    const QRectF dest(xDest, yDest, cxDest, cyDest);
    if (src.cbBmi == 0) {
        patBlt(dest, rop);
        return;
    }
    DecodedDib dib = decodeDib(r, src, currentPalette());
    warnIfTruncated(dib);
    // The source rectangle of a bottom-up bitmap counts its rows from the bottom.
    double top = ySrc;
    if (dib.bottomUp)
        top = dib.image.height() - ySrc - cySrc;
    drawBitmap(dest, dib.image, QRectF(xSrc, top, cxSrc, cySrc), rop);
}

void Player::setDIBitsToDevice(const Cursor& r) {
    const auto [xDest, yDest, xSrc, ySrc, cxSrc, cySrc, src] = dibitsFields(r);
    const std::uint32_t startScan = r.u32leAt(kSetDibitsStartScan);
    const std::uint32_t scans = r.u32leAt(kSetDibitsScans);
    if (src.cbBmi == 0)
        return;
    DecodedDib dib =
        decodeDib(r, src, currentPalette(), false, int(std::min<std::uint32_t>(scans, 1u << 30)));
    double top = ySrc;
    if (dib.bottomUp)
        top = dib.image.height() + startScan - ySrc - cySrc;
    drawBitmap(QRectF(xDest, yDest, cxSrc, cySrc), dib.image, QRectF(xSrc, top, cxSrc, cySrc),
               SRCCOPY);
}

void Player::plgBlt(const Cursor& r) {
    const QPointF p0 = pointL(r, kPlgBltCorners), p1 = pointL(r, kPlgBltCorners + kPointLSize),
                  p2 = pointL(r, kPlgBltCorners + 2 * kPointLSize);
    const QRectF srcRect(r.i32leAt(kPlgBltSrcX), r.i32leAt(kPlgBltSrcY), r.i32leAt(kPlgBltSrcWidth),
                         r.i32leAt(kPlgBltSrcHeight));
    const DibSource src = dibSourceAt(r, kPlgBltDibSrc, kPlgBltUsageSrc);
    if (src.cbBmi == 0 || srcRect.width() == 0 || srcRect.height() == 0)
        return;
    DecodedDib dib = decodeDib(r, src, currentPalette());
    // Map the source rectangle onto the parallelogram p0 (top left), p1 (top right), p2 (bottom
    // left).
    const QTransform toUnit = QTransform::fromTranslate(-srcRect.x(), -srcRect.y()) *
                              QTransform::fromScale(1 / srcRect.width(), 1 / srcRect.height());
    const QTransform toPlg(p1.x() - p0.x(), p1.y() - p0.y(), p2.x() - p0.x(), p2.y() - p0.y(),
                           p0.x(), p0.y());
    m_p.setTransform(toUnit * toPlg * full());
    m_painterXform = PainterXform::Unknown;
    m_p.drawImage(srcRect, dib.image, srcRect);
}

}  // namespace emf::detail
