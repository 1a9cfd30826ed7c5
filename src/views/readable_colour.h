#pragma once
// Colours of the texts and marks the viewer adds on the window's own background, chosen so
// that they read on a light and on a dark palette alike.

#include <QColor>

#include <initializer_list>

// Contrast (1 to 21) of two colours: (L1 + 0.05) / (L2 + 0.05) of their relative
// luminances, the lighter over the darker.
double contrastRatio(const QColor& a, const QColor& b);

// The first of candidates that reads on background (contrast at least 4.5 : 1), else the one
// with the highest contrast.
QColor readableOn(const QColor& background, std::initializer_list<QColor> candidates);

// True when the colour is dark enough that black marks vanish on it.
bool isDark(const QColor& colour);
