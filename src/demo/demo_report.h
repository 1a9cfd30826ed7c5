#pragma once
// The stored report of a demo job: pages drawn with QPainter onto the metafile writer
// (a title block, one table of per-field figures per strip, a chart of one field's trend)
// and packed into a stored report file (128-byte header, one record per page).

#include <QByteArray>
#include <QString>

#include <vector>

#include "demo/demo_model.h"

namespace demo {

// Page size of the report: A4 portrait at 96 pixels per inch.
inline constexpr int kReportPageWidthPx = 794;
inline constexpr int kReportPageHeightPx = 1123;
inline constexpr int kReportDpi = 96;

// The pages as complete enhanced metafiles, page 1 first: 1 title page, 1 page per strip
// that has fields, 1 chart page.
std::vector<QByteArray> storedReportPages(const DemoJob& job,
                                          const std::vector<FieldStatistics>& stats);

// Writes the stored report of the job. Raises ostrel::Error naming the file.
void writeStoredReport(const QString& path, const DemoJob& job,
                       const std::vector<FieldStatistics>& stats);

}  // namespace demo
