#pragma once
// The figures of one job for the job overview, computed on the open job with the rules the
// windows use: the one out-of-alarm rule (alarmVerdict), the trend statistics of a solid
// field (trendOfField) and the verdict of the last scan of each alarm walk (alarmOfJob). No
// chart series is drawn for it beyond the solid fields' trends that give their Cpk.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "figures/alarm_model.h"
#include "jobdata/open_job/open_job.h"

// Rows judged by the out-of-alarm rule (rif > 0) and those of them out of alarm.
struct OutOfAlarmCount {
    std::size_t judged = 0;
    std::size_t outOfAlarm = 0;
    // outOfAlarm / judged (0..1); none when no row is judged.
    std::optional<double> share() const {
        if (judged == 0) {
            return std::nullopt;
        }
        return double(outOfAlarm) / double(judged);
    }
};

// The verdict of an alarm window's last scan; Unknown where the window keeps its "?" (no
// row with a reference of that kind, or the window could not load).
enum class ScanVerdict : std::uint8_t { Unknown, Passed, Failed };

// A field of strip 1..4, field 1..64 that has rows.
struct FieldOverview {
    std::int32_t strip = 0;
    std::int32_t field = 0;
    bool solid = false;  // FullField(field, strip) == field, as the alarm walks choose
    std::size_t rows = 0;
    OutOfAlarmCount count;
    std::optional<double> cpk;  // solid fields: the Cpk of the field's trend statistics
};

enum class JobOverviewStatus {
    NoJob,          // no job open
    JobRowMissing,  // " LAVORO NON PRESENTE!"
    OldVersion,     // the measurement table has no column rif ("ERROR VERSION DB!!")
    Computed,
};

struct JobOverview {
    JobOverviewStatus status = JobOverviewStatus::NoJob;
    std::int32_t sheets = 0;  // the largest BogenNr, 0 when there is none
    double length = 0;        // LengthAtSheet(sheets) in the job's unit
    std::size_t rows = 0;     // measurement rows
    OutOfAlarmCount all;      // every row of the table
    OutOfAlarmCount solids;   // rows of a solid field of strips 1..4, fields 1..64
    OutOfAlarmCount halftones;
    // The field with the largest share out of alarm, the first in strip and field order on a
    // tie; none when no row of the job is out of alarm (a share of 0 names no culprit).
    std::optional<AlarmField> worstField;
    std::optional<double> minSolidCpk;  // the lowest Cpk of a solid field that has one
    ScanVerdict densityVerdict = ScanVerdict::Unknown;
    ScanVerdict dotAreaVerdict = ScanVerdict::Unknown;
    std::vector<FieldOverview> fields;  // strip and field order
};

// The overview of the open job as the last view opening (openJobForView) left it. Raises
// ostrel::Error naming a column the rules need and the table lacks.
JobOverview jobOverview(const OpenJob& job);
