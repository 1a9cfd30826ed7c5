#pragma once
// The demo's data: made-up but plausible press data, for trying the viewer without a press
// and as input for tests and benchmarks. The job list, strip layouts, memo texts,
// measurement rows and statistics are pure functions; demo_installation.h turns their
// results into files. Everything is derived from fixed seeds and fixed dates, so the same
// options always give the same data.
//
// The jobs of every size (Nr, Code: what it is there for):
//   1 CAT0302  2 strips x 52 fields, Log -1
//   2 FBT0302  strip 2 repeats strip 1 (EqualStripe2 = 1); same day as job 1, later
//   3 MAG0311  4 strips x 64 fields; Log "1" numbers strip 1, Stripenr1..3 strips 2..4
//   4 WIN0303  strip 2 numbered 101 (trend over the sheet number); tints before solids
//   5 FLY0304  no stored report
//   6 ANN0304  no measurement table
//   7 POS0305, 8 CAL0305  ordinary (1 strip of 64 fields; 3 strips without spot colour)
// Typical adds four ordinary jobs (9-12), Large also job 13 LRC0310 with 4 x 64 fields
// x 5,000 scans = 1,280,000 measurement rows. Every strip repeats a block of the process
// inks as solid, 80 % and 40 % tint (and a spot solid); every run starts under-inked
// (make-ready), drifts, and has a few excursions beyond the alarm tolerance.
//
// Units: densities (rif, meas, prealarm, alarm) in hundredths; PaperLength in tenths of a
// millimetre; dates as days with 1 = 0001-01-01; times as milliseconds after midnight.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace demo {

enum class DemoSize {
    Small,    // the special jobs with short runs: quick to write, for tests
    Typical,  // the special jobs and a few more, with runs of a few hundred scans
    Large,    // Typical plus one job of 4 strips x 64 fields x 5,000 scans
};

// "small", "typical", "large" (case-insensitive); nullopt for anything else.
std::optional<DemoSize> parseDemoSize(std::string_view text);

struct DemoOptions {
    DemoSize size = DemoSize::Typical;
    // 0: the size's own job list. Above 0: exactly this many jobs — the size's jobs first
    // (cut off when there are more), then ordinary jobs with short runs, 8 a day.
    int jobCount = 0;
    bool measurementTables = true;  // false: only the job table (and reports, if asked)
    bool storedReports = true;      // false: no Meas/QRP files
};

enum class Ink { Black, Cyan, Magenta, Yellow, Spot };

// Inking units of the demo press: 1 black, 2 cyan, 3 magenta, 4 yellow, 5 spot colour,
// 6 coating (no field in any strip).
inline constexpr int kInkingUnits = 6;
int inkingUnitOf(Ink ink);

struct DemoField {
    int number = 0;  // 1..64, position in the strip
    Ink ink = Ink::Black;
    int tone = 100;           // nominal tone in percent: 100 = solid, 80 or 40 = tint
    int solidField = 0;       // number of the solid this field belongs to (== number for a solid)
    std::int32_t colour = 0;  // Windows colour value (red in the low byte)
    int rif = 0;              // reference density, hundredths
    int prealarm = 0;         // warning tolerance, hundredths
    int alarm = 0;            // alarm tolerance, hundredths
    int wavelength = 0;       // filter wavelength of the density measurement, nm
    bool isSolid() const { return solidField == number; }
};

struct DemoStrip {
    int equalStripe = 0;            // 0, or the strip (1..4) whose layout this one repeats
    std::vector<DemoField> fields;  // fields.size() is the strip's field count (0 = no strip)
};

// A sudden disturbance of the run: from scan `firstScan` on for `scans` scans the fields of
// one ink move by `amount` hundredths (solids, or the tints when `tints` is set).
struct DemoExcursion {
    Ink ink = Ink::Black;
    bool tints = false;
    int firstScan = 0;
    int scans = 0;
    int amount = 0;
};

struct DemoJob {
    int nr = 0;
    std::string name;      // Job; part of the stored report's file name
    std::string code;      // Code; names the measurement table
    std::string customer;  // UTF-8
    std::string operatorName;
    std::int64_t startDate = 0;  // days, 1 = 0001-01-01
    std::int64_t startTime = 0;  // ms after midnight
    std::int64_t endDate = 0;
    std::int64_t endTime = 0;
    int paperLength = 0;  // tenths of a millimetre
    std::array<DemoStrip, 4> strips;
    std::string log = "-1";  // "-1": strips numbered by stripeNrColumns; else number of strip 1
    std::array<int, 4> stripeNrColumns{};  // Stripenr1..4 as stored
    std::string inks;                      // CMYK column: the ink sequence, e.g. "KCMY+S"
    int smooth = 3;                        // Smooth column: the press's smoothing of its own trend
    int scans = 0;                         // number of scans of the run
    int firstSheet = 0;                    // sheet of the first scan
    int sheetsPerScan = 0;                 // average sheets between two scans
    std::uint64_t seed = 0;
    std::vector<DemoExcursion> excursions;
    bool hasMeasurementTable = true;
    bool hasStoredReport = true;

    int fieldCount(int strip) const { return int(strips.at(strip - 1).fields.size()); }
    // Strip numbers as the viewer derives them from Log and Stripenr1..4.
    std::array<int, 4> stripNumbers() const;
    int rowsPerScan() const;
    std::int64_t rowCount() const { return std::int64_t(rowsPerScan()) * scans; }
};

// The job list of the options, in Nr order. Deterministic.
std::vector<DemoJob> demoJobs(const DemoOptions& options);

// An ordinary job of `strips` strips (1-4) of `fields` fields each (1-64) and `scans` scans
// (>= 0), for tests and benchmarks that need a measurement table of a given size. The same
// seed gives the same job. Raises ostrel::Error for a size out of range.
DemoJob sizedJob(int strips, int fields, int scans, std::uint64_t seed);

// One row of a measurement table (MK and FeldNr count from 0).
struct MeasurementRow {
    int mk = 0;
    int feldNr = 0;
    int bogenNr = 0;
    int meas = 0;
    int rif = 0;
    int prealarm = 0;
    int alarm = 0;
    int scanNr = 0;  // 1-based
};

// Every measurement row of the job in scan order: for each scan every strip, and within
// it every field, in ascending order. Deterministic.
void forEachMeasurementRow(const DemoJob& job,
                           const std::function<void(const MeasurementRow&)>& visit);
std::vector<MeasurementRow> measurementRows(const DemoJob& job);

// Figures the press stores per field in the strip memo, computed from the rows.
struct FieldStatistics {
    int strip = 0;  // 1..4
    int field = 0;  // 1..64
    int count = 0;
    double average = 0;    // density, or dot area in percent for a tint
    double deviation = 0;  // standard deviation, same unit
    double minimum = 0, maximum = 0;
    double reference = 0;  // density, or dot area in percent for a tint
    double warning = 0;    // tolerances in the same unit
    double alarm = 0;
    int outOfAlarmSheets = 0;
    int outOfWarningSheets = 0;
    int runSheets = 0;  // sheets of the whole run
};

// Statistics of every field of every strip, strip 1 first.
std::vector<FieldStatistics> fieldStatistics(const DemoJob& job);

// Memo texts (lines ending in CR LF).
//  stripecolor<s>: the colours of the strip's fields, "-1", then the statistics table:
//    a header |rows|19| (rows = data rows of all four memos + 1) and one row per field
//    |strip|unit|field|ink|tone|count|min|out-of-alarm m|%|max|average|deviation|...
//     ...|out-of-warning m|%||warning|alarm|reference|wavelength|
//  FullField: 256 lines, 64 per strip; 0 for a field the strip does not have.
//  SysField<s>: one line per inking unit of the press, 0 = no field for that unit.
std::string stripeColorMemo(const DemoJob& job, int strip,
                            const std::vector<FieldStatistics>& stats);
std::string fullFieldMemo(const DemoJob& job);
std::string sysFieldMemo(const DemoJob& job, int strip);

}  // namespace demo
