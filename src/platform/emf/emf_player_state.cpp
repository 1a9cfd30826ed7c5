// The player's device context: the page and world transforms, the clip, the object table
// with its stock objects, and the pen and brush that the painter gets from them.
//
// Quirks of old writers: some count their object handles one short (the table grows, with
// a warning); some select objects they have deleted or never made (ignored, with a warning).
// Pattern and brush styles of CREATEBRUSHINDIRECT that need a bitmap draw solid.

#include <QPainterPath>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/emf/emf_player_state.h"

namespace emf::detail {

void Player::warn(const QString& text) {
    // Warnings are capped at 200, so a file that repeats a fault cannot grow the list without
    // bound.
    if (m_result.warnings.size() < 200)
        m_result.warnings << text;
}

void Player::warnOnce(const QString& key, const QString& text) {
    // m_warnCounts counts each key's occurrences, and only the first one reaches warn.
    if (m_warnCounts[key]++ == 0)
        warn(text);
}

// ---------------------------------------------------------------------------- transforms

QTransform Player::pageTransform() const {
    // In the default case, one logical unit is one pixel. The metric modes scale by millimetres
    // per unit times pixels per millimetre and negate y, because in those modes y grows upward.
    // For example, MM_HIMETRIC at 4 px/mm gives sx = 0.04 and sy = -0.04.
    double sx = 1;
    double sy = 1;
    auto metric = [&](double mmPerUnit) {
        sx = mmPerUnit * m_pxPerMmX;
        sy = -mmPerUnit * m_pxPerMmY;
    };
    switch (m_dc.mapMode) {
        case MM_LOMETRIC:
            metric(0.1);
            break;
        case MM_HIMETRIC:
            metric(0.01);
            break;
        case MM_LOENGLISH:
            metric(0.254);
            break;
        case MM_HIENGLISH:
            metric(0.0254);
            break;
        case MM_TWIPS:
            // A twip is 1/1440 inch, and an inch is 25.4 mm.
            metric(25.4 / 1440);
            break;
        case MM_ISOTROPIC:
        case MM_ANISOTROPIC: {
            // A zero window extent counts as 1, so the division below cannot divide by zero.
            const double wx = m_dc.windowExt.width() ? m_dc.windowExt.width() : 1;
            const double wy = m_dc.windowExt.height() ? m_dc.windowExt.height() : 1;
            sx = m_dc.viewportExt.width() / wx;
            sy = m_dc.viewportExt.height() / wy;
            if (m_dc.mapMode == MM_ISOTROPIC) {
                // Isotropic mapping gives both axes the smaller magnitude and keeps each axis's
                // sign; for example, sx = 2 and sy = -3 become 2 and -2.
                const double m = std::min(std::abs(sx), std::abs(sy));
                sx = std::copysign(m, sx);
                sy = std::copysign(m, sy);
            }
            break;
        }
        default:
            break;
    }
    // This maps the window origin onto the viewport origin: x' = viewportOrg.x + (x - windowOrg.x)
    // * sx, and likewise for y.
    return QTransform(sx, 0, 0, sy, m_dc.viewportOrg.x() - m_dc.windowOrg.x() * sx,
                      m_dc.viewportOrg.y() - m_dc.windowOrg.y() * sy);
}

const QTransform& Player::full() {
    if (!m_fullValid) {
        // QTransform products apply the left factor first, so a point goes through the world
        // transform, then the page transform, then m_base. The result is cached until m_fullValid
        // is cleared.
        m_full = m_dc.world * pageTransform() * m_base;
        m_fullValid = true;
        // The painter may still hold the old product. Dropping Logical to Unknown makes the next
        // usePainterLogical set the new one.
        if (m_painterXform == PainterXform::Logical)
            m_painterXform = PainterXform::Unknown;
    }
    return m_full;
}

void Player::usePainterLogical() {
    // full() is called before the test because recomputing it can reset m_painterXform.
    const QTransform& t = full();
    if (m_painterXform != PainterXform::Logical) {
        m_p.setTransform(t);
        m_painterXform = PainterXform::Logical;
    }
}

void Player::usePainterTarget() {
    if (m_painterXform != PainterXform::Target) {
        // Target means the caller's transform, in which the clip is kept.
        m_p.setTransform(m_caller);
        m_painterXform = PainterXform::Target;
    }
}

// ------------------------------------------------------------------------------ clipping

void Player::applyClip() {
    // The clip is stored in target coordinates, so the painter switches to the caller's transform
    // first. The rectangle form is used whenever one is known.
    usePainterTarget();
    if (m_dc.clipRect)
        m_p.setClipRect(*m_dc.clipRect, Qt::ReplaceClip);
    else
        m_p.setClipPath(m_dc.clip, Qt::ReplaceClip);
}

void Player::setClip(const QPainterPath& path, std::optional<QRectF> rect) {
    m_dc.clip = path;
    m_dc.clipRect = rect;
    applyClip();
}

void Player::combineClip(const QPainterPath& targetPath, std::optional<QRectF> targetRect,
                         std::uint32_t mode) {
    QPainterPath cur = m_dc.clip;
    switch (mode) {
        case RGN_AND:
            // The intersection of two rectangles is still a rectangle, so the rectangle form is
            // kept for the next combine.
            if (m_dc.clipRect && targetRect) {
                const QRectF r = m_dc.clipRect->intersected(*targetRect);
                QPainterPath p;
                p.addRect(r);
                setClip(p, r);
            } else {
                setClip(cur.intersected(targetPath), std::nullopt);
            }
            return;
        case RGN_OR:
            // OR and XOR can grow the clip, so their result is cut to m_initialClip. AND and DIFF
            // can only shrink it.
            setClip(cur.united(targetPath).intersected(m_initialClip), std::nullopt);
            return;
        case RGN_XOR: {
            QPainterPath x = cur.united(targetPath).subtracted(cur.intersected(targetPath));
            setClip(x.intersected(m_initialClip), std::nullopt);
            return;
        }
        case RGN_DIFF:
            setClip(cur.subtracted(targetPath), std::nullopt);
            return;
        case RGN_COPY:
        default:
            // COPY replaces the clip but never beyond the initial clip, and unknown modes act as
            // COPY.
            if (targetRect) {
                const QRectF r = m_initialClipRect.intersected(*targetRect);
                QPainterPath p;
                p.addRect(r);
                setClip(p, r);
            } else {
                setClip(targetPath.intersected(m_initialClip), std::nullopt);
            }
            return;
    }
}

// Reads a header followed by count rectangles and applies map to the result. When singleRect is
// given, it receives the mapped rectangle if the region is one rectangle and map keeps rectangles
// axis-aligned.
QPainterPath Player::regionPath(const Cursor& r, std::size_t offset, std::size_t size,
                                QTransform map, std::optional<QRectF>* singleRect) {
    const Cursor rgn = r.sub(offset, size);
    const std::uint32_t count = rgn.u32leAt(kRgnDataCountOffset);
    // min covers a size smaller than the header, so the subtraction cannot wrap.
    if (count > (size - std::min<std::size_t>(size, kRgnDataHeaderSize)) / kRectLSize)
        throw ostrel::Error(r.context() + ": region holds " + std::to_string(count) +
                            " rectangles, more than its size");
    QRegion region;
    std::vector<QRect> rects;
    rects.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = kRgnDataHeaderSize + std::size_t(i) * kRectLSize;
        // Coordinates beyond any page are cut to a range whose widths and heights stay
        // within an int, as QRect and QRegion compute them.
        static constexpr int kFar = 1 << 28;
        auto bounded = [](std::int32_t v) { return std::clamp(v, -kFar, kFar); };
        const int l = bounded(rgn.i32leAt(at + kRectLLeft)),
                  t = bounded(rgn.i32leAt(at + kRectLTop)),
                  rr = bounded(rgn.i32leAt(at + kRectLRight)),
                  b = bounded(rgn.i32leAt(at + kRectLBottom));
        // Empty or inverted rectangles are dropped. A QRect built from two corners includes both,
        // so subtracting 1 keeps the record's right and bottom exclusive; for example, (0,0,10,5)
        // becomes a 10x5 QRect.
        if (rr > l && b > t)
            rects.emplace_back(QPoint(l, t), QPoint(rr - 1, b - 1));
    }
    region.setRects(rects.data(), int(rects.size()));
    QPainterPath p;
    p.addRegion(region);
    if (singleRect) {
        singleRect->reset();
        // Types up to TxScale cover none, translate and scale, which keep a rectangle
        // axis-aligned.
        if (rects.size() == 1 && map.type() <= QTransform::TxScale)
            *singleRect = map.mapRect(QRectF(rects.front().left(), rects.front().top(),
                                             rects.front().width(), rects.front().height()));
    }
    return map.map(p);
}

// ------------------------------------------------------------------------------- objects

std::shared_ptr<const GdiObject> Player::stock(std::uint32_t index) {
    // Indices from 20 up return null. Stock objects are built on first use and cached in m_stock,
    // so repeated selects share one object.
    if (index >= 20)
        return nullptr;
    if (m_stock[index])
        return m_stock[index];
    auto o = std::make_shared<GdiObject>();
    // Each helper fills the single object o and sets its kind.
    auto brush = [&](QColor c, std::uint32_t style = BS_SOLID) {
        o->kind = GdiObject::Brush;
        o->brush.style = style;
        o->brush.color = c;
    };
    auto pen = [&](QColor c, std::uint32_t style = PS_SOLID) {
        o->kind = GdiObject::Pen;
        o->pen.style = style;
        o->pen.color = c;
    };
    auto font = [&](const QString& face, int height, int weight, int pitch) {
        o->kind = GdiObject::Font;
        o->font = std::make_shared<FontObj>();
        o->font->face = face;
        o->font->height = height;
        o->font->weight = weight;
        o->font->pitchAndFamily = pitch;
    };
    switch (index) {
        case WHITE_BRUSH:
            brush(Qt::white);
            break;
        case LTGRAY_BRUSH:
            brush(QColor(192, 192, 192));
            break;
        case GRAY_BRUSH:
            brush(QColor(128, 128, 128));
            break;
        case DKGRAY_BRUSH:
            brush(QColor(64, 64, 64));
            break;
        case BLACK_BRUSH:
            brush(Qt::black);
            break;
        case NULL_BRUSH:
            // The colour is kept, but BS_NULL makes qbrush return NoBrush.
            brush(Qt::black, BS_NULL);
            break;
        // The DC brush and DC pen get fixed colours here: white for the brush, black for the pen.
        case DC_BRUSH:
            brush(Qt::white);
            break;
        case WHITE_PEN:
            pen(Qt::white);
            break;
        case BLACK_PEN:
            pen(Qt::black);
            break;
        case NULL_PEN:
            pen(Qt::black, PS_NULL);
            break;
        case DC_PEN:
            pen(Qt::black);
            break;
        case OEM_FIXED_FONT:
        case ANSI_FIXED_FONT:
        case SYSTEM_FIXED_FONT:
            font(QStringLiteral("Courier New"), 12, 400, 1);
            break;
        case ANSI_VAR_FONT:
        case DEFAULT_GUI_FONT:
            font(QStringLiteral("MS Sans Serif"), -11, 400, 2);
            break;
        case SYSTEM_FONT:
        case DEVICE_DEFAULT_FONT:
            font(QStringLiteral("System"), 16, 700, 2);
            break;
        case DEFAULT_PALETTE:
            o->kind = GdiObject::Palette;
            break;
        // Indices below 20 without a case return null and are not cached.
        default:
            return nullptr;
    }
    m_stock[index] = o;
    return o;
}

void Player::store(std::uint32_t handle, std::shared_ptr<GdiObject> obj) {
    // Handle 0 is always refused. A handle past the table's end grows the table, up to 0xFFFF, and
    // warns once per run.
    if (handle == 0 || handle >= m_objects.size()) {
        // Some writers count their handles one short; grow within reason instead of failing.
        if (handle == 0 || handle > 0xFFFF)
            throw ostrel::Error("object handle " + std::to_string(handle) + " is not valid");
        warnOnce(QStringLiteral("handles"),
                 QStringLiteral("record %1: object handle %2 beyond the header's %3 handles")
                     .arg(m_recordIndex)
                     .arg(handle)
                     .arg(m_objects.size()));
        m_objects.resize(handle + 1);
    }
    // Replacing a slot does not release an object still selected into m_dc, which holds its own
    // shared_ptr.
    m_objects[handle] = std::move(obj);
}

std::shared_ptr<const GdiObject> Player::object(std::uint32_t handle) {
    // The stock flag bit marks stock indices and is cleared before the lookup.
    if (handle & kStockObjectFlag)
        return stock(handle & ~kStockObjectFlag);
    if (handle < m_objects.size())
        return m_objects[handle];
    // Out-of-range handles give null, and so do empty slots.
    return nullptr;
}

std::vector<QRgb> Player::currentPalette() const {
    // The selected palette is used only if it is a palette that has colours; otherwise the default
    // list is returned.
    if (m_dc.palette && m_dc.palette->kind == GdiObject::Palette &&
        !m_dc.palette->palette.colors.empty())
        return m_dc.palette->palette.colors;
    // The 20 static colours of the default palette.
    static const std::vector<QRgb> def = {
        qRgb(0, 0, 0),       qRgb(128, 0, 0),     qRgb(0, 128, 0),     qRgb(128, 128, 0),
        qRgb(0, 0, 128),     qRgb(128, 0, 128),   qRgb(0, 128, 128),   qRgb(192, 192, 192),
        qRgb(192, 220, 192), qRgb(166, 202, 240), qRgb(255, 251, 240), qRgb(160, 160, 164),
        qRgb(128, 128, 128), qRgb(255, 0, 0),     qRgb(0, 255, 0),     qRgb(255, 255, 0),
        qRgb(0, 0, 255),     qRgb(255, 0, 255),   qRgb(0, 255, 255),   qRgb(255, 255, 255)};
    return def;
}

// ------------------------------------------------------------------------------ painting

QPen Player::qpen() {
    const GdiObject* o = m_dc.pen.get();
    // With no usable pen, a black pen of width 0 is returned; in Qt, width 0 draws one device
    // pixel.
    if (!o || o->kind != GdiObject::Pen)
        return QPen(Qt::black, 0);
    const PenObj& pe = o->pen;
    const std::uint32_t style = pe.style & PS_STYLE_MASK;
    if (style == PS_NULL)
        return QPen(Qt::NoPen);
    QPen pen(pe.color);
    const double scale = fullScale();
    // A pen is thin if it is cosmetic, has no width, or would be narrower than a pixel once
    // scaled. For example, width 3 at a scale of 0.2 gives 0.6, so it is thin.
    const bool thin = pe.cosmetic || pe.width <= 0 || pe.width * scale < 1.0;
    double unit;  // pen width in the painter's logical units
    if (thin) {
        pen.setCosmetic(true);
        // A cosmetic width is in device pixels, at least 1 and scaled by m_baseScale.
        pen.setWidthF(std::max(1.0, m_baseScale));
        // unit = 1 makes user dash lengths pass through unchanged for thin pens.
        unit = 1;
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
    } else {
        pen.setWidthF(pe.width);
        unit = pe.width;
        switch (pe.style & PS_ENDCAP_MASK) {
            case PS_ENDCAP_SQUARE:
                pen.setCapStyle(Qt::SquareCap);
                break;
            case PS_ENDCAP_FLAT:
                pen.setCapStyle(Qt::FlatCap);
                break;
            default:
                pen.setCapStyle(Qt::RoundCap);
                break;
        }
        switch (pe.style & PS_JOIN_MASK) {
            case PS_JOIN_BEVEL:
                pen.setJoinStyle(Qt::BevelJoin);
                break;
            case PS_JOIN_MITER:
                pen.setJoinStyle(Qt::MiterJoin);
                // The miter limit is halved and clamped to 0.5..50; for example, 10 becomes 5.
                pen.setMiterLimit(std::clamp(m_dc.miterLimit / 2, 0.5, 50.0));
                break;
            default:
                pen.setJoinStyle(Qt::RoundJoin);
                break;
        }
    }
    // Dash patterns are in units of the pen width; cosmetic ones follow the screen's pixels.
    auto dashes = [&](std::initializer_list<qreal> cosmetic,
                      std::initializer_list<qreal> geometric) {
        // Cosmetic patterns count in pixels and geometric ones in pen widths.
        QList<qreal> d(thin ? cosmetic : geometric);
        pen.setDashPattern(d);
    };
    switch (style) {
        case PS_DASH:
            dashes({18, 6}, {3, 1});
            break;
        case PS_DOT:
            dashes({3, 3}, {1, 1});
            break;
        case PS_ALTERNATE:
            dashes({1, 1}, {1, 1});
            break;
        case PS_DASHDOT:
            dashes({9, 6, 3, 6}, {3, 1, 1, 1});
            break;
        case PS_DASHDOTDOT:
            dashes({9, 3, 3, 3, 3, 3}, {3, 1, 1, 1, 1, 1});
            break;
        case PS_USERSTYLE:
            if (!pe.userDashes.empty()) {
                QList<qreal> d;
                for (qreal v : pe.userDashes)
                    d << std::max<qreal>(v / (unit > 0 ? unit : 1), 0.01);
                if (d.size() % 2)
                    d << d.back();
                pen.setDashPattern(d);
            }
            break;
        default:
            break;
    }
    return pen;
}

QBrush Player::qbrush(const GdiObject* o) {
    // With no usable brush, white is painted.
    if (!o || o->kind != GdiObject::Brush)
        return QBrush(Qt::white);
    const BrushObj& b = o->brush;
    switch (b.style) {
        case BS_NULL:
            return QBrush(Qt::NoBrush);
        case BS_HATCHED: {
            // HS_HORIZONTAL and unknown hatch codes draw horizontal lines.
            Qt::BrushStyle s = Qt::HorPattern;
            switch (b.hatch) {
                case HS_VERTICAL:
                    s = Qt::VerPattern;
                    break;
                case HS_FDIAGONAL:
                    s = Qt::FDiagPattern;
                    break;
                case HS_BDIAGONAL:
                    s = Qt::BDiagPattern;
                    break;
                case HS_CROSS:
                    s = Qt::CrossPattern;
                    break;
                case HS_DIAGCROSS:
                    s = Qt::DiagCrossPattern;
                    break;
                default:
                    break;
            }
            QBrush br(b.color, s);
            // Hatches are spaced in device pixels, whatever the mapping.
            br.setTransform(QTransform::fromScale(m_baseScale, m_baseScale) * m_caller *
                            m_p.transform().inverted());
            return br;
        }
        case BS_PATTERN:
        case BS_DIBPATTERN:
        case BS_DIBPATTERNPT:
            if (!b.pattern.isNull()) {
                QImage img = b.pattern;
                if (b.mono) {
                    // Converting to an indexed image lets colours be rewritten through the colour
                    // table.
                    img = img.convertToFormat(QImage::Format_Indexed8);
                    if (img.colorCount() >= 2) {
                        // A monochrome pattern paints text colour for 0 bits, background for 1.
                        const QRgb c0 = img.color(0);
                        // Entries equal to colour 0 become the text colour, and all others become
                        // the background colour.
                        for (int i = 0; i < img.colorCount(); ++i)
                            img.setColor(
                                i, img.color(i) == c0 ? m_dc.textColor.rgb() : m_dc.bkColor.rgb());
                    }
                }
                QBrush br(img);
                br.setTransform(QTransform::fromScale(m_baseScale, m_baseScale) * m_caller *
                                m_p.transform().inverted());
                return br;
            }
            // A pattern brush without an image paints its colour, which createPatternBrush sets to
            // black.
            return QBrush(b.color);
        default:
            return QBrush(b.color);
    }
}

bool Player::setRop2() {
    // It returns false only for R2_NOP, meaning draw nothing. Unsupported modes, or no raster
    // operations, draw as plain copies.
    if (m_dc.rop2 == R2_COPYPEN)
        return true;
    if (m_dc.rop2 == R2_NOP)
        return false;
    if (!m_rasterOps)
        return true;
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    switch (m_dc.rop2) {
        case R2_XORPEN:
            mode = QPainter::RasterOp_SourceXorDestination;
            break;
        case R2_MASKPEN:
            mode = QPainter::RasterOp_SourceAndDestination;
            break;
        case R2_MERGEPEN:
            mode = QPainter::RasterOp_SourceOrDestination;
            break;
        case R2_NOT:
            mode = QPainter::RasterOp_NotDestination;
            break;
        default:
            return true;
    }
    m_p.setCompositionMode(mode);
    // The flag tells restoreComposition that the mode must be put back.
    m_compositionChanged = true;
    return true;
}

void Player::restoreComposition() {
    if (m_compositionChanged) {
        m_p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // Opacity is reset together with the mode.
        m_p.setOpacity(1.0);
        m_compositionChanged = false;
    }
}

void Player::drawShape(const QPainterPath& logicalIn, bool fill, bool stroke) {
    if (!setRop2())
        return;
    QPainterPath logical = logicalIn;
    // The input is const, so a copy takes the fill rule from the polygon fill mode.
    logical.setFillRule(m_dc.polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    usePainterLogical();
    if (fill && m_dc.brush) {
        const GdiObject* bo = m_dc.brush.get();
        // A hatched brush on an opaque background fills the background colour first, then the
        // hatch lines over it.
        if (bo->kind == GdiObject::Brush && bo->brush.style == BS_HATCHED && m_dc.bkMode == OPAQUE)
            m_p.fillPath(logical, m_dc.bkColor);
        QBrush b = qbrush(bo);
        if (b.style() != Qt::NoBrush)
            m_p.fillPath(logical, b);
    }
    if (stroke) {
        QPen pen = qpen();
        if (pen.style() != Qt::NoPen) {
            // A styled pen on an opaque background first strokes solid in the background colour,
            // so the gaps show that colour.
            if (pen.style() != Qt::SolidLine && m_dc.bkMode == OPAQUE) {
                QPen gap = pen;
                gap.setStyle(Qt::SolidLine);
                gap.setColor(m_dc.bkColor);
                m_p.strokePath(logical, gap);
            }
            m_p.strokePath(logical, pen);
        }
    }
    // The composition is reset after every shape, so a raster operation does not carry over to
    // other drawing.
    restoreComposition();
}

void Player::addToPathOrDraw(const QPainterPath& logical, bool closedShape) {
    if (m_inPath) {
        // Inside a path bracket, shapes are stored already mapped by full(). Setting
        // m_pathNeedsMove makes the next TO record begin a new figure instead of joining this
        // shape.
        m_path.addPath(full().map(logical));
        m_pathNeedsMove = true;
        return;
    }
    drawShape(logical, closedShape, true);
}

void Player::continuePathFigure() {
    // A new figure starts at the current position when the last shape was a closed add or the path
    // is empty.
    if (m_pathNeedsMove || m_path.elementCount() == 0)
        m_path.moveTo(full().map(m_dc.curPos));
    m_pathNeedsMove = false;
}

// ------------------------------------------------------------------------------- creation

void Player::createPen(const Cursor& r, bool extended) {
    auto o = std::make_shared<GdiObject>();
    o->kind = GdiObject::Pen;
    const std::uint32_t handle = r.u32leAt(kObjectHandle);
    // For a plain pen, the width is the x of a POINTL. Widths up to 1 are cosmetic, and wider pens
    // lose their type bits.
    if (!extended) {
        o->pen.style = r.u32leAt(kPenStyle);
        o->pen.width = r.i32leAt(kPenWidth + kPointLX);
        o->pen.color = colorRef(r.u32leAt(kPenColor));
        o->pen.cosmetic = o->pen.width <= 1;
        if (o->pen.width > 1)
            o->pen.style &= ~PS_TYPE_MASK;
    } else {
        o->pen.style = r.u32leAt(kExtPenStyle);
        o->pen.width = r.u32leAt(kExtPenWidth);
        // An extended pen is cosmetic unless its type is geometric.
        o->pen.cosmetic = (o->pen.style & PS_TYPE_MASK) != PS_GEOMETRIC;
        const std::uint32_t brushStyle = r.u32leAt(kExtPenBrushStyle);
        o->pen.color = colorRef(r.u32leAt(kExtPenColor));
        // A pen whose brush is BS_NULL draws nothing, so it becomes a null style.
        if (brushStyle == BS_NULL)
            o->pen.style = (o->pen.style & ~PS_STYLE_MASK) | PS_NULL;
        const std::uint32_t entries = r.u32leAt(kExtPenEntryCount);
        if ((o->pen.style & PS_STYLE_MASK) == PS_USERSTYLE) {
            // Entries are checked against the record before any are read, and at most 64 are kept.
            if (entries > (r.size() - kExtPenEntries) / kExtPenEntrySize)
                throw ostrel::Error(r.context() + ": pen style entries exceed the record");
            for (std::uint32_t i = 0; i < std::min<std::uint32_t>(entries, 64); ++i)
                o->pen.userDashes.push_back(
                    r.u32leAt(kExtPenEntries + std::size_t(i) * kExtPenEntrySize));
        }
    }
    store(handle, o);
}

void Player::createBrush(const Cursor& r) {
    auto o = std::make_shared<GdiObject>();
    o->kind = GdiObject::Brush;
    o->brush.style = r.u32leAt(kBrushStyle);
    o->brush.color = colorRef(r.u32leAt(kBrushColor));
    o->brush.hatch = r.u32leAt(kBrushHatch);
    if (o->brush.style == BS_PATTERN || o->brush.style == BS_DIBPATTERN ||
        o->brush.style == BS_DIBPATTERNPT)
        o->brush.style = BS_SOLID;
    store(r.u32leAt(kObjectHandle), o);
}

void Player::createPatternBrush(const Cursor& r, bool mono) {
    auto o = std::make_shared<GdiObject>();
    o->kind = GdiObject::Brush;
    o->brush.style = BS_DIBPATTERNPT;
    o->brush.color = Qt::black;
    const DibSource src = dibSourceAt(r, kPatternBrushDib, kPatternBrushUsage);
    // If decoding fails, the brush is still stored with no pattern, so selects succeed and qbrush
    // paints it solid black.
    try {
        DecodedDib dib = decodeDib(r, src, currentPalette());
        o->brush.pattern = dib.image;
        o->brush.mono = mono;
    } catch (const ostrel::Error& e) {
        warn(QStringLiteral("record %1: pattern brush without a usable bitmap: %2")
                 .arg(m_recordIndex)
                 .arg(QString::fromStdString(e.what())));
    }
    store(r.u32leAt(kObjectHandle), o);
}

void Player::createFont(const Cursor& r) {
    auto o = std::make_shared<GdiObject>();
    o->kind = GdiObject::Font;
    o->font = std::make_shared<FontObj>();
    FontObj& f = *o->font;
    constexpr std::size_t lf = kFontLogFont;
    f.height = r.i32leAt(lf + kLogFontHeight);
    f.width = r.i32leAt(lf + kLogFontWidth);
    f.escapement = r.i32leAt(lf + kLogFontEscapement);
    f.weight = r.i32leAt(lf + kLogFontWeight);
    f.italic = r.u8At(lf + kLogFontItalic);
    f.underline = r.u8At(lf + kLogFontUnderline);
    f.strikeOut = r.u8At(lf + kLogFontStrikeOut);
    f.charSet = r.u8At(lf + kLogFontCharSet);
    f.pitchAndFamily = r.u8At(lf + kLogFontPitchAndFamily);
    // The face name stops at a NUL, at kLogFontFaceChars characters, or at the end of the record.
    for (std::uint32_t i = 0; i < kLogFontFaceChars; ++i) {
        const std::size_t at = lf + kLogFontFaceOffset + std::size_t(i) * sizeof(char16_t);
        if (at + sizeof(char16_t) > r.size())
            break;
        const char16_t c = r.u16leAt(at);
        if (!c)
            break;
        f.face += QChar(c);
    }
    // INT32_MIN has no positive counterpart in a 32-bit int, so it becomes 0.
    if (f.height == INT32_MIN)
        f.height = 0;
    store(r.u32leAt(kObjectHandle), o);
}

void Player::createPalette(const Cursor& r) {
    auto o = std::make_shared<GdiObject>();
    o->kind = GdiObject::Palette;
    // The count is 16 bits and is checked against the record before any entry is read.
    const std::uint32_t n = r.u16leAt(kPaletteCount);
    if (n > (r.size() - kPaletteEntries) / kPaletteEntrySize)
        throw ostrel::Error(r.context() + ": palette entries exceed the record");
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::size_t at = kPaletteEntries + std::size_t(i) * kPaletteEntrySize;
        o->palette.colors.push_back(qRgb(r.u8At(at + kPaletteEntryRed),
                                         r.u8At(at + kPaletteEntryGreen),
                                         r.u8At(at + kPaletteEntryBlue)));
    }
    store(r.u32leAt(kObjectHandle), o);
}

void Player::selectObject(std::uint32_t handle) {
    auto o = object(handle);
    // A missing handle leaves the device context unchanged and warns once per run.
    if (!o) {
        warnOnce(QStringLiteral("select"),
                 QStringLiteral("record %1: selects object %2, which does not exist")
                     .arg(m_recordIndex)
                     .arg(handle));
        return;
    }
    // The object's kind decides which slot it fills; other kinds are ignored.
    switch (o->kind) {
        case GdiObject::Pen:
            m_dc.pen = o;
            break;
        case GdiObject::Brush:
            m_dc.brush = o;
            break;
        case GdiObject::Font:
            m_dc.font = o;
            break;
        case GdiObject::Palette:
            m_dc.palette = o;
            break;
        default:
            break;
    }
}

}  // namespace emf::detail
