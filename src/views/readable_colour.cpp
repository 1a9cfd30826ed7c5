/*
 * Computes sRGB relative luminance and contrast ratios, and uses them to choose a readable
 * foreground colour for a background.
 */
#include "views/readable_colour.h"

#include <cmath>

namespace {

double channel(double c) {
    // Linearises one sRGB channel given in the range 0..1.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& colour) {
    const QColor c = colour.toRgb();
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

constexpr double kReadable = 4.5;

}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    // Ratio (lighter + 0.05) / (darker + 0.05), so the order of the arguments does not matter.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor& background, std::initializer_list<QColor> candidates) {
    QColor best;
    double bestRatio = 0;
    for (const QColor& c : candidates) {
        const double ratio = contrastRatio(c, background);
        // Returns the first candidate that reaches the ratio; otherwise the highest ratio wins,
        // and an empty list gives an invalid QColor.
        if (ratio >= kReadable)
            return c;
        if (ratio > bestRatio) {
            best = c;
            bestRatio = ratio;
        }
    }
    return best;
}

bool isDark(const QColor& colour) {
    return luminance(colour) < 0.18;
}
