#pragma once
// Paging of a chart's points, shared by the trend and alarm charts: a page shows at most
// pointsPerPage consecutive points; "+" and "-" beside "Zoom X" halve and double it.

#include <QString>

#include <cstddef>
#include <vector>

class ChartPaging {
public:
    // All points on one page (points per page := pointCount), page 1.
    explicit ChartPaging(int pointCount = 0);

    int pointCount() const { return m_pointCount; }
    int pointsPerPage() const { return m_pointsPerPage; }
    int currentPage() const { return m_currentPage; }
    // Points divided by points per page, rounded up, at least 1; 0 points per page = 1 page.
    int pageCount() const;

    // Clamp the current page to 1..pageCount().
    void setPointsPerPage(int pointsPerPage);
    void setCurrentPage(int page);

    // "+": n := round(points per page / 2), halves to even; taken when n > 1.
    void zoomXUp();
    // "-": doubles; when everything then fits on one page, points per page := pointCount.
    void zoomXDown();

    // Indices [first, last) of the points on the current page.
    std::size_t firstIndex() const;
    std::size_t endIndex() const;
    // Horizontal range of the current page over sorted xs; the last page keeps the
    // horizontal extent of a full page. {0, 0} without points.
    struct Range {
        double minimum = 0;
        double maximum = 0;
    };
    Range xRange(const std::vector<double>& xs) const;

    // "<pageWord> n/m", pageWord being LanguageText(19).
    QString pageTitle(const QString& pageWord) const;

private:
    int m_pointCount = 0;
    int m_pointsPerPage = 0;
    int m_currentPage = 1;
};
