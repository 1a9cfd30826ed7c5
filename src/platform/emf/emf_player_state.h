#pragma once
// State of the metafile player, shared by the files that make it up: the graphics objects
// of the object table, the device context that SAVEDC and RESTOREDC keep, and the Player
// itself. emf_player.cpp walks the records, emf_player_records.cpp dispatches each one,
// emf_player_state.cpp keeps transforms, clipping, objects and the painter's pen and brush,
// emf_player_shapes.cpp draws lines, curves and regions, emf_player_text.cpp text and
// emf_player_bitmap.cpp bitmaps. Internal to the emf library.

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QRectF>
#include <QTransform>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/byte_cursor.h"
#include "platform/emf/emf_dib.h"
#include "platform/emf/emf_records.h"
#include "platform/emf/metafile.h"

namespace emf::detail {

using Cursor = ostrel::ByteCursor;

inline QColor colorRef(std::uint32_t c) {
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// ------------------------------------------------------------------- record fields

inline QPointF pointL(const Cursor& r, std::size_t at) {
    return QPointF(r.i32leAt(at + kPointLX), r.i32leAt(at + kPointLY));
}

// A RECTL by its corners, as stored: not normalised.
inline QRectF rectL(const Cursor& r, std::size_t at) {
    return QRectF(QPointF(r.i32leAt(at + kRectLLeft), r.i32leAt(at + kRectLTop)),
                  QPointF(r.i32leAt(at + kRectLRight), r.i32leAt(at + kRectLBottom)));
}

// An f32; not-a-number and infinities read as 0.
inline double floatAt(const Cursor& r, std::size_t at) {
    const std::uint32_t v = r.u32leAt(at);
    float f;
    std::memcpy(&f, &v, sizeof f);
    return std::isfinite(f) ? double(f) : 0.0;
}

inline QTransform xformAt(const Cursor& r, std::size_t at) {
    double m[kXformSize / sizeof(float)];
    for (std::size_t i = 0; i < std::size(m); ++i)
        m[i] = floatAt(r, at + i * sizeof(float));
    return QTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
}

// The bitmap reference at dibAt and the colour usage at usageAt.
inline DibSource dibSourceAt(const Cursor& r, std::size_t dibAt, std::size_t usageAt) {
    return DibSource{r.u32leAt(dibAt + kDibRefOffBmi), r.u32leAt(dibAt + kDibRefCbBmi),
                     r.u32leAt(dibAt + kDibRefOffBits), r.u32leAt(dibAt + kDibRefCbBits),
                     r.u32leAt(usageAt)};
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
    void playRecord(std::uint32_t type, const Cursor& r);
    void warn(const QString& text);
    void warnOnce(const QString& key, const QString& text);
    void warnIfTruncated(const DecodedDib& dib);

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
    void createPen(const Cursor& r, bool extended);
    void createBrush(const Cursor& r);
    void createPatternBrush(const Cursor& r, bool mono);
    void createPalette(const Cursor& r);
    void createFont(const Cursor& r);
    void selectObject(std::uint32_t handle);

    // painting
    QPen qpen();
    QBrush qbrush(const GdiObject* obj);
    bool setRop2();
    void restoreComposition();
    void drawShape(const QPainterPath& logical, bool fill, bool stroke);
    void addToPathOrDraw(const QPainterPath& logical, bool closedShape);
    // Starts the path's figure at the current position unless one is open.
    void continuePathFigure();

    // shapes
    std::vector<QPointF> readPoints(Cursor& c, std::uint32_t count, bool small);
    void polyRecord(std::uint32_t type, const Cursor& r);
    void polyPolyRecord(std::uint32_t type, const Cursor& r);
    void polyDraw(const Cursor& r, bool small);
    void arcRecord(std::uint32_t type, const Cursor& r);
    void regionRecord(std::uint32_t type, const Cursor& r);
    void gradientFill(const Cursor& r);

    // text
    void textRecord(const Cursor& r, std::size_t emrText, bool wide);
    void smallTextOut(const Cursor& r);
    void drawText(QPointF ref, const QString& text, std::uint32_t options, const QRectF* rect,
                  const std::vector<double>& dx, const std::vector<double>& dy, bool glyphIndices);
    void resolveFont(FontObj& f);

    // bitmaps
    void bitBlt(std::uint32_t type, const Cursor& r);
    void stretchDIBits(const Cursor& r);
    void setDIBitsToDevice(const Cursor& r);
    void plgBlt(const Cursor& r);
    void drawBitmap(const QRectF& dest, const QImage& image, QRectF src, std::uint32_t rop,
                    double opacity = 1.0);
    void patBlt(const QRectF& dest, std::uint32_t rop);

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

}  // namespace emf::detail
