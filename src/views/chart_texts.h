#pragma once
// Texts of the trend and alarm windows that the language table does not reach by Tag: the
// read-outs shown while the mouse rests on a chart, and the formatting of chart values.
// Language numbers 9120-9169 belong to these windows.

#include <QString>

#include <cstdint>
#include <vector>

#include "figures/alarm_model.h"
#include "figures/trend_model.h"

// Tags of the statistics group of the trend window.
inline constexpr int kTagStatistics = 9120;
inline constexpr int kTagStatCount = 9121;
inline constexpr int kTagStatMean = 9122;
inline constexpr int kTagStatDeviation = 9123;
inline constexpr int kTagStatOutOfAlarm = 9124;
inline constexpr int kTagStatCpk = 9125;

// A value in the chart's unit: a density with `decimals` decimals, or a dot area in
// percent with one decimal fewer (at least none) and " %" after it.
QString chartValueText(double value, bool dotArea, int decimals);

// What the read-out of a trend point shows.
struct TrendReadOut {
    std::int32_t sheet = 0;
    double length = 0;  // printed length at the sheet
    bool feet = false;  // length in feet, else metres
    bool dotArea = false;
    double measured = 0, reference = 0;
    double lowerWarning = 0, upperWarning = 0;
    double lowerAlarm = 0, upperAlarm = 0;
    PointVerdict verdict;  // the one out-of-alarm rule's, with the drawn line's disagreement
};
QString trendReadOutText(const TrendReadOut& r);

// The read-out of point i of an alarm series: where the scan lies and which fields were out
// of alarm in it; the first and last point read as the start and end of the run.
QString alarmReadOutText(const AlarmSeries& series, std::size_t i, bool feet);
