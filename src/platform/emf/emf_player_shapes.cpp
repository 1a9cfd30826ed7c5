// Lines, curves, filled shapes, regions and gradients of the player.
//
// Supported: the poly records in 32- and 16-bit forms, POLYDRAW, the box records (ellipse,
// rectangle, rounded rectangle), arcs, chords and pies in either direction, ANGLEARC, the
// region records and rectangle and triangle gradients. Not supported: triangle gradients
// are filled with the mean of their corners' colours, not shaded.
//
// Quirks of old writers: a POLYBEZIER(TO) whose points do not make whole segments draws the
// whole ones and leaves the rest; point counts beyond the record are refused.

#include <QLinearGradient>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/emf/emf_player_state.h"

namespace emf::detail {

// -------------------------------------------------------------------------- lines and curves

std::vector<QPointF> Player::readPoints(Cursor& c, std::uint32_t count, bool small) {
    // Each point is either a 16-bit or a 32-bit pair. The count is checked by dividing the bytes
    // left by the point size, so a huge count cannot overflow a multiplication. For example, if
    // each point takes 4 bytes and 36 bytes remain, 36 / 4 = 9, and a count of 10 is refused.
    const std::size_t each = small ? kPointSSize : kPointLSize;
    if (count > c.remaining() / each)
        throw ostrel::Error(c.context() + ": " + std::to_string(count) +
                            " points do not fit the record");
    std::vector<QPointF> pts;
    pts.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (small) {
            // x is read into a local first so that the two reads happen in a fixed order; the
            // order in which emplace_back's arguments are evaluated is unspecified.
            const double x = c.readI16le();
            pts.emplace_back(x, c.readI16le());
        } else {
            const double x = c.readI32le();
            pts.emplace_back(x, c.readI32le());
        }
    }
    return pts;
}

void Player::polyRecord(std::uint32_t type, const Cursor& r) {
    Cursor c = r;
    c.seek(kPolyCount);
    const std::uint32_t count = c.readU32le();
    // The 16-bit record codes run parallel to the 32-bit ones, starting at EMR_POLYBEZIER16.
    const bool small = type >= EMR_POLYBEZIER16;
    const std::vector<QPointF> pts = readPoints(c, count, small);
    // Subtracting the distance between the two Bezier codes maps a 16-bit code to its 32-bit twin,
    // for example EMR_POLYLINE16 to EMR_POLYLINE, so one switch serves both forms.
    const std::uint32_t base = small ? type - (EMR_POLYBEZIER16 - EMR_POLYBEZIER) : type;
    // Points are read and checked before this test. A count of zero draws nothing and, for the TO
    // forms, leaves the current position where it was.
    if (pts.empty())
        return;
    QPainterPath path;
    switch (base) {
        // Polygons are closed and passed as closed shapes, so outside a path they are both filled
        // and stroked.
        case EMR_POLYGON:
            path.addPolygon(QPolygonF(QList<QPointF>(pts.begin(), pts.end())));
            path.closeSubpath();
            addToPathOrDraw(path, true);
            return;
        case EMR_POLYLINE:
            path.addPolygon(QPolygonF(QList<QPointF>(pts.begin(), pts.end())));
            addToPathOrDraw(path, false);
            return;
        case EMR_POLYBEZIER:
            // The first point is the start and each following triple is one curve. With 7 points,
            // i = 1 uses points 1..3 and i = 4 uses points 4..6. With 6 points only the first
            // curve is drawn, and points 4 and 5 are dropped.
            path.moveTo(pts[0]);
            for (std::size_t i = 1; i + 2 < pts.size() + 0 && i + 2 <= pts.size() - 1; i += 3)
                path.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
            addToPathOrDraw(path, false);
            return;
        case EMR_POLYLINETO:
        case EMR_POLYBEZIERTO: {
            // Inside a path bracket, m_path holds coordinates already mapped by full(), so each
            // point is mapped here. continuePathFigure first starts a figure at the current
            // position when one is needed.
            if (m_inPath) {
                continuePathFigure();
                const QTransform& t = full();
                if (base == EMR_POLYLINETO) {
                    for (const QPointF& p : pts)
                        m_path.lineTo(t.map(p));
                } else {
                    for (std::size_t i = 0; i + 2 < pts.size(); i += 3)
                        m_path.cubicTo(t.map(pts[i]), t.map(pts[i + 1]), t.map(pts[i + 2]));
                }
            } else {
                // Outside a path the run starts at the pen's current position and is only stroked,
                // never filled.
                path.moveTo(m_dc.curPos);
                if (base == EMR_POLYLINETO) {
                    for (const QPointF& p : pts)
                        path.lineTo(p);
                } else {
                    for (std::size_t i = 0; i + 2 < pts.size(); i += 3)
                        path.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
                }
                drawShape(path, false, true);
            }
            // A Bezier run ends at the last point of its last complete triple.
            const std::size_t whole = pts.size() / 3 * 3;
            // For example, 8 points in a POLYBEZIERTO give whole = 6, so the pen moves to pts[5];
            // the two trailing points neither draw nor move it.
            if (base == EMR_POLYLINETO)
                m_dc.curPos = pts.back();
            else if (whole > 0)
                m_dc.curPos = pts[whole - 1];
            return;
        }
        default:
            return;
    }
}

// The record holds a list of per-figure counts followed by one shared point array, which is split
// by those counts.
void Player::polyPolyRecord(std::uint32_t type, const Cursor& r) {
    Cursor c = r;
    c.seek(kPolyPolyCount);
    const std::uint32_t nPolys = c.readU32le();
    const std::uint32_t total = c.readU32le();  // kPolyPolyTotal; the counts follow
    // Each count is 4 bytes. Checking nPolys before the vector is built keeps a bogus count from
    // allocating a huge array.
    if (nPolys > c.remaining() / 4)
        throw ostrel::Error(r.context() + ": polygon count exceeds the record");
    std::vector<std::uint32_t> counts(nPolys);
    // The sum is kept in 64 bits so that adding many 32-bit counts cannot wrap.
    std::uint64_t sum = 0;
    for (auto& n : counts) {
        n = c.readU32le();
        sum += n;
    }
    // pts holds exactly total points and the loop indexes it by the counts, so the counts must not
    // ask for more. Points beyond the summed counts are read but unused.
    if (sum > total)
        throw ostrel::Error(r.context() + ": point counts exceed the stated total");
    const bool small = type == EMR_POLYPOLYLINE16 || type == EMR_POLYPOLYGON16;
    const bool polygon = type == EMR_POLYPOLYGON || type == EMR_POLYPOLYGON16;
    const std::vector<QPointF> pts = readPoints(c, total, small);
    QPainterPath path;
    std::size_t at = 0;
    for (std::uint32_t n : counts) {
        // A zero count adds no figure and does not advance at.
        if (n == 0)
            continue;
        path.moveTo(pts[at]);
        for (std::uint32_t i = 1; i < n; ++i)
            path.lineTo(pts[at + i]);
        // Only the polygon forms close each figure. All figures go out as one path, so the fill
        // rule applies across the whole set.
        if (polygon)
            path.closeSubpath();
        at += n;
    }
    addToPathOrDraw(path, polygon);
}

// After the points, the record carries one type byte per point, read straight after them.
void Player::polyDraw(const Cursor& r, bool small) {
    Cursor c = r;
    c.seek(kPolyCount);
    const std::uint32_t count = c.readU32le();
    const std::vector<QPointF> pts = readPoints(c, count, small);
    const auto types = c.readBytes(count);
    QPainterPath path;
    // The path starts at the current position, so a leading LINETO draws from the pen.
    path.moveTo(m_dc.curPos);
    constexpr std::uint8_t PT_CLOSEFIGURE = 1, PT_LINETO = 2, PT_BEZIERTO = 4, PT_MOVETO = 6;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        // The low bit is the close flag, and masking it leaves the kind of step. For example, a
        // type of 3 (PT_LINETO with the close bit) draws a line and then closes the figure.
        const std::uint8_t t = types[i] & ~PT_CLOSEFIGURE;
        if (t == PT_MOVETO) {
            path.moveTo(pts[i]);
        } else if (t == PT_LINETO) {
            path.lineTo(pts[i]);
        } else if (t == PT_BEZIERTO && i + 2 < pts.size()) {
            path.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
            i += 2;
        }
        // After a Bezier jump, i is the curve's end point, so the close flag is read from that
        // point's type. min keeps the index inside the arrays.
        if (types[std::min(i, pts.size() - 1)] & PT_CLOSEFIGURE)
            path.closeSubpath();
    }
    if (!pts.empty())
        m_dc.curPos = pts.back();
    // A POLYDRAW figure is stroked but never filled.
    addToPathOrDraw(path, false);
}

void Player::arcRecord(std::uint32_t type, const Cursor& r) {
    // The box records and the arc family share the bounding box at kBoxOffset. normalized() makes
    // the width and height positive whichever corners were written.
    const QRectF box = rectL(r, kBoxOffset).normalized();
    if (type == EMR_ELLIPSE || type == EMR_RECTANGLE || type == EMR_ROUNDRECT) {
        QPainterPath path;
        if (type == EMR_ELLIPSE) {
            path.addEllipse(box);
        } else if (type == EMR_RECTANGLE) {
            path.addRect(box);
        } else {
            const QPointF corner = pointL(r, kRoundRectCorner);
            // The record gives the width and height of the corner ellipse, while addRoundedRect
            // takes radii, hence the halving. For example, a corner of (20, 10) gives radii of 10
            // and 5.
            path.addRoundedRect(box, std::abs(corner.x()) / 2.0, std::abs(corner.y()) / 2.0);
        }
        addToPathOrDraw(path, true);
        return;
    }
    const QPointF start = pointL(r, kArcStart);
    const QPointF end = pointL(r, kArcEnd);
    const QPointF c = box.center();
    // The radii are kept away from zero so that a flat box does not divide by zero inside angle().
    const double rx = std::max(box.width() / 2, 1e-9);
    const double ry = std::max(box.height() / 2, 1e-9);
    // Angles are measured as Qt measures them: counter-clockwise on the screen, y down.
    auto angle = [&](QPointF p) {
        // Dividing by the radii turns the point into its angle on the ellipse, not on a circle.
        // For example, with the centre at (0,0) and rx = ry = 10, p = (0,-10) gives atan2(1, 0) =
        // 90 degrees.
        return std::atan2(-(p.y() - c.y()) / ry, (p.x() - c.x()) / rx) * 180 / M_PI;
    };
    const double a0 = angle(start);
    // The sweep is forced into (0, 360] for counter-clockwise arcs or [-360, 0) for clockwise
    // ones. For example, a0 = 90 with the end at 0 gives -90, which becomes 270 when
    // counter-clockwise. Equal start and end points give a full turn.
    double sweep = angle(end) - a0;
    // Counter-clockwise as the device shows it; a flipped y axis reverses what that means here.
    const bool flipped = full().determinant() < 0;
    // A negative determinant means the transform mirrors one axis.
    const bool ccw = (m_dc.arcDirection == AD_COUNTERCLOCKWISE) != flipped;
    if (ccw) {
        while (sweep <= 0)
            sweep += 360;
    } else {
        while (sweep >= 0)
            sweep -= 360;
    }
    QPainterPath path;
    // ARCTO draws a straight line from the current position to the arc's start, then the arc, and
    // leaves the pen at the arc's end.
    if (type == EMR_ARCTO) {
        if (m_inPath) {
            QPainterPath arc;
            // arcMoveTo on a scratch path finds the arc's start point in logical coordinates
            // without drawing anything.
            arc.arcMoveTo(box, a0);
            const QPointF s = arc.currentPosition();
            continuePathFigure();
            m_path.lineTo(full().map(s));
            QPainterPath a;
            a.moveTo(s);
            a.arcTo(box, a0, sweep);
            // connectPath joins the arc to the line just added without starting a new figure. The
            // current position is kept in logical coordinates, so it is taken from the unmapped
            // path a.
            m_path.connectPath(full().map(a));
            m_dc.curPos = a.currentPosition();
            return;
        }
        path.moveTo(m_dc.curPos);
        path.arcTo(box, a0, sweep);
        m_dc.curPos = path.currentPosition();
        drawShape(path, false, true);
        return;
    }
    if (type == EMR_PIE) {
        // A pie runs from the centre along the arc, and closing it draws the second radius back to
        // the centre.
        path.moveTo(c);
        path.arcTo(box, a0, sweep);
        path.closeSubpath();
        addToPathOrDraw(path, true);
        return;
    }
    path.arcMoveTo(box, a0);
    path.arcTo(box, a0, sweep);
    // A chord closes with a straight line between the arc's ends; a plain arc stays open and is
    // only stroked.
    if (type == EMR_CHORD) {
        path.closeSubpath();
        addToPathOrDraw(path, true);
    } else {
        addToPathOrDraw(path, false);
    }
}

// ------------------------------------------------------------------------------- regions

void Player::regionRecord(std::uint32_t type, const Cursor& r) {
    // cb is the size of the region data. Its offset depends on the record type, because the fill
    // and frame records carry a brush and sizes ahead of it.
    const std::uint32_t cb = r.u32leAt(kRgnSize);
    const std::size_t at = type == EMR_FRAMERGN  ? kFrameRgnData
                           : type == EMR_FILLRGN ? kFillRgnData
                                                 : kPaintRgnData;
    // An identity map is used and no single rectangle is asked for, so the path stays in logical
    // coordinates and is painted after usePainterLogical.
    const QPainterPath logical = regionPath(r, at, cb, QTransform(), nullptr);
    switch (type) {
        case EMR_FILLRGN:
        case EMR_FRAMERGN: {
            auto brushObj = object(r.u32leAt(kRgnBrush));
            // A missing handle, or one that is not a brush, falls back to the stock black brush.
            if (!brushObj || brushObj->kind != GdiObject::Brush)
                brushObj = stock(BLACK_BRUSH);
            usePainterLogical();
            const QBrush b = qbrush(brushObj.get());
            if (type == EMR_FILLRGN) {
                m_p.fillPath(logical, b);
            } else {
                // A frame of the given width and height just inside the region's edge.
                const double w = std::max(1, r.i32leAt(kFrameRgnWidth));
                const double h = std::max(1, r.i32leAt(kFrameRgnHeight));
                QPainterPath inner = logical;
                QPainterPath shrunk;
                // Each fill polygon's bounding box is shrunk by w and h, and the frame is the
                // region minus those boxes. For example, a 10x10 square with w = h = 2 leaves a
                // ring 2 units wide. A box narrower than 2w becomes invalid and is not subtracted,
                // so the whole polygon is filled.
                for (const QPolygonF& poly : logical.toFillPolygons()) {
                    const QRectF bb = poly.boundingRect().adjusted(w, h, -w, -h);
                    if (bb.isValid())
                        shrunk.addRect(bb);
                }
                m_p.fillPath(inner.subtracted(shrunk), b);
            }
            break;
        }
        case EMR_PAINTRGN:
            usePainterLogical();
            // PAINTRGN fills with the brush currently selected into the device context.
            m_p.fillPath(logical, qbrush(m_dc.brush.get()));
            break;
        case EMR_INVERTRGN:
            // Inversion needs raster operations. Without them the record is ignored; with them,
            // filling in NotDestination mode inverts every pixel, and the mode is set back to
            // SourceOver afterwards.
            if (m_rasterOps) {
                usePainterLogical();
                m_p.setCompositionMode(QPainter::RasterOp_NotDestination);
                m_p.fillPath(logical, Qt::black);
                m_p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            }
            break;
        default:
            break;
    }
}

void Player::gradientFill(const Cursor& r) {
    // The vertex array is followed by index groups. nTri counts shapes, either triangles of 3
    // indices or rectangles of 2.
    const std::uint32_t nVer = r.u32leAt(kGradientVertexCount);
    const std::uint32_t nTri = r.u32leAt(kGradientShapeCount);
    const std::uint32_t mode = r.u32leAt(kGradientMode);
    if (nVer > (r.size() - kGradientVertices) / kTriVertexSize)
        throw ostrel::Error(r.context() + ": gradient vertices exceed the record");
    struct V {
        QPointF p;
        QColor c;
    };
    std::vector<V> v(nVer);
    for (std::uint32_t i = 0; i < nVer; ++i) {
        const std::size_t at = kGradientVertices + std::size_t(i) * kTriVertexSize;
        v[i].p = pointL(r, at);
        // Each colour channel is 16 bits, and only its top byte is kept; for example, 0x8000 >> 8
        // = 128.
        v[i].c = QColor(r.u16leAt(at + kTriVertexRed) >> 8, r.u16leAt(at + kTriVertexGreen) >> 8,
                        r.u16leAt(at + kTriVertexBlue) >> 8);
    }
    // The index groups start right after the last vertex.
    std::size_t at = kGradientVertices + std::size_t(nVer) * kTriVertexSize;
    usePainterLogical();
    const bool triangles = mode == GRADIENT_FILL_TRIANGLE;
    const std::size_t each = (triangles ? 3 : 2) * kGradientIndexSize;
    auto index = [&](std::size_t k) { return r.u32leAt(at + k * kGradientIndexSize); };
    // min keeps the subtraction from wrapping when the vertices already reach the end of the
    // record.
    if (nTri > (r.size() - std::min(r.size(), at)) / each)
        throw ostrel::Error(r.context() + ": gradient shapes exceed the record");
    for (std::uint32_t i = 0; i < nTri; ++i, at += each) {
        if (triangles) {
            const std::uint32_t a = index(0), b = index(1), c = index(2);
            // A shape with any index past the vertex array is skipped.
            if (a >= nVer || b >= nVer || c >= nVer)
                continue;
            QPainterPath tri;
            tri.moveTo(v[a].p);
            tri.lineTo(v[b].p);
            tri.lineTo(v[c].p);
            tri.closeSubpath();
            // Integer mean of the corners; for example, red values of 255, 0 and 0 give 85.
            const QColor avg((v[a].c.red() + v[b].c.red() + v[c].c.red()) / 3,
                             (v[a].c.green() + v[b].c.green() + v[c].c.green()) / 3,
                             (v[a].c.blue() + v[b].c.blue() + v[c].c.blue()) / 3);
            m_p.fillPath(tri, avg);
        } else {
            const std::uint32_t a = index(0), b = index(1);
            if (a >= nVer || b >= nVer)
                continue;
            // The rectangle spans the two vertices. For GRADIENT_FILL_RECT_H the gradient runs
            // from a's x to b's x along a's y; any other mode shades vertically from a's y to b's
            // y.
            const QRectF rect = QRectF(v[a].p, v[b].p).normalized();
            QLinearGradient g(v[a].p, mode == GRADIENT_FILL_RECT_H
                                          ? QPointF(v[b].p.x(), v[a].p.y())
                                          : QPointF(v[a].p.x(), v[b].p.y()));
            g.setColorAt(0, v[a].c);
            g.setColorAt(1, v[b].c);
            m_p.fillRect(rect, g);
        }
    }
}

}  // namespace emf::detail
