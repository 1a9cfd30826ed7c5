// Plays the records of an enhanced metafile onto a QPainter.
//
// Coordinates: a record's logical point goes through the world transform, then the page
// transform (map mode, window and viewport origins and extents) into the reference
// device's pixels, and from there into the target rectangle, which holds the picture's
// frame. Paths and clipping are kept in the painter's own coordinates, because the
// metafile's device context fixes them at the time they are recorded.
//
// Supported: everything a report engine, an office suite or a plotting program writes in
// practice (see the switch in emf_player_records.cpp); EMF+ comments are ignored and the
// plain records after them are drawn. Not supported, skipped with a warning: flood fill,
// OpenGL records, colour management, escapes. Raster operations other than copy need a
// raster paint device (QImage, widget); on a printer or PDF they fall back to plain drawing.
//
// Damage: a record whose size leaves the file stops the picture there (complete = false);
// a record whose contents are inconsistent is skipped with a warning. Some writers count
// their object handles one short (accepted, with a warning) or leave the header or the end
// record out of the header's record count (accepted).

#include "platform/emf/emf_player.h"

#include <QPaintEngine>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/emf/emf_player_state.h"

namespace emf {

namespace detail {

namespace {

std::string typeLabel(std::uint32_t type) {
    const char* n = recordTypeName(type);
    return n ? std::string(n) : "type " + std::to_string(type);
}

}  // namespace

PlayResult Player::run() {
    const Header& h = m_mf.header();
    const QByteArray& data = m_mf.data();
    const std::string ctx = m_mf.context().toStdString();
    const Cursor all(reinterpret_cast<const std::uint8_t*>(data.constData()),
                     std::size_t(data.size()), ctx);

    // Reference device resolution; micrometres are more precise where the writer gave them.
    double mmW = h.deviceSizeMm.width(), mmH = h.deviceSizeMm.height();
    const std::uint32_t headerSize = all.u32leAt(kRecordSizeOffset);
    if (headerSize >= kHeaderExt2Size && std::size_t(headerSize) <= all.size()) {
        const double umW = all.u32leAt(kHeaderMicrometersOffset),
                     umH = all.u32leAt(kHeaderMicrometersOffset + kPointLY);
        if (umW > 0 && umH > 0 && std::abs(umW / 1000 - mmW) < std::max(2.0, mmW * 0.05)) {
            mmW = umW / 1000;
            mmH = umH / 1000;
        }
    }
    if (h.deviceSizePx.width() > 0 && mmW > 0)
        m_pxPerMmX = h.deviceSizePx.width() / mmW;
    if (h.deviceSizePx.height() > 0 && mmH > 0)
        m_pxPerMmY = h.deviceSizePx.height() / mmH;

    // The frame (0.01 mm) in reference pixels; fall back to the bounds.
    QRectF frame(h.frame.left() / 100.0 * m_pxPerMmX, h.frame.top() / 100.0 * m_pxPerMmY,
                 inclusiveExtent(h.frame.left(), h.frame.right()) / 100.0 * m_pxPerMmX,
                 inclusiveExtent(h.frame.top(), h.frame.bottom()) / 100.0 * m_pxPerMmY);
    if (!(frame.width() > 0 && frame.height() > 0))
        frame = QRectF(h.bounds.left(), h.bounds.top(),
                       inclusiveExtent(h.bounds.left(), h.bounds.right()),
                       inclusiveExtent(h.bounds.top(), h.bounds.bottom()));
    if (!(frame.width() > 0 && frame.height() > 0) || m_target.isEmpty()) {
        m_result.complete = false;
        m_result.error = m_mf.context() + QStringLiteral(": the picture has no size");
        return m_result;
    }
    m_caller = m_p.transform();
    m_base = QTransform::fromTranslate(-frame.x(), -frame.y()) *
             QTransform::fromScale(m_target.width() / frame.width(),
                                   m_target.height() / frame.height()) *
             QTransform::fromTranslate(m_target.x(), m_target.y()) * m_caller;
    m_baseScale = std::sqrt(std::abs(m_base.determinant()));
    m_rasterOps = m_p.paintEngine() && m_p.paintEngine()->hasFeature(QPaintEngine::RasterOpModes);

    m_p.save();
    m_p.setRenderHint(QPainter::Antialiasing, true);
    m_p.setRenderHint(QPainter::TextAntialiasing, true);
    m_p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    m_initialClipRect = m_target;
    m_initialClip.addRect(m_target);
    if (m_p.hasClipping()) {
        const QPainterPath callerClip = m_p.clipPath();
        m_initialClip = m_initialClip.intersected(callerClip);
        m_initialClipRect = m_initialClipRect.intersected(callerClip.boundingRect());
    }
    m_dc.clip = m_initialClip;
    m_dc.clipRect = m_p.hasClipping() ? std::nullopt : std::optional<QRectF>(m_initialClipRect);
    applyClip();
    m_dc.pen = stock(BLACK_PEN);
    m_dc.brush = stock(WHITE_BRUSH);
    m_dc.font = stock(DEVICE_DEFAULT_FONT);
    m_objects.resize(std::max<std::size_t>(h.handleCount, 1));

    const std::size_t end =
        std::min<std::size_t>(h.fileSize >= kHeaderMinSize ? h.fileSize : all.size(), all.size());
    std::size_t off = 0;
    bool sawEof = false;
    while (off < end) {
        if (end - off < kRecordPrefixSize) {
            m_result.complete = false;
            m_result.error = QStringLiteral("%1: record %2 at offset %3 is cut off")
                                 .arg(m_mf.context())
                                 .arg(m_recordIndex)
                                 .arg(off);
            break;
        }
        const std::uint32_t type = all.u32leAt(off + kRecordTypeOffset);
        const std::uint32_t size = all.u32leAt(off + kRecordSizeOffset);
        m_recordOffset = off;
        if (size < kRecordPrefixSize || size > end - off) {
            m_result.complete = false;
            m_result.error =
                QStringLiteral("%1: record %2 (%3) at offset %4 has a size of %5 bytes, which %6")
                    .arg(m_mf.context())
                    .arg(m_recordIndex)
                    .arg(QString::fromStdString(typeLabel(type)))
                    .arg(off)
                    .arg(size)
                    .arg(size < kRecordPrefixSize
                             ? QStringLiteral("is too small")
                             : QStringLiteral("runs past the end of the file"));
            break;
        }
        if (off == 0 && type != EMR_HEADER) {
            m_result.complete = false;
            m_result.error = m_mf.context() + QStringLiteral(": the first record is no header");
            break;
        }
        const Cursor rec(all.data().subspan(off, size),
                         ctx + ", record " + std::to_string(m_recordIndex) + " (" +
                             typeLabel(type) + ") at offset " + std::to_string(off));
        try {
            playRecord(type, rec);
        } catch (const ostrel::Error& e) {
            restoreComposition();
            warn(QString::fromStdString(e.what()) + QStringLiteral(" - record skipped"));
        }
        ++m_recordIndex;
        off += size;
        if (type == EMR_EOF) {
            sawEof = true;
            break;
        }
    }
    // Some writers leave the header or the end record out of the count.
    if (sawEof && h.recordCount &&
        std::abs(std::int64_t(m_recordIndex) - std::int64_t(h.recordCount)) > 1)
        warn(QStringLiteral("%1: the header counts %2 records, the file holds %3")
                 .arg(m_mf.context())
                 .arg(h.recordCount)
                 .arg(m_recordIndex));
    if (m_result.complete && !sawEof) {
        m_result.complete = false;
        m_result.error =
            QStringLiteral("%1: the picture ends at offset %2 without its end-of-file record")
                .arg(m_mf.context())
                .arg(off);
    }
    m_p.restore();
    return m_result;
}

}  // namespace detail

PlayResult playRecords(const Metafile& metafile, QPainter& painter, const QRectF& target) {
    detail::Player player(metafile, painter, target);
    return player.run();
}

}  // namespace emf
