// The record dispatch of the player: state and mapping records are handled here, drawing
// records go to the shape, text and bitmap parts.
//
// Records without an effect on the picture (palette realisation, colour management,
// comments, the EMF+ records inside comments, layout and mapper flags) are passed over in
// silence; other records that are not drawn give one warning per type.

#include <QPainterPathStroker>

#include <algorithm>
#include <optional>

#include "platform/emf/emf_player_state.h"

namespace emf::detail {

// --------------------------------------------------------------------------- the switch

void Player::playRecord(std::uint32_t type, const Cursor& r) {
    // Each lambda reads a little-endian value at a byte offset from the start of the record, so
    // the offset constants used below count the record's type and size fields too.
    auto i32 = [&](std::size_t at) { return r.i32leAt(at); };
    auto u32 = [&](std::size_t at) { return r.u32leAt(at); };
    switch (type) {
        // The header's fields were already read through m_mf.header() in run(), and run() stops
        // its loop after the end record, so neither needs any work here.
        case EMR_HEADER:
            break;
        case EMR_EOF:
            break;

        // Mapping.
        case EMR_SETMAPMODE: {
            // Values outside the MM_TEXT to MM_ANISOTROPIC range leave the map mode and the page
            // transform untouched.
            const std::uint32_t mode = u32(kValueOffset);
            if (mode >= MM_TEXT && mode <= MM_ANISOTROPIC) {
                // Leaving a fixed mode keeps that mode's extents, as the device context does.
                if ((mode == MM_ISOTROPIC || mode == MM_ANISOTROPIC) &&
                    m_dc.mapMode != MM_ISOTROPIC && m_dc.mapMode != MM_ANISOTROPIC &&
                    m_dc.mapMode != MM_TEXT) {
                    // The current page transform's scale is captured as a window extent of 1 by 1
                    // and a viewport extent equal to that scale, so the first drawing after the
                    // switch keeps the same size. For example, a scale of 0.5 and -0.5 becomes
                    // window 1 by 1 and viewport 0.5 by -0.5, and the sign keeps the fixed mode's
                    // flipped y axis.
                    const QTransform pt = pageTransform();
                    m_dc.windowExt = QSizeF(1, 1);
                    m_dc.viewportExt = QSizeF(pt.m11(), pt.m22());
                }
                m_dc.mapMode = mode;
                invalidate();
            }
            break;
        }
        case EMR_SETWINDOWEXTEX:
        case EMR_SETVIEWPORTEXTEX:
            // Extents only count in the two scalable modes; in any other mode the record is
            // dropped entirely. A zero component leaves that extent unchanged, which keeps the
            // page transform free of a division by zero.
            if (m_dc.mapMode == MM_ISOTROPIC || m_dc.mapMode == MM_ANISOTROPIC) {
                const QPointF e = pointL(r, kValueOffset);
                QSizeF& ext = type == EMR_SETWINDOWEXTEX ? m_dc.windowExt : m_dc.viewportExt;
                if (e.x() != 0 && e.y() != 0)
                    ext = QSizeF(e.x(), e.y());
                invalidate();
            }
            break;
        case EMR_SETWINDOWORGEX:
            // Origins are taken in every map mode, unlike the extents above.
            m_dc.windowOrg = pointL(r, kValueOffset);
            invalidate();
            break;
        case EMR_SETVIEWPORTORGEX:
            m_dc.viewportOrg = pointL(r, kValueOffset);
            invalidate();
            break;
        case EMR_SCALEVIEWPORTEXTEX:
        case EMR_SCALEWINDOWEXTEX: {
            if (m_dc.mapMode != MM_ISOTROPIC && m_dc.mapMode != MM_ANISOTROPIC)
                break;
            // The extent is multiplied by num/denom on each axis. For example, a viewport of 100
            // by 200 with x 3/2 and y 1/4 becomes 150 by 50.
            const double xn = i32(kScaleXNum), xd = i32(kScaleXDenom), yn = i32(kScaleYNum),
                         yd = i32(kScaleYDenom);
            // A zero numerator would collapse the extent and a zero denominator would divide by
            // zero, so either one makes the whole record a no-op.
            if (xd == 0 || yd == 0 || xn == 0 || yn == 0)
                break;
            QSizeF& e = type == EMR_SCALEVIEWPORTEXTEX ? m_dc.viewportExt : m_dc.windowExt;
            e = QSizeF(e.width() * xn / xd, e.height() * yn / yd);
            invalidate();
            break;
        }
        case EMR_SETWORLDTRANSFORM:
            m_dc.world = xformAt(r, kXformOffset);
            invalidate();
            break;
        case EMR_MODIFYWORLDTRANSFORM: {
            const QTransform x = xformAt(r, kXformOffset);
            // QTransform multiplies row vectors, so x * world applies x first and then the old
            // world transform, and world * x applies x last. An unknown mode leaves the world
            // transform as it is.
            switch (u32(kModifyWorldMode)) {
                case MWT_IDENTITY:
                    m_dc.world = QTransform();
                    break;
                case MWT_LEFTMULTIPLY:
                    m_dc.world = x * m_dc.world;
                    break;
                case MWT_RIGHTMULTIPLY:
                    m_dc.world = m_dc.world * x;
                    break;
                case MWT_SET:
                    m_dc.world = x;
                    break;
                default:
                    break;
            }
            invalidate();
            break;
        }

        // State.
        case EMR_SAVEDC:
            // Saves beyond 4096 entries are not pushed, which caps the memory a file full of
            // SAVEDC records can take.
            if (m_saved.size() < 4096)
                m_saved.push_back(m_dc);
            break;
        case EMR_RESTOREDC: {
            const std::int32_t which = i32(kValueOffset);
            // A negative value counts back from the newest save, a positive one is a 1-based
            // position from the oldest. With three saves, -1 gives index 2 and 2 gives index 1,
            // and 0 or values past either end fall out of range.
            std::int64_t index =
                which < 0 ? std::int64_t(m_saved.size()) + which : std::int64_t(which) - 1;
            if (index < 0 || index >= std::int64_t(m_saved.size())) {
                warnOnce(QStringLiteral("restoredc"),
                         QStringLiteral("record %1: RESTOREDC %2 without a saved state")
                             .arg(m_recordIndex)
                             .arg(which));
                break;
            }
            m_dc = m_saved[std::size_t(index)];
            // Restoring an entry also drops it and every save made after it, so a later RESTOREDC
            // -1 reaches the one before it.
            m_saved.resize(std::size_t(index));
            invalidate();
            // The restored state may need a different painter transform and clip, so the painter
            // transform is marked unknown and the restored clip is installed again.
            m_painterXform = PainterXform::Unknown;
            applyClip();
            break;
        }
        case EMR_SETBKMODE:
            m_dc.bkMode = u32(kValueOffset);
            break;
        case EMR_SETPOLYFILLMODE:
            m_dc.polyFillMode = u32(kValueOffset);
            break;
        case EMR_SETROP2:
            m_dc.rop2 = u32(kValueOffset);
            break;
        case EMR_SETTEXTALIGN:
            m_dc.textAlign = u32(kValueOffset);
            break;
        case EMR_SETTEXTCOLOR:
            m_dc.textColor = colorRef(u32(kValueOffset));
            break;
        case EMR_SETBKCOLOR:
            m_dc.bkColor = colorRef(u32(kValueOffset));
            break;
        case EMR_SETARCDIRECTION:
            m_dc.arcDirection = u32(kValueOffset);
            break;
        case EMR_SETMITERLIMIT: {
            const std::uint32_t v = u32(kValueOffset);
            // A value above 1000 is read as a float stored in the same four bytes; smaller values
            // are taken as a whole-number limit.
            m_dc.miterLimit = v > 1000 ? floatAt(r, kValueOffset) : double(v);
            break;
        }
        case EMR_MOVETOEX:
            m_dc.curPos = pointL(r, kValueOffset);
            if (m_inPath) {
                // Inside a path the point starts a new figure in painter coordinates, the space
                // the path is kept in, so the next line does not need an implicit move.
                m_path.moveTo(full().map(m_dc.curPos));
                m_pathNeedsMove = false;
            }
            break;

        // Objects.
        case EMR_CREATEPEN:
            createPen(r, false);
            break;
        case EMR_EXTCREATEPEN:
            createPen(r, true);
            break;
        case EMR_CREATEBRUSHINDIRECT:
            createBrush(r);
            break;
        case EMR_CREATEDIBPATTERNBRUSHPT:
            createPatternBrush(r, false);
            break;
        case EMR_CREATEMONOBRUSH:
            createPatternBrush(r, true);
            break;
        case EMR_EXTCREATEFONTINDIRECTW:
            createFont(r);
            break;
        case EMR_CREATEPALETTE:
            createPalette(r);
            break;
        case EMR_SELECTOBJECT:
            selectObject(u32(kValueOffset));
            break;
        case EMR_SELECTPALETTE: {
            // The handle is taken only when it names a palette; any other object or an empty slot
            // leaves the selected palette as it is.
            auto o = object(u32(kValueOffset));
            if (o && o->kind == GdiObject::Palette)
                m_dc.palette = o;
            break;
        }
        case EMR_DELETEOBJECT: {
            const std::uint32_t h = u32(kValueOffset);
            // A selected object stays in use until something else is selected.
            if (h < m_objects.size())
                m_objects[h].reset();
            break;
        }
        // These records are passed over without a warning, because they do not change what is
        // drawn.
        case EMR_SETPALETTEENTRIES:
        case EMR_RESIZEPALETTE:
        case EMR_REALIZEPALETTE:
        case EMR_SETMAPPERFLAGS:
        case EMR_SETSTRETCHBLTMODE:
        case EMR_SETCOLORADJUSTMENT:
        case EMR_SETBRUSHORGEX:
        case EMR_SETICMMODE:
        case EMR_CREATECOLORSPACE:
        case EMR_CREATECOLORSPACEW:
        case EMR_SETCOLORSPACE:
        case EMR_DELETECOLORSPACE:
        case EMR_COLORCORRECTPALETTE:
        case EMR_SETICMPROFILEA:
        case EMR_SETICMPROFILEW:
        case EMR_COLORMATCHTOTARGETW:
        case EMR_SETLAYOUT:
        case EMR_SETMETARGN:
        case EMR_GDICOMMENT:
        case EMR_SETLINKEDUFIS:
        case EMR_SETTEXTJUSTIFICATION:
        case EMR_FORCEUFIMAPPING:
        case EMR_PIXELFORMAT:
            break;

        // Drawing.
        case EMR_POLYBEZIER:
        case EMR_POLYGON:
        case EMR_POLYLINE:
        case EMR_POLYBEZIERTO:
        case EMR_POLYLINETO:
        case EMR_POLYBEZIER16:
        case EMR_POLYGON16:
        case EMR_POLYLINE16:
        case EMR_POLYBEZIERTO16:
        case EMR_POLYLINETO16:
            polyRecord(type, r);
            break;
        case EMR_POLYPOLYLINE:
        case EMR_POLYPOLYGON:
        case EMR_POLYPOLYLINE16:
        case EMR_POLYPOLYGON16:
            polyPolyRecord(type, r);
            break;
        case EMR_POLYDRAW:
            polyDraw(r, false);
            break;
        case EMR_POLYDRAW16:
            polyDraw(r, true);
            break;
        case EMR_LINETO: {
            const QPointF p = pointL(r, kValueOffset);
            if (m_inPath) {
                // Inside a path the segment is added in painter coordinates after
                // continuePathFigure(); outside one it is drawn at once, stroked only, from the
                // current position in logical units.
                continuePathFigure();
                m_path.lineTo(full().map(p));
            } else {
                QPainterPath path;
                path.moveTo(m_dc.curPos);
                path.lineTo(p);
                drawShape(path, false, true);
            }
            // The current position always stays in logical units, whether or not a path is open.
            m_dc.curPos = p;
            break;
        }
        case EMR_ELLIPSE:
        case EMR_RECTANGLE:
        case EMR_ROUNDRECT:
        case EMR_ARC:
        case EMR_CHORD:
        case EMR_PIE:
        case EMR_ARCTO:
            arcRecord(type, r);
            break;
        case EMR_ANGLEARC: {
            // The line from the current position to the start of the arc is part of the figure,
            // and the arc's end becomes the new current position.
            const QPointF c = pointL(r, kAngleArcCenter);
            const double radius = u32(kAngleArcRadius);
            const double start = floatAt(r, kAngleArcStart), sweep = floatAt(r, kAngleArcSweep);
            const QRectF box(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);
            QPainterPath path;
            path.moveTo(m_dc.curPos);
            // The sweep is clamped to ten full turns in either direction, which bounds the number
            // of curve segments a damaged angle can produce.
            path.arcTo(box, start, std::clamp(sweep, -3600.0, 3600.0));
            m_dc.curPos = path.currentPosition();
            if (m_inPath) {
                m_path.addPath(full().map(path));
            } else {
                drawShape(path, false, true);
            }
            break;
        }
        case EMR_SETPIXELV: {
            // The point is mapped with the logical transform and then painted with the target
            // transform, where m_baseScale is the square root of the base transform's determinant.
            // For example, a base scale of 2 by 8 gives a square of side 4.
            usePainterLogical();
            const QPointF p = full().map(pointL(r, kValueOffset));
            usePainterTarget();
            m_p.fillRect(QRectF(p, QSizeF(m_baseScale, m_baseScale)),
                         colorRef(u32(kSetPixelColor)));
            break;
        }

        // Paths.
        case EMR_BEGINPATH:
            m_inPath = true;
            // A new path throws away any earlier path that was never used.
            m_path = QPainterPath();
            m_pathNeedsMove = true;
            break;
        case EMR_ENDPATH:
            // The finished path is kept in m_path for a later fill, stroke, widen or clip record.
            m_inPath = false;
            break;
        case EMR_ABORTPATH:
            m_inPath = false;
            m_path = QPainterPath();
            break;
        case EMR_CLOSEFIGURE:
            m_path.closeSubpath();
            m_pathNeedsMove = true;
            break;
        case EMR_FLATTENPATH:
            // Curves are kept as curves, because the painter draws Bezier segments directly.
            break;
        case EMR_WIDENPATH: {
            QPainterPathStroker st;
            const QPen pen = qpen();
            // The path is in painter units, so a geometric pen's width is scaled by fullScale() to
            // match, while a cosmetic pen's width is already in painter units.
            st.setWidth(pen.widthF() * (pen.isCosmetic() ? 1 : fullScale()));
            st.setCapStyle(pen.capStyle());
            st.setJoinStyle(pen.joinStyle());
            m_path = st.createStroke(m_path);
            break;
        }
        case EMR_FILLPATH:
        case EMR_STROKEPATH:
        case EMR_STROKEANDFILLPATH: {
            m_inPath = false;
            // drawShape() applies the full transform itself, so the painter-space path is mapped
            // back to logical units first. The path is then used up, as the device context uses it
            // up.
            const QTransform inv = full().inverted();
            QPainterPath logical = inv.map(m_path);
            drawShape(logical, type != EMR_STROKEPATH, type != EMR_FILLPATH);
            m_path = QPainterPath();
            break;
        }
        case EMR_SELECTCLIPPATH: {
            m_inPath = false;
            QPainterPath p = m_path;
            // The clip uses the fill rule currently set by SETPOLYFILLMODE.
            p.setFillRule(m_dc.polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
            combineClip(p, std::nullopt, u32(kValueOffset));
            m_path = QPainterPath();
            break;
        }

        // Clipping.
        case EMR_INTERSECTCLIPRECT:
        case EMR_EXCLUDECLIPRECT: {
            // The path form of the rectangle always goes to combineClip(). An exact rectangle is
            // passed as well only when the transform has no rotation or shear, so that the mapped
            // rectangle stays aligned with the axes.
            const QRectF lr = rectL(r, kBoxOffset).normalized();
            QPainterPath p;
            p.addRect(lr);
            const QTransform& t = full();
            const QPainterPath tp = t.map(p);
            std::optional<QRectF> tr;
            if (t.type() <= QTransform::TxScale)
                tr = t.mapRect(lr);
            combineClip(tp, tr, type == EMR_INTERSECTCLIPRECT ? RGN_AND : RGN_DIFF);
            break;
        }
        case EMR_OFFSETCLIPRGN: {
            const QTransform& t = full();
            // The offset is turned into painter units as the difference of two mapped points,
            // which drops the translation part. For example, a scale of 2 turns (5, 0) into (10,
            // 0).
            const QPointF o = t.map(pointL(r, kValueOffset)) - t.map(QPointF(0, 0));
            QPainterPath p = m_dc.clip.translated(o);
            std::optional<QRectF> rr;
            if (m_dc.clipRect)
                rr = m_dc.clipRect->translated(o);
            // The moved clip never leaves the initial clip. With a rectangle, only the rectangle
            // is cut back to the initial rectangle; without one, the path itself is intersected
            // with the initial clip.
            setClip(rr ? p : p.intersected(m_initialClip),
                    rr ? std::optional<QRectF>(rr->intersected(m_initialClipRect)) : std::nullopt);
            break;
        }
        case EMR_EXTSELECTCLIPRGN: {
            const std::uint32_t cb = u32(kClipRgnSize);
            const std::uint32_t mode = u32(kClipRgnMode);
            // Region data shorter than its header carries no rectangles. RGN_COPY then resets to
            // the initial clip, and every other mode leaves the clip unchanged.
            if (cb < kRgnDataHeaderSize) {
                if (mode == RGN_COPY)
                    setClip(m_initialClip, m_initialClipRect);
                break;
            }
            std::optional<QRectF> single;
            // Region rectangles are in the reference device's pixels, so they go through the base
            // mapping only, without the world or page transforms.
            const QPainterPath p =
                regionPath(r, kClipRgnData, cb, m_base * m_caller.inverted() * m_caller, &single);
            combineClip(p, single, mode);
            break;
        }
        case EMR_FILLRGN:
        case EMR_FRAMERGN:
        case EMR_INVERTRGN:
        case EMR_PAINTRGN:
            regionRecord(type, r);
            break;

        // Bitmaps.
        case EMR_BITBLT:
        case EMR_STRETCHBLT:
        case EMR_MASKBLT:
        case EMR_ALPHABLEND:
        case EMR_TRANSPARENTBLT:
            bitBlt(type, r);
            break;
        case EMR_STRETCHDIBITS:
            stretchDIBits(r);
            break;
        case EMR_SETDIBITSTODEVICE:
            setDIBitsToDevice(r);
            break;
        case EMR_PLGBLT:
            plgBlt(r);
            break;
        case EMR_GRADIENTFILL:
            gradientFill(r);
            break;

        // Text.
        case EMR_EXTTEXTOUTW:
        case EMR_EXTTEXTOUTA:
            // A record too short for its fixed fields is thrown out here. run() catches the error
            // and skips the record with a warning.
            if (r.size() < kTextOutMinSize)
                throw ostrel::Error(r.context() + ": text record too short");
            textRecord(r, kTextOutEmrTextOffset, type == EMR_EXTTEXTOUTW);
            break;
        case EMR_POLYTEXTOUTW:
        case EMR_POLYTEXTOUTA: {
            const std::uint32_t n = u32(kPolyTextOutCount);
            // The count is bounded by how many EMRTEXT structures fit after the fixed part of the
            // record, so the loop never reads past the record's end.
            if (n > (r.size() - kPolyTextOutEmrText) / kEmrTextSize)
                throw ostrel::Error(r.context() + ": text count exceeds the record");
            for (std::uint32_t i = 0; i < n; ++i)
                textRecord(r, kPolyTextOutEmrText + std::size_t(i) * kEmrTextSize,
                           type == EMR_POLYTEXTOUTW);
            break;
        }
        case EMR_SMALLTEXTOUT:
            smallTextOut(r);
            break;

        // Each unsupported type warns only once, keyed by its number. Named types and unknown
        // numbers get different messages, and both give the record's index and offset.
        default: {
            const char* name = recordTypeName(type);
            const QString label =
                name ? QString::fromLatin1(name) : QStringLiteral("type %1").arg(type);
            warnOnce(QStringLiteral("rec%1").arg(type),
                     name ? QStringLiteral(
                                "record %1 at offset %2: %3 records are not supported, skipped")
                                .arg(m_recordIndex)
                                .arg(m_recordOffset)
                                .arg(label)
                          : QStringLiteral("record %1 at offset %2: unknown record %3 skipped")
                                .arg(m_recordIndex)
                                .arg(m_recordOffset)
                                .arg(label));
            break;
        }
    }
}

}  // namespace emf::detail
