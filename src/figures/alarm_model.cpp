/*
 * Turns a job's measurement rows into the stair-step series of the alarm chart and reports which
 * fields were out of alarm at a point. alarmOfJob rejects jobs that are not ready; alarmInput
 * gathers the table, sheet range, layout and lengths. FillAlarmSeries feeds every row, table
 * first, into an AlarmWalk. The walk keeps rows of the requested kind, starts a new scan when its
 * first field comes round again, and closes each scan into a point of height 1 or 0. finish sorts
 * points by x, which alarmFieldsAt relies on to gather points of equal x.
 */
#include "figures/alarm_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numeric>

#include "figures/length_at_sheet.h"
#include "figures/rounding.h"

namespace {

// Strips and fields per strip; the solids table and the per-scan arrays are sized from them.
constexpr int kStrips = 4;
constexpr int kFields = 64;

// A rounded length as the chart's x; a sheet count far beyond any press's stays finite.
std::int32_t roundedSheet(double sheet) {
    const double r = roundHalfEven(sheet);
    // The negated test also catches NaN, which maps to the lowest int32 like any value below
    // range.
    if (!(r >= -2147483648.0)) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (r > 2147483647.0) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return std::int32_t(r);
}

// The per-field tables of the scan being collected, indexed by field number 1..64 at
// [field - 1]; the rows of all strips share them.
struct Scan {
    std::array<bool, kFields> outOfAlarm{};
    std::array<double, kFields> position{};
    int outCount = 0;  // fields whose outOfAlarm is true

    // Keeps outCount equal to the number of true flags when a field is set twice in one scan:
    // field 3 first out and later inside brings outCount from 1 back to 0, so the later row
    // decides.
    void setOut(std::size_t field, bool out) {
        outCount += int(out) - int(outOfAlarm[field]);
        outOfAlarm[field] = out;
    }
    // The positions only where they were kept.
    void clear(bool positions) {
        outOfAlarm.fill(false);
        outCount = 0;
        if (positions) {
            position.fill(0);
        }
    }
};

}  // namespace

// fullField copies the layout by value, so the function stays usable after the job is gone.
AlarmInput alarmInput(const OpenJob& job, std::int32_t kind) {
    AlarmInput in;
    in.kind = kind;
    in.paperLength = job.paperLength;
    in.unitLength = job.unitLength;
    const JobLayout layout = job.layout;
    in.fullField = [layout](int field, int strip) { return layout.FullField(field, strip); };
    // Without a table, or with an empty one, table stays null and the walk sees no table rows; the
    // sheet range is still read whenever a table exists.
    if (!job.measurements) {
        return in;
    }
    const MeasurementTable& table = *job.measurements;
    in.lowestSheet = table.lowestSheet();
    in.highestSheet = table.highestSheet();
    if (table.rowCount() == 0) {
        return in;
    }
    // Every column the walk reads is checked before the table is handed over, so a missing column
    // raises here rather than during the walk.
    for (const MeasurementColumn c :
         {MeasurementColumn::Sheet, MeasurementColumn::Rif, MeasurementColumn::Meas,
          MeasurementColumn::Alarm, MeasurementColumn::Mk, MeasurementColumn::FeldNr}) {
        table.requireColumn(c);
    }
    in.table = &table;
    return in;
}

AlarmResult alarmOfJob(const OpenJob& job, std::int32_t kind) {
    AlarmResult result;
    switch (job.check) {
        case JobCheck::NoJob:
            result.status = AlarmStatus::NoJob;
            return result;
        case JobCheck::JobRowMissing:
            result.status = AlarmStatus::JobRowMissing;
            return result;
        case JobCheck::OldVersion:
            result.status = AlarmStatus::OldVersion;
            return result;
        case JobCheck::Ready:
            break;
    }
    result.jobCode = job.code;
    result.series = FillAlarmSeries(alarmInput(job, kind));
    // With no row of rif > 0 the whole series is dropped, framing points included.
    if (!result.series.anyRow) {
        result.series = AlarmSeries{};
        result.status = AlarmStatus::NoMeasurements;
        return result;
    }
    result.status = AlarmStatus::Loaded;
    return result;
}

struct AlarmWalk::State {
    AlarmSeries series;
    Keep keep;
    std::int32_t kind;
    std::int32_t paperLength;
    std::uint8_t unitLength;
    // FullField of every strip and field, asked once.
    std::array<std::int32_t, kStrips * kFields> solids{};
    Scan scan;
    std::vector<AlarmField> outRows;  // every row of the scan out of alarm, all strips
    // count is the number of selected rows seen, first the field number that opens each scan (-1
    // until one is seen), and any whether a selected row was seen.
    int count = 0;
    int first = -1;
    bool any = false;

    double length(std::int32_t sheet) const {
        return LengthAtSheet(sheet, paperLength, unitLength);
    }

    void addPoint(double x, double height, std::vector<AlarmField> fields = {}) {
        series.x.push_back(x);
        series.height.push_back(height);
        series.outFields.push_back(std::move(fields));
    }

    // CloseScan: one point for the scan collected so far; true when none of its fields was
    // out of alarm.
    bool closeScan() {
        const bool passed = scan.outCount == 0;
        if (keep == Keep::Series) {
            // A failing scan is placed at the position of its lowest-numbered field out of alarm;
            // a passing one at its lowest-numbered field with a position above 0, and it gets no
            // point when none has one.
            const auto out = std::find(scan.outOfAlarm.begin(), scan.outOfAlarm.end(), true);
            std::vector<AlarmField> fields = std::move(outRows);
            outRows.clear();
            // outRows holds a strip and field twice when several of its rows were out; sorting by
            // strip then field and removing neighbours leaves each once.
            std::sort(fields.begin(), fields.end(), [](const AlarmField& a, const AlarmField& b) {
                return a.strip != b.strip ? a.strip < b.strip : a.field < b.field;
            });
            fields.erase(std::unique(fields.begin(), fields.end(),
                                     [](const AlarmField& a, const AlarmField& b) {
                                         return a.strip == b.strip && a.field == b.field;
                                     }),
                         fields.end());
            if (!passed) {
                const std::size_t f = std::size_t(out - scan.outOfAlarm.begin());
                addPoint(roundHalfEven(scan.position[f]), 1, std::move(fields));
            } else {
                const auto seen = std::find_if(scan.position.begin(), scan.position.end(),
                                               [](double p) { return p > 0; });
                if (seen != scan.position.end()) {
                    addPoint(roundHalfEven(*seen), 0, std::move(fields));
                }
            }
        }
        // Positions are cleared only when they were written, which happens only with Keep::Series.
        scan.clear(keep == Keep::Series);
        return passed;
    }
};

// The aggregate follows State's field order: series, keep, kind, paperLength, unitLength, solids,
// scan, outRows; count, first and any keep their defaults.
AlarmWalk::AlarmWalk(const AlarmInput& input, Keep keep)
    : m_state(std::make_unique<State>(
          State{{}, keep, input.kind, input.paperLength, input.unitLength, {}, {}, {}})) {
    State& st = *m_state;
    // The highest sheet is added before the lowest; finish's stable sort puts the lowest first
    // when their lengths differ.
    if (keep == Keep::Series) {
        // The run framed from its last to its first sheet at height 0.
        st.addPoint(roundHalfEven(st.length(roundedSheet(input.highestSheet))), 0);
        st.addPoint(roundHalfEven(st.length(roundedSheet(input.lowestSheet))), 0);
    }
    for (int s = 1; s <= kStrips; ++s) {
        for (int f = 1; f <= kFields; ++f) {
            // Without fullField every entry is -1, which matches no field number, so the density
            // kind selects no field and any other kind selects all.
            st.solids[std::size_t((s - 1) * kFields + (f - 1))] =
                input.fullField ? input.fullField(f, s) : -1;
        }
    }
}

AlarmWalk::~AlarmWalk() = default;

void AlarmWalk::visit(const MeasurementRow& row) {
    State& st = *m_state;
    // Rows with rif <= 0 are dropped before anyRow is set, so a table of only such rows reads as
    // having no measurements.
    if (row.rif <= 0) {
        return;
    }
    st.series.anyRow = true;
    // mk and feldNr count from 0; widening to 64 bits before adding 1 keeps the range test exact
    // for any stored value.
    const std::int64_t s = std::int64_t(row.mk) + 1;
    const std::int64_t f = std::int64_t(row.feldNr) + 1;
    if (s < 1 || s > kStrips || f < 1 || f > kFields) {
        return;
    }
    // Strip 2, field 1 sits at index 64.
    const std::int32_t solid = st.solids[std::size_t((s - 1) * kFields + (f - 1))];
    // The density kind takes fields whose FullField equals their own number; every other kind
    // takes the rest.
    const bool selected = st.kind == kDensityAlarm ? solid == f : solid != f;
    if (!selected) {
        return;
    }
    const bool out = alarmVerdict(row) == AlarmVerdict::OutOfAlarm;
    if (st.first == -1) {
        st.first = int(f);  // every scan starts where this field comes round again
    }
    ++st.count;
    // A scan closes when its first field recurs, before the recurring row is recorded: fields 2,
    // 5, 9, then 2 again close the scan {2, 5, 9} and open a new one with 2.
    if (st.count > 1 && f == st.first) {
        st.series.scanPassed = st.closeScan();
    }
    st.scan.setOut(std::size_t(f - 1), out);
    if (st.keep == Keep::Series) {
        if (out) {
            st.outRows.push_back({std::int32_t(s), std::int32_t(f)});
        }
        // The last row of a field in the scan sets its position, the length at that row's sheet.
        st.scan.position[std::size_t(f - 1)] = st.length(row.sheet);
    }
    st.any = true;
}

void AlarmWalk::visit(const MeasurementRow* rows, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        visit(rows[i]);
    }
}

AlarmSeries AlarmWalk::finish() {
    State& st = *m_state;
    // The last scan closes only if a selected row was seen, so a walk without one keeps just the
    // framing points.
    if (st.any) {
        st.series.scanPassed = st.closeScan();
    }
    AlarmSeries series = std::move(st.series);

    // Sorted by x; points at one x keep the order in which they were added.
    const std::size_t n = series.x.size();
    // Sorting goes through an index permutation so x, height and outFields move together; the
    // stable sort keeps points of equal x in insertion order.
    if (!std::is_sorted(series.x.begin(), series.x.end())) {
        std::vector<std::size_t> order(n);
        std::iota(order.begin(), order.end(), std::size_t(0));
        std::stable_sort(order.begin(), order.end(), [&series](std::size_t a, std::size_t b) {
            return series.x[a] < series.x[b];
        });
        AlarmSeries sorted;
        sorted.anyRow = series.anyRow;
        sorted.scanPassed = series.scanPassed;
        sorted.x.reserve(n);
        sorted.height.reserve(n);
        sorted.outFields.reserve(n);
        for (std::size_t i : order) {
            sorted.x.push_back(series.x[i]);
            sorted.height.push_back(series.height[i]);
            sorted.outFields.push_back(std::move(series.outFields[i]));
        }
        series = std::move(sorted);
    }
    return series;
}

AlarmSeries FillAlarmSeries(const AlarmInput& input) {
    AlarmWalk walk(input, AlarmWalk::Keep::Series);
    if (input.table != nullptr) {
        // The open job's table read in stored order, a block of rows at a time.
        constexpr std::size_t kBlock = 4096;
        // One 4096-row buffer is reused for each read, and the last block reads only the
        // remainder: 10000 rows are read as 4096, 4096 and 1808.
        std::vector<MeasurementRow> block(kBlock);
        const std::size_t n = input.table->rowCount();
        for (std::size_t begin = 0; begin < n; begin += kBlock) {
            const std::size_t size = std::min(kBlock, n - begin);
            input.table->read(begin, size, block.data());
            for (std::size_t i = 0; i < size; ++i) {
                walk.visit(block[i]);
            }
        }
    }
    // Rows in input.rows are visited after the table's rows.
    for (const MeasurementRow& row : input.rows) {
        walk.visit(row);
    }
    return walk.finish();
}

std::vector<AlarmField> alarmFieldsAt(const AlarmSeries& series, std::size_t i) {
    std::vector<AlarmField> fields;
    const std::size_t n = series.pointCount();
    // The first and last points give nothing, and the walks below never reach them: the backward
    // walk stops at 1 and the forward walk before n - 1.
    if (i >= n || i == 0 || i + 1 == n) {
        return fields;
    }
    std::size_t first = i;
    while (first > 1 && series.x[first - 1] == series.x[i]) {
        --first;
    }
    for (std::size_t j = first; j + 1 < n && series.x[j] == series.x[i]; ++j) {
        if (j >= series.outFields.size()) {
            break;
        }
        // Fields are merged across all points at this x in point order, each strip and field kept
        // at its first appearance.
        for (const AlarmField& f : series.outFields[j]) {
            const bool listed = std::any_of(
                fields.begin(), fields.end(),
                [&f](const AlarmField& g) { return g.strip == f.strip && g.field == f.field; });
            if (!listed) {
                fields.push_back(f);
            }
        }
    }
    return fields;
}
