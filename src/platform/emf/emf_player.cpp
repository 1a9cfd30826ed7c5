// Plays the records of an enhanced metafile onto a QPainter.
//
// Coordinates: a record's logical point goes through the world transform, then the page
// transform (map mode, window and viewport origins and extents) into the reference
// device's pixels, and from there into the target rectangle, which holds the picture's
// frame. Paths and clipping are kept in the painter's own coordinates, because the
// metafile's device context fixes them at the time they are recorded.
//
// Supported: everything a report engine, an office suite or a plotting program writes in
// practice (see the switch in playRecord); EMF+ comments are ignored and the plain records
// after them are drawn. Not supported, skipped with a warning: flood fill, OpenGL records,
// colour management, escapes. Raster operations other than copy need a raster paint
// device (QImage, widget); on a printer or PDF they fall back to plain drawing.
//
// Damage: a record whose size leaves the file stops the picture there (complete = false);
// a record whose contents are inconsistent is skipped with a warning.

#include "platform/emf/emf_player.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QHash>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRawFont>
#include <QRegion>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/byte_cursor.h"
#include "platform/core/codepage.h"
#include "platform/emf/emf_dib.h"
#include "platform/emf/emf_records.h"

namespace emf {

const char* recordTypeName(std::uint32_t type) {
    static const char* const names[] = {nullptr,
                                        "HEADER",
                                        "POLYBEZIER",
                                        "POLYGON",
                                        "POLYLINE",
                                        "POLYBEZIERTO",
                                        "POLYLINETO",
                                        "POLYPOLYLINE",
                                        "POLYPOLYGON",
                                        "SETWINDOWEXTEX",
                                        "SETWINDOWORGEX",
                                        "SETVIEWPORTEXTEX",
                                        "SETVIEWPORTORGEX",
                                        "SETBRUSHORGEX",
                                        "EOF",
                                        "SETPIXELV",
                                        "SETMAPPERFLAGS",
                                        "SETMAPMODE",
                                        "SETBKMODE",
                                        "SETPOLYFILLMODE",
                                        "SETROP2",
                                        "SETSTRETCHBLTMODE",
                                        "SETTEXTALIGN",
                                        "SETCOLORADJUSTMENT",
                                        "SETTEXTCOLOR",
                                        "SETBKCOLOR",
                                        "OFFSETCLIPRGN",
                                        "MOVETOEX",
                                        "SETMETARGN",
                                        "EXCLUDECLIPRECT",
                                        "INTERSECTCLIPRECT",
                                        "SCALEVIEWPORTEXTEX",
                                        "SCALEWINDOWEXTEX",
                                        "SAVEDC",
                                        "RESTOREDC",
                                        "SETWORLDTRANSFORM",
                                        "MODIFYWORLDTRANSFORM",
                                        "SELECTOBJECT",
                                        "CREATEPEN",
                                        "CREATEBRUSHINDIRECT",
                                        "DELETEOBJECT",
                                        "ANGLEARC",
                                        "ELLIPSE",
                                        "RECTANGLE",
                                        "ROUNDRECT",
                                        "ARC",
                                        "CHORD",
                                        "PIE",
                                        "SELECTPALETTE",
                                        "CREATEPALETTE",
                                        "SETPALETTEENTRIES",
                                        "RESIZEPALETTE",
                                        "REALIZEPALETTE",
                                        "EXTFLOODFILL",
                                        "LINETO",
                                        "ARCTO",
                                        "POLYDRAW",
                                        "SETARCDIRECTION",
                                        "SETMITERLIMIT",
                                        "BEGINPATH",
                                        "ENDPATH",
                                        "CLOSEFIGURE",
                                        "FILLPATH",
                                        "STROKEANDFILLPATH",
                                        "STROKEPATH",
                                        "FLATTENPATH",
                                        "WIDENPATH",
                                        "SELECTCLIPPATH",
                                        "ABORTPATH",
                                        nullptr,
                                        "GDICOMMENT",
                                        "FILLRGN",
                                        "FRAMERGN",
                                        "INVERTRGN",
                                        "PAINTRGN",
                                        "EXTSELECTCLIPRGN",
                                        "BITBLT",
                                        "STRETCHBLT",
                                        "MASKBLT",
                                        "PLGBLT",
                                        "SETDIBITSTODEVICE",
                                        "STRETCHDIBITS",
                                        "EXTCREATEFONTINDIRECTW",
                                        "EXTTEXTOUTA",
                                        "EXTTEXTOUTW",
                                        "POLYBEZIER16",
                                        "POLYGON16",
                                        "POLYLINE16",
                                        "POLYBEZIERTO16",
                                        "POLYLINETO16",
                                        "POLYPOLYLINE16",
                                        "POLYPOLYGON16",
                                        "POLYDRAW16",
                                        "CREATEMONOBRUSH",
                                        "CREATEDIBPATTERNBRUSHPT",
                                        "EXTCREATEPEN",
                                        "POLYTEXTOUTA",
                                        "POLYTEXTOUTW",
                                        "SETICMMODE",
                                        "CREATECOLORSPACE",
                                        "SETCOLORSPACE",
                                        "DELETECOLORSPACE",
                                        "GLSRECORD",
                                        "GLSBOUNDEDRECORD",
                                        "PIXELFORMAT",
                                        "DRAWESCAPE",
                                        "EXTESCAPE",
                                        nullptr,
                                        "SMALLTEXTOUT",
                                        "FORCEUFIMAPPING",
                                        "NAMEDESCAPE",
                                        "COLORCORRECTPALETTE",
                                        "SETICMPROFILEA",
                                        "SETICMPROFILEW",
                                        "ALPHABLEND",
                                        "SETLAYOUT",
                                        "TRANSPARENTBLT",
                                        nullptr,
                                        "GRADIENTFILL",
                                        "SETLINKEDUFIS",
                                        "SETTEXTJUSTIFICATION",
                                        "COLORMATCHTOTARGETW",
                                        "CREATECOLORSPACEW"};
    if (type < sizeof names / sizeof names[0] && names[type])
        return names[type];
    return nullptr;
}

namespace {

std::string typeLabel(std::uint32_t type) {
    const char* n = recordTypeName(type);
    return n ? std::string(n) : "type " + std::to_string(type);
}

QColor colorRef(std::uint32_t c) {
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// ----------------------------------------------------------------------------- objects

struct PenObj {
    std::uint32_t style = PS_SOLID;
    double width = 0;  // logical units; 0 = one device pixel
    bool cosmetic = true;
    QColor color = Qt::black;
    std::vector<qreal> userDashes;  // PS_USERSTYLE, logical units
};

struct BrushObj {
    std::uint32_t style = BS_SOLID;
    QColor color = Qt::white;
    std::uint32_t hatch = 0;
    QImage pattern;
    bool mono = false;  // colours of a monochrome pattern come from text and background colour
};

struct FontObj {
    int height = 0;
    int width = 0;
    int escapement = 0;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int charSet = 0;
    int pitchAndFamily = 0;
    QString face;
    // Raw font of this face at unit size and its metrics per em, made on first use.
    bool resolved = false;
    QRawFont raw;
    QFont qfont;
    double ascentPerEm = 0.9;
    double descentPerEm = 0.2;
    double cellPerEm = 1.1;
};

struct PaletteObj {
    std::vector<QRgb> colors;
};

struct GdiObject {
    enum Kind { Pen, Brush, Font, Palette, Other } kind = Other;
    PenObj pen;
    BrushObj brush;
    std::shared_ptr<FontObj> font;
    PaletteObj palette;
};

// ------------------------------------------------------------------------- device context

struct DcState {
    std::uint32_t mapMode = MM_TEXT;
    QPointF windowOrg{0, 0};
    QSizeF windowExt{1, 1};
    QPointF viewportOrg{0, 0};
    QSizeF viewportExt{1, 1};
    QTransform world;
    std::shared_ptr<const GdiObject> pen;
    std::shared_ptr<const GdiObject> brush;
    std::shared_ptr<const GdiObject> font;
    std::shared_ptr<const GdiObject> palette;
    QColor textColor = Qt::black;
    QColor bkColor = Qt::white;
    std::uint32_t bkMode = OPAQUE;
    std::uint32_t polyFillMode = ALTERNATE;
    std::uint32_t textAlign = 0;
    std::uint32_t rop2 = R2_COPYPEN;
    std::uint32_t arcDirection = AD_COUNTERCLOCKWISE;
    double miterLimit = 10;
    QPointF curPos{0, 0};
    // Clip in the painter's coordinates; clipRect set when the clip is one upright rectangle.
    QPainterPath clip;
    std::optional<QRectF> clipRect;
};

class Player {
public:
    Player(const Metafile& mf, QPainter& painter, const QRectF& target)
        : m_mf(mf), m_p(painter), m_target(target) {}

    PlayResult run();

private:
    using Cursor = ostrel::ByteCursor;

    void playRecord(std::uint32_t type, const Cursor& r);
    void warn(const QString& text);
    void warnOnce(const QString& key, const QString& text);

    // transforms
    QTransform pageTransform() const;
    const QTransform& full();
    void invalidate() { m_fullValid = false; }
    void usePainterLogical();
    void usePainterTarget();
    double fullScale() { return std::sqrt(std::abs(full().determinant())); }

    // clipping
    void applyClip();
    void setClip(const QPainterPath& path, std::optional<QRectF> rect);
    void combineClip(const QPainterPath& targetPath, std::optional<QRectF> targetRect,
                     std::uint32_t mode);
    QPainterPath regionPath(const Cursor& r, std::size_t offset, std::size_t size, QTransform map,
                            std::optional<QRectF>* singleRect);

    // objects
    std::shared_ptr<const GdiObject> stock(std::uint32_t index);
    void store(std::uint32_t handle, std::shared_ptr<GdiObject> obj);
    std::shared_ptr<const GdiObject> object(std::uint32_t handle);
    std::vector<QRgb> currentPalette() const;

    // painting
    QPen qpen();
    QBrush qbrush(const GdiObject* obj);
    bool setRop2();
    void restoreComposition();
    void drawShape(const QPainterPath& logical, bool fill, bool stroke);
    void addToPathOrDraw(const QPainterPath& logical, bool closedShape);
    bool inPath() const { return m_inPath; }

    // records
    std::vector<QPointF> readPoints(Cursor& c, std::uint32_t count, bool small);
    void polyRecord(std::uint32_t type, const Cursor& r);
    void polyPolyRecord(std::uint32_t type, const Cursor& r);
    void polyDraw(const Cursor& r, bool small);
    void arcRecord(std::uint32_t type, const Cursor& r);
    void textRecord(const Cursor& r, std::size_t emrText, bool wide, double exScale,
                    double eyScale);
    void smallTextOut(const Cursor& r);
    void drawText(QPointF ref, const QString& text, std::uint32_t options, const QRectF* rect,
                  const std::vector<double>& dx, const std::vector<double>& dy, bool glyphIndices);
    void bitBlt(std::uint32_t type, const Cursor& r);
    void stretchDIBits(const Cursor& r);
    void setDIBitsToDevice(const Cursor& r);
    void plgBlt(const Cursor& r);
    void drawBitmap(const QRectF& dest, const QImage& image, QRectF src, std::uint32_t rop,
                    double opacity = 1.0);
    void patBlt(const QRectF& dest, std::uint32_t rop);
    void regionRecord(std::uint32_t type, const Cursor& r);
    void gradientFill(const Cursor& r);
    void createFont(const Cursor& r);
    void createPen(const Cursor& r, bool extended);
    void createPatternBrush(const Cursor& r, bool mono);
    void resolveFont(FontObj& f);

    const Metafile& m_mf;
    QPainter& m_p;
    QRectF m_target;
    PlayResult m_result;
    QTransform m_caller;  // painter's transform when play() was called
    QTransform m_base;    // reference device pixels -> painter coordinates
    double m_baseScale = 1;
    double m_pxPerMmX = 96 / 25.4;
    double m_pxPerMmY = 96 / 25.4;
    QTransform m_full;
    bool m_fullValid = false;
    enum class PainterXform { Unknown, Logical, Target } m_painterXform = PainterXform::Unknown;
    bool m_rasterOps = false;
    bool m_compositionChanged = false;
    QPainterPath m_initialClip;
    QRectF m_initialClipRect;
    DcState m_dc;
    std::vector<DcState> m_saved;
    std::vector<std::shared_ptr<GdiObject>> m_objects;
    std::shared_ptr<GdiObject> m_stock[20];
    bool m_inPath = false;
    bool m_pathNeedsMove = true;
    QPainterPath m_path;  // painter coordinates
    QHash<QString, int> m_warnCounts;
    std::uint32_t m_recordIndex = 0;
    std::size_t m_recordOffset = 0;
};

void Player::warn(const QString& text) {
    if (m_result.warnings.size() < 200)
        m_result.warnings << text;
}

void Player::warnOnce(const QString& key, const QString& text) {
    if (m_warnCounts[key]++ == 0)
        warn(text);
}

// ---------------------------------------------------------------------------- transforms

QTransform Player::pageTransform() const {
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
            metric(25.4 / 1440);
            break;
        case MM_ISOTROPIC:
        case MM_ANISOTROPIC: {
            const double wx = m_dc.windowExt.width() ? m_dc.windowExt.width() : 1;
            const double wy = m_dc.windowExt.height() ? m_dc.windowExt.height() : 1;
            sx = m_dc.viewportExt.width() / wx;
            sy = m_dc.viewportExt.height() / wy;
            if (m_dc.mapMode == MM_ISOTROPIC) {
                const double m = std::min(std::abs(sx), std::abs(sy));
                sx = std::copysign(m, sx);
                sy = std::copysign(m, sy);
            }
            break;
        }
        default:
            break;
    }
    return QTransform(sx, 0, 0, sy, m_dc.viewportOrg.x() - m_dc.windowOrg.x() * sx,
                      m_dc.viewportOrg.y() - m_dc.windowOrg.y() * sy);
}

const QTransform& Player::full() {
    if (!m_fullValid) {
        m_full = m_dc.world * pageTransform() * m_base;
        m_fullValid = true;
        if (m_painterXform == PainterXform::Logical)
            m_painterXform = PainterXform::Unknown;
    }
    return m_full;
}

void Player::usePainterLogical() {
    const QTransform& t = full();
    if (m_painterXform != PainterXform::Logical) {
        m_p.setTransform(t);
        m_painterXform = PainterXform::Logical;
    }
}

void Player::usePainterTarget() {
    if (m_painterXform != PainterXform::Target) {
        m_p.setTransform(m_caller);
        m_painterXform = PainterXform::Target;
    }
}

// ------------------------------------------------------------------------------ clipping

void Player::applyClip() {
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

QPainterPath Player::regionPath(const Cursor& r, std::size_t offset, std::size_t size,
                                QTransform map, std::optional<QRectF>* singleRect) {
    const Cursor rgn = r.sub(offset, size);
    const std::uint32_t count = rgn.u32leAt(kRgnDataCountOffset);
    if (count > (size - std::min<std::size_t>(size, kRgnDataHeaderSize)) / 16)
        throw ostrel::Error(r.context() + ": region holds " + std::to_string(count) +
                            " rectangles, more than its size");
    QRegion region;
    std::vector<QRect> rects;
    rects.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = kRgnDataHeaderSize + std::size_t(i) * 16;
        const int l = rgn.i32leAt(at), t = rgn.i32leAt(at + 4), rr = rgn.i32leAt(at + 8),
                  b = rgn.i32leAt(at + 12);
        if (rr > l && b > t)
            rects.emplace_back(QPoint(l, t), QPoint(rr - 1, b - 1));
    }
    region.setRects(rects.data(), int(rects.size()));
    QPainterPath p;
    p.addRegion(region);
    if (singleRect) {
        singleRect->reset();
        if (rects.size() == 1 && map.type() <= QTransform::TxScale)
            *singleRect = map.mapRect(QRectF(rects.front().left(), rects.front().top(),
                                             rects.front().width(), rects.front().height()));
    }
    return map.map(p);
}

// ------------------------------------------------------------------------------- objects

std::shared_ptr<const GdiObject> Player::stock(std::uint32_t index) {
    if (index >= 20)
        return nullptr;
    if (m_stock[index])
        return m_stock[index];
    auto o = std::make_shared<GdiObject>();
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
            brush(Qt::black, BS_NULL);
            break;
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
        default:
            return nullptr;
    }
    m_stock[index] = o;
    return o;
}

void Player::store(std::uint32_t handle, std::shared_ptr<GdiObject> obj) {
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
    m_objects[handle] = std::move(obj);
}

std::shared_ptr<const GdiObject> Player::object(std::uint32_t handle) {
    if (handle & kStockObjectFlag)
        return stock(handle & ~kStockObjectFlag);
    if (handle < m_objects.size())
        return m_objects[handle];
    return nullptr;
}

std::vector<QRgb> Player::currentPalette() const {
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
    if (!o || o->kind != GdiObject::Pen)
        return QPen(Qt::black, 0);
    const PenObj& pe = o->pen;
    const std::uint32_t style = pe.style & PS_STYLE_MASK;
    if (style == PS_NULL)
        return QPen(Qt::NoPen);
    QPen pen(pe.color);
    const double scale = fullScale();
    const bool thin = pe.cosmetic || pe.width <= 0 || pe.width * scale < 1.0;
    double unit;  // pen width in the painter's logical units
    if (thin) {
        pen.setCosmetic(true);
        pen.setWidthF(std::max(1.0, m_baseScale));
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
    if (!o || o->kind != GdiObject::Brush)
        return QBrush(Qt::white);
    const BrushObj& b = o->brush;
    switch (b.style) {
        case BS_NULL:
            return QBrush(Qt::NoBrush);
        case BS_HATCHED: {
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
                    img = img.convertToFormat(QImage::Format_Indexed8);
                    if (img.colorCount() >= 2) {
                        // A monochrome pattern paints text colour for 0 bits, background for 1.
                        const QRgb c0 = img.color(0);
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
            return QBrush(b.color);
        default:
            return QBrush(b.color);
    }
}

bool Player::setRop2() {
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
    m_compositionChanged = true;
    return true;
}

void Player::restoreComposition() {
    if (m_compositionChanged) {
        m_p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        m_p.setOpacity(1.0);
        m_compositionChanged = false;
    }
}

void Player::drawShape(const QPainterPath& logicalIn, bool fill, bool stroke) {
    if (!setRop2())
        return;
    QPainterPath logical = logicalIn;
    logical.setFillRule(m_dc.polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    usePainterLogical();
    if (fill && m_dc.brush) {
        const GdiObject* bo = m_dc.brush.get();
        if (bo->kind == GdiObject::Brush && bo->brush.style == BS_HATCHED && m_dc.bkMode == OPAQUE)
            m_p.fillPath(logical, m_dc.bkColor);
        QBrush b = qbrush(bo);
        if (b.style() != Qt::NoBrush)
            m_p.fillPath(logical, b);
    }
    if (stroke) {
        QPen pen = qpen();
        if (pen.style() != Qt::NoPen) {
            if (pen.style() != Qt::SolidLine && m_dc.bkMode == OPAQUE) {
                QPen gap = pen;
                gap.setStyle(Qt::SolidLine);
                gap.setColor(m_dc.bkColor);
                m_p.strokePath(logical, gap);
            }
            m_p.strokePath(logical, pen);
        }
    }
    restoreComposition();
}

void Player::addToPathOrDraw(const QPainterPath& logical, bool closedShape) {
    if (m_inPath) {
        m_path.addPath(full().map(logical));
        m_pathNeedsMove = true;
        return;
    }
    drawShape(logical, closedShape, true);
}

// ------------------------------------------------------------------------------- records

std::vector<QPointF> Player::readPoints(Cursor& c, std::uint32_t count, bool small) {
    const std::size_t each = small ? 4 : 8;
    if (count > c.remaining() / each)
        throw ostrel::Error(c.context() + ": " + std::to_string(count) +
                            " points do not fit the record");
    std::vector<QPointF> pts;
    pts.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (small) {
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
    c.seek(24);
    const std::uint32_t count = c.readU32le();
    const bool small = type >= EMR_POLYBEZIER16;
    const std::vector<QPointF> pts = readPoints(c, count, small);
    const std::uint32_t base = small ? type - (EMR_POLYBEZIER16 - EMR_POLYBEZIER) : type;
    if (pts.empty())
        return;
    QPainterPath path;
    switch (base) {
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
            path.moveTo(pts[0]);
            for (std::size_t i = 1; i + 2 < pts.size() + 0 && i + 2 <= pts.size() - 1; i += 3)
                path.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
            addToPathOrDraw(path, false);
            return;
        case EMR_POLYLINETO:
        case EMR_POLYBEZIERTO: {
            if (m_inPath) {
                const QTransform& t = full();
                if (m_pathNeedsMove || m_path.elementCount() == 0)
                    m_path.moveTo(t.map(m_dc.curPos));
                m_pathNeedsMove = false;
                if (base == EMR_POLYLINETO) {
                    for (const QPointF& p : pts)
                        m_path.lineTo(t.map(p));
                } else {
                    for (std::size_t i = 0; i + 2 < pts.size(); i += 3)
                        m_path.cubicTo(t.map(pts[i]), t.map(pts[i + 1]), t.map(pts[i + 2]));
                }
            } else {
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

void Player::polyPolyRecord(std::uint32_t type, const Cursor& r) {
    Cursor c = r;
    c.seek(24);
    const std::uint32_t nPolys = c.readU32le();
    const std::uint32_t total = c.readU32le();
    if (nPolys > c.remaining() / 4)
        throw ostrel::Error(r.context() + ": polygon count exceeds the record");
    std::vector<std::uint32_t> counts(nPolys);
    std::uint64_t sum = 0;
    for (auto& n : counts) {
        n = c.readU32le();
        sum += n;
    }
    if (sum > total)
        throw ostrel::Error(r.context() + ": point counts exceed the stated total");
    const bool small = type == EMR_POLYPOLYLINE16 || type == EMR_POLYPOLYGON16;
    const bool polygon = type == EMR_POLYPOLYGON || type == EMR_POLYPOLYGON16;
    const std::vector<QPointF> pts = readPoints(c, total, small);
    QPainterPath path;
    std::size_t at = 0;
    for (std::uint32_t n : counts) {
        if (n == 0)
            continue;
        path.moveTo(pts[at]);
        for (std::uint32_t i = 1; i < n; ++i)
            path.lineTo(pts[at + i]);
        if (polygon)
            path.closeSubpath();
        at += n;
    }
    addToPathOrDraw(path, polygon);
}

void Player::polyDraw(const Cursor& r, bool small) {
    Cursor c = r;
    c.seek(24);
    const std::uint32_t count = c.readU32le();
    const std::vector<QPointF> pts = readPoints(c, count, small);
    const auto types = c.readBytes(count);
    QPainterPath path;
    path.moveTo(m_dc.curPos);
    constexpr std::uint8_t PT_CLOSEFIGURE = 1, PT_LINETO = 2, PT_BEZIERTO = 4, PT_MOVETO = 6;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const std::uint8_t t = types[i] & ~PT_CLOSEFIGURE;
        if (t == PT_MOVETO) {
            path.moveTo(pts[i]);
        } else if (t == PT_LINETO) {
            path.lineTo(pts[i]);
        } else if (t == PT_BEZIERTO && i + 2 < pts.size()) {
            path.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
            i += 2;
        }
        if (types[std::min(i, pts.size() - 1)] & PT_CLOSEFIGURE)
            path.closeSubpath();
    }
    if (!pts.empty())
        m_dc.curPos = pts.back();
    addToPathOrDraw(path, false);
}

void Player::arcRecord(std::uint32_t type, const Cursor& r) {
    const QRectF box =
        QRectF(QPointF(r.i32leAt(8), r.i32leAt(12)), QPointF(r.i32leAt(16), r.i32leAt(20)))
            .normalized();
    if (type == EMR_ELLIPSE || type == EMR_RECTANGLE || type == EMR_ROUNDRECT) {
        QPainterPath path;
        if (type == EMR_ELLIPSE) {
            path.addEllipse(box);
        } else if (type == EMR_RECTANGLE) {
            path.addRect(box);
        } else {
            path.addRoundedRect(box, std::abs(r.i32leAt(24)) / 2.0, std::abs(r.i32leAt(28)) / 2.0);
        }
        addToPathOrDraw(path, true);
        return;
    }
    const QPointF start(r.i32leAt(24), r.i32leAt(28));
    const QPointF end(r.i32leAt(32), r.i32leAt(36));
    const QPointF c = box.center();
    const double rx = std::max(box.width() / 2, 1e-9);
    const double ry = std::max(box.height() / 2, 1e-9);
    // Angles are measured as Qt measures them: counter-clockwise on the screen, y down.
    auto angle = [&](QPointF p) {
        return std::atan2(-(p.y() - c.y()) / ry, (p.x() - c.x()) / rx) * 180 / M_PI;
    };
    const double a0 = angle(start);
    double sweep = angle(end) - a0;
    // Counter-clockwise as the device shows it; a flipped y axis reverses what that means here.
    const bool flipped = full().determinant() < 0;
    const bool ccw = (m_dc.arcDirection == AD_COUNTERCLOCKWISE) != flipped;
    if (ccw) {
        while (sweep <= 0)
            sweep += 360;
    } else {
        while (sweep >= 0)
            sweep -= 360;
    }
    QPainterPath path;
    if (type == EMR_ARCTO) {
        if (m_inPath) {
            QPainterPath arc;
            arc.arcMoveTo(box, a0);
            const QPointF s = arc.currentPosition();
            if (m_pathNeedsMove || m_path.elementCount() == 0)
                m_path.moveTo(full().map(m_dc.curPos));
            m_pathNeedsMove = false;
            m_path.lineTo(full().map(s));
            QPainterPath a;
            a.moveTo(s);
            a.arcTo(box, a0, sweep);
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
        path.moveTo(c);
        path.arcTo(box, a0, sweep);
        path.closeSubpath();
        addToPathOrDraw(path, true);
        return;
    }
    path.arcMoveTo(box, a0);
    path.arcTo(box, a0, sweep);
    if (type == EMR_CHORD) {
        path.closeSubpath();
        addToPathOrDraw(path, true);
    } else {
        addToPathOrDraw(path, false);
    }
}

// ---------------------------------------------------------------------------------- text

QString substituteFamily(const QString& faceIn, int pitchAndFamily) {
    static const struct {
        const char* face;
        const char* family;
    } table[] = {
        {"arial", "Liberation Sans"},
        {"helvetica", "Liberation Sans"},
        {"ms sans serif", "Liberation Sans"},
        {"microsoft sans serif", "Liberation Sans"},
        {"tahoma", "DejaVu Sans"},
        {"verdana", "DejaVu Sans"},
        {"segoe ui", "Liberation Sans"},
        {"calibri", "Liberation Sans"},
        {"system", "Liberation Sans"},
        {"ms shell dlg", "Liberation Sans"},
        {"ms shell dlg 2", "Liberation Sans"},
        {"arial narrow", "Liberation Sans Narrow"},
        {"times new roman", "Liberation Serif"},
        {"times", "Liberation Serif"},
        {"ms serif", "Liberation Serif"},
        {"georgia", "DejaVu Serif"},
        {"cambria", "Liberation Serif"},
        {"garamond", "Liberation Serif"},
        {"book antiqua", "Liberation Serif"},
        {"courier new", "Liberation Mono"},
        {"courier", "Liberation Mono"},
        {"consolas", "Liberation Mono"},
        {"lucida console", "Liberation Mono"},
        {"fixedsys", "Liberation Mono"},
        {"terminal", "Liberation Mono"},
        {"symbol", "DejaVu Sans"},
    };
    static QHash<QString, QString> cache;
    const QString face = faceIn.trimmed();
    const QString key = face.toLower() + QChar(u'\x1f') + QString::number(pitchAndFamily);
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    QString result;
    QString lower = face.toLower();
    for (const auto& e : table) {
        if (lower == QLatin1String(e.face)) {
            result = QLatin1String(e.family);
            break;
        }
    }
    if (result.isEmpty() && !face.isEmpty() && QFontDatabase::hasFamily(face))
        result = face;
    if (result.isEmpty()) {
        // FF_ROMAN = 0x10, FF_MODERN = 0x30 (fixed pitch), FIXED_PITCH = 1.
        const int family = pitchAndFamily & 0xF0;
        if (family == 0x10)
            result = QStringLiteral("Liberation Serif");
        else if (family == 0x30 || (pitchAndFamily & 3) == 1)
            result = QStringLiteral("Liberation Mono");
        else
            result = QStringLiteral("Liberation Sans");
    }
    cache.insert(key, result);
    return result;
}

void Player::resolveFont(FontObj& f) {
    if (f.resolved)
        return;
    f.resolved = true;
    QFont qf(substituteFamily(f.face, f.pitchAndFamily));
    qf.setPixelSize(100);
    qf.setWeight(QFont::Weight(std::clamp(f.weight ? f.weight : 400, 1, 1000)));
    qf.setItalic(f.italic);
    qf.setHintingPreference(QFont::PreferNoHinting);
    qf.setKerning(false);
    f.qfont = qf;
    f.raw = QRawFont::fromFont(qf);
    if (f.raw.isValid()) {
        const double em = f.raw.pixelSize() > 0 ? f.raw.pixelSize() : 100;
        f.ascentPerEm = f.raw.ascent() / em;
        f.descentPerEm = f.raw.descent() / em;
        f.cellPerEm = std::max(0.1, f.ascentPerEm + f.descentPerEm);
    }
}

void Player::textRecord(const Cursor& r, std::size_t at, bool wide, double /*exScale*/,
                        double /*eyScale*/) {
    const QPointF ref(r.i32leAt(at + kEmrTextReference), r.i32leAt(at + kEmrTextReference + 4));
    const std::uint32_t n = r.u32leAt(at + kEmrTextChars);
    const std::uint32_t offString = r.u32leAt(at + kEmrTextOffString);
    const std::uint32_t options = r.u32leAt(at + kEmrTextOptions);
    const QRectF rect(QPointF(r.i32leAt(at + kEmrTextRect), r.i32leAt(at + kEmrTextRect + 4)),
                      QPointF(r.i32leAt(at + kEmrTextRect + 8), r.i32leAt(at + kEmrTextRect + 12)));
    const std::uint32_t offDx = r.u32leAt(at + kEmrTextOffDx);
    QString text;
    const bool glyphs = options & ETO_GLYPH_INDEX;
    if (n) {
        const std::size_t bytes = std::size_t(n) * (wide ? 2 : 1);
        const Cursor s = r.sub(offString, bytes);
        if (wide) {
            text.resize(qsizetype(n));
            for (std::uint32_t i = 0; i < n; ++i)
                text[qsizetype(i)] = QChar(char16_t(s.u16leAt(std::size_t(i) * 2)));
        } else {
            const auto span = s.data();
            const std::string utf8 = ostrel::decodeCodePage(
                std::string_view(reinterpret_cast<const char*>(span.data()), span.size()), 1252);
            text = QString::fromStdString(utf8);
        }
    }
    std::vector<double> dx, dy;
    if (offDx && n && text.size() == qsizetype(n)) {
        const bool pdy = options & ETO_PDY;
        const std::size_t entries = std::size_t(n) * (pdy ? 2 : 1);
        if (offDx <= r.size() && entries <= (r.size() - offDx) / 4) {
            const Cursor d = r.sub(offDx, entries * 4);
            dx.resize(n);
            if (pdy)
                dy.resize(n);
            for (std::uint32_t i = 0; i < n; ++i) {
                dx[i] = d.i32leAt(std::size_t(i) * (pdy ? 8 : 4));
                if (pdy)
                    dy[i] = d.i32leAt(std::size_t(i) * 8 + 4);
            }
        } else {
            warnOnce(QStringLiteral("dx"),
                     QStringLiteral("record %1: character advances outside the record, ignored")
                         .arg(m_recordIndex));
        }
    }
    const bool hasRect = !(options & ETO_NO_RECT) && rect.width() > 0 && rect.height() > 0;
    drawText(ref, text, options, hasRect ? &rect : nullptr, dx, dy, glyphs);
}

void Player::smallTextOut(const Cursor& r) {
    const QPointF ref(r.i32leAt(8), r.i32leAt(12));
    const std::uint32_t n = r.u32leAt(16);
    const std::uint32_t options = r.u32leAt(20);
    std::size_t at = 36;
    QRectF rect;
    const bool hasRect = !(options & ETO_NO_RECT);
    if (hasRect) {
        rect = QRectF(QPointF(r.i32leAt(at), r.i32leAt(at + 4)),
                      QPointF(r.i32leAt(at + 8), r.i32leAt(at + 12)));
        at += 16;
    }
    const bool small = options & ETO_SMALL_CHARS;
    const Cursor s = r.sub(at, std::size_t(n) * (small ? 1 : 2));
    QString text;
    for (std::uint32_t i = 0; i < n; ++i)
        text += QChar(char16_t(small ? s.u8At(i) : s.u16leAt(std::size_t(i) * 2)));
    drawText(ref, text, options, hasRect && rect.width() > 0 ? &rect : nullptr, {}, {},
             options & ETO_GLYPH_INDEX);
}

void Player::drawText(QPointF ref, const QString& text, std::uint32_t options, const QRectF* rect,
                      const std::vector<double>& dx, const std::vector<double>& dy,
                      bool glyphIndices) {
    if (!setRop2())
        return;
    const QTransform& T = full();
    // The opaque rectangle is painted even without text.
    if (rect && (options & ETO_OPAQUE)) {
        usePainterLogical();
        m_p.fillRect(*rect, m_dc.bkColor);
    }
    if (text.isEmpty()) {
        restoreComposition();
        return;
    }
    std::shared_ptr<const GdiObject> fo = m_dc.font;
    if (!fo || fo->kind != GdiObject::Font || !fo->font)
        fo = stock(DEVICE_DEFAULT_FONT);
    FontObj& f = *fo->font;
    resolveFont(f);

    const double s = std::sqrt(std::abs(T.determinant()));
    if (!(s > 0) || !std::isfinite(s)) {
        restoreComposition();
        return;
    }
    // Font height: negative is the em (character) height, positive the cell height.
    double em = f.height < 0   ? -double(f.height)
                : f.height > 0 ? f.height / f.cellPerEm
                               : 12.0 / f.cellPerEm * 1.0;
    if (f.height == 0)
        em = 12 / std::max(s, 1e-9) / f.cellPerEm;  // default size in device pixels
    const double emPx = em * s;                     // em in the painter's pixels
    if (!(emPx > 0.05) || emPx > 4000) {
        if (emPx > 4000)
            warnOnce(QStringLiteral("bigfont"),
                     QStringLiteral("record %1: text too large, skipped").arg(m_recordIndex));
        restoreComposition();
        return;
    }

    // Text space: origin at the reference point, x along the baseline, y down on the page,
    // in painter pixels.
    const double esc = f.escapement / 10.0 * M_PI / 180.0;
    const double flip = T.determinant() < 0 ? -1 : 1;
    const QPointF d(std::cos(esc), -flip * std::sin(esc));
    const QPointF nrm(std::sin(esc), flip * std::cos(esc));
    const bool updateCp = m_dc.textAlign & TA_UPDATECP;
    if (updateCp)
        ref = m_dc.curPos;
    const QTransform A(d.x() / s, d.y() / s, nrm.x() / s, nrm.y() / s, ref.x(), ref.y());
    const QTransform Q = A * T;

    // The glyph cache renders at the transformed size; a wildly stretched or sheared
    // mapping would ask it for glyph images far beyond any page. A mapping that squeezes
    // glyphs to a sliver in one direction makes the glyph rasteriser fail, which the cache
    // does not survive: such text is filled as outlines instead.
    bool asOutlines = false;
    {
        const double a = Q.m11(), b = Q.m12(), c = Q.m21(), dd = Q.m22();
        const double sum = a * a + b * b + c * c + dd * dd;
        const double det = a * dd - b * c;
        const double root = std::sqrt(std::max(0.0, sum * sum - 4 * det * det));
        const double maxStretch = std::sqrt((sum + root) / 2);
        const double minStretch = std::sqrt(std::max(0.0, (sum - root) / 2));
        asOutlines = emPx * minStretch < 4 || minStretch * 4 < maxStretch;
        if (!std::isfinite(maxStretch) || emPx * maxStretch > 4000 ||
            emPx * std::max(1.0, maxStretch) * text.size() > 1e6) {
            warnOnce(QStringLiteral("bigfont"),
                     QStringLiteral("record %1: text too large, skipped").arg(m_recordIndex));
            restoreComposition();
            return;
        }
    }
    QRawFont raw = f.raw;
    QList<quint32> glyphs;
    bool missing = false;
    if (raw.isValid()) {
        raw.setPixelSize(emPx);
        if (glyphIndices) {
            // Glyph numbers of the writer's font. The faces installed here share the common
            // glyph order of TrueType text faces for Latin letters, digits and punctuation,
            // so those come out right; other glyphs may not.
            // A number beyond the face's glyphs would make the glyph loader fail, and the
            // glyph cache does not survive that; such glyphs draw as the missing-glyph box.
            const QByteArray maxp = raw.fontTable("maxp");
            const quint32 glyphCount =
                maxp.size() >= 6 ? (quint32(quint8(maxp[4])) << 8) | quint8(maxp[5]) : 0;
            for (QChar c : text)
                glyphs << (c.unicode() < glyphCount ? c.unicode() : 0u);
        } else {
            glyphs = raw.glyphIndexesForString(text);
            for (int i = 0; i < glyphs.size(); ++i)
                if (glyphs[i] == 0 && text.at(i).unicode() >= 0x20)
                    missing = true;
        }
    } else {
        missing = true;
    }

    // Glyph positions in text space.
    QList<QPointF> pos;
    double width = 0;
    double yOff = 0;
    if (!missing) {
        const QList<QPointF> adv = raw.advancesForGlyphIndexes(glyphs, QRawFont::SeparateAdvances);
        pos.reserve(glyphs.size());
        for (int i = 0; i < glyphs.size(); ++i) {
            pos << QPointF(width, yOff);
            if (std::size_t(i) < dx.size()) {
                width += dx[std::size_t(i)] * s;
                if (!dy.empty())
                    yOff -= dy[std::size_t(i)] * s * flip;
            } else {
                width += i < adv.size() ? adv[i].x() : 0;
            }
        }
    } else {
        if (!dx.empty()) {
            for (double v : dx)
                width += v * s;
        } else {
            QFont qf = f.qfont;
            qf.setPixelSize(std::max(1, int(std::lround(emPx))));
            width = QFontMetricsF(qf).horizontalAdvance(text);
        }
    }
    const double ascent = f.ascentPerEm * emPx;
    const double descent = f.descentPerEm * emPx;
    double x0 = 0;
    switch (m_dc.textAlign & TA_HORIZONTAL_MASK) {
        case TA_RIGHT:
            x0 = -width;
            break;
        case TA_CENTER:
            x0 = -width / 2;
            break;
        default:
            break;
    }
    double base = 0;
    switch (m_dc.textAlign & TA_VERTICAL_MASK) {
        case TA_BASELINE:
            base = 0;
            break;
        case TA_BOTTOM:
            base = -descent;
            break;
        default:
            base = ascent;
            break;
    }
    if (updateCp) {
        // The current position moves to the end of the text (for left-aligned text).
        const double adv = (m_dc.textAlign & TA_HORIZONTAL_MASK) == TA_RIGHT    ? -width
                           : (m_dc.textAlign & TA_HORIZONTAL_MASK) == TA_CENTER ? 0
                                                                                : width;
        m_dc.curPos = A.map(QPointF(adv, 0));
    }

    m_p.setTransform(Q);
    m_painterXform = PainterXform::Unknown;
    bool clipped = false;
    if (rect && (options & ETO_CLIPPED)) {
        // Clip only when the text reaches beyond its rectangle; clipping costs.
        const QRectF box = Q.mapRect(QRectF(x0, base - ascent, width, ascent + descent));
        const QRectF clipBox = T.mapRect(*rect);
        if (!clipBox.contains(box)) {
            m_p.save();
            m_p.setClipRect(Q.inverted().mapRect(clipBox), Qt::IntersectClip);
            clipped = true;
        }
    }
    if (m_dc.bkMode == OPAQUE && !(options & ETO_OPAQUE))
        m_p.fillRect(QRectF(x0, base - ascent, width, ascent + descent), m_dc.bkColor);
    m_p.setPen(m_dc.textColor);
    if (!missing && asOutlines) {
        QPainterPath outlines;
        for (int i = 0; i < glyphs.size() && i < pos.size(); ++i) {
            outlines.addPath(raw.pathForGlyph(glyphs[i]).translated(pos[i] + QPointF(x0, base)));
        }
        m_p.fillPath(outlines, m_dc.textColor);
    } else if (!missing) {
        QGlyphRun run;
        run.setRawFont(raw);
        run.setGlyphIndexes(glyphs);
        run.setPositions(pos);
        m_p.drawGlyphRun(QPointF(x0, base), run);
    } else if (asOutlines) {
        QFont qf = f.qfont;
        qf.setPixelSize(std::max(1, int(std::lround(emPx))));
        QPainterPath outlines;
        if (!dx.empty()) {
            double x = x0;
            for (int i = 0; i < text.size(); ++i) {
                outlines.addText(QPointF(x, base), qf, QString(text.at(i)));
                if (std::size_t(i) < dx.size())
                    x += dx[std::size_t(i)] * s;
            }
        } else {
            outlines.addText(QPointF(x0, base), qf, text);
        }
        m_p.fillPath(outlines, m_dc.textColor);
    } else {
        QFont qf = f.qfont;
        qf.setPixelSize(std::max(1, int(std::lround(emPx))));
        m_p.setFont(qf);
        if (!dx.empty()) {
            double x = x0;
            for (int i = 0; i < text.size(); ++i) {
                m_p.drawText(QPointF(x, base), QString(text.at(i)));
                if (std::size_t(i) < dx.size())
                    x += dx[std::size_t(i)] * s;
            }
        } else {
            m_p.drawText(QPointF(x0, base), text);
        }
    }
    if (f.underline || f.strikeOut) {
        const double thick = std::max(1.0, (raw.isValid() ? raw.lineThickness() : emPx / 14.0));
        if (f.underline) {
            const double up = raw.isValid() ? raw.underlinePosition() : emPx / 10.0;
            m_p.fillRect(QRectF(x0, base + up, width, thick), m_dc.textColor);
        }
        if (f.strikeOut)
            m_p.fillRect(QRectF(x0, base - ascent * 0.3, width, thick), m_dc.textColor);
    }
    if (clipped)
        m_p.restore();
    restoreComposition();
}

// ------------------------------------------------------------------------------- bitmaps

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
    const QRectF dest(r.i32leAt(24), r.i32leAt(28), r.i32leAt(32), r.i32leAt(36));
    const std::uint32_t ropOrBlend = r.u32leAt(40);
    const double xSrc = r.i32leAt(44), ySrc = r.i32leAt(48);
    const std::uint32_t bkSrc = r.u32leAt(76);
    DibSource src{r.u32leAt(84), r.u32leAt(88), r.u32leAt(92), r.u32leAt(96), r.u32leAt(80)};
    double cxSrc = dest.width(), cySrc = dest.height();
    if (type != EMR_BITBLT) {
        cxSrc = r.i32leAt(100);
        cySrc = r.i32leAt(104);
    }
    if (type == EMR_BITBLT && src.cbBmi == 0) {
        patBlt(dest, ropOrBlend);
        return;
    }
    if (src.cbBmi == 0)
        return;
    const bool alphaBlend = type == EMR_ALPHABLEND;
    const bool perPixelAlpha = alphaBlend && ((ropOrBlend >> 24) & 0xFF) == 1;
    DecodedDib dib = decodeDib(r, src, currentPalette(), perPixelAlpha);
    if (dib.truncated)
        warnOnce(QStringLiteral("dibcut"),
                 QStringLiteral("record %1: bitmap has fewer rows than its header says")
                     .arg(m_recordIndex));
    QImage img = dib.image;
    if (dib.bitCount == 1 && type != EMR_ALPHABLEND && src.usage == DIB_RGB_COLORS && false) {
        Q_UNUSED(bkSrc);
    }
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
    const double xDest = r.i32leAt(24), yDest = r.i32leAt(28);
    const double xSrc = r.i32leAt(32), ySrc = r.i32leAt(36), cxSrc = r.i32leAt(40),
                 cySrc = r.i32leAt(44);
    DibSource src{r.u32leAt(48), r.u32leAt(52), r.u32leAt(56), r.u32leAt(60), r.u32leAt(64)};
    const std::uint32_t rop = r.u32leAt(68);
    const double cxDest = r.i32leAt(72), cyDest = r.i32leAt(76);
    const QRectF dest(xDest, yDest, cxDest, cyDest);
    if (src.cbBmi == 0) {
        patBlt(dest, rop);
        return;
    }
    DecodedDib dib = decodeDib(r, src, currentPalette());
    if (dib.truncated)
        warnOnce(QStringLiteral("dibcut"),
                 QStringLiteral("record %1: bitmap has fewer rows than its header says")
                     .arg(m_recordIndex));
    // The source rectangle of a bottom-up bitmap counts its rows from the bottom.
    double top = ySrc;
    if (dib.bottomUp)
        top = dib.image.height() - ySrc - cySrc;
    drawBitmap(dest, dib.image, QRectF(xSrc, top, cxSrc, cySrc), rop);
}

void Player::setDIBitsToDevice(const Cursor& r) {
    const double xDest = r.i32leAt(24), yDest = r.i32leAt(28);
    const double xSrc = r.i32leAt(32), ySrc = r.i32leAt(36), cxSrc = r.i32leAt(40),
                 cySrc = r.i32leAt(44);
    DibSource src{r.u32leAt(48), r.u32leAt(52), r.u32leAt(56), r.u32leAt(60), r.u32leAt(64)};
    const std::uint32_t startScan = r.u32leAt(68);
    const std::uint32_t scans = r.u32leAt(72);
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
    const QPointF p0(r.i32leAt(24), r.i32leAt(28)), p1(r.i32leAt(32), r.i32leAt(36)),
        p2(r.i32leAt(40), r.i32leAt(44));
    const QRectF srcRect(r.i32leAt(48), r.i32leAt(52), r.i32leAt(56), r.i32leAt(60));
    DibSource src{r.u32leAt(96), r.u32leAt(100), r.u32leAt(104), r.u32leAt(108), r.u32leAt(92)};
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

// ------------------------------------------------------------------------------- regions

void Player::regionRecord(std::uint32_t type, const Cursor& r) {
    const std::uint32_t cb = r.u32leAt(24);
    std::size_t at = type == EMR_FRAMERGN ? 40 : (type == EMR_FILLRGN ? 32 : 28);
    const QPainterPath logical = regionPath(r, at, cb, QTransform(), nullptr);
    switch (type) {
        case EMR_FILLRGN:
        case EMR_FRAMERGN: {
            auto brushObj = object(r.u32leAt(28));
            if (!brushObj || brushObj->kind != GdiObject::Brush)
                brushObj = stock(BLACK_BRUSH);
            usePainterLogical();
            const QBrush b = qbrush(brushObj.get());
            if (type == EMR_FILLRGN) {
                m_p.fillPath(logical, b);
            } else {
                // A frame of the given width and height just inside the region's edge.
                const double w = std::max(1, r.i32leAt(32));
                const double h = std::max(1, r.i32leAt(36));
                QPainterPath inner = logical;
                QPainterPath shrunk;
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
            m_p.fillPath(logical, qbrush(m_dc.brush.get()));
            break;
        case EMR_INVERTRGN:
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
    const std::uint32_t nVer = r.u32leAt(24);
    const std::uint32_t nTri = r.u32leAt(28);
    const std::uint32_t mode = r.u32leAt(32);
    constexpr std::size_t kVertexSize = 16;
    if (nVer > (r.size() - 36) / kVertexSize)
        throw ostrel::Error(r.context() + ": gradient vertices exceed the record");
    struct V {
        QPointF p;
        QColor c;
    };
    std::vector<V> v(nVer);
    for (std::uint32_t i = 0; i < nVer; ++i) {
        const std::size_t at = 36 + std::size_t(i) * kVertexSize;
        v[i].p = QPointF(r.i32leAt(at), r.i32leAt(at + 4));
        v[i].c = QColor(r.u16leAt(at + 8) >> 8, r.u16leAt(at + 10) >> 8, r.u16leAt(at + 12) >> 8);
    }
    std::size_t at = 36 + std::size_t(nVer) * kVertexSize;
    usePainterLogical();
    const std::size_t each = mode == 2 ? 12 : 8;
    if (nTri > (r.size() - std::min(r.size(), at)) / each)
        throw ostrel::Error(r.context() + ": gradient shapes exceed the record");
    for (std::uint32_t i = 0; i < nTri; ++i, at += each) {
        if (mode == 2) {
            const std::uint32_t a = r.u32leAt(at), b = r.u32leAt(at + 4), c = r.u32leAt(at + 8);
            if (a >= nVer || b >= nVer || c >= nVer)
                continue;
            QPainterPath tri;
            tri.moveTo(v[a].p);
            tri.lineTo(v[b].p);
            tri.lineTo(v[c].p);
            tri.closeSubpath();
            const QColor avg((v[a].c.red() + v[b].c.red() + v[c].c.red()) / 3,
                             (v[a].c.green() + v[b].c.green() + v[c].c.green()) / 3,
                             (v[a].c.blue() + v[b].c.blue() + v[c].c.blue()) / 3);
            m_p.fillPath(tri, avg);
        } else {
            const std::uint32_t a = r.u32leAt(at), b = r.u32leAt(at + 4);
            if (a >= nVer || b >= nVer)
                continue;
            const QRectF rect = QRectF(v[a].p, v[b].p).normalized();
            QLinearGradient g(v[a].p, mode == 0 ? QPointF(v[b].p.x(), v[a].p.y())
                                                : QPointF(v[a].p.x(), v[b].p.y()));
            g.setColorAt(0, v[a].c);
            g.setColorAt(1, v[b].c);
            m_p.fillRect(rect, g);
        }
    }
}

// ------------------------------------------------------------------------------- creation

void Player::createPen(const Cursor& r, bool extended) {
    auto o = std::make_shared<GdiObject>();
    o->kind = GdiObject::Pen;
    const std::uint32_t handle = r.u32leAt(8);
    if (!extended) {
        o->pen.style = r.u32leAt(12);
        o->pen.width = r.i32leAt(16);
        o->pen.color = colorRef(r.u32leAt(24));
        o->pen.cosmetic = o->pen.width <= 1;
        if (o->pen.width > 1)
            o->pen.style &= ~PS_TYPE_MASK;
    } else {
        o->pen.style = r.u32leAt(28);
        o->pen.width = r.u32leAt(32);
        o->pen.cosmetic = (o->pen.style & PS_TYPE_MASK) != PS_GEOMETRIC;
        const std::uint32_t brushStyle = r.u32leAt(36);
        o->pen.color = colorRef(r.u32leAt(40));
        if (brushStyle == BS_NULL)
            o->pen.style = (o->pen.style & ~PS_STYLE_MASK) | PS_NULL;
        const std::uint32_t entries = r.u32leAt(48);
        if ((o->pen.style & PS_STYLE_MASK) == PS_USERSTYLE) {
            if (entries > (r.size() - 52) / 4)
                throw ostrel::Error(r.context() + ": pen style entries exceed the record");
            for (std::uint32_t i = 0; i < std::min<std::uint32_t>(entries, 64); ++i)
                o->pen.userDashes.push_back(r.u32leAt(52 + std::size_t(i) * 4));
        }
    }
    store(handle, o);
}

void Player::createPatternBrush(const Cursor& r, bool mono) {
    auto o = std::make_shared<GdiObject>();
    o->kind = GdiObject::Brush;
    o->brush.style = BS_DIBPATTERNPT;
    o->brush.color = Qt::black;
    DibSource src{r.u32leAt(16), r.u32leAt(20), r.u32leAt(24), r.u32leAt(28), r.u32leAt(12)};
    try {
        DecodedDib dib = decodeDib(r, src, currentPalette());
        o->brush.pattern = dib.image;
        o->brush.mono = mono || dib.bitCount == 1;
        if (dib.bitCount == 1 && !mono)
            o->brush.mono = false;
    } catch (const ostrel::Error& e) {
        warn(QStringLiteral("record %1: pattern brush without a usable bitmap: %2")
                 .arg(m_recordIndex)
                 .arg(QString::fromStdString(e.what())));
    }
    store(r.u32leAt(8), o);
}

void Player::createFont(const Cursor& r) {
    auto o = std::make_shared<GdiObject>();
    o->kind = GdiObject::Font;
    o->font = std::make_shared<FontObj>();
    FontObj& f = *o->font;
    constexpr std::size_t lf = 12;
    f.height = r.i32leAt(lf + 0);
    f.width = r.i32leAt(lf + 4);
    f.escapement = r.i32leAt(lf + 8);
    f.weight = r.i32leAt(lf + 16);
    f.italic = r.u8At(lf + 20);
    f.underline = r.u8At(lf + 21);
    f.strikeOut = r.u8At(lf + 22);
    f.charSet = r.u8At(lf + 23);
    f.pitchAndFamily = r.u8At(lf + 27);
    for (std::uint32_t i = 0; i < kLogFontFaceChars; ++i) {
        const std::size_t at = lf + kLogFontFaceOffset + std::size_t(i) * 2;
        if (at + 2 > r.size())
            break;
        const char16_t c = r.u16leAt(at);
        if (!c)
            break;
        f.face += QChar(c);
    }
    if (f.height == INT32_MIN)
        f.height = 0;
    store(r.u32leAt(8), o);
}

// --------------------------------------------------------------------------- the switch

void Player::playRecord(std::uint32_t type, const Cursor& r) {
    auto i32 = [&](std::size_t at) { return r.i32leAt(at); };
    auto u32 = [&](std::size_t at) { return r.u32leAt(at); };
    auto f32 = [&](std::size_t at) {
        const std::uint32_t v = r.u32leAt(at);
        float f;
        std::memcpy(&f, &v, sizeof f);
        return std::isfinite(f) ? double(f) : 0.0;
    };
    auto xform = [&](std::size_t at) {
        return QTransform(f32(at), f32(at + 4), f32(at + 8), f32(at + 12), f32(at + 16),
                          f32(at + 20));
    };
    switch (type) {
        case EMR_HEADER:
            break;
        case EMR_EOF:
            break;

        // Mapping.
        case EMR_SETMAPMODE: {
            const std::uint32_t mode = u32(8);
            if (mode >= MM_TEXT && mode <= MM_ANISOTROPIC) {
                // Leaving a fixed mode keeps that mode's extents, as the device context does.
                if ((mode == MM_ISOTROPIC || mode == MM_ANISOTROPIC) &&
                    m_dc.mapMode != MM_ISOTROPIC && m_dc.mapMode != MM_ANISOTROPIC &&
                    m_dc.mapMode != MM_TEXT) {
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
            if (m_dc.mapMode == MM_ISOTROPIC || m_dc.mapMode == MM_ANISOTROPIC) {
                if (i32(8) != 0 && i32(12) != 0)
                    m_dc.windowExt = QSizeF(i32(8), i32(12));
                invalidate();
            }
            break;
        case EMR_SETVIEWPORTEXTEX:
            if (m_dc.mapMode == MM_ISOTROPIC || m_dc.mapMode == MM_ANISOTROPIC) {
                if (i32(8) != 0 && i32(12) != 0)
                    m_dc.viewportExt = QSizeF(i32(8), i32(12));
                invalidate();
            }
            break;
        case EMR_SETWINDOWORGEX:
            m_dc.windowOrg = QPointF(i32(8), i32(12));
            invalidate();
            break;
        case EMR_SETVIEWPORTORGEX:
            m_dc.viewportOrg = QPointF(i32(8), i32(12));
            invalidate();
            break;
        case EMR_SCALEVIEWPORTEXTEX:
        case EMR_SCALEWINDOWEXTEX: {
            if (m_dc.mapMode != MM_ISOTROPIC && m_dc.mapMode != MM_ANISOTROPIC)
                break;
            const double xn = i32(8), xd = i32(12), yn = i32(16), yd = i32(20);
            if (xd == 0 || yd == 0 || xn == 0 || yn == 0)
                break;
            QSizeF& e = type == EMR_SCALEVIEWPORTEXTEX ? m_dc.viewportExt : m_dc.windowExt;
            e = QSizeF(e.width() * xn / xd, e.height() * yn / yd);
            invalidate();
            break;
        }
        case EMR_SETWORLDTRANSFORM:
            m_dc.world = xform(8);
            invalidate();
            break;
        case EMR_MODIFYWORLDTRANSFORM: {
            const QTransform x = xform(8);
            switch (u32(32)) {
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
            if (m_saved.size() < 4096)
                m_saved.push_back(m_dc);
            break;
        case EMR_RESTOREDC: {
            const std::int32_t which = i32(8);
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
            m_saved.resize(std::size_t(index));
            invalidate();
            m_painterXform = PainterXform::Unknown;
            applyClip();
            break;
        }
        case EMR_SETBKMODE:
            m_dc.bkMode = u32(8);
            break;
        case EMR_SETPOLYFILLMODE:
            m_dc.polyFillMode = u32(8);
            break;
        case EMR_SETROP2:
            m_dc.rop2 = u32(8);
            break;
        case EMR_SETTEXTALIGN:
            m_dc.textAlign = u32(8);
            break;
        case EMR_SETTEXTCOLOR:
            m_dc.textColor = colorRef(u32(8));
            break;
        case EMR_SETBKCOLOR:
            m_dc.bkColor = colorRef(u32(8));
            break;
        case EMR_SETARCDIRECTION:
            m_dc.arcDirection = u32(8);
            break;
        case EMR_SETMITERLIMIT: {
            const std::uint32_t v = u32(8);
            m_dc.miterLimit = v > 1000 ? f32(8) : double(v);
            break;
        }
        case EMR_MOVETOEX:
            m_dc.curPos = QPointF(i32(8), i32(12));
            if (m_inPath) {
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
        case EMR_CREATEBRUSHINDIRECT: {
            auto o = std::make_shared<GdiObject>();
            o->kind = GdiObject::Brush;
            o->brush.style = u32(12);
            o->brush.color = colorRef(u32(16));
            o->brush.hatch = u32(20);
            if (o->brush.style == BS_PATTERN || o->brush.style == BS_DIBPATTERN ||
                o->brush.style == BS_DIBPATTERNPT)
                o->brush.style = BS_SOLID;
            store(u32(8), o);
            break;
        }
        case EMR_CREATEDIBPATTERNBRUSHPT:
            createPatternBrush(r, false);
            break;
        case EMR_CREATEMONOBRUSH:
            createPatternBrush(r, true);
            break;
        case EMR_EXTCREATEFONTINDIRECTW:
            createFont(r);
            break;
        case EMR_CREATEPALETTE: {
            auto o = std::make_shared<GdiObject>();
            o->kind = GdiObject::Palette;
            const std::uint32_t n = r.u16leAt(14);
            if (n > (r.size() - 16) / 4)
                throw ostrel::Error(r.context() + ": palette entries exceed the record");
            for (std::uint32_t i = 0; i < n; ++i) {
                const std::size_t at = 16 + std::size_t(i) * 4;
                o->palette.colors.push_back(qRgb(r.u8At(at), r.u8At(at + 1), r.u8At(at + 2)));
            }
            store(u32(8), o);
            break;
        }
        case EMR_SELECTOBJECT: {
            auto o = object(u32(8));
            if (!o) {
                warnOnce(QStringLiteral("select"),
                         QStringLiteral("record %1: selects object %2, which does not exist")
                             .arg(m_recordIndex)
                             .arg(u32(8)));
                break;
            }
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
            break;
        }
        case EMR_SELECTPALETTE: {
            auto o = object(u32(8));
            if (o && o->kind == GdiObject::Palette)
                m_dc.palette = o;
            break;
        }
        case EMR_DELETEOBJECT: {
            const std::uint32_t h = u32(8);
            // A selected object stays in use until something else is selected.
            if (h < m_objects.size())
                m_objects[h].reset();
            break;
        }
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
            const QPointF p(i32(8), i32(12));
            if (m_inPath) {
                if (m_pathNeedsMove || m_path.elementCount() == 0)
                    m_path.moveTo(full().map(m_dc.curPos));
                m_pathNeedsMove = false;
                m_path.lineTo(full().map(p));
            } else {
                QPainterPath path;
                path.moveTo(m_dc.curPos);
                path.lineTo(p);
                drawShape(path, false, true);
            }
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
            const QPointF c(i32(8), i32(12));
            const double radius = u32(16);
            const double start = f32(20), sweep = f32(24);
            const QRectF box(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);
            QPainterPath path;
            path.moveTo(m_dc.curPos);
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
            usePainterLogical();
            const QPointF p = full().map(QPointF(i32(8), i32(12)));
            usePainterTarget();
            m_p.fillRect(QRectF(p, QSizeF(m_baseScale, m_baseScale)), colorRef(u32(16)));
            break;
        }

        // Paths.
        case EMR_BEGINPATH:
            m_inPath = true;
            m_path = QPainterPath();
            m_pathNeedsMove = true;
            break;
        case EMR_ENDPATH:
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
            break;
        case EMR_WIDENPATH: {
            QPainterPathStroker st;
            const QPen pen = qpen();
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
            const QTransform inv = full().inverted();
            QPainterPath logical = inv.map(m_path);
            drawShape(logical, type != EMR_STROKEPATH, type != EMR_FILLPATH);
            m_path = QPainterPath();
            break;
        }
        case EMR_SELECTCLIPPATH: {
            m_inPath = false;
            QPainterPath p = m_path;
            p.setFillRule(m_dc.polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
            combineClip(p, std::nullopt, u32(8));
            m_path = QPainterPath();
            break;
        }

        // Clipping.
        case EMR_INTERSECTCLIPRECT:
        case EMR_EXCLUDECLIPRECT: {
            const QRectF lr =
                QRectF(QPointF(i32(8), i32(12)), QPointF(i32(16), i32(20))).normalized();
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
            const QPointF o = t.map(QPointF(i32(8), i32(12))) - t.map(QPointF(0, 0));
            QPainterPath p = m_dc.clip.translated(o);
            std::optional<QRectF> rr;
            if (m_dc.clipRect)
                rr = m_dc.clipRect->translated(o);
            setClip(rr ? p : p.intersected(m_initialClip),
                    rr ? std::optional<QRectF>(rr->intersected(m_initialClipRect)) : std::nullopt);
            break;
        }
        case EMR_EXTSELECTCLIPRGN: {
            const std::uint32_t cb = u32(8);
            const std::uint32_t mode = u32(12);
            if (cb < kRgnDataHeaderSize) {
                if (mode == RGN_COPY)
                    setClip(m_initialClip, m_initialClipRect);
                break;
            }
            std::optional<QRectF> single;
            const QPainterPath p =
                regionPath(r, 16, cb, m_base * m_caller.inverted() * m_caller, &single);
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
            if (r.size() < kTextOutMinSize)
                throw ostrel::Error(r.context() + ": text record too short");
            textRecord(r, kTextOutEmrTextOffset, type == EMR_EXTTEXTOUTW, f32(28), f32(32));
            break;
        case EMR_POLYTEXTOUTW:
        case EMR_POLYTEXTOUTA: {
            const std::uint32_t n = u32(36);
            if (n > (r.size() - 40) / kEmrTextSize)
                throw ostrel::Error(r.context() + ": text count exceeds the record");
            for (std::uint32_t i = 0; i < n; ++i)
                textRecord(r, 40 + std::size_t(i) * kEmrTextSize, type == EMR_POLYTEXTOUTW, 1, 1);
            break;
        }
        case EMR_SMALLTEXTOUT:
            smallTextOut(r);
            break;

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
                     umH = all.u32leAt(kHeaderMicrometersOffset + 4);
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
                 (h.frame.right() - h.frame.left() + 1) / 100.0 * m_pxPerMmX,
                 (h.frame.bottom() - h.frame.top() + 1) / 100.0 * m_pxPerMmY);
    if (!(frame.width() > 0 && frame.height() > 0))
        frame = QRectF(h.bounds.left(), h.bounds.top(), h.bounds.right() - h.bounds.left() + 1,
                       h.bounds.bottom() - h.bounds.top() + 1);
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

}  // namespace

PlayResult playRecords(const Metafile& metafile, QPainter& painter, const QRectF& target) {
    Player player(metafile, painter, target);
    return player.run();
}

}  // namespace emf
