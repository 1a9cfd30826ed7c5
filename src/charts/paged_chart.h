#pragma once
// What the trend and alarm charts share: a chart of points sorted by x that shows one page
// of them at a time (ChartPaging), a one-line page title in the top left corner, a length
// axis with whole-number labels, no mouse zoom or pan, and a read-out of the point under
// the resting mouse. The same chart paints onto any QPainter (window, printer, PDF,
// metafile) through renderTo.
//
// Layout in pixels: the plot area keeps at least 40 at the top and 25 at the left, right
// and bottom; where axis labels need more room the margin grows so that nothing is clipped.
// The title sits at (5, 5), 12 px high, black, left-aligned.

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "figures/chart_paging.h"

class QCustomPlot;
class QCPItemText;
class QPainter;

class PagedChart : public QWidget {
    Q_OBJECT
public:
    ~PagedChart() override;

    // The paging of the points. After changing it, showPage() puts the page on screen.
    ChartPaging& paging() { return m_paging; }
    const ChartPaging& paging() const { return m_paging; }
    // Shows the current page: the length axis spans ChartPaging::xRange of the points.
    void showPage();

    void setTitle(const QString& title);
    QString title() const;

    // Horizontal and vertical range the chart shows now.
    struct AxisRange {
        double lower = 0;
        double upper = 0;
    };
    AxisRange lengthRange() const;
    AxisRange valueRange() const;
    // The plot area inside the axes, in widget coordinates.
    QRect plotArea() const;

    // Paints the chart as it stands (page, ranges, title) into rect of painter, with the
    // chart's pixel layout at rect's size. Lines and text stay vectors on vector devices.
    void renderTo(QPainter& painter, const QRect& rect) const;

    // The text shown for point i while the mouse rests near it; an empty text shows none.
    void setReadOut(std::function<QString(std::size_t)> readOut) { m_readOut = std::move(readOut); }
    // The point whose read-out the mouse shows at pos (widget coordinates), and its text.
    std::optional<std::size_t> pointAt(const QPoint& pos) const;
    QString readOutAt(const QPoint& pos) const;

protected:
    explicit PagedChart(QWidget* parent);

    // The points' x values, sorted ascending; empty before data are set.
    virtual const std::vector<double>& xs() const = 0;
    // The point a mouse at length x reads, among the points of the current page.
    virtual std::optional<std::size_t> pointAtLength(double x) const = 0;

    // Draws the chart anew at its next paint.
    void redraw() const;

    // Turns the length axis' labels into whole numbers with a step of at least 5.
    void setupLengthAxis();
    // Value axis labels formatted by format, with a step of at least minStep.
    void setupValueAxis(double minStep, std::function<QString(double)> format);

    bool eventFilter(QObject* watched, QEvent* event) override;

    friend void drawChartsAhead(QWidget* window);

    // The chart library's plot, for reading and changing what the chart shows. A drawing of
    // the chart that may still run ends first.
    QCustomPlot* plot() const;

private:
    QCustomPlot* m_plot;
    ChartPaging m_paging;
    QCPItemText* m_title;
    std::function<QString(std::size_t)> m_readOut;
};

// For a window about to show that holds charts: lays it out with everything in it and starts
// drawing its charts on the drawing thread, so that they are drawn while the window shows and
// its other parts paint. A chart whose size changes before it paints draws again.
void drawChartsAhead(QWidget* window);

// True for point i inside a run of equal values, neither its first nor its last: the line
// or stair through the run is the same without it, so the charts leave it out.
bool insideEqualRun(std::span<const double> values, std::size_t i);

// The text of a value-axis or length-axis label: "#,##0.00", "#,##0%" and "0" in the
// locale's separators.
QString densityLabel(double value);
QString percentLabel(double value);
QString lengthLabel(double value);
