#pragma once
// The trend of one field: the six lines of the trend chart computed from the field's
// measurement rows, the value-axis range and its zoom steps, and statistics of the run.
// Used alike by the trend window, the printed report and ostrel-cli.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "jobdata/measurement_rows.h"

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
    // Row of TrendInput::rows each point came from (hover read-outs).
    std::vector<std::uint32_t> rowIndex;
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
TrendSeries FillTrendSeries(const TrendInput& input);

// "+" / "-" beside "Zoom Y": narrow or widen series.minimum / maximum by the mode's steps
// (density 0.1 within the alarm band and up to 2.4 / down to 0; dot area 50 keeping the
// measured line inside, widening without limit).
void ZoomYUp(TrendSeries& series);
void ZoomYDown(TrendSeries& series);

// Index of the point nearest to x (binary search on the sorted x); nullopt when empty.
std::optional<std::size_t> nearestPoint(const std::vector<double>& xs, double x);

// Where a measured value lies against its own row's band.
enum class BandPosition { InsideWarning, InsideAlarm, OutOfAlarm };
BandPosition bandPosition(const TrendSeries& series, std::size_t point);

// Statistics of the run, in the chart's unit (density, or dot area in percent). Each
// measurement counts against its own row's reference and alarm band.
struct TrendStatistics {
    std::size_t count = 0;
    double mean = 0;
    double stdDeviation = 0;      // sample standard deviation; 0 for fewer than two points
    double outOfAlarmShare = 0;   // 0..1, measured value outside or on its alarm lines
    std::optional<double> cpk;    // none when undefined (fewer than two points, no spread)
};
TrendStatistics trendStatistics(const TrendSeries& series);
