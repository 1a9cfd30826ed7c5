#include "platform/emf/metafile_writer.h"

#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPixmap>
#include <QRegion>
#include <QTransform>

#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

#include "platform/core/error.h"
#include "platform/emf/emf_records.h"

namespace emf {

namespace {

// Values of the EMF format written here (record types come from emf_records.h).

constexpr std::uint32_t kHeaderSize = 108;  // with both header extensions, no description

constexpr std::uint32_t kStockNullBrush = 0x80000005;
constexpr std::uint32_t kStockBlackPen = 0x80000007;
constexpr std::uint32_t kStockNullPen = 0x80000008;
constexpr std::uint32_t kStockSystemFont = 0x8000000D;

constexpr std::uint32_t kPenSlot = 1;
constexpr std::uint32_t kBrushSlot = 2;
constexpr std::uint32_t kFontSlot = 3;
constexpr std::uint32_t kHandleCount = 4;  // slot 0 is reserved

constexpr std::uint32_t kBkTransparent = 1;
constexpr std::uint32_t kTaBaseline = 24;
constexpr std::uint32_t kAlternate = 1;
constexpr std::uint32_t kWinding = 2;
constexpr std::uint32_t kColorOnColor = 3;
constexpr std::uint32_t kRgnCopy = 5;
constexpr std::uint32_t kSrcCopy = 0x00CC0020;
constexpr std::uint32_t kGmCompatible = 1;
constexpr std::uint32_t kMmAnisotropic = 8;

// Drawing coordinates are written in sixteenths of a pixel (the window extent maps 16
// logical units onto one device unit), so that text advances, curves and sub-pixel
// positions keep their precision through the integer coordinates of the records.
constexpr int kSub = 16;

constexpr std::uint32_t kPsGeometric = 0x00010000;
constexpr std::uint32_t kPsSolid = 0;
constexpr std::uint32_t kPsUserStyle = 7;
constexpr std::uint32_t kPsEndcapRound = 0x0000, kPsEndcapSquare = 0x0100, kPsEndcapFlat = 0x0200;
constexpr std::uint32_t kPsJoinRound = 0x0000, kPsJoinBevel = 0x1000, kPsJoinMiter = 0x2000;

constexpr std::uint32_t kBsSolid = 0, kBsHatched = 2;

// Little-endian record body.
class Body {
public:
    void u32(std::uint32_t v) {
        char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF),
                     char((v >> 24) & 0xFF)};
        m_data.append(b, 4);
    }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void u16(std::uint16_t v) {
        char b[2] = {char(v & 0xFF), char(v >> 8)};
        m_data.append(b, 2);
    }
    void u8(std::uint8_t v) { m_data.append(char(v)); }
    void f32(float f) {
        std::uint32_t v;
        std::memcpy(&v, &f, 4);
        u32(v);
    }
    void rect(const QRect& r) {  // inclusive RECTL
        i32(r.left());
        i32(r.top());
        i32(r.right());
        i32(r.bottom());
    }
    void bytes(const QByteArray& b) { m_data.append(b); }
    void pad4() {
        while (m_data.size() % 4)
            m_data.append('\0');
    }
    int size() const { return static_cast<int>(m_data.size()); }
    const QByteArray& data() const { return m_data; }

private:
    QByteArray m_data;
};

std::uint32_t colorRef(const QColor& c) {
    QColor rgb = c.toRgb();
    return std::uint32_t(rgb.red()) | (std::uint32_t(rgb.green()) << 8) |
           (std::uint32_t(rgb.blue()) << 16);
}

struct PenKey {
    std::uint32_t style = 0;
    std::int32_t width = 0;
    std::uint32_t color = 0;
    std::vector<std::uint32_t> dashes;
    bool operator==(const PenKey&) const = default;
};

struct BrushKey {
    std::uint32_t style = 0;
    std::uint32_t color = 0;
    std::uint32_t hatch = 0;
    bool operator==(const BrushKey&) const = default;
};

struct FontKey {
    std::int32_t height = 0;
    std::int32_t escapement = 0;
    std::int32_t weight = 400;
    bool italic = false, underline = false, strikeOut = false;
    QString face;
    bool operator==(const FontKey&) const = default;
};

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
    if (det <= 0)
        return false;
    const double s1 = std::hypot(a, b), s2 = std::hypot(c, d);
    if (std::abs(s1 - s2) > 1e-6 * std::max(s1, s2))
        return false;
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
    return QPoint(qRound(p.x() * kSub), qRound(p.y() * kSub));
}
// Bounds of records are given in device units.
QRect deviceBounds(const QRect& logicalBounds) {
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
    return QRect(QPoint(l, t), QPoint(r, b));
}

// BITMAPINFOHEADER + bottom-up pixel rows: 24-bit BGR, or 32-bit premultiplied BGRA.
void dib(const QImage& source, bool withAlpha, QByteArray* info, QByteArray* bits) {
    const QImage img = source.convertToFormat(withAlpha ? QImage::Format_ARGB32_Premultiplied
                                                        : QImage::Format_RGB32);
    const int w = img.width(), h = img.height();
    const int bpp = withAlpha ? 32 : 24;
    const int stride = ((w * bpp + 31) / 32) * 4;
    Body bi;
    bi.u32(40);
    bi.i32(w);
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
    bits->fill('\0');
    for (int y = 0; y < h; ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(img.constScanLine(y));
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

}  // namespace

class MetafileEngine : public QPaintEngine {
public:
    explicit MetafileEngine(const MetafileDevice* device)
        : QPaintEngine(QPaintEngine::AllFeatures), m_device(device) {
        record(EMR_SETBKMODE, u32Body(kBkTransparent));
        record(EMR_SETTEXTALIGN, u32Body(kTaBaseline));
        record(EMR_SETPOLYFILLMODE, u32Body(kAlternate));
        record(EMR_SETSTRETCHBLTMODE, u32Body(kColorOnColor));
        record(EMR_SETMAPMODE, u32Body(kMmAnisotropic));
        Body window, viewport;
        window.i32(kSub);
        window.i32(kSub);
        viewport.i32(1);
        viewport.i32(1);
        record(EMR_SETWINDOWEXTEX, window);
        record(EMR_SETVIEWPORTEXTEX, viewport);
    }

    QByteArray bytes() const {
        const QSize size = m_device->size();
        const int dpi = m_device->dpi();
        // The reference device is chosen so that pixels per millimetre come out exact:
        // 5 x dpi pixels are exactly 127 mm.
        const int unitPx = 5 * dpi;
        const int devW = std::max(1, (size.width() + unitPx - 1) / unitPx) * unitPx;
        const int devH = std::max(1, (size.height() + unitPx - 1) / unitPx) * unitPx;
        const int devWmm = devW / unitPx * 127, devHmm = devH / unitPx * 127;

        Body eof;
        eof.u32(0);   // nPalEntries
        eof.u32(16);  // offPalEntries
        eof.u32(20);  // nSizeLast

        const std::uint32_t total = kHeaderSize + std::uint32_t(m_records.size()) + 20;
        Body h;
        h.u32(EMR_HEADER);
        h.u32(kHeaderSize);
        h.rect(QRect(0, 0, size.width(), size.height()));
        h.i32(0);
        h.i32(0);
        h.i32(qRound(size.width() * 2540.0 / dpi));
        h.i32(qRound(size.height() * 2540.0 / dpi));
        h.u32(kEmfSignature);
        h.u32(kEmfVersion);
        h.u32(total);
        h.u32(std::uint32_t(m_count) + 2);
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
        h.i32(devWmm * 1000);
        h.i32(devHmm * 1000);

        QByteArray out = h.data();
        out.append(m_records);
        Body er;
        er.u32(EMR_EOF);
        er.u32(20);
        out.append(er.data());
        out.append(eof.data());
        return out;
    }

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState& st) override {
        const DirtyFlags f = st.state();
        if (f & DirtyTransform)
            m_xf = st.transform();
        if (f & DirtyPen)
            m_pen = st.pen();
        if (f & DirtyBrush)
            m_brush = st.brush();
        if (f & DirtyBrushOrigin)
            m_brushOrigin = st.brushOrigin();
        if (f & DirtyFont)
            m_font = st.font();
        if (f & DirtyOpacity)
            m_opacity = st.opacity();
        if (f & DirtyHints)
            m_hints = st.renderHints();
        if (f & DirtyClipPath) {
            applyClip(st.transform().map(st.clipPath()), st.clipOperation());
        }
        if (f & DirtyClipRegion) {
            QPainterPath p;
            p.addRegion(st.clipRegion());
            applyClip(st.transform().map(p), st.clipOperation());
        }
        if (f & DirtyClipEnabled) {
            m_clipEnabled = st.isClipEnabled();
            m_clipDirty = true;
        }
    }

    void drawPath(const QPainterPath& path) override { drawShape(path, false); }

    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
        if (count <= 0)
            return;
        QPainterPath path;
        path.moveTo(points[0]);
        for (int i = 1; i < count; ++i)
            path.lineTo(points[i]);
        if (mode != PolylineMode)
            path.closeSubpath();
        path.setFillRule(mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
        drawShape(path, mode == PolylineMode);
    }

    void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override {
        drawImage(r, pm.toImage(), sr, Qt::AutoColor);
    }

    void drawImage(const QRectF& r, const QImage& image, const QRectF& sr,
                   Qt::ImageConversionFlags) override {
        if (image.isNull() || r.isEmpty())
            return;
        flushClip();
        const bool axisAligned = m_xf.type() <= QTransform::TxScale && m_xf.m11() > 0 &&
                                 m_xf.m22() > 0 && m_opacity >= 1.0;
        if (axisAligned) {
            const QRect srcRect = sr.toAlignedRect().intersected(image.rect());
            if (srcRect.isEmpty())
                return;
            const QImage src = srcRect == image.rect() ? image : image.copy(srcRect);
            const QRectF dev = m_xf.mapRect(r);
            const QPoint tl = rounded(dev.topLeft()), br = rounded(dev.bottomRight());
            const QRect dest(tl, QSize(br.x() - tl.x(), br.y() - tl.y()));
            if (dest.width() <= 0 || dest.height() <= 0)
                return;
            writeImage(dest, src);
            return;
        }
        rasterFallback(m_xf.mapRect(r), [&](QPainter& p) { p.drawImage(r, image, sr); });
    }

    void drawTextItem(const QPointF& p, const QTextItem& ti) override {
        const QString text = ti.text();
        if (text.isEmpty())
            return;
        const QFont font = ti.font();
        double scale = 1, angle = 0;
        if (!isSimilarity(m_xf, &scale, &angle)) {
            QPainterPath path;
            path.addText(p, font, text);
            fillDevicePath(m_xf.map(path), m_pen.brush());
            return;
        }
        flushClip();
        const double px =
            font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * m_device->dpi() / 72.0;
        FontKey key;
        key.height = -std::max(1, qRound(px * scale * kSub));
        key.escapement = qRound(-angle * 10.0);
        key.weight = std::clamp(int(font.weight()), 1, 1000);
        key.italic = font.italic();
        key.underline = font.underline();
        key.strikeOut = font.strikeOut();
        key.face = font.family().left(31);
        selectFont(key);
        const std::uint32_t textColor = colorRef(m_pen.color());
        if (!m_textColorSet || m_textColor != textColor) {
            record(EMR_SETTEXTCOLOR, u32Body(textColor));
            m_textColor = textColor;
            m_textColorSet = true;
        }

        // Advances of every UTF-16 unit in device units; the second unit of a pair gets 0.
        QFont measured = font;
        const QFontMetricsF fm(measured, m_device);
        QList<std::int32_t> dx;
        dx.reserve(text.size());
        double prevEdge = 0;
        int i = 0;
        while (i < text.size()) {
            const int len = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
            const double edge = fm.horizontalAdvance(text.left(i + len)) * scale * kSub;
            dx.append(qRound(edge) - qRound(prevEdge));
            if (len == 2)
                dx.append(0);
            prevEdge = edge;
            i += len;
        }
        const QPointF ref = m_xf.map(p);
        const QRectF box = m_xf.mapRect(
            QRectF(p.x(), p.y() - fm.ascent(), fm.horizontalAdvance(text), fm.height()));

        const int nChars = int(text.size());
        const std::uint32_t fixed = 76;
        const std::uint32_t strBytes = std::uint32_t((nChars * 2 + 3) / 4 * 4);
        Body b;
        b.rect(box.toAlignedRect().adjusted(0, 0, -1, -1));
        b.u32(kGmCompatible);
        b.f32(float(2540.0 / m_device->dpi()));
        b.f32(float(2540.0 / m_device->dpi()));
        b.i32(qRound(ref.x() * kSub));
        b.i32(qRound(ref.y() * kSub));
        b.u32(std::uint32_t(nChars));
        b.u32(fixed);  // offString, from the record start
        b.u32(0);      // fOptions
        b.rect(QRect(0, 0, 0, 0));
        b.u32(fixed + strBytes);  // offDx
        for (QChar c : text)
            b.u16(c.unicode());
        b.pad4();
        for (std::int32_t d : dx)
            b.i32(d);
        record(EMR_EXTTEXTOUTW, b);
    }

private:
    static Body u32Body(std::uint32_t v) {
        Body b;
        b.u32(v);
        return b;
    }

    void record(std::uint32_t type, const Body& body) {
        Body r;
        r.u32(type);
        const int padded = (body.size() + 3) / 4 * 4;
        r.u32(std::uint32_t(8 + padded));
        r.bytes(body.data());
        r.pad4();
        m_records.append(r.data());
        ++m_count;
    }

    void applyClip(const QPainterPath& devicePath, Qt::ClipOperation op) {
        if (op == Qt::NoClip) {
            m_clip.reset();
        } else if (op == Qt::IntersectClip && m_clip) {
            m_clip = m_clip->intersected(devicePath);
        } else {
            m_clip = devicePath;
        }
        m_clipDirty = true;
    }

    void flushClip() {
        if (!m_clipDirty)
            return;
        m_clipDirty = false;
        Body b;
        if (!m_clipEnabled || !m_clip) {
            b.u32(0);
            b.u32(kRgnCopy);
            record(EMR_EXTSELECTCLIPRGN, b);
            return;
        }
        QRegion region;
        const QRectF br = m_clip->boundingRect();
        QPainterPath asRect;
        asRect.addRect(br);
        if (m_clip->elementCount() <= 5 && (m_clip->subtracted(asRect).isEmpty()) &&
            asRect.subtracted(*m_clip).isEmpty()) {
            region = QRegion(
                QRect(rounded(br.topLeft()), rounded(br.bottomRight())).adjusted(0, 0, -1, -1));
        } else {
            for (const QPolygonF& poly : m_clip->toFillPolygons()) {
                region += QRegion(poly.toPolygon(), m_clip->fillRule());
            }
        }
        const QRect bound = region.boundingRect();
        const int n = region.rectCount();
        b.u32(std::uint32_t(32 + 16 * n));
        b.u32(kRgnCopy);
        b.u32(32);
        b.u32(1);  // RDH_RECTANGLES
        b.u32(std::uint32_t(n));
        b.u32(std::uint32_t(16 * n));
        auto exclusive = [&b](const QRect& r) {
            b.i32(r.left());
            b.i32(r.top());
            b.i32(r.right() + 1);
            b.i32(r.bottom() + 1);
        };
        if (n == 0) {
            b.i32(0);
            b.i32(0);
            b.i32(0);
            b.i32(0);
        } else {
            exclusive(bound);
        }
        for (const QRect& r : region)
            exclusive(r);
        record(EMR_EXTSELECTCLIPRGN, b);
    }

    // A pen EMF can draw as it is: one opaque colour, width scaling by one factor.
    std::optional<PenKey> emfPen() const {
        if (m_pen.style() == Qt::NoPen)
            return std::nullopt;
        if (m_pen.brush().style() != Qt::SolidPattern || m_pen.color().alpha() != 255 ||
            m_opacity < 1.0)
            return std::nullopt;
        double scale = 1;
        if (!m_pen.isCosmetic() && !isSimilarity(m_xf, &scale, nullptr))
            return std::nullopt;
        const double w = m_pen.isCosmetic() ? std::max(1.0, m_pen.widthF())
                                            : std::max(1.0, m_pen.widthF() * scale);
        PenKey key;
        key.width = std::max(1, qRound(w * kSub));
        key.color = colorRef(m_pen.color());
        std::uint32_t style = kPsGeometric;
        // Dashes are written as user styles with the painter's own pattern, so that their
        // lengths come out as QPainter draws them rather than as a reader's stock dashes.
        if (m_pen.style() == Qt::SolidLine) {
            style |= kPsSolid;
        } else {
            style |= kPsUserStyle;
            for (qreal d : m_pen.dashPattern()) {
                key.dashes.push_back(std::uint32_t(std::max(1, qRound(d * w * kSub))));
            }
            if (key.dashes.empty())
                style = kPsGeometric | kPsSolid;
        }
        switch (m_pen.capStyle()) {
            case Qt::SquareCap:
                style |= kPsEndcapSquare;
                break;
            case Qt::RoundCap:
                style |= kPsEndcapRound;
                break;
            default:
                style |= kPsEndcapFlat;
                break;
        }
        switch (m_pen.joinStyle()) {
            case Qt::RoundJoin:
                style |= kPsJoinRound;
                break;
            case Qt::BevelJoin:
                style |= kPsJoinBevel;
                break;
            default:
                style |= kPsJoinMiter;
                break;
        }
        key.style = style;
        return key;
    }

    std::optional<BrushKey> emfBrush(const QBrush& brush) const {
        if (brush.color().alpha() != 255 || m_opacity < 1.0)
            return std::nullopt;
        BrushKey key;
        key.color = colorRef(brush.color());
        if (brush.style() == Qt::SolidPattern) {
            key.style = kBsSolid;
            return key;
        }
        if (auto hatch = hatchOf(brush.style()); hatch && m_xf.isIdentity()) {
            key.style = kBsHatched;
            key.hatch = *hatch;
            return key;
        }
        return std::nullopt;
    }

    void selectPen(const std::optional<PenKey>& key) {
        if (!key) {
            if (m_penSelected != 0)
                record(EMR_SELECTOBJECT, u32Body(kStockNullPen));
            m_penSelected = 0;
            return;
        }
        if (!(m_penMade && *m_penMade == *key)) {
            if (m_penMade) {
                if (m_penSelected == 1)
                    record(EMR_SELECTOBJECT, u32Body(kStockBlackPen));
                record(EMR_DELETEOBJECT, u32Body(kPenSlot));
            }
            Body b;
            b.u32(kPenSlot);
            b.u32(0);
            b.u32(0);
            b.u32(0);
            b.u32(0);
            b.u32(key->style);
            b.i32(key->width);
            b.u32(kBsSolid);
            b.u32(key->color);
            b.u32(0);
            b.u32(std::uint32_t(key->dashes.size()));
            for (std::uint32_t d : key->dashes)
                b.u32(d);
            record(EMR_EXTCREATEPEN, b);
            m_penMade = key;
            m_penSelected = -1;
        }
        if (m_penSelected != 1)
            record(EMR_SELECTOBJECT, u32Body(kPenSlot));
        m_penSelected = 1;
    }

    void selectBrush(const std::optional<BrushKey>& key) {
        if (!key) {
            if (m_brushSelected != 0)
                record(EMR_SELECTOBJECT, u32Body(kStockNullBrush));
            m_brushSelected = 0;
            return;
        }
        if (!(m_brushMade && *m_brushMade == *key)) {
            if (m_brushMade) {
                if (m_brushSelected == 1)
                    record(EMR_SELECTOBJECT, u32Body(kStockNullBrush));
                record(EMR_DELETEOBJECT, u32Body(kBrushSlot));
            }
            Body b;
            b.u32(kBrushSlot);
            b.u32(key->style);
            b.u32(key->color);
            b.u32(key->hatch);
            record(EMR_CREATEBRUSHINDIRECT, b);
            m_brushMade = key;
            m_brushSelected = -1;
        }
        if (m_brushSelected != 1)
            record(EMR_SELECTOBJECT, u32Body(kBrushSlot));
        m_brushSelected = 1;
    }

    void selectFont(const FontKey& key) {
        if (m_fontMade && *m_fontMade == key)
            return;
        if (m_fontMade) {
            record(EMR_SELECTOBJECT, u32Body(kStockSystemFont));
            record(EMR_DELETEOBJECT, u32Body(kFontSlot));
        }
        Body b;
        b.u32(kFontSlot);
        b.i32(key.height);
        b.i32(0);  // width
        b.i32(key.escapement);
        b.i32(key.escapement);  // orientation
        b.i32(key.weight);
        b.u8(key.italic);
        b.u8(key.underline);
        b.u8(key.strikeOut);
        b.u8(1);                                                     // DEFAULT_CHARSET
        b.u8(0);                                                     // out precision
        b.u8(0);                                                     // clip precision
        b.u8(m_hints.testFlag(QPainter::TextAntialiasing) ? 4 : 3);  // antialiased / non-
        b.u8(0);                                                     // pitch and family
        for (int i = 0; i < 32; ++i)
            b.u16(i < key.face.size() ? key.face.at(i).unicode() : 0);
        record(EMR_EXTCREATEFONTINDIRECTW, b);
        record(EMR_SELECTOBJECT, u32Body(kFontSlot));
        m_fontMade = key;
    }

    void setFillMode(Qt::FillRule rule) {
        const std::uint32_t mode = rule == Qt::WindingFill ? kWinding : kAlternate;
        if (mode == m_fillMode)
            return;
        record(EMR_SETPOLYFILLMODE, u32Body(mode));
        m_fillMode = mode;
    }

    struct Sub {
        QList<QPoint> pts;
        bool closed;
    };

    static QList<Sub> subpaths(const QPainterPath& devicePath, bool forceOpen) {
        QList<Sub> out;
        for (const QPolygonF& poly : devicePath.toSubpathPolygons()) {
            Sub s;
            for (const QPointF& p : poly) {
                const QPoint q = logical(p);
                if (s.pts.isEmpty() || s.pts.back() != q)
                    s.pts.append(q);
            }
            if (s.pts.isEmpty())
                continue;
            s.closed = !forceOpen && poly.size() > 2 && poly.first() == poly.last();
            if (s.closed && s.pts.size() > 1 && s.pts.front() == s.pts.back())
                s.pts.removeLast();
            out.append(s);
        }
        return out;
    }

    void writePolys(std::uint32_t single, const QList<Sub>& subs) {
        if (subs.isEmpty())
            return;
        QList<QPoint> all;
        for (const Sub& s : subs)
            all += s.pts;
        Body b;
        b.rect(deviceBounds(boundsOf(all)));
        if (subs.size() == 1 || single == EMR_POLYLINE) {
            for (const Sub& s : subs) {
                Body one;
                one.rect(deviceBounds(boundsOf(s.pts)));
                one.u32(std::uint32_t(s.pts.size()));
                for (const QPoint& p : s.pts) {
                    one.i32(p.x());
                    one.i32(p.y());
                }
                record(single, one);
            }
            return;
        }
        b.u32(std::uint32_t(subs.size()));
        b.u32(std::uint32_t(all.size()));
        for (const Sub& s : subs)
            b.u32(std::uint32_t(s.pts.size()));
        for (const QPoint& p : all) {
            b.i32(p.x());
            b.i32(p.y());
        }
        record(EMR_POLYPOLYGON, b);
    }

    void drawShape(const QPainterPath& userPath, bool polyline) {
        const bool fill = !polyline && m_brush.style() != Qt::NoBrush;
        const bool stroke = m_pen.style() != Qt::NoPen;
        if (!fill && !stroke)
            return;
        flushClip();
        const QPainterPath dev = m_xf.map(userPath);
        const auto pen = stroke ? emfPen() : std::nullopt;
        const auto brush = fill ? emfBrush(m_brush) : std::nullopt;
        QList<Sub> subs = subpaths(dev, polyline);
        if (subs.isEmpty())
            return;

        bool allClosed = true;
        for (const Sub& s : subs)
            allClosed = allClosed && s.closed && s.pts.size() >= 3;

        if (fill && !brush) {
            rasterFallback(dev.boundingRect(), [&](QPainter& p) {
                p.setBrushOrigin(m_brushOrigin);
                p.fillPath(userPath, m_brush);
            });
        }
        if (stroke && !pen) {
            QRectF area = dev.boundingRect();
            const double grow =
                std::max(2.0, m_pen.widthF() * 2 * std::sqrt(std::abs(m_xf.determinant())) + 2);
            rasterFallback(area.adjusted(-grow, -grow, grow, grow),
                           [&](QPainter& p) { p.strokePath(userPath, m_pen); });
        }
        if (!brush && !pen)
            return;

        if (brush && pen && allClosed) {
            setFillMode(dev.fillRule());
            selectPen(pen);
            selectBrush(brush);
            writePolys(EMR_POLYGON, subs);
            return;
        }
        if (brush) {
            QList<Sub> closedSubs;
            for (const Sub& s : subs) {
                if (s.pts.size() >= 3)
                    closedSubs.append(s);
            }
            setFillMode(dev.fillRule());
            selectPen(std::nullopt);
            selectBrush(brush);
            writePolys(EMR_POLYGON, closedSubs);
        }
        if (pen) {
            selectPen(pen);
            selectBrush(std::nullopt);
            QList<Sub> closedSubs, openSubs;
            for (const Sub& s : subs) {
                if (s.pts.size() == 1) {
                    drawDot(s.pts.front(), *pen);
                } else if (s.closed && s.pts.size() >= 3) {
                    closedSubs.append(s);
                } else {
                    openSubs.append(s);
                }
            }
            if (!closedSubs.isEmpty())
                writePolys(EMR_POLYGON, closedSubs);
            if (!openSubs.isEmpty())
                writePolys(EMR_POLYLINE, openSubs);
        }
    }

    // A zero-length stroke (a point) draws nothing in most EMF readers; write it as a
    // square of the pen's width in the pen's colour.
    void drawDot(const QPoint& at, const PenKey& pen) {
        const int w = std::max(1, pen.width);
        const QPoint tl(at.x() - w / 2, at.y() - w / 2);
        selectPen(std::nullopt);
        BrushKey b;
        b.color = pen.color;
        selectBrush(b);
        Sub s{{tl, tl + QPoint(w, 0), tl + QPoint(w, w), tl + QPoint(0, w)}, true};
        writePolys(EMR_POLYGON, {s});
        selectPen(pen);
        selectBrush(std::nullopt);
    }

    void fillDevicePath(const QPainterPath& dev, const QBrush& brush) {
        flushClip();
        const auto key = emfBrush(brush);
        if (!key) {
            rasterFallback(dev.boundingRect(), [&](QPainter& p) {
                p.setTransform(QTransform());
                p.translate(m_fallbackOrigin);
                p.fillPath(dev, brush);
            });
            return;
        }
        QList<Sub> subs;
        for (const Sub& s : subpaths(dev, false)) {
            if (s.pts.size() >= 3)
                subs.append(s);
        }
        setFillMode(dev.fillRule());
        selectPen(std::nullopt);
        selectBrush(key);
        writePolys(EMR_POLYGON, subs);
    }

    // Draws what EMF cannot express into a transparent image at device resolution, with the
    // painter's own transform, and places the image on the page.
    void rasterFallback(const QRectF& deviceArea, const std::function<void(QPainter&)>& draw) {
        flushClip();
        QRect area = deviceArea.toAlignedRect().adjusted(-1, -1, 1, 1);
        area = area.intersected(QRect(QPoint(0, 0), m_device->size()));
        if (m_clipEnabled && m_clip)
            area = area.intersected(m_clip->boundingRect().toAlignedRect());
        if (area.isEmpty())
            return;
        QImage img(area.size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            QPainter p(&img);
            p.setRenderHints(m_hints);
            p.setOpacity(m_opacity);
            m_fallbackOrigin = -QPointF(area.topLeft());
            p.setTransform(m_xf * QTransform::fromTranslate(-area.left(), -area.top()));
            p.setPen(m_pen);
            p.setBrush(m_brush);
            p.setFont(m_font);
            draw(p);
        }
        writeImage(area, img);
    }

    void writeImage(const QRect& dest, const QImage& image) {
        const bool alpha = hasTransparency(image);
        QByteArray info, bits;
        dib(image, alpha, &info, &bits);
        Body b;
        b.rect(dest.adjusted(0, 0, -1, -1));
        if (alpha) {
            const std::uint32_t fixed = 108;
            b.i32(dest.x() * kSub);
            b.i32(dest.y() * kSub);
            b.i32(dest.width() * kSub);
            b.i32(dest.height() * kSub);
            b.u8(0);  // AC_SRC_OVER
            b.u8(0);
            b.u8(255);  // constant alpha
            b.u8(1);    // AC_SRC_ALPHA
            b.i32(0);
            b.i32(0);
            for (float v : {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f})
                b.f32(v);
            b.u32(0);  // background colour
            b.u32(0);  // DIB_RGB_COLORS
            b.u32(fixed);
            b.u32(std::uint32_t(info.size()));
            b.u32(fixed + std::uint32_t(info.size()));
            b.u32(std::uint32_t(bits.size()));
            b.i32(image.width());
            b.i32(image.height());
            b.bytes(info);
            b.bytes(bits);
            record(EMR_ALPHABLEND, b);
            return;
        }
        const std::uint32_t fixed = 80;
        b.i32(dest.x() * kSub);
        b.i32(dest.y() * kSub);
        b.i32(0);
        b.i32(0);
        b.i32(image.width());
        b.i32(image.height());
        b.u32(fixed);
        b.u32(std::uint32_t(info.size()));
        b.u32(fixed + std::uint32_t(info.size()));
        b.u32(std::uint32_t(bits.size()));
        b.u32(0);  // DIB_RGB_COLORS
        b.u32(kSrcCopy);
        b.i32(dest.width() * kSub);
        b.i32(dest.height() * kSub);
        b.bytes(info);
        b.bytes(bits);
        record(EMR_STRETCHDIBITS, b);
    }

    const MetafileDevice* m_device;
    QByteArray m_records;
    int m_count = 0;

    QTransform m_xf;
    QPen m_pen;
    QBrush m_brush;
    QPointF m_brushOrigin;
    QFont m_font;
    qreal m_opacity = 1.0;
    QPainter::RenderHints m_hints;
    std::optional<QPainterPath> m_clip;
    bool m_clipEnabled = false;
    bool m_clipDirty = false;
    QPointF m_fallbackOrigin;

    std::optional<PenKey> m_penMade;
    std::optional<BrushKey> m_brushMade;
    std::optional<FontKey> m_fontMade;
    int m_penSelected = -1;    // 1 our pen, 0 the null pen, -1 the device default
    int m_brushSelected = -1;  // likewise for the brush
    std::uint32_t m_fillMode = kAlternate;
    std::uint32_t m_textColor = 0;
    bool m_textColorSet = false;
};

MetafileDevice::MetafileDevice(QSize size, int dpi)
    : m_size(size.expandedTo(QSize(1, 1))),
      m_dpi(dpi > 0 ? dpi : 96),
      m_engine(std::make_unique<MetafileEngine>(this)) {}

MetafileDevice::~MetafileDevice() = default;

QPaintEngine* MetafileDevice::paintEngine() const {
    return m_engine.get();
}

QByteArray MetafileDevice::toBytes() const {
    return m_engine->bytes();
}

void MetafileDevice::save(const QString& path) const {
    QFile file(path);
    const QByteArray data = toBytes();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size() ||
        !file.flush()) {
        throw ostrel::Error("cannot write the metafile " + path.toStdString() + ": " +
                            file.errorString().toStdString());
    }
}

int MetafileDevice::metric(PaintDeviceMetric metric) const {
    switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            return qRound(m_size.width() * 25.4 / m_dpi);
        case PdmHeightMM:
            return qRound(m_size.height() * 25.4 / m_dpi);
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return m_dpi;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
    }
}

}  // namespace emf
