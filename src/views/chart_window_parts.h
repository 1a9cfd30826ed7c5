#pragma once
// What the trend and alarm windows share around their paged chart: the zoom buttons, the
// page scroll bar under the chart, the window's layout, and the steps of zooming the
// length axis and turning pages.

class PagedChart;
class QLabel;
class QPushButton;
class QScrollBar;
class QString;
class QWidget;

// A 25 x 25 zoom button at (x, y) that is no tab stop.
QPushButton* zoomButton(QWidget* parent, const char* name, const QString& text, int x, int y);

// Moves a zoom row's + and - buttons to the right where the row's label would run under
// them in the window's font, as far as the panel's width allows; the label takes its text's
// width.
void fitZoomRow(QLabel* label, QPushButton* plus, QPushButton* minus, int panelWidth);

// "Sb": the horizontal page scroll bar, 16 high, with its designed range 1..100 at 1.
QScrollBar* pageScrollBar(QWidget* parent);

// The window's layout: panel along the left edge, the chart filling the rest above sb. The
// window's texts are laid out without text shaping (Latin needs none).
void layOutChartWindow(QWidget* window, QWidget* panel, PagedChart* chart, QScrollBar* sb);

// The chart's title "Page n/m" in the chosen language.
void updatePageTitle(PagedChart& chart);

// "+" (up) or "-" beside "Zoom X": fewer or more points per page, the scroll bar's maximum
// the number of pages, the keyboard focus to focus, the title and the page shown anew.
void zoomChartX(PagedChart& chart, QScrollBar& sb, QWidget& focus, bool up);

// The keys of a chart window, wherever the focus is inside it: Page Up / Page Down the page
// before / after, Home / End the first / last page (through sb, as its arrows turn pages),
// + and - the length axis zoomed as the Zoom X buttons zoomXUp / zoomXDown do.
void addChartKeys(QWidget* window, QScrollBar* sb, QPushButton* zoomXUp, QPushButton* zoomXDown);

// The scroll bar moved: its position is the page shown (the chart clamps it).
void showScrolledPage(PagedChart& chart, const QScrollBar& sb);
