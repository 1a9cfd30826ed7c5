/*
 * Paints the viewer's pictures in code: icons, small glyphs, the splash picture, and the header
 * logo and strip. Each icon picture draws at fractions of a side length s, so iconFrom can render
 * it into a transparent square pixmap of any size. Most pictures reuse paintControlStrip and the
 * shared ink list. The splash picture is cached per subtitle, and the header pictures are painted
 * once in a light and a dark variant, chosen on each call from the application palette.
 */
#include "app/artwork.h"

#include <QFont>
#include <QGuiApplication>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QRadialGradient>

#include <array>
#include <cmath>

namespace {

// Process inks and two spot tones, the colours of a typical control strip.
const std::array<QColor, 6> kInks = {QColor(0, 158, 224), QColor(226, 0, 122), QColor(255, 229, 0),
                                     QColor(35, 31, 32),  QColor(232, 78, 27), QColor(0, 140, 80)};

// A control strip: solids followed by halftones of the same ink (checkerboard over white).
void paintControlStrip(QPainter& p, QRectF area, int patches) {
    // Each patch takes an equal share of the width and is drawn one unit narrower, leaving a gap
    // between neighbours. Only the first four inks are used, and (i / 4) % 2 alternates runs of
    // four solids and four halftones: with 8 patches, patches 0..3 are solid and 4..7 are
    // halftones of the same inks.
    const qreal w = area.width() / patches;
    for (int i = 0; i < patches; ++i) {
        const QColor ink = kInks[static_cast<size_t>(i % 4)];
        const QRectF cell(area.left() + i * w, area.top(), w - 1, area.height());
        if ((i / 4) % 2 == 0) {
            p.fillRect(cell, ink);
        } else {
            // The white fill comes first so that the pattern's empty dots show white rather than
            // whatever lies beneath the cell.
            p.fillRect(cell, Qt::white);
            p.fillRect(cell, QBrush(ink, Qt::Dense4Pattern));
        }
    }
}

QPixmap transparentPixmap(int w, int h) {
    // A new QPixmap holds undefined contents, so it is cleared to transparent first; the corners a
    // picture leaves untouched then stay see-through.
    QPixmap pm(w, h);
    pm.fill(Qt::transparent);
    return pm;
}

QIcon iconFrom(int size, void (*paint)(QPainter&, qreal)) {
    QPixmap pm = transparentPixmap(size, size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p, size);
    // The painter is ended before the pixmap is wrapped, so the icon receives the finished
    // picture.
    p.end();
    return QIcon(pm);
}

// Drawn back to front: the folder's back, then the sheet with its strip and curve, then the front
// flap last, so the flap hides the sheet's lower part and the sheet seems to stand inside the
// folder. Pen widths are fractions of s too, so lines thicken with the icon size.
void paintFolderWithSheet(QPainter& p, qreal s) {
    // A job folder with a printed sheet sticking out.
    p.setPen(QPen(QColor(120, 84, 20), s / 40));
    p.setBrush(QColor(240, 190, 80));
    QPainterPath back;
    back.moveTo(s * 0.08, s * 0.25);
    back.lineTo(s * 0.38, s * 0.25);
    back.lineTo(s * 0.45, s * 0.33);
    back.lineTo(s * 0.92, s * 0.33);
    back.lineTo(s * 0.92, s * 0.85);
    back.lineTo(s * 0.08, s * 0.85);
    back.closeSubpath();
    p.drawPath(back);
    p.setPen(QPen(QColor(90, 90, 90), s / 60));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(s * 0.2, s * 0.14, s * 0.6, s * 0.5));
    paintControlStrip(p, QRectF(s * 0.24, s * 0.2, s * 0.52, s * 0.09), 8);
    p.setPen(QPen(QColor(0, 120, 200), s / 30));
    p.drawPolyline(QPolygonF({QPointF(s * 0.25, s * 0.55), QPointF(s * 0.38, s * 0.42),
                              QPointF(s * 0.5, s * 0.48), QPointF(s * 0.62, s * 0.36),
                              QPointF(s * 0.75, s * 0.4)}));
    p.setPen(QPen(QColor(120, 84, 20), s / 40));
    QLinearGradient g(0, s * 0.45, 0, s * 0.9);
    g.setColorAt(0, QColor(255, 214, 110));
    g.setColorAt(1, QColor(226, 166, 50));
    p.setBrush(g);
    QPainterPath front;
    front.moveTo(s * 0.04, s * 0.45);
    front.lineTo(s * 0.86, s * 0.45);
    front.lineTo(s * 0.96, s * 0.85);
    front.lineTo(s * 0.12, s * 0.85);
    front.closeSubpath();
    p.drawPath(front);
}

void paintPrinter(QPainter& p, qreal s) {
    p.setPen(QPen(QColor(70, 70, 70), s / 40));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(s * 0.28, s * 0.1, s * 0.44, s * 0.3));  // paper in
    QLinearGradient body(0, s * 0.35, 0, s * 0.72);
    body.setColorAt(0, QColor(190, 196, 205));
    body.setColorAt(1, QColor(120, 128, 140));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(s * 0.1, s * 0.35, s * 0.8, s * 0.34), s * 0.06, s * 0.06);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(s * 0.24, s * 0.58, s * 0.52, s * 0.32));  // paper out
    paintControlStrip(p, QRectF(s * 0.28, s * 0.64, s * 0.44, s * 0.08), 8);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 200, 90));
    p.drawEllipse(QPointF(s * 0.78, s * 0.45), s * 0.035, s * 0.035);
}

void paintDisplays(QPainter& p, qreal s) {
    // Check boxes beside two strip rows.
    for (int row = 0; row < 2; ++row) {
        // Rows start at 0.18 s and 0.56 s, and each box is 0.26 s high, leaving 0.12 s between the
        // rows.
        const qreal y = s * (0.18 + row * 0.38);
        p.setPen(QPen(QColor(60, 60, 60), s / 30));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(s * 0.06, y, s * 0.26, s * 0.26));
        p.setPen(QPen(QColor(0, 130, 60), s / 12, Qt::SolidLine, Qt::RoundCap));
        p.drawPolyline(QPolygonF({QPointF(s * 0.1, y + s * 0.13), QPointF(s * 0.18, y + s * 0.21),
                                  QPointF(s * 0.3, y + s * 0.02)}));
        paintControlStrip(p, QRectF(s * 0.4, y + s * 0.02, s * 0.56, s * 0.22), 8);
    }
}

void paintTrend(QPainter& p, qreal s) {
    // The translucent band is filled first so that the axes and the curve are drawn over it.
    p.fillRect(QRectF(s * 0.1, s * 0.3, s * 0.8, s * 0.4), QColor(255, 230, 120, 160));
    p.setPen(QPen(QColor(40, 40, 40), s / 14));
    p.drawLine(QPointF(s * 0.1, s * 0.9), QPointF(s * 0.9, s * 0.9));
    p.drawLine(QPointF(s * 0.1, s * 0.1), QPointF(s * 0.1, s * 0.9));
    p.setPen(QPen(QColor(0, 110, 210), s / 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(s * 0.16, s * 0.6), QPointF(s * 0.36, s * 0.42),
                              QPointF(s * 0.54, s * 0.55), QPointF(s * 0.72, s * 0.32),
                              QPointF(s * 0.88, s * 0.45)}));
}

void paintStrip(QPainter& p, qreal s) {
    p.setPen(QPen(QColor(60, 60, 60), s / 20));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(s * 0.04, s * 0.24, s * 0.92, s * 0.52));
    paintControlStrip(p, QRectF(s * 0.08, s * 0.3, s * 0.84, s * 0.4), 4);
}

void paintReport(QPainter& p, qreal s) {
    p.setPen(QPen(QColor(70, 70, 70), s / 20));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(s * 0.2, s * 0.06, s * 0.6, s * 0.88));
    p.setPen(QPen(QColor(130, 130, 130), s / 16));
    for (int i = 0; i < 4; ++i) {
        const qreal y = s * (0.5 + 0.1 * i);
        p.drawLine(QPointF(s * 0.3, y), QPointF(s * 0.7, y));
    }
    paintControlStrip(p, QRectF(s * 0.28, s * 0.16, s * 0.44, s * 0.2), 4);
}

void paintAlarmBars(QPainter& p, qreal s, bool halftone) {
    const QColor alarm(210, 30, 30);
    p.setPen(QPen(QColor(40, 40, 40), s / 14));
    p.drawLine(QPointF(s * 0.08, s * 0.9), QPointF(s * 0.92, s * 0.9));
    const std::array<qreal, 5> heights = {0.3, 0.0, 0.55, 0.2, 0.7};
    // Five bars, each 0.16 s wide and starting at 0.1 s, span the axis up to 0.9 s. Each bar rises
    // from 0.88 s by its height, and the zero-height bar leaves an empty slot.
    for (size_t i = 0; i < heights.size(); ++i) {
        const QRectF bar(s * (0.1 + 0.16 * static_cast<qreal>(i)), s * (0.88 - heights[i]),
                         s * 0.16, s * heights[i]);
        // The halftone pattern is the only difference between the dot-area picture and the density
        // picture.
        p.fillRect(bar, halftone ? QBrush(alarm, Qt::Dense4Pattern) : QBrush(alarm));
    }
}
void paintDensityAlarm(QPainter& p, qreal s) {
    paintAlarmBars(p, s, false);
}
void paintDotAreaAlarm(QPainter& p, qreal s) {
    paintAlarmBars(p, s, true);
}

QPixmap paintSplash(const QString& subtitle) {
    // No transparent fill is needed because the sky gradient covers the whole pixmap before
    // anything else is drawn.
    QPixmap pm(650, 360);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 650, 360);
    sky.setColorAt(0, QColor(10, 30, 62));
    sky.setColorAt(0.6, QColor(18, 70, 110));
    sky.setColorAt(1, QColor(8, 110, 120));
    p.fillRect(pm.rect(), sky);

    // A printed sheet running through, seen at an angle.
    p.save();
    // The sheet is drawn in a system centred at (440, 178), turned 12 degrees counter-clockwise
    // and scaled to 0.86. The later restore returns to pixmap coordinates for the glow and the
    // texts.
    p.translate(440, 178);
    p.rotate(-12);
    p.scale(0.86, 0.86);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 70));
    // The shadow has the sheet's size, is offset 4 right and 4 down, and is drawn first, so the
    // sheet covers all of it except its lower and right edges.
    p.drawRect(QRectF(-176, -96, 360, 220));
    p.setBrush(QColor(250, 250, 246));
    p.drawRect(QRectF(-180, -100, 360, 220));
    paintControlStrip(p, QRectF(-168, 86, 336, 20), 24);
    // A density trend over the run, with its tolerance band.
    p.fillRect(QRectF(-160, -40, 320, 60), QColor(255, 222, 120, 150));
    p.setPen(QPen(QColor(200, 40, 40), 1.5, Qt::DashLine));
    p.drawLine(QPointF(-160, -10), QPointF(160, -10));
    QPainterPath curve;
    curve.moveTo(-160, 0);
    // Points every 8 units from -160 to 160 trace a wave about the dashed line at -10. The wave
    // never strays more than 22 units from that line, since the sine and cosine factors each stay
    // within 1.
    for (int x = -160; x <= 160; x += 8) {
        curve.lineTo(x, -10 + 22 * std::sin(x / 37.0) * std::cos(x / 91.0));
    }
    p.setPen(QPen(QColor(0, 110, 200), 3));
    p.setBrush(Qt::NoBrush);
    p.drawPath(curve);
    p.restore();

    // Measuring head light across the strip.
    QRadialGradient glow(505, 282, 90);
    // The glow fills the whole pixmap, but the gradient is fully transparent beyond radius 90
    // around (505, 282), so only that circle brightens.
    glow.setColorAt(0, QColor(255, 255, 255, 110));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(pm.rect(), glow);

    QFont title(QStringLiteral("DejaVu Sans"), 30, QFont::Bold);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRectF(28, 34, 420, 50), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Ostrel Job Viewer"));
    QFont sub(QStringLiteral("DejaVu Sans"), 12);
    p.setFont(sub);
    p.setPen(QColor(190, 220, 240));
    p.drawText(QRectF(30, 84, 420, 24), Qt::AlignLeft | Qt::AlignVCenter, subtitle);
    for (int i = 0; i < 4; ++i) {
        p.fillRect(QRectF(30 + i * 22, 118, 18, 6), kInks[static_cast<size_t>(i)]);
    }
    p.end();
    return pm;
}

// Whether the application's palette is a dark one: pictures drawn on the window's own background
// then take light lines and lettering.
bool darkPalette() {
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

QPixmap paintLogo(bool dark) {
    QPixmap pm = transparentPixmap(110, 35);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A 2 x 2 block of 12-pixel squares at a pitch of 14 in the first four inks, with the name set
    // to its right.
    for (int i = 0; i < 4; ++i) {
        p.fillRect(QRectF(2 + (i % 2) * 14, 3 + (i / 2) * 14, 12, 12),
                   kInks[static_cast<size_t>(i)]);
    }
    QFont f(QStringLiteral("DejaVu Sans"), 15, QFont::Bold);
    // The pixel size replaces the point size given above, so the lettering is set at 20 pixels
    // whatever the screen resolution.
    f.setPixelSize(20);
    p.setFont(f);
    p.setPen(dark ? QColor(150, 190, 240) : QColor(20, 50, 95));
    p.drawText(QRectF(33, 0, 77, 35), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Ostrel"));
    p.end();
    return pm;
}

QPixmap paintHeaderStrip(bool dark) {
    QPixmap pm = transparentPixmap(141, 71);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Measuring head on its traverse over the strip.
    p.setPen(QPen(dark ? QColor(170, 175, 185) : QColor(90, 95, 105), 3));
    p.drawLine(QPointF(6, 12), QPointF(135, 12));
    // The head sits on the rail, and the translucent beam below it reaches from the head's bottom
    // at y 38 into the strip's frame, which spans y 52..68.
    QLinearGradient head(0, 14, 0, 40);
    head.setColorAt(0, QColor(210, 214, 222));
    head.setColorAt(1, QColor(140, 146, 158));
    p.setPen(QPen(QColor(70, 74, 84), 1));
    p.setBrush(head);
    p.drawRoundedRect(QRectF(76, 8, 30, 30), 4, 4);
    p.setBrush(QColor(255, 255, 255, 90));
    p.setPen(Qt::NoPen);
    QPolygonF beam({QPointF(86, 38), QPointF(96, 38), QPointF(102, 54), QPointF(80, 54)});
    p.drawPolygon(beam);
    p.setPen(QPen(QColor(80, 80, 80), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2, 52, 137, 16));
    paintControlStrip(p, QRectF(4, 54, 133, 12), 16);
    p.end();
    return pm;
}

}  // namespace

QPixmap splashPicture(const QString& subtitle) {
    // One picture is kept per distinct text for the life of the process, so repeated calls with
    // the same subtitle paint only once. An empty subtitle is replaced by the default text before
    // the lookup, so it shares the default text's entry.
    static QHash<QString, QPixmap> painted;
    const QString text = subtitle.isEmpty()
                             ? QStringLiteral("Colour measurement data of every print job")
                             : subtitle;
    auto found = painted.find(text);
    if (found == painted.end())
        found = painted.insert(text, paintSplash(text));
    return *found;
}
QPixmap headerLogo() {
    // Both variants are painted on the first call, but the palette is read on every call, so a
    // palette change selects the other variant without repainting.
    static const QPixmap pm[2] = {paintLogo(false), paintLogo(true)};
    return pm[darkPalette() ? 1 : 0];
}
QPixmap headerStrip() {
    static const QPixmap pm[2] = {paintHeaderStrip(false), paintHeaderStrip(true)};
    return pm[darkPalette() ? 1 : 0];
}
QIcon applicationIcon() {
    // Painted anew on every call and without antialiasing: a light square inset 4 pixels, holding
    // four 20-pixel ink squares at a pitch of 24.
    QPixmap pm = transparentPixmap(64, 64);
    QPainter p(&pm);
    p.fillRect(QRect(4, 4, 56, 56), QColor(250, 250, 246));
    for (int i = 0; i < 4; ++i) {
        p.fillRect(QRect(10 + (i % 2) * 24, 10 + (i / 2) * 24, 20, 20),
                   kInks[static_cast<size_t>(i)]);
    }
    p.end();
    return QIcon(pm);
}
QIcon openJobFace() {
    return iconFrom(56, paintFolderWithSheet);
}
QIcon printFace() {
    return iconFrom(56, paintPrinter);
}
QIcon displaysFace() {
    return iconFrom(20, paintDisplays);
}
QIcon trendGlyph() {
    return iconFrom(18, paintTrend);
}
QIcon stripGlyph() {
    return iconFrom(18, paintStrip);
}
QIcon reportGlyph() {
    return iconFrom(18, paintReport);
}
QIcon densityAlarmGlyph() {
    return iconFrom(18, paintDensityAlarm);
}
QIcon dotAreaAlarmGlyph() {
    return iconFrom(18, paintDotAreaAlarm);
}
