/*
 * Keeps a point count, a points-per-page size and a 1-based current page, and derives from them
 * the page count, the index window of the current page and its horizontal range. Each change to
 * the page size goes through setPointsPerPage, which clamps the current page again, so the page
 * stays within 1..pageCount(). Zooming in halves the page size with half-even rounding. Zooming
 * out doubles it until a single page holds every point.
 */
#include "figures/chart_paging.h"

#include <algorithm>
#include <cstdint>

#include "figures/rounding.h"

ChartPaging::ChartPaging(int pointCount)
    : m_pointCount(std::max(pointCount, 0)), m_pointsPerPage(std::max(pointCount, 0)) {}

int ChartPaging::pageCount() const {
    if (m_pointsPerPage <= 0) {
        return 1;
    }
    // This is ceiling division, done in 64 bits so that count + perPage - 1 cannot overflow int:
    // 10 points at 4 per page give (10 + 3) / 4 = 3 pages.
    const int pages = int((std::int64_t(m_pointCount) + m_pointsPerPage - 1) / m_pointsPerPage);
    // Zero points give 0 here; raising that to 1 keeps setCurrentPage's clamp range 1..pageCount()
    // valid.
    return std::max(pages, 1);
}

void ChartPaging::setPointsPerPage(int pointsPerPage) {
    m_pointsPerPage = pointsPerPage;
    // Page 3 of 3 at 4 per page over 10 points becomes page 1 when the page size is raised to 10.
    setCurrentPage(m_currentPage);
}

void ChartPaging::setCurrentPage(int page) {
    m_currentPage = std::clamp(page, 1, pageCount());
}

void ChartPaging::zoomXUp() {
    // For example, 5 gives 2.5, which rounds to 2, and 3 gives 1.5, which rounds to 2; 2 gives 1,
    // which is refused, so the page size never drops below 2 this way.
    const double n = roundHalfEven(m_pointsPerPage / 2.0);
    if (n > 1) {
        setPointsPerPage(int(n));
    }
}

void ChartPaging::zoomXDown() {
    // Beyond the point count every value means one page, so doubling stops there.
    const std::int64_t doubled = std::int64_t(m_pointsPerPage) * 2;
    // With 10 points and 8 per page, 16 is capped at 11, pageCount() becomes 1, and the size is
    // then set to exactly 10.
    setPointsPerPage(int(std::min<std::int64_t>(doubled, std::int64_t(m_pointCount) + 1)));
    if (pageCount() == 1) {
        setPointsPerPage(m_pointCount);
    }
}

std::size_t ChartPaging::firstIndex() const {
    if (m_pointsPerPage <= 0) {
        return 0;
    }
    // Page 3 at 4 per page starts at index 8; the clamp to the point count covers a page past the
    // data.
    const std::size_t first = std::size_t(m_currentPage - 1) * std::size_t(m_pointsPerPage);
    return std::min(first, std::size_t(m_pointCount));
}

std::size_t ChartPaging::endIndex() const {
    if (m_pointsPerPage <= 0) {
        return std::size_t(m_pointCount);
    }
    return std::min(firstIndex() + std::size_t(m_pointsPerPage), std::size_t(m_pointCount));
}

ChartPaging::Range ChartPaging::xRange(const std::vector<double>& xs) const {
    // An xs shorter than the point count narrows both indices, so no element past the vector is
    // read.
    const std::size_t count = std::min(xs.size(), std::size_t(m_pointCount));
    const std::size_t first = std::min(firstIndex(), count);
    const std::size_t end = std::min(endIndex(), count);
    if (first >= end) {
        return {};
    }
    Range range{xs[first], xs[end - 1]};
    // A short last page is drawn at the scale of the full page before it: as wide as that
    // page's points spread, starting at its own first point.
    const std::size_t perPage = std::size_t(std::max(m_pointsPerPage, 0));
    // With 10 points, 4 per page and page 3, first is 8 and end is 10. The full width is xs[7] -
    // xs[4], and the maximum becomes at least xs[8] plus that width.
    if (perPage > 0 && end - first < perPage && first >= perPage) {
        const double fullWidth = xs[first - 1] - xs[first - perPage];
        range.maximum = std::max(range.maximum, range.minimum + fullWidth);
    }
    return range;
}

QString ChartPaging::pageTitle(const QString& pageWord) const {
    return pageWord + QLatin1Char(' ') + QString::number(m_currentPage) + QLatin1Char('/') +
           QString::number(pageCount());
}
