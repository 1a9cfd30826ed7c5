#pragma once
// Arrangements of the child windows in the main window's frame. The geometry is computed
// by pure functions (rectangles in the frame's viewport, in pixels, first window first) so
// it can be checked without windows; arrangeSubWindows applies it.

#include <QMdiArea>
#include <QRect>
#include <QSize>
#include <QVector>

// The arrangement setting (WindowsSetting); 5 is Close All, reached only through a value
// the window menu never writes.
enum Arrangement : int {
    kCascade = 1,
    kTileHorizontally = 2,
    kTileVertically = 3,
    kMinimizeAll = 4,
    kCloseAll = 5,
};

// The offset of one window from the next in a cascade: a title bar and a little.
int cascadeStep(const QMdiArea* frame);

// How many windows of a size fit in the area each step further right and down, before the
// next has to start again at the top-left corner (at least 1).
int cascadeRun(QSize window, QSize area, int step);

// Overlapping windows, each offset by step pixels right and down from the one before;
// when the next offset would push a window out of the area the run starts again at the
// top-left corner. Windows are at least 3/5 of the area large.
QVector<QRect> cascadeGeometry(int count, QSize area, int step);

// One below the other, each as wide as the area; heights differ by at most one pixel and
// together fill the area.
QVector<QRect> tileHorizontallyGeometry(int count, QSize area);

// Side by side, each as high as the area; widths differ by at most one pixel and together
// fill the area.
QVector<QRect> tileVerticallyGeometry(int count, QSize area);

// Applies setting 1..4 to the frame's child windows in creation order; minimized or
// maximized windows are restored before they are placed by 1..3. Other values do nothing.
void arrangeSubWindows(QMdiArea* frame, int setting);
