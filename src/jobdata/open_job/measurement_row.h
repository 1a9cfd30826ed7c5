#pragma once
// One row of a job's measurement table as the views read it; values in hundredths, as stored.

#include <cstdint>

struct MeasurementRow {
    std::int32_t sheet = 0;  // BogenNr
    std::int32_t rif = 0;
    std::int32_t meas = 0;
    std::int32_t prealarm = 0;
    std::int32_t alarm = 0;
    std::int32_t mk = 0;      // strip - 1
    std::int32_t feldNr = 0;  // field - 1
};

// The one "out of alarm" rule, the alarm view's: a row with a reference (rif > 0) is out of
// alarm when |meas - rif| >= alarm on the stored integers (a halftone's own tint values); a
// row without a reference is not judged. The alarm walk, the trend statistics and the
// trend and alarm read-outs all use it.
enum class AlarmVerdict : std::uint8_t { NotJudged, Inside, OutOfAlarm };
inline AlarmVerdict alarmVerdict(const MeasurementRow& row) {
    if (row.rif <= 0) {
        return AlarmVerdict::NotJudged;
    }
    const std::int64_t deviation = std::int64_t(row.meas) - std::int64_t(row.rif);
    return (deviation < 0 ? -deviation : deviation) >= std::int64_t(row.alarm)
               ? AlarmVerdict::OutOfAlarm
               : AlarmVerdict::Inside;
}
