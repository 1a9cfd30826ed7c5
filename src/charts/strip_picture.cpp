/*
 * Paints strip pictures, where each field has up to eight texts and a bordered colour patch, at
 * positions taken from strip_geometry. DrawStrip paints a whole strip from (0, 0), and stripImage
 * wraps it in an image scaled by the device pixel ratio. DrawStripBlock paints a range of fields
 * with row titles into an image for printing. Both go through drawField, which paints a field's
 * texts and then its patch, so the patch lies above any text background it meets. The fonts start
 * from the application font but get fixed pixel sizes.
 */
#include "charts/strip_picture.h"

#include <QGuiApplication>
#include <QPainter>

#include <algorithm>

#include "charts/swatch.h"

namespace sg = strip_geometry;

namespace {

QFont pictureFont(int pixelSize, bool bold) {
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// The texts keep the background of their own cells: a text too long for its field is cut
// by the next field's texts, not drawn across them.
void drawFieldTexts(QPainter& painter, const StripFieldFigures& f, int x,
                    const StripPaintStyle& style) {
    painter.setFont(style.textFont);
    painter.setPen(style.text);
    painter.setBackground(style.background);
    // Each text box is four pitches wide and so can reach into later fields, whose opaque text
    // backgrounds, painted later, cover the overrun.
    painter.setBackgroundMode(Qt::OpaqueMode);
    const int lineHeight = painter.fontMetrics().height();
    for (std::size_t r = 0; r < kStripTextRows.size(); ++r) {
        if (!f.texts[r].isEmpty()) {
            painter.drawText(
                QRect(x + sg::kTextLeft, kStripTextRows[r].top, 4 * sg::kPitch, lineHeight),
                Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, f.texts[r]);
        }
    }
    // Later drawing with this painter gets no opaque text background.
    painter.setBackgroundMode(Qt::TransparentMode);
}

void drawField(QPainter& painter, const StripFieldFigures& f, int x, int height,
               const StripPaintStyle& style) {
    drawFieldTexts(painter, f, x, style);
    painter.drawImage(sg::patchRect(x, height),
                      stripPatch(f.colour, f.halftone, style.halftone, height));
}

}  // namespace

QFont stripTextFont() {
    return pictureFont(11, false);
}

QFont stripTitleFont() {
    return pictureFont(13, true);
}

// The patch's size comes from patchRect at x 0; a null swatch is returned as it is, without a
// border.
QImage stripPatch(std::int32_t colour, bool halftone, const QImage& pattern, int height) {
    const QRect patch = sg::patchRect(0, height);
    QImage image = fieldSwatch(colour, halftone, pattern, patch.width(), patch.height());
    if (image.isNull()) {
        return image;
    }
    QPainter p(&image);
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    // The width - 1 and height - 1 put the one-pixel border on the image's outermost pixels.
    p.drawRect(0, 0, image.width() - 1, image.height() - 1);
    return image;
}

void DrawStrip(QPainter& painter, const std::vector<StripFieldFigures>& fields,
               const StripPaintStyle& style) {
    const int width = sg::stripWidth(int(fields.size()));
    if (width == 0) {
        return;
    }
    painter.save();
    painter.fillRect(QRect(0, 0, width, sg::kHeight), style.background);
    // drawnFields can be fewer than fields.size(); fields are numbered from 1, so field i is
    // fields[i - 1].
    const int n = sg::drawnFields(int(fields.size()));
    for (int i = 1; i <= n; ++i) {
        drawField(painter, fields[std::size_t(i - 1)], sg::fieldLeft(i), sg::kHeight, style);
    }
    painter.restore();
}

QImage stripImage(const std::vector<StripFieldFigures>& fields, const StripPaintStyle& style,
                  qreal devicePixelRatio) {
    const int width = sg::stripWidth(int(fields.size()));
    if (width == 0) {
        return QImage();
    }
    // A ratio below 1 counts as 1; a ratio of 2 gives an image of 2 x width by 2 x 273 = 546
    // pixels, and DrawStrip's fill in logical units covers all of it.
    const qreal dpr = std::max<qreal>(devicePixelRatio, 1.0);
    QImage image(qRound(width * dpr), qRound(sg::kHeight * dpr), QImage::Format_RGB32);
    image.setDevicePixelRatio(dpr);
    QPainter painter(&image);
    DrawStrip(painter, fields, style);
    return image;
}

void DrawStripBlock(QImage& image, const std::vector<StripFieldFigures>& fields,
                    const std::array<QString, 8>& titles, int first, int last,
                    const StripPaintStyle& style) {
    if (image.isNull()) {
        image = QImage(sg::blockWidth(first, last), sg::kHeight, QImage::Format_RGB32);
    }
    // The whole image is cleared, even when there are no fields to draw.
    image.fill(style.background);
    if (fields.empty()) {
        return;
    }
    QPainter painter(&image);
    painter.setFont(style.titleFont);
    painter.setPen(style.text);
    const int titleHeight = painter.fontMetrics().height();
    for (std::size_t r = 0; r < titles.size(); ++r) {
        painter.drawText(QRect(sg::kTitleLeft, kStripTextRows[r].top,
                               sg::kTitleWidth - sg::kTitleLeft, titleHeight),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, titles[r]);
    }
    // The range is clamped to what exists: first 0, last 70 and 50 fields draw fields 1 to 50.
    const int from = std::max(first, 1);
    const int to = std::min({last, sg::kMaxFields, int(fields.size())});
    for (int i = from; i <= to; ++i) {
        // Positions count from first, so the block's first field sits right after the titles
        // whatever its number.
        drawField(painter, fields[std::size_t(i - 1)], sg::blockFieldLeft(i, first), sg::kHeight,
                  style);
    }
}
