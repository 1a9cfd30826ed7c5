/*
 * Turns QPainter drawing into enhanced-metafile records. MetafileDevice owns a MetafileEngine, and
 * Qt sends each paint call to that engine, which appends finished records to m_records and counts
 * them. toBytes() passes those records, their count, the page size and the dpi to metafileBytes().
 * Pen, brush and font each live in one fixed object slot. The engine remembers what it last
 * created and selected in each slot, so it writes new create, delete or select records only when
 * something changes. Clip changes are stored and written by flushClip() just before the next
 * drawing. Fills, strokes and images that EMF records cannot express here are painted into an
 * image by rasterFallback() and placed on the page as a bitmap record.
 */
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

#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

#include "platform/core/error.h"
#include "platform/emf/emf_records.h"
#include "platform/emf/metafile_writer_encoding.h"
#include "platform/files/native_name.h"

namespace emf {

using namespace writer;

// Records are built as they are drawn, starting in the constructor, so the records describe the
// painting in call order; bytes() may be called at any time to snapshot what has been drawn so
// far.
class MetafileEngine : public QPaintEngine {
public:
    explicit MetafileEngine(const MetafileDevice* device)
        : QPaintEngine(QPaintEngine::AllFeatures), m_device(device) {
        record(EMR_SETBKMODE, u32Body(kBkTransparent));
        record(EMR_SETTEXTALIGN, u32Body(kTaBaseline));
        record(EMR_SETPOLYFILLMODE, u32Body(kAlternate));
        record(EMR_SETSTRETCHBLTMODE, u32Body(kColorOnColor));
        // Anisotropic mapping with a window extent of kSub and a viewport extent of 1 makes kSub
        // logical units one device pixel, so every coordinate written below is multiplied by kSub
        // to keep fractional positions.
        record(EMR_SETMAPMODE, u32Body(kMmAnisotropic));
        Body window, viewport;
        window.i32(kSub);
        window.i32(kSub);
        viewport.i32(1);
        viewport.i32(1);
        record(EMR_SETWINDOWEXTEX, window);
        record(EMR_SETVIEWPORTEXTEX, viewport);
    }

    // Each call builds a fresh byte array from the records gathered so far, so the engine can keep
    // drawing afterwards.
    QByteArray bytes() const {
        return metafileBytes(m_device->size(), m_device->dpi(), m_records, m_count);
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
        // Clip paths are mapped to device coordinates with the transform in force when the clip is
        // set, so a later transform change does not move the clip.
        if (f & DirtyClipPath) {
            applyClip(st.transform().map(st.clipPath()), st.clipOperation());
        }
        if (f & DirtyClipRegion) {
            QPainterPath p;
            p.addRegion(st.clipRegion());
            applyClip(st.transform().map(p), st.clipOperation());
        }
        // Only the flags change here; flushClip() writes the record at the next drawing.
        if (f & DirtyClipEnabled) {
            m_clipEnabled = st.isClipEnabled();
            m_clipDirty = true;
        }
    }

    void drawPath(const QPainterPath& path) override { drawShape(path, false); }

    // Builds a path from the points. PolylineMode leaves it open and tells drawShape to stroke it
    // without filling; the other modes close it and choose the fill rule.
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
        // Only a pure translate or positive scale at full opacity maps the image onto an upright
        // device rectangle. Flips, rotation, shear or partial opacity go through rasterFallback,
        // which applies the full transform.
        const bool axisAligned = m_xf.type() <= QTransform::TxScale && m_xf.m11() > 0 &&
                                 m_xf.m22() > 0 && m_opacity >= 1.0;
        if (axisAligned) {
            const QRect srcRect = sr.toAlignedRect().intersected(image.rect());
            if (srcRect.isEmpty())
                return;
            const QImage src = srcRect == image.rect() ? image : image.copy(srcRect);
            const QRectF dev = m_xf.mapRect(r);
            // The corners are rounded and the size is taken from them, rather than rounding the
            // size, so images that share an edge in user space also share it in device pixels.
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
        // When the transform is not a uniform scale plus rotation, a font cannot reproduce it, so
        // the glyph outlines are filled as a device-space path with the pen's brush.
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
        // A negative height asks for that character height rather than cell height; the pixel size
        // is scaled by the transform and kSub, and is at least one unit.
        key.height = -std::max(1, qRound(px * scale * kSub));
        // Escapement is in tenths of a degree, with the sign reversed from the transform's angle.
        key.escapement = qRound(-angle * 10.0);
        key.weight = std::clamp(int(font.weight()), 1, 1000);
        key.italic = font.italic();
        key.underline = font.underline();
        key.strikeOut = font.strikeOut();
        // 31 units leave the last of the 32 face-name slots at zero, so the name is always
        // terminated.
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
            // Each advance is the difference of rounded cumulative edges, so rounding errors do
            // not add up: edges 3.4 and 6.8 give 3 and 4, which total 7 as the string does, not 3
            // and 3.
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
        // The 68 body bytes before the string plus the 8-byte record header: bounds 16, mode 4,
        // two scales 8, reference point 8, count 4, string offset 4, options 4, rectangle 16, dx
        // offset 4.
        const std::uint32_t fixed = 76;
        // The string is padded to four bytes: 3 characters take 6 bytes and round to 8, so offDx
        // then points past the padding.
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

    // The stated size includes the 8-byte type and size fields and the padded body: a 13-byte body
    // gives a 24-byte record.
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

    // IntersectClip with no clip yet behaves like ReplaceClip and takes the new path as it is.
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
        // A zero-size region with RGN_COPY selects the default clip, which removes clipping.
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
        // A path with at most five elements that equals its bounding rectangle in both directions
        // is a plain rectangle. It becomes one rectangle from rounded corners, and the -1 turns
        // those exclusive corners into QRect's inclusive ones.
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
        // The region data is a 32-byte header (size, type, rectangle count, rectangle bytes,
        // bounds) followed by 16 bytes for each rectangle; two rectangles give 64.
        b.u32(std::uint32_t(32 + 16 * n));
        b.u32(kRgnCopy);
        b.u32(32);
        b.u32(1);  // RDH_RECTANGLES
        b.u32(std::uint32_t(n));
        b.u32(std::uint32_t(16 * n));
        // QRect keeps inclusive right and bottom edges, while the region format wants exclusive
        // ones, hence the +1.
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
        // A cosmetic pen keeps its width under any transform. Otherwise the transform must scale x
        // and y alike, or one pen width cannot describe the stroke.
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
                // Qt dash lengths are in units of the pen width, so each is multiplied by the
                // width and kSub, with at least one unit for each.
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
        // Hatches are written only under the identity transform, because the pattern would not
        // follow scaling or rotation.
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
        // Before the slot is deleted and refilled, a stock pen is selected if ours was current, so
        // a deleted object is never the one in use. -1 then forces the new pen to be selected.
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
        // Same scheme as selectPen: a stock brush replaces ours before the slot is deleted, and -1
        // forces the reselection.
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
        // A font is always selected once it is created, so there is no selected state to track;
        // the stock font takes its place before the slot is deleted.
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

    // Converts each device subpath to logical points, dropping repeats that rounding creates. A
    // subpath counts as closed when it has more than two points and ends where it starts; that
    // closing point is then dropped, so a closed square keeps its 4 corners.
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
        // One subpath, or any number of open ones, is written as one record each. Several closed
        // subpaths go into a single EMR_POLYPOLYGON so the fill rule sees them together and inner
        // rings cut holes.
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
        // A missing pen or brush here means EMF cannot draw it, and that part is painted by
        // rasterFallback below.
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
            // Strokes reach beyond the path bounds. The margin is twice the pen width times the
            // average scale (the square root of the determinant), plus 2 pixels, and at least 2.
            const double grow =
                std::max(2.0, m_pen.widthF() * 2 * std::sqrt(std::abs(m_xf.determinant())) + 2);
            rasterFallback(area.adjusted(-grow, -grow, grow, grow),
                           [&](QPainter& p) { p.strokePath(userPath, m_pen); });
        }
        if (!brush && !pen)
            return;

        // When both can be drawn natively and every subpath is closed, one record fills and
        // outlines together.
        if (brush && pen && allClosed) {
            setFillMode(dev.fillRule());
            selectPen(pen);
            selectBrush(brush);
            writePolys(EMR_POLYGON, subs);
            return;
        }
        // Otherwise the fill uses the null pen and only subpaths with 3 or more points. The stroke
        // then uses the null brush, single points become dots, and open subpaths become polylines.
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
        // The square is centred on the point; for an odd width such as 3 the top-left is 1 unit up
        // and left.
        const int w = std::max(1, pen.width);
        const QPoint tl(at.x() - w / 2, at.y() - w / 2);
        selectPen(std::nullopt);
        BrushKey b;
        b.color = pen.color;
        selectBrush(b);
        Sub s{{tl, tl + QPoint(w, 0), tl + QPoint(w, w), tl + QPoint(0, w)}, true};
        writePolys(EMR_POLYGON, {s});
        // Restores the pen-selected, null-brush state that drawShape's stroke loop expects for the
        // rest of its subpaths.
        selectPen(pen);
        selectBrush(std::nullopt);
    }

    void fillDevicePath(const QPainterPath& dev, const QBrush& brush) {
        flushClip();
        const auto key = emfBrush(brush);
        if (!key) {
            rasterFallback(dev.boundingRect(), [&](QPainter& p) {
                // The path is already in device coordinates, so the fallback's transform is
                // replaced by a translation by m_fallbackOrigin, which rasterFallback sets before
                // it calls draw.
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
        // One pixel is added on each side for antialiased edges. The area is then cut to the page
        // and to the clip bounds, and an area cut down to nothing draws nothing.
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
            // This must be set before draw() runs, because fillDevicePath's callback reads it.
            m_fallbackOrigin = -QPointF(area.topLeft());
            // The painter's transform followed by a shift to the image origin, so user coordinates
            // land on the same device pixels as the records around the image.
            p.setTransform(m_xf * QTransform::fromTranslate(-area.left(), -area.top()));
            p.setPen(m_pen);
            p.setBrush(m_brush);
            p.setFont(m_font);
            draw(p);
        }
        writeImage(area, img);
    }

    void writeImage(const QRect& dest, const QImage& image) {
        // Images with transparent pixels use EMR_ALPHABLEND with source-over and per-pixel alpha;
        // opaque ones use EMR_STRETCHDIBITS with a plain copy.
        const bool alpha = hasTransparency(image);
        QByteArray info, bits;
        dib(image, alpha, &info, &bits);
        Body b;
        b.rect(dest.adjusted(0, 0, -1, -1));
        if (alpha) {
            // Body fields before the bitmap info, plus the 8-byte record header: bounds 16,
            // destination 16, blend 4, source origin 8, transform 24, colour 4, usage 4, four
            // offset and size fields 16, source size 8.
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
        // Body fields before the bitmap info, plus the 8-byte header: bounds 16, destination
        // origin 8, source origin 8, source size 8, four offset and size fields 16, usage 4,
        // raster op 4, destination size 8.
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
    // Finished records, each already padded to four bytes; m_count is the number of them.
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
    // Start at -1 so the first use always writes a select record.
    int m_penSelected = -1;    // 1 our pen, 0 the null pen, -1 the device default
    int m_brushSelected = -1;  // likewise for the brush
    // Matches the EMR_SETPOLYFILLMODE the constructor writes, so setFillMode skips a repeat.
    std::uint32_t m_fillMode = kAlternate;
    std::uint32_t m_textColor = 0;
    bool m_textColorSet = false;
};

// Sizes below 1×1 are raised to it and a dpi of zero or less becomes 96; the engine is created
// last and writes its setup records at once.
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
    const QByteArray data = toBytes();
    const QByteArray name = files::systemName(path);
    // The system's own reason when a write fails ("File too large"), which Qt's file class
    // does not always pass on.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    // Each write may be partial, so the loop continues from what has been written. An interrupted
    // write is retried, and the first error stops it.
    int err = fd < 0 ? errno : 0;
    for (qsizetype done = 0; err == 0 && done < data.size();) {
        const ssize_t n = ::write(fd, data.constData() + done, std::size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            err = errno;
        else
            done += n;
    }
    // An error from close counts only when nothing failed earlier, and EINTR from close is not
    // reported.
    if (fd >= 0 && ::close(fd) != 0 && err == 0 && errno != EINTR)
        err = errno;
    if (err != 0) {
        throw ostrel::Error("cannot write the metafile " + name.toStdString() + ": " +
                            std::strerror(err));
    }
}

int MetafileDevice::metric(PaintDeviceMetric metric) const {
    switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            // Millimetres follow from the pixels and dpi: 800 pixels at 96 dpi is 211.67, reported
            // as 212.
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
