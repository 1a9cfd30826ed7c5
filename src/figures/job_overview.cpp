/*
 * Builds a JobOverview from an open job. A job that is not ready returns with only its status.
 * Otherwise the measurement table is read in blocks of 4096 rows: each block goes to two alarm
 * walks, and its rows are counted overall and per strip and field. Where the table groups by
 * value, the rows of solid fields are also gathered into groups. After the pass, a TrendBatch
 * gives each solid field its Cpk. Fields are then emitted in strip and field order, which sets the
 * worst field and the lowest solid Cpk. The walks' finish results, taken last, give the two scan
 * verdicts.
 */
#include "figures/job_overview.h"

#include <algorithm>
#include <array>
#include <limits>

#include "figures/alarm_model.h"
#include "figures/length_at_sheet.h"
#include "figures/rounding.h"
#include "figures/trend_model.h"

namespace {

constexpr int kStrips = JobLayout::kStrips;
constexpr int kFields = JobLayout::kFields;

std::int32_t wholeSheet(double sheet) {
    const double r = roundHalfEven(sheet);
    // Values below the int32 range, and NaN, which fails every comparison, give the int32 minimum;
    // values above the range give the maximum.
    if (!(r >= -2147483648.0)) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return r > 2147483647.0 ? std::numeric_limits<std::int32_t>::max() : std::int32_t(r);
}

// The verdict of the last scan as the alarm window shows it: none where the window would show
// no chart for want of rows with a reference.
ScanVerdict verdictOf(const AlarmSeries& series) {
    if (!series.anyRow) {
        return ScanVerdict::Unknown;
    }
    return series.scanPassed ? ScanVerdict::Passed : ScanVerdict::Failed;
}

}  // namespace

JobOverview jobOverview(const OpenJob& job) {
    JobOverview overview;
    switch (job.check) {
        case JobCheck::NoJob:
            return overview;
        case JobCheck::JobRowMissing:
            overview.status = JobOverviewStatus::JobRowMissing;
            return overview;
        case JobCheck::OldVersion:
            overview.status = JobOverviewStatus::OldVersion;
            return overview;
        case JobCheck::Ready:
            break;
    }
    // A ready job without a measurement table is still Computed, with every count at zero.
    overview.status = JobOverviewStatus::Computed;
    if (!job.measurements) {
        return overview;
    }
    const MeasurementTable& table = *job.measurements;
    const std::size_t n = table.rowCount();
    overview.rows = n;
    // Sheets and length are set before the empty-table return, so a table with no rows still
    // reports them.
    overview.sheets = wholeSheet(table.highestSheet());
    overview.length = LengthAtSheet(overview.sheets, job.paperLength, job.unitLength);
    if (n == 0) {
        return overview;
    }
    // All five columns are checked before any row is read, so a missing column stops the
    // computation before anything is counted.
    for (const MeasurementColumn c :
         {MeasurementColumn::Rif, MeasurementColumn::Meas, MeasurementColumn::Alarm,
          MeasurementColumn::Mk, MeasurementColumn::FeldNr}) {
        table.requireColumn(c);
    }

    // One pass over the stored rows counts every field, walks the scans of both alarm
    // windows for their verdicts and, where a row's strip and field are whole numbers,
    // gathers the solid fields' rows for their trends, which are drawn for the Cpk only.
    AlarmWalk densityWalk(alarmInput(job, kDensityAlarm), AlarmWalk::Keep::Verdict);
    AlarmWalk dotAreaWalk(alarmInput(job, kDotAreaAlarm), AlarmWalk::Keep::Verdict);
    // Slots are indexed by 0-based strip times kFields plus 0-based field, the same order the s/f
    // loops below produce.
    std::array<std::size_t, kStrips * kFields> rows{};
    std::array<OutOfAlarmCount, kStrips * kFields> counts{};
    const bool gather = table.groupsByValue();
    std::array<bool, kStrips * kFields> solid{};
    for (int s = 1; s <= kStrips; ++s) {
        for (int f = 1; f <= kFields; ++f) {
            solid[std::size_t(s - 1) * kFields + std::size_t(f - 1)] =
                job.layout.FullField(f, s) == f;
        }
    }
    // When grouping is off, this is sized for no groups and is never filled.
    MeasurementGroups solidRows(gather ? kStrips * kFields : 0, n);
    constexpr std::size_t kChunk = 4096;
    std::vector<MeasurementRow> chunk(std::min(kChunk, n));
    // The field a row of the block goes to (its key + 1), 0 for none.
    std::vector<std::uint16_t> gatherTo(chunk.size());
    for (std::size_t first = 0; first < n; first += kChunk) {
        const std::size_t count = std::min(kChunk, n - first);
        table.read(first, count, chunk.data());
        // The walks are independent of each other and of the counting: each takes the block
        // in one call.
        densityWalk.visit(chunk.data(), count);
        dotAreaWalk.visit(chunk.data(), count);
        for (std::size_t i = 0; i < count; ++i) {
            const MeasurementRow& row = chunk[i];
            // The buffer is reused from block to block, so each row's target is cleared first.
            gatherTo[i] = 0;
            const AlarmVerdict verdict = alarmVerdict(row);
            const bool judged = verdict != AlarmVerdict::NotJudged;
            const bool out = verdict == AlarmVerdict::OutOfAlarm;
            overview.all.judged += judged ? 1 : 0;
            overview.all.outOfAlarm += out ? 1 : 0;
            // A row outside the strip and field ranges still counts in overview.all, but in no
            // field.
            if (row.mk < 0 || row.mk >= kStrips || row.feldNr < 0 || row.feldNr >= kFields) {
                continue;
            }
            const std::size_t k = std::size_t(row.mk) * kFields + std::size_t(row.feldNr);
            ++rows[k];
            counts[k].judged += judged ? 1 : 0;
            counts[k].outOfAlarm += out ? 1 : 0;
            // The null check takes the row's absolute index, first + i, not its index within the
            // block.
            if (gather && solid[k] && !table.groupKeyIsNull(first + i)) {
                // The slot is stored plus one because 0 marks a row that is not gathered.
                gatherTo[i] = std::uint16_t(k + 1);
            }
        }
        if (gather) {
            solidRows.add(first, chunk.data(), gatherTo.data(), count);
        }
    }

    // The solid fields' trends.
    std::vector<TrendBatch::Field> solids;
    TrendBatch::Groups gathered;
    for (int s = 1; s <= kStrips; ++s) {
        for (int f = 1; f <= kFields; ++f) {
            const std::size_t k = std::size_t(s - 1) * kFields + std::size_t(f - 1);
            // Only solid fields that have rows get a trend, and only when grouping is on do they
            // also get a group.
            if (rows[k] != 0 && solid[k]) {
                solids.emplace_back(s, f);
                if (gather) {
                    // Group keys are 0-based, matching the table's mk and feldNr.
                    gathered.emplace(MeasurementTable::GroupKey(s - 1, f - 1),
                                     std::move(solidRows.groups()[k]));
                }
            }
        }
    }
    // Without grouping, the batch receives the list of fields instead of pre-gathered rows.
    TrendBatch trends = gather ? TrendBatch(job, std::move(gathered)) : TrendBatch(job, solids);

    // One scratch series is shared by every takeStatisticsOf call, to be reused from field to
    // field.
    TrendSeries scratch;
    double worstShare = 0;
    for (int s = 1; s <= kStrips; ++s) {
        for (int f = 1; f <= kFields; ++f) {
            const std::size_t k = std::size_t(s - 1) * kFields + std::size_t(f - 1);
            if (rows[k] == 0) {
                continue;
            }
            FieldOverview field;
            field.strip = s;
            field.field = f;
            field.solid = solid[k];
            field.rows = rows[k];
            field.count = counts[k];
            OutOfAlarmCount& kind = field.solid ? overview.solids : overview.halftones;
            kind.judged += field.count.judged;
            kind.outOfAlarm += field.count.outOfAlarm;
            if (field.solid) {
                field.cpk = trends.takeStatisticsOf(s, f, scratch).cpk;
                if (field.cpk && (!overview.minSolidCpk || *field.cpk < *overview.minSolidCpk)) {
                    overview.minSolidCpk = field.cpk;
                }
            }
            const std::optional<double> share = field.count.share();
            // Because the comparison is strict, the first field in order wins a tie, and a share
            // of 0 never displaces the initial 0, so no field is named.
            if (share && *share > worstShare) {
                worstShare = *share;
                overview.worstField = AlarmField{s, f};
            }
            overview.fields.push_back(field);
        }
    }
    // The walks are finished only after every block has been visited.
    overview.densityVerdict = verdictOf(densityWalk.finish());
    overview.dotAreaVerdict = verdictOf(dotAreaWalk.finish());
    return overview;
}
