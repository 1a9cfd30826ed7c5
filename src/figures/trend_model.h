#pragma once
// The trend of one field: the six lines of the trend chart computed from the field's
// measurement rows, the value-axis range and its zoom steps, and statistics of the run.
// Used alike by the trend window, the printed report and ostrel-cli.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <QString>

#include "jobdata/open_job/measurement_row.h"
#include "jobdata/open_job/open_job.h"

struct TrendInput {
    // Rows of the field (MK = strip - 1, feldNr = field - 1) in the order the table holds them.
    std::vector<MeasurementRow> rows;
    // Dot area mode: the field is a halftone whose solid is field solidNo; solidRows are the
    // solid's rows in stored order (only rif and meas are read).
    bool dotAreaMode = false;
    std::vector<MeasurementRow> solidRows;
    std::int32_t field = 0;    // 1..64
    std::int32_t solidNo = 0;  // FullField of the field; any value (no row indexes by it)
    // x is the sheet number itself (StripeNr of the strip is 101), else LengthAtSheet.
    bool bySheet = false;
    std::int32_t paperLength = 0;  // tenths of a millimetre
    std::uint8_t unitLength = 0;   // 0 metres, otherwise feet
};

// The six series as the chart holds them: parallel vectors, one entry per measurement,
// sorted by ascending x; points with equal x keep the order of the rows.
struct TrendSeries {
    bool dotAreaMode = false;
    std::vector<double> x;
    std::vector<double> measured;      // Series1
    std::vector<double> upperWarning;  // Series2
    std::vector<double> upperAlarm;    // Series3
    std::vector<double> reference;     // Series4
    std::vector<double> lowerWarning;  // Series5
    std::vector<double> lowerAlarm;    // Series6
    // Row of TrendInput::rows each point came from, and its sheet number (hover read-outs).
    std::vector<std::uint32_t> rowIndex;
    std::vector<std::int32_t> sheet;
    // The verdict of the one out-of-alarm rule on each point's row (alarmVerdict).
    std::vector<AlarmVerdict> verdict;
    // Value-axis range (density, or dot area in percent).
    double minimum = 0;
    double maximum = 0;

    std::size_t pointCount() const { return x.size(); }
    bool empty() const { return x.empty(); }
};

// FillTrend's arithmetic: rif and meas as 32-bit floats divided by 100, everything else in
// double, dot areas rounded half to even, tint and solid rows paired as the press writes
// them (with the solid's number below the tint's, the solid's first row serves the tint's
// first two rows; a solid that runs out repeats its last row; a solid without rows reads
// 0). Empty result (no points) when rows is empty.
// With TrendLines::Statistics only what trendStatistics reads is filled: x, measured,
// reference, upperAlarm and verdict; the other lines, sheet and rowIndex stay empty and the
// value-axis range 0.
enum class TrendLines { All, Statistics };
TrendSeries FillTrendSeries(const TrendInput& input, TrendLines lines = TrendLines::All);
// The same into out, whose lines keep their room: for many series filled one after another.
void FillTrendSeries(const TrendInput& input, TrendLines lines, TrendSeries& out);

// "+" / "-" beside "Zoom Y": narrow or widen series.minimum / maximum by the mode's step.
// Density, step 0.1: narrowing moves a bound only when the alarm lines stay inside the
// range; widening raises the maximum while it is below 2.4 and lowers the minimum while it
// is at least 0.1. Dot area, step 50: narrowing moves a bound only when the measured line
// stays inside; widening has no limit.
void ZoomYUp(TrendSeries& series);
void ZoomYDown(TrendSeries& series);

// Index of the point nearest to x over sorted xs (binary search); of two points equally
// near, the one to the left, and of several points at one x, the first. nullopt when empty.
std::optional<std::size_t> nearestPoint(const std::vector<double>& xs, double x);

// Where a measured value lies against its own row's lines. A value on a line (within 1e-6
// of it, the lines being single-precision hundredths) counts as beyond it, as the alarm
// walk's |meas - rif| >= alarm does: OutOfAlarm on or beyond an alarm line, InsideAlarm on
// or beyond a warning line, InsideWarning strictly between the warning lines.
enum class BandPosition { InsideWarning, InsideAlarm, OutOfAlarm };
BandPosition bandPosition(const TrendSeries& series, std::size_t point);

// Where a point lies for the read-out. The one out-of-alarm rule decides (alarmVerdict of
// the point's row): a judged point is OutOfAlarm exactly when the rule says so, otherwise
// InsideAlarm or InsideWarning by the drawn warning lines. In dot area mode the drawn alarm
// lines are rounded dot areas and may say otherwise: drawnLineDisagrees tells the read-out
// to say that the point lies beyond (rule: inside) or inside (rule: out of alarm) the drawn
// line. A row without a reference (rif <= 0) is not judged.
struct PointVerdict {
    AlarmVerdict verdict = AlarmVerdict::NotJudged;
    BandPosition position = BandPosition::InsideWarning;  // judged points only
    bool drawnLineDisagrees = false;
};
PointVerdict pointVerdict(const TrendSeries& series, std::size_t point);

// Statistics of the run over the measured line, in the chart's unit (density, or dot area
// in percent), computed here and nowhere stored by the press:
//   count        number of points n
//   mean         sum of measured / n
//   stdDeviation sample standard deviation sqrt(sum (measured - mean)^2 / (n - 1))
//   judged       points whose row has a reference (rif > 0): the rows the out-of-alarm
//                rule judges
//   outOfAlarmShare  judged points out of alarm by the rule (alarmVerdict) / judged; 0 when
//                no point is judged
//   cpk          over the judged points, against the alarm band, each measurement relative
//                to its own row: with
//                h = upperAlarm - reference (the band is symmetric in both modes) every
//                point becomes u = (measured - reference) / h, so the band is -1..1 for
//                all rows, and cpk = min(1 - mean(u), mean(u) + 1) / (3 * s(u)) with s the
//                sample standard deviation of u. For a band that never changes this is the
//                usual min(USL - mean, mean - LSL) / (3 s).
//                None for fewer than two judged points, when s(u) is 0, or when a judged
//                row has no band (h <= 0, an alarm tolerance of 0).
struct TrendStatistics {
    std::size_t count = 0;
    double mean = 0;
    double stdDeviation = 0;  // 0 for fewer than two points
    std::size_t judged = 0;
    double outOfAlarmShare = 0;  // 0..1
    std::optional<double> cpk;
};
TrendStatistics trendStatistics(const TrendSeries& series);

// What LoadTrend found, one to one with its results 0-4.
enum class TrendStatus {
    Loaded = 0,         // the chart is drawn
    NoMeasurement = 1,  // strip or field 0, or no row of the field
    NoJob = 2,          // no job open
    JobRowMissing = 3,  // the job row is missing (message 17)
    OldVersion = 4,     // the measurement table has no column rif ("ERROR VERSION DB!!")
};
inline std::int32_t loadTrendResult(TrendStatus status) {
    return std::int32_t(status);
}

// The trend of a field of the open job, everything its window, the printed report and
// ostrel-cli show.
struct TrendResult {
    TrendStatus status = TrendStatus::NoJob;
    QString jobCode;           // the measurement table's name (from result 4 on)
    bool dotAreaMode = false;  // FullField(field, strip) != field (from result 4 on)
    std::int32_t solidNo = 0;  // FullField(field, strip)
    TrendSeries series;        // Loaded: the six lines
    TrendStatistics statistics;
};

// The rows of a field of the open job (job.check Ready): the field's and, in dot area mode,
// its solid's, in stored order, with the job's layout, PaperLength and length unit. Raises
// ostrel::Error naming a column the rows need and the table lacks.
TrendInput trendInput(const OpenJob& job, std::int32_t strip, std::int32_t field);

// LoadTrend and FillTrend on the open job as the last view opening (openJobForView) left it.
TrendResult trendOfField(const OpenJob& job, std::int32_t strip, std::int32_t field);

// The trends of many fields of one job (a batch of trend windows, the printed report, the
// job overview): the rows of all of them and of their solids gathered at once
// (MeasurementTable::rowsOfGroups). trendOf gives for each field exactly what trendOfField
// gives, and raises what it raises, when it is asked; a field outside the batch is read as
// trendOfField reads it.
class TrendBatch {
public:
    using Field = std::pair<std::int32_t, std::int32_t>;  // strip, field
    TrendBatch(const OpenJob& job, const std::vector<Field>& fields);
    // A batch of rows gathered elsewhere: for each group (MK, FeldNr) its rows in stored
    // order, as MeasurementTable::rowsOfGroups gives them.
    using Groups = std::map<MeasurementTable::GroupKey, std::vector<MeasurementRow>>;
    TrendBatch(const OpenJob& job, Groups rows);
    TrendResult trendOf(std::int32_t strip, std::int32_t field) const;
    // The statistics of the trend trendOf gives (none where it has no points), for a caller
    // that asks for each field once: the field's own rows move into the trend instead of
    // being copied, and are gone from the batch afterwards (also for a tint asked later that
    // needs them as its solid's). The points are filled for the statistics alone into
    // scratch, which keeps its room from one field to the next.
    TrendStatistics takeStatisticsOf(std::int32_t strip, std::int32_t field, TrendSeries& scratch);
    // The job as the batch was made: a copy, so that the batch stays whole whatever becomes
    // of the job it was made from.
    const OpenJob& job() const { return m_job; }

private:
    template <typename GroupsRef>
    static TrendResult trendIn(const OpenJob& job, GroupsRef& rows, std::int32_t strip,
                               std::int32_t field, TrendLines lines,
                               TrendSeries* scratch = nullptr);

    OpenJob m_job;
    Groups m_rows;  // by MK, FeldNr
};
