#pragma once
// The alarm walk: all measurements of a job in stored order, grouped into scans, one step
// per scan (1 = a field of the scan was out of alarm, 0 = all inside).

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "jobdata/open_job/measurement_row.h"
#include "jobdata/open_job/open_job.h"

inline constexpr std::int32_t kDensityAlarm = 4000;  // solid fields
inline constexpr std::int32_t kDotAreaAlarm = 4001;  // halftone fields

struct AlarmInput {
    std::int32_t kind = kDensityAlarm;
    // Min(BogenNr), Max(BogenNr) of the whole table, as the query returns them.
    double lowestSheet = 0;
    double highestSheet = 0;
    std::vector<MeasurementRow> rows;  // rows in stored order (rows with rif <= 0 are skipped)
    // Or the open job's measurement table, read in stored order before rows (not owned).
    const MeasurementTable* table = nullptr;
    // FullField(field, strip) of the open job (field 1..64, strip 1..4).
    std::function<std::int32_t(int field, int strip)> fullField;
    std::int32_t paperLength = 0;
    std::uint8_t unitLength = 0;
};

// The input of the alarm walk of the open job (job.check Ready): its measurement table, Min and
// Max(BogenNr), its layout, PaperLength and length unit. Raises ostrel::Error naming a column the
// walk needs and the table lacks.
AlarmInput alarmInput(const OpenJob& job, std::int32_t kind);

// A strip and field out of alarm in a scan.
struct AlarmField {
    std::int32_t strip = 0;
    std::int32_t field = 0;
};

struct AlarmSeries {
    // The stair-step points sorted by x (equal x keep the order they were added): first the
    // two framing points, then one per scan.
    std::vector<double> x;
    std::vector<double> height;  // 0 or 1
    // For each point, every strip and field whose row was out of alarm in its scan, by strip
    // and field, whatever strip the step's entries came from (empty for framing points). A
    // scan whose later row of a field replaced an earlier one out of alarm passes on the
    // stair chart yet lists the earlier row's field here.
    std::vector<std::vector<AlarmField>> outFields;
    bool anyRow = false;     // a row with rif > 0 existed (else message 18 instead of a chart)
    bool scanPassed = true;  // verdict of the last scan

    std::size_t pointCount() const { return x.size(); }
};

// The fields out of alarm at the position of point i for the read-out: those of every
// scan at that position (points at the same x), scan by scan, each strip and field once.
// Empty for the two framing points.
std::vector<AlarmField> alarmFieldsAt(const AlarmSeries& series, std::size_t i);

// FillAlarms and CloseScan over input.rows in their order. Rows with rif <= 0 are not read
// (anyRow stays false when no other row is there); rows outside strips 1..4 or fields
// 1..64 are skipped. out of alarm is |meas - rif| >= alarm on the stored integers.
AlarmSeries FillAlarmSeries(const AlarmInput& input);

// The walk of FillAlarmSeries, fed one row at a time in stored order: FillAlarmSeries feeds it
// the input's rows; a caller that reads the rows anyway can feed the walks of both kinds in
// its own pass. With Keep::Verdict the walk keeps only anyRow and scanPassed, which are the
// same as those of the full series; the input's rows and table are not read.
class AlarmWalk {
public:
    enum class Keep : std::uint8_t { Series, Verdict };
    AlarmWalk(const AlarmInput& input, Keep keep);
    ~AlarmWalk();
    AlarmWalk(const AlarmWalk&) = delete;
    AlarmWalk& operator=(const AlarmWalk&) = delete;
    void visit(const MeasurementRow& row);
    // visit() of each of count rows in turn.
    void visit(const MeasurementRow* rows, std::size_t count);
    // The series of the rows visited, sorted by x; the walk is spent.
    AlarmSeries finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// What LoadAlarms found.
enum class AlarmStatus {
    NoJob,           // no job open: nothing loaded, no message
    JobRowMissing,   // " LAVORO NON PRESENTE!"
    OldVersion,      // no column rif: "ERROR VERSION DB!!"
    NoMeasurements,  // no row with rif > 0: message 18 instead of a chart
    Loaded,
};

// The alarm chart of a kind of the open job, everything its window, the printed report and
// ostrel-cli show.
struct AlarmResult {
    AlarmStatus status = AlarmStatus::NoJob;
    QString jobCode;
    AlarmSeries series;  // Loaded: the steps
};

// LoadAlarms and FillAlarms on the open job as the last view opening left it.
AlarmResult alarmOfJob(const OpenJob& job, std::int32_t kind);
