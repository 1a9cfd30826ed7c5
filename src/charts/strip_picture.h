#pragma once
// The strip pictures: a strip's fields as a row of patches with their eight texts, on the
// screen (DrawStrip) and in blocks with row titles for the printed report (DrawStripBlock).
// Both paint from the figures of figures/strip_model.h, so neither needs the window.
//
// Sizes are in logical pixels (strip_geometry). Patches are 64 x (height - 180) with a
// 1-pixel black border; a halftone's patch carries the halftone pattern OR-ed into its
// inside; a field without a colour (-1) shows the crossed-out swatch of the field lists.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

#include <array>
#include <vector>

#include "figures/strip_model.h"

class QPainter;

struct StripPaintStyle {
    QColor background;        // behind the texts and around the patches
    QColor text = Qt::black;  // the figures and row titles
    QFont textFont;           // the eight texts of a field
    QFont titleFont;          // the row titles of a print block
    QImage halftone;          // the halftone pattern; null draws tints plain
};

// The fonts of the pictures: texts in the 8-point face, titles in 10 points bold, both
// sized in pixels so that a picture has the same layout on every screen and printer.
QFont stripTextFont();
QFont stripTitleFont();

// The patch of one field, border included: 64 x (height - 180) pixels.
QImage stripPatch(std::int32_t colour, bool halftone, const QImage& pattern,
                  int height = strip_geometry::kHeight);

// Paints the strip picture of fields with its top-left corner at (0, 0): width
// stripWidth(fields.size()), height 273. Nothing when fields is empty.
void DrawStrip(QPainter& painter, const std::vector<StripFieldFigures>& fields,
               const StripPaintStyle& style);

// The strip picture as an image of devicePixelRatio times the logical size (crisp on dense
// screens); a null image when fields is empty.
QImage stripImage(const std::vector<StripFieldFigures>& fields, const StripPaintStyle& style,
                  qreal devicePixelRatio = 1.0);

// Draws fields first..last (1..64) of fields, with the eight row titles on the left, into
// image. A null image is first made blockWidth(first, last) x 273; an image that exists
// keeps its size, as the print picture does from its first block on. The whole image is
// cleared to the background; fields that fields does not hold are left empty.
void DrawStripBlock(QImage& image, const std::vector<StripFieldFigures>& fields,
                    const std::array<QString, 8>& titles, int first, int last,
                    const StripPaintStyle& style);
