/*
 * Renders a demo job's stored report as a list of metafile pages and writes them to a stored
 * report file. storedReportPages fixes the page count first. It then draws each page through a
 * helper that opens a metafile device of the report's page size, paints it white, lets one page
 * function draw and keeps the finished bytes. Every page function starts with drawFrame, so all
 * pages share the heading band, rules and footer. The title and strip pages look up each
 * statistics entry's field in the job by strip and field number, while the chart page walks the
 * job's measurement rows itself.
 */
#include "demo/demo_report.h"

#include <QDate>
#include <QFont>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "platform/core/error.h"
#include "platform/emf/metafile_writer.h"
#include "platform/qrp/stored_report_file.h"

namespace demo {

namespace {

// Left and right inset in pixels shared by every page; content spans kReportPageWidthPx - 2 *
// kMargin, 674 pixels on the 794-pixel page.
constexpr int kMargin = 60;

// Day 1 is 1 January of year 1, so the count is added to that date's Julian day minus one; day 2
// gives 02.01.0001.
QString dateText(std::int64_t day) {
    return QDate::fromJulianDay(QDate(1, 1, 1).toJulianDay() + day - 1)
        .toString(QStringLiteral("dd.MM.yyyy"));
}

// Milliseconds since midnight as hours and minutes, with seconds dropped: 45,000,000 ms gives 12
// hours and 750 minutes, and 750 % 60 = 30, so "12:30". Hours are not wrapped, so 25 hours show as
// "25:00".
QString timeText(std::int64_t ms) {
    return QStringLiteral("%1:%2")
        .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
        .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'));
}

QString inkText(Ink ink) {
    switch (ink) {
        case Ink::Black:
            return QStringLiteral("Black");
        case Ink::Cyan:
            return QStringLiteral("Cyan");
        case Ink::Magenta:
            return QStringLiteral("Magenta");
        case Ink::Yellow:
            return QStringLiteral("Yellow");
        case Ink::Spot:
            return QStringLiteral("Spot");
    }
    // An Ink value outside the listed ones yields an empty string.
    return {};
}

// Unpacks a Windows-style colour value whose low byte is red, the next green and the third blue,
// so 0x0000FF is pure red and 0xFF0000 pure blue; the top byte is ignored.
QColor fromWindowsColour(std::int32_t c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Sizes are set in pixels rather than points, so text matches the pixel coordinates of the 96-dpi
// page.
QFont font(int pixels, bool bold = false) {
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// Page frame: the report's name at the top, the page counter at the foot.
void drawFrame(QPainter& p, const DemoJob& job, int page, int pages, const QString& title) {
    // The title and the job's name and code share one 30-pixel band at y 40, one aligned left and
    // the other right.
    p.setPen(QPen(Qt::black, 1));
    p.setFont(font(20, true));
    p.drawText(QRect(kMargin, 40, kReportPageWidthPx - 2 * kMargin, 30),
               Qt::AlignLeft | Qt::AlignVCenter, title);
    p.setFont(font(11));
    p.drawText(QRect(kMargin, 40, kReportPageWidthPx - 2 * kMargin, 30),
               Qt::AlignRight | Qt::AlignVCenter,
               QString::fromStdString(job.name) + QStringLiteral("  ·  ") +
                   QString::fromStdString(job.code));
    // Rule under the heading band at y 76; page contents are placed below it.
    p.drawLine(kMargin, 76, kReportPageWidthPx - kMargin, 76);
    // Foot rule 60 pixels above the bottom edge, with the page counter and the fixed footer text
    // in the 20 pixels below it.
    p.drawLine(kMargin, kReportPageHeightPx - 60, kReportPageWidthPx - kMargin,
               kReportPageHeightPx - 60);
    p.drawText(QRect(kMargin, kReportPageHeightPx - 56, kReportPageWidthPx - 2 * kMargin, 20),
               Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("Page %1 of %2").arg(page).arg(pages));
    p.drawText(QRect(kMargin, kReportPageHeightPx - 56, kReportPageWidthPx - 2 * kMargin, 20),
               Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Demo press  ·  colour measurement report"));
}

void drawTitlePage(QPainter& p, const DemoJob& job, const std::vector<FieldStatistics>& stats,
                   int pages) {
    drawFrame(p, job, 1, pages, QStringLiteral("Job report"));
    // The sheet count comes from the first statistics entry only; with no statistics, sheets and
    // printed length show as 0.
    const int sheets = stats.empty() ? 0 : stats.front().runSheets;
    const QStringList labels = {QStringLiteral("Job"),
                                QStringLiteral("Code"),
                                QStringLiteral("Customer"),
                                QStringLiteral("Operator"),
                                QStringLiteral("Start"),
                                QStringLiteral("End"),
                                QStringLiteral("Sheet length"),
                                QStringLiteral("Sheets printed"),
                                QStringLiteral("Printed length"),
                                QStringLiteral("Scans"),
                                QStringLiteral("Inks")};
    // Must keep the same order and count as labels, since row i pairs labels[i] with values[i].
    // paperLength is in tenths of a millimetre: 7200 shows as "720.0 mm", and 5000 sheets of it as
    // 5000 × 7200 / 10000 = 3600 m.
    const QStringList values = {
        QString::fromStdString(job.name),
        QString::fromStdString(job.code),
        QString::fromStdString(job.customer),
        QString::fromStdString(job.operatorName),
        dateText(job.startDate) + QLatin1Char(' ') + timeText(job.startTime),
        dateText(job.endDate) + QLatin1Char(' ') + timeText(job.endTime),
        QStringLiteral("%1 mm").arg(job.paperLength / 10.0, 0, 'f', 1),
        QString::number(sheets),
        QStringLiteral("%1 m").arg(std::llround(double(sheets) * job.paperLength / 10000.0)),
        QString::number(job.scans),
        QString::fromStdString(job.inks),
    };
    int y = 110;
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(235, 235, 235));
    // Grey box behind the eleven rows: 24 pixels per row plus 10 above the first and 10 below the
    // last, 284 pixels tall.
    p.drawRect(kMargin, y - 10, kReportPageWidthPx - 2 * kMargin, int(labels.size()) * 24 + 20);
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < labels.size(); ++i, y += 24) {
        p.setFont(font(13, true));
        p.drawText(QRect(kMargin + 16, y, 180, 22), Qt::AlignLeft | Qt::AlignVCenter, labels[i]);
        p.setFont(font(13));
        p.drawText(QRect(kMargin + 200, y, 450, 22), Qt::AlignLeft | Qt::AlignVCenter, values[i]);
    }

    // Strips and their fields.
    y += 40;
    p.setFont(font(15, true));
    p.drawText(QRect(kMargin, y, 400, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Colour bars"));
    y += 32;
    const std::array<int, 4> numbers = job.stripNumbers();
    for (int s = 1; s <= 4; ++s) {
        const DemoStrip& strip = job.strips[std::size_t(s - 1)];
        // Strips without fields get no line, so the following strips move up.
        if (strip.fields.empty())
            continue;
        p.setFont(font(12));
        QString text = QStringLiteral("Strip %1 (no. %2): %3 fields")
                           .arg(s)
                           .arg(numbers[std::size_t(s - 1)])
                           .arg(strip.fields.size());
        // A non-zero equalStripe names the strip whose layout this one shares.
        if (strip.equalStripe)
            text += QStringLiteral(", layout of strip %1").arg(strip.equalStripe);
        p.drawText(QRect(kMargin, y, 300, 20), Qt::AlignLeft | Qt::AlignVCenter, text);
        // Patches start 300 pixels in and share the remaining 374 pixels, capped at 6 pixels each:
        // 64 fields give 374 / 64 = 5 pixels, while 10 fields stay at 6.
        const int patch = std::min(6, (kReportPageWidthPx - 2 * kMargin - 300) /
                                          std::max<int>(1, int(strip.fields.size())));
        for (const DemoField& f : strip.fields) {
            QColor c = fromWindowsColour(f.colour);
            // A tint is lightened toward white by its tone: at tone 40 each channel becomes 1 - (1
            // - c) × 0.4, so a red channel of 0 becomes 0.6.
            if (!f.isSolid())
                c = QColor::fromRgbF(1 - (1 - c.redF()) * f.tone / 100,
                                     1 - (1 - c.greenF()) * f.tone / 100,
                                     1 - (1 - c.blueF()) * f.tone / 100);
            // Patches are placed by field number, not by position in the list, so a gap in the
            // numbering leaves a gap in the bar.
            p.fillRect(kMargin + 300 + (f.number - 1) * patch, y + 4, patch, 12, c);
        }
        y += 26;
    }

    // Per-ink summary of the solids.
    y += 30;
    p.setFont(font(15, true));
    p.drawText(QRect(kMargin, y, 400, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Solids per ink"));
    y += 32;
    p.setFont(font(12, true));
    const int cols[] = {kMargin, kMargin + 140, kMargin + 260, kMargin + 380, kMargin + 500};
    p.drawText(cols[0], y, QStringLiteral("Ink"));
    p.drawText(cols[1], y, QStringLiteral("Fields"));
    p.drawText(cols[2], y, QStringLiteral("Reference"));
    p.drawText(cols[3], y, QStringLiteral("Average"));
    p.drawText(cols[4], y, QStringLiteral("Out of alarm"));
    p.setFont(font(12));
    // One row per ink that has at least one solid field in the statistics, in this fixed order.
    for (Ink ink : {Ink::Black, Ink::Cyan, Ink::Magenta, Ink::Yellow, Ink::Spot}) {
        int n = 0;
        double ref = 0, avg = 0, out = 0;
        for (const FieldStatistics& st : stats) {
            // Statistics entries count strip and field from 1, and the field number indexes the
            // strip's field list directly.
            const DemoField& f =
                job.strips[std::size_t(st.strip - 1)].fields[std::size_t(st.field - 1)];
            if (f.ink != ink || !f.isSolid())
                continue;
            ++n;
            ref += st.reference;
            avg += st.average;
            // The out-of-alarm share is a percentage per field, then averaged over the ink's
            // fields without weighting by sheet count; a field with no run sheets counts as 0 %.
            out += st.runSheets > 0 ? 100.0 * st.outOfAlarmSheets / st.runSheets : 0;
        }
        if (n == 0)
            continue;
        y += 20;
        p.drawText(cols[0], y, inkText(ink));
        p.drawText(cols[1], y, QString::number(n));
        p.drawText(cols[2], y, QString::number(ref / n, 'f', 2));
        p.drawText(cols[3], y, QString::number(avg / n, 'f', 2));
        p.drawText(cols[4], y, QStringLiteral("%1 %").arg(out / n, 0, 'f', 1));
    }
}

void drawStripPage(QPainter& p, const DemoJob& job, int strip,
                   const std::vector<FieldStatistics>& stats, int page, int pages) {
    drawFrame(p, job, page, pages, QStringLiteral("Strip %1").arg(strip));
    static const char* kHeads[] = {"Field",    "Ink",     "Tone",  "Reference",    "Average",
                                   "Std.dev.", "Warning", "Alarm", "Out of alarm", "%"};
    // Left edges of the ten columns, matched one to one with kHeads.
    const int x[] = {kMargin,       kMargin + 50,  kMargin + 130, kMargin + 185, kMargin + 270,
                     kMargin + 350, kMargin + 425, kMargin + 495, kMargin + 560, kMargin + 640};
    int y = 104;
    p.setFont(font(11, true));
    for (int i = 0; i < 10; ++i)
        p.drawText(x[i], y, QString::fromLatin1(kHeads[i]));
    p.drawLine(kMargin, y + 5, kReportPageWidthPx - kMargin, y + 5);
    p.setFont(font(11));
    const int rowHeight = 14;
    // Rows follow the order of stats, taking only this strip's entries, 14 pixels apart below the
    // header at y 104.
    for (const FieldStatistics& st : stats) {
        if (st.strip != strip)
            continue;
        const DemoField& f = job.strips[std::size_t(strip - 1)].fields[std::size_t(st.field - 1)];
        y += rowHeight;
        const bool tint = !f.isSolid();
        // Solids print with two decimals; tints print with one decimal, plus a percent sign on
        // reference and average.
        const int decimals = tint ? 1 : 2;
        const QString unit = tint ? QStringLiteral(" %") : QString();
        // A 10-pixel swatch of the field's stored colour sits just left of the ink name, not
        // lightened even for tints.
        p.fillRect(x[1] - 14, y - 9, 10, 10, fromWindowsColour(f.colour));
        p.drawText(x[0], y, QString::number(f.number));
        p.drawText(x[1], y, inkText(f.ink));
        p.drawText(x[2], y, QStringLiteral("%1 %").arg(f.tone));
        p.drawText(x[3], y, QString::number(st.reference, 'f', decimals) + unit);
        p.drawText(x[4], y, QString::number(st.average, 'f', decimals) + unit);
        p.drawText(x[5], y, QString::number(st.deviation, 'f', tint ? 1 : 3));
        p.drawText(x[6], y, QString::number(st.warning, 'f', decimals));
        p.drawText(x[7], y, QString::number(st.alarm, 'f', decimals));
        // Out-of-alarm sheets are converted to metres like the printed length: 200 sheets of 7200
        // tenths of a millimetre give 144 m.
        p.drawText(x[8], y,
                   QStringLiteral("%1 m").arg(
                       std::llround(double(st.outOfAlarmSheets) * job.paperLength / 10000.0)));
        p.drawText(x[9], y,
                   QString::number(
                       st.runSheets > 0 ? 100.0 * st.outOfAlarmSheets / st.runSheets : 0, 'f', 1));
    }
}

// The trend of the first solid of strip 1: measured value with its reference and bands.
void drawChartPage(QPainter& p, const DemoJob& job, int page, int pages) {
    drawFrame(p, job, page, pages, QStringLiteral("Trend"));
    const DemoStrip& strip = job.strips[0];
    // Only strip 1 is searched; with no solid field there, or no rows for it, the page keeps just
    // its frame.
    const auto solid = std::find_if(strip.fields.begin(), strip.fields.end(),
                                    [](const DemoField& f) { return f.isSolid(); });
    if (solid == strip.fields.end())
        return;
    std::vector<QPointF> points;
    forEachMeasurementRow(job, [&](const MeasurementRow& r) {
        // Measurement rows count strips and fields from 0, so strip 1 is mk 0 and field n is
        // feldNr n - 1; meas is in hundredths, so 162 plots at 1.62 against the sheet number.
        if (r.mk == 0 && r.feldNr == solid->number - 1)
            points.emplace_back(r.bogenNr, r.meas / 100.0);
    });
    if (points.empty())
        return;

    p.setFont(font(13, true));
    p.drawText(
        kMargin, 110,
        QStringLiteral("Strip 1, field %1: %2 solid").arg(solid->number).arg(inkText(solid->ink)));
    const QRectF area(kMargin + 50, 130, kReportPageWidthPx - 2 * kMargin - 60, 320);
    // The first and last points give the x range, which spans the whole run when rows come in
    // rising sheet order. The minimum width of one sheet keeps the mapping from dividing by zero
    // when all points share a sheet.
    const double x0 = points.front().x(), x1 = std::max(points.back().x(), x0 + 1);
    const double rif = solid->rif / 100.0, alarm = solid->alarm / 100.0,
                 pre = solid->prealarm / 100.0;
    // The y range covers the alarm band with 0.05 to spare and widens so each point stays 0.02
    // from the edge: reference 150 and alarm 10 give 1.35 to 1.65, and a point at 1.70 raises the
    // top to 1.72.
    double y0 = rif - alarm - 0.05, y1 = rif + alarm + 0.05;
    for (const QPointF& pt : points) {
        y0 = std::min(y0, pt.y() - 0.02);
        y1 = std::max(y1, pt.y() + 0.02);
    }
    // Maps data to page coordinates with y growing upward: y0 lands on the area's bottom and y1 on
    // its top.
    auto map = [&](double x, double y) {
        return QPointF(area.left() + (x - x0) / (x1 - x0) * area.width(),
                       area.bottom() - (y - y0) / (y1 - y0) * area.height());
    };
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(area);
    p.setFont(font(10));
    // Five ticks per axis at quarters of the range: values to the left of the area, rounded sheet
    // numbers under it.
    for (int i = 0; i <= 4; ++i) {
        const double v = y0 + (y1 - y0) * i / 4;
        const QPointF at = map(x0, v);
        p.drawText(QRectF(area.left() - 48, at.y() - 7, 44, 14), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(v, 'f', 2));
        const double s = x0 + (x1 - x0) * i / 4;
        const QPointF bt = map(s, y0);
        p.drawText(QRectF(bt.x() - 40, area.bottom() + 4, 80, 14), Qt::AlignHCenter | Qt::AlignTop,
                   QString::number(std::lround(s)));
    }
    p.drawText(QRectF(area.left(), area.bottom() + 20, area.width(), 14), Qt::AlignHCenter,
               QStringLiteral("Sheet"));
    auto line = [&](double v, const QColor& c) {
        p.setPen(QPen(c, 2));
        p.drawLine(map(x0, v), map(x1, v));
    };
    // Alarm lines in red, prealarm lines in yellow and the reference in green, all drawn before
    // the trend so the trend lies on top.
    line(rif + alarm, Qt::red);
    line(rif - alarm, Qt::red);
    line(rif + pre, QColor(230, 200, 0));
    line(rif - pre, QColor(230, 200, 0));
    line(rif, QColor(0, 128, 0));
    QPolygonF trend;
    trend.reserve(qsizetype(points.size()));
    for (const QPointF& pt : points)
        trend << map(pt.x(), pt.y());
    p.setPen(QPen(Qt::black, 1.5));
    p.drawPolyline(trend);

    int outScans = 0;
    // Values are rounded back to stored hundredths before comparing, so 162 against reference 150
    // and alarm 10 differs by 12 and counts as out.
    for (const QPointF& pt : points)
        outScans += std::abs(std::lround(pt.y() * 100) - solid->rif) >= solid->alarm;
    p.setPen(QPen(Qt::black, 1));
    p.setFont(font(12));
    p.drawText(
        kMargin, int(area.bottom()) + 60,
        QStringLiteral("%1 scans, %2 of them out of alarm.").arg(points.size()).arg(outScans));
}

}  // namespace

// The page count must be known before any page is drawn, because every footer shows the total.
std::vector<QByteArray> storedReportPages(const DemoJob& job,
                                          const std::vector<FieldStatistics>& stats) {
    // Strips 1 to 4 in order that have at least one field; each gets one table page.
    std::vector<int> strips;
    for (int s = 1; s <= 4; ++s) {
        if (job.fieldCount(s) > 0)
            strips.push_back(s);
    }
    const int pages = 2 + int(strips.size());
    std::vector<QByteArray> result;
    // Each page gets a fresh metafile device; the painter is ended before toBytes so all its
    // drawing is finished on the device.
    auto page = [&](const std::function<void(QPainter&)>& draw) {
        emf::MetafileDevice device(QSize(kReportPageWidthPx, kReportPageHeightPx), kReportDpi);
        QPainter painter(&device);
        painter.fillRect(QRect(0, 0, kReportPageWidthPx, kReportPageHeightPx), Qt::white);
        draw(painter);
        painter.end();
        result.push_back(device.toBytes());
    };
    page([&](QPainter& p) { drawTitlePage(p, job, stats, pages); });
    for (std::size_t i = 0; i < strips.size(); ++i) {
        // i is captured by reference, but page runs the lambda at once, before i changes.
        page([&](QPainter& p) { drawStripPage(p, job, strips[i], stats, int(i) + 2, pages); });
    }
    // The chart page comes last, so its number equals the page count.
    page([&](QPainter& p) { drawChartPage(p, job, pages, pages); });
    return result;
}

void writeStoredReport(const QString& path, const DemoJob& job,
                       const std::vector<FieldStatistics>& stats) {
    // Created when the job ended: a day count from 1899-12-30 with the time as fraction.
    const double day =
        double(QDate(1, 1, 1).toJulianDay() + job.endDate - 1 - QDate(1899, 12, 30).toJulianDay()) +
        double(job.endTime) / 86400000.0;
    const std::vector<QByteArray> pages = storedReportPages(job, stats);
    qrp::WriteOptions options;
    // An end date of 1 January 1900 at 12:00 gives 2 days plus 0.5, so 2.5.
    options.created = day;
    // Page order is kept, title page first.
    qrp::saveStoredReport(path, QList<QByteArray>(pages.begin(), pages.end()), options);
}

}  // namespace demo
