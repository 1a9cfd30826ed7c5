/*
 * Turns a field's measurement rows into the trend chart's lines, value-axis range, per-point
 * verdicts and run statistics. trendInput (or a TrendBatch's gathered groups) builds a TrendInput
 * from the open job, and trendWith checks the strip, field and job state before it reads those
 * rows. FillTrendSeries then computes each row's lines, either in density or in dot area against
 * the paired solid row, sorts the points by x and sets the range. trendStatistics reads the filled
 * series. ZoomYUp, ZoomYDown, nearestPoint, bandPosition and pointVerdict work on a series that is
 * already filled. A TrendBatch keeps a copy of the job and its rows keyed by zero-based (MK,
 * FeldNr), and takeStatisticsOf moves a field's rows out of it.
 */
#include "figures/trend_model.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <type_traits>

#include "figures/dot_area.h"
#include "figures/length_at_sheet.h"
#include "figures/rounding.h"

namespace {

// rif and meas reach the chart through a single-precision variable: the press's own trend
// shows exactly these values, 1.51 included as 1.50999999...
double hundredthsAsSingle(std::int32_t value) {
    // The cast to float is the only rounding step, and widening back to double changes nothing, so
    // every result is exactly a single-precision value.
    return double(float(double(value) / 100.0));
}

// No single-precision step here. Tolerances and solid values stay in double: an alarm of 15 gives
// 0.15.
double hundredths(std::int64_t value) {
    return double(value) / 100.0;
}

// An empty line gives 0, so the range and zoom steps still work on lines left empty by
// TrendLines::Statistics.
double largest(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

double smallest(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

// Values within this distance of a band line count as lying on it: the lines come from
// single-precision hundredths, so a measurement that equals a limit in the stored integers
// can land a few 1e-8 to either side of the drawn line.
constexpr double kOnLine = 1e-6;

// A rounded dot area that remembers its last inputs and result: the same inputs give the
// same value without the arithmetic again.
struct RoundedDotArea {
    // Inputs of the last call and their result. known stays false until the first call, so the
    // first call always computes.
    double tone = 0, solid = 0, value = 0;
    bool known = false;

    double operator()(double t, double s) {
        // Exact double comparison: only bit-identical inputs reuse the cached value.
        if (!known || t != tone || s != solid) {
            tone = t;
            solid = s;
            value = roundHalfEven(DotArea(t, s, 0));
            known = true;
        }
        return value;
    }
};

}  // namespace

// Each line is resized to n, or to 0 when only statistics are wanted, so its capacity survives
// reuse. Resetting the range keeps a reused series from showing the bounds of an earlier field.
void FillTrendSeries(const TrendInput& input, TrendLines lines, TrendSeries& out) {
    out.dotAreaMode = input.dotAreaMode;
    out.minimum = 0;
    out.maximum = 0;
    const std::size_t n = input.rows.size();
    const bool all = lines == TrendLines::All;
    const std::size_t drawnOnly = all ? n : 0;
    // Every line written in place: a series filled again keeps its room.
    out.x.resize(n);
    out.measured.resize(n);
    out.upperAlarm.resize(n);
    out.reference.resize(n);
    out.upperWarning.resize(drawnOnly);
    out.lowerWarning.resize(drawnOnly);
    out.lowerAlarm.resize(drawnOnly);
    out.verdict.resize(n);
    out.sheet.resize(drawnOnly);
    out.rowIndex.resize(drawnOnly);
    // No rows: every line is empty and the range is 0, which callers read as "no measurement".
    if (n == 0) {
        return;
    }

    // Advances once per tint row, so tint row k normally pairs with solid row k.
    std::size_t solid = 0;  // row of the solid paired with the current tint row
    // The reference and its band change seldom from row to row: each line keeps its last
    // dot area, computed again only for other values.
    RoundedDotArea referenceArea, measuredArea, warningArea, alarmArea;
    for (std::size_t k = 0; k < n; ++k) {
        const MeasurementRow& row = input.rows[k];
        out.x[k] = input.bySheet ? double(row.sheet)
                                 : LengthAtSheet(row.sheet, input.paperLength, input.unitLength);
        // The reference and the measurement go through single precision. The tolerances added to
        // them do not.
        const double r = hundredthsAsSingle(row.rif);
        const double m = hundredthsAsSingle(row.meas);
        if (!input.dotAreaMode) {
            out.measured[k] = m;
            // For example rif 151 and alarm 15 give a reference of about 1.51 and an upper alarm
            // of about 1.66.
            out.upperAlarm[k] = r + hundredths(row.alarm);
            out.reference[k] = r;
            if (all) {
                out.upperWarning[k] = r + hundredths(row.prealarm);
                out.lowerWarning[k] = r - hundredths(row.prealarm);
                out.lowerAlarm[k] = r - hundredths(row.alarm);
            }
        } else {
            // With no solid rows, every dot area here is computed against a solid of 0.
            double solidRif = 0;
            double solidMeas = 0;
            if (!input.solidRows.empty()) {
                const MeasurementRow& s =
                    input.solidRows[std::min(solid, input.solidRows.size() - 1)];
                solidRif = hundredths(s.rif);
                solidMeas = hundredths(s.meas);
            }
            const double R = referenceArea(r, solidRif);
            const double M = measuredArea(m, solidMeas);
            // The band edge comes from the integer sum rif + alarm, taken in 64 bits, and not from
            // the single-precision r. The dot area of that edge is then rounded.
            const double A = alarmArea(hundredths(std::int64_t(row.rif) + row.alarm), solidRif);
            out.measured[k] = M;
            out.reference[k] = R;
            out.upperAlarm[k] = A;
            if (all) {
                const double W =
                    warningArea(hundredths(std::int64_t(row.rif) + row.prealarm), solidRif);
                out.upperWarning[k] = W;
                // The lower lines mirror the upper ones about the rounded reference: R 50 and W 53
                // give a lower warning of 47.
                out.lowerWarning[k] = 2 * R - W;
                out.lowerAlarm[k] = 2 * R - A;
            }
            // The press writes a tint's first measurement before its solid's first when the
            // solid comes earlier in the strip: the solid's first row serves the tint's
            // first two rows. A solid that runs out keeps its last row.
            const bool holdSolid = input.field > input.solidNo && k == 0;
            if (!holdSolid && solid + 1 < input.solidRows.size()) {
                ++solid;
            }
        }
    }

    // Points sorted by x; equal x keep the order of the rows. Rows written in press order
    // are nearly always in x order already: then the lines are the points as computed.
    const bool sorted = std::is_sorted(out.x.begin(), out.x.end());
    std::vector<std::uint32_t> order;
    if (!sorted) {
        order.resize(n);
        std::iota(order.begin(), order.end(), 0u);
        // A stable sort, so points with equal x keep their row order.
        std::stable_sort(order.begin(), order.end(),
                         [&out](std::uint32_t a, std::uint32_t b) { return out.x[a] < out.x[b]; });
        // One buffer serves every line. After each swap it holds the old contents of that line,
        // still of size n, and is overwritten on the next pass. Lines left empty in statistics
        // mode are skipped.
        std::vector<double> moved(n);
        for (std::vector<double>* line : {&out.x, &out.measured, &out.upperAlarm, &out.reference,
                                          &out.upperWarning, &out.lowerWarning, &out.lowerAlarm}) {
            if (line->empty()) {
                continue;
            }
            for (std::size_t i = 0; i < n; ++i) {
                moved[i] = (*line)[order[i]];
            }
            line->swap(moved);
        }
    }
    auto rowOf = [&](std::size_t i) -> const MeasurementRow& {
        return input.rows[sorted ? i : order[i]];
    };
    for (std::size_t i = 0; i < n; ++i) {
        // Verdicts are taken after sorting, so verdict[i] belongs to point i and not to row i.
        out.verdict[i] = alarmVerdict(rowOf(i));
    }
    // Statistics mode stops here: sheet and rowIndex stay empty and the range stays 0.
    if (!all) {
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        out.sheet[i] = rowOf(i).sheet;
        // The index into input.rows that this point came from.
        out.rowIndex[i] = sorted ? std::uint32_t(i) : order[i];
    }

    const double d = input.dotAreaMode ? 2 : 0.02;
    out.minimum = smallest(out.lowerAlarm) - d;
    out.maximum = largest(out.upperAlarm) + d;
    const double top = largest(out.measured);
    const double bottom = smallest(out.measured);
    if (top > out.maximum) {
        out.maximum = top + d;
    }
    if (bottom < out.minimum) {
        out.minimum = bottom - d;
    }
}

TrendSeries FillTrendSeries(const TrendInput& input, TrendLines lines) {
    TrendSeries out;
    FillTrendSeries(input, lines, out);
    return out;
}

// Narrowing by one step. The maximum drops when the highest upper alarm ends up at or below the
// new maximum. The minimum rises only when the lowest lower alarm stays strictly above the new
// minimum.
void ZoomYUp(TrendSeries& series) {
    if (!series.dotAreaMode) {
        if (largest(series.upperAlarm) + 0.1 <= series.maximum) {
            series.maximum -= 0.1;
        }
        if (smallest(series.lowerAlarm) - 0.1 > series.minimum) {
            series.minimum += 0.1;
        }
    } else {
        if (largest(series.measured) + 50 <= series.maximum) {
            series.maximum -= 50;
        }
        if (smallest(series.measured) - 50 > series.minimum) {
            series.minimum += 50;
        }
    }
}

void ZoomYDown(TrendSeries& series) {
    if (!series.dotAreaMode) {
        // A maximum of 2.35 grows to about 2.45, and then stops growing.
        if (series.maximum < 2.4) {
            series.maximum += 0.1;
        }
        if (series.minimum >= 0.1) {
            series.minimum -= 0.1;
        }
    } else {
        series.maximum += 50;
        series.minimum -= 50;
    }
}

// lower_bound finds the first x at or after the target. x values before the first point map to 0,
// and those after the last point map to the last.
std::optional<std::size_t> nearestPoint(const std::vector<double>& xs, double x) {
    if (xs.empty()) {
        return std::nullopt;
    }
    const auto it = std::lower_bound(xs.begin(), xs.end(), x);
    if (it == xs.begin()) {
        return 0;
    }
    if (it == xs.end()) {
        return xs.size() - 1;
    }
    // The point before x when it is nearer or as near; of several points at one x, the first.
    const double before = *(it - 1);
    // Ties go to the left point. The second lower_bound steps back to the first of a run of equal
    // x: xs {1,3,3,5} with x 4 gives index 1.
    if (x - before <= *it - x) {
        return std::size_t(std::lower_bound(xs.begin(), xs.end(), before) - xs.begin());
    }
    return std::size_t(it - xs.begin());
}

BandPosition bandPosition(const TrendSeries& series, std::size_t point) {
    // at() throws std::out_of_range for a point past the lines. This includes the lower lines of a
    // series filled for statistics alone, which are empty.
    const double m = series.measured.at(point);
    // Subtracting kOnLine makes a value just below the upper line, within 1e-6, count as on it.
    if (m >= series.upperAlarm.at(point) - kOnLine || m <= series.lowerAlarm.at(point) + kOnLine) {
        return BandPosition::OutOfAlarm;
    }
    if (m >= series.upperWarning.at(point) - kOnLine ||
        m <= series.lowerWarning.at(point) + kOnLine) {
        return BandPosition::InsideAlarm;
    }
    return BandPosition::InsideWarning;
}

PointVerdict pointVerdict(const TrendSeries& series, std::size_t point) {
    PointVerdict v;
    // A point past the verdicts counts as not judged.
    v.verdict = point < series.verdict.size() ? series.verdict[point] : AlarmVerdict::NotJudged;
    if (v.verdict == AlarmVerdict::NotJudged) {
        return v;
    }
    const BandPosition drawn = bandPosition(series, point);
    if (v.verdict == AlarmVerdict::OutOfAlarm) {
        v.position = BandPosition::OutOfAlarm;
        v.drawnLineDisagrees = drawn != BandPosition::OutOfAlarm;
    } else {
        // The rule says inside, so a drawn out-of-alarm position is capped at InsideAlarm and
        // flagged as a disagreement.
        v.position = drawn == BandPosition::OutOfAlarm ? BandPosition::InsideAlarm : drawn;
        v.drawnLineDisagrees = drawn == BandPosition::OutOfAlarm;
    }
    return v;
}

TrendStatistics trendStatistics(const TrendSeries& series) {
    TrendStatistics st;
    const std::size_t n = series.pointCount();
    st.count = n;
    if (n == 0) {
        return st;
    }
    // Guards the index because verdict may be shorter than x when the series was built by hand.
    auto judged = [&series](std::size_t i) {
        return i < series.verdict.size() && series.verdict[i] != AlarmVerdict::NotJudged;
    };
    double sum = 0;
    std::size_t out = 0;
    bool bandsOpen = true;  // every judged row has an alarm band of some width
    for (std::size_t i = 0; i < n; ++i) {
        // The mean covers every point, judged or not. Only judged points count toward the share
        // and the cpk.
        sum += series.measured[i];
        if (!judged(i)) {
            continue;
        }
        ++st.judged;
        if (series.verdict[i] == AlarmVerdict::OutOfAlarm) {
            ++out;
        }
        // Written as a negation so that a NaN band width also counts as a closed band.
        if (!(series.upperAlarm[i] - series.reference[i] > 0)) {
            bandsOpen = false;
        }
    }
    st.mean = sum / double(n);
    st.outOfAlarmShare = st.judged > 0 ? double(out) / double(st.judged) : 0;
    // With a single point, stdDeviation stays 0 and there is no cpk.
    if (n < 2) {
        return st;
    }

    // Two passes, so that a long run of nearly equal values keeps its small spread.
    double squares = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double dev = series.measured[i] - st.mean;
        squares += dev * dev;
    }
    st.stdDeviation = std::sqrt(squares / double(n - 1));
    // cpk needs at least two judged points, and every judged row needs an alarm band wider than 0.
    if (!bandsOpen || st.judged < 2) {
        return st;
    }
    // Example: reference 1.50, upper alarm 1.65 and measured 1.56 give u = 0.4.
    auto u = [&series](std::size_t i) {
        return (series.measured[i] - series.reference[i]) /
               (series.upperAlarm[i] - series.reference[i]);
    };
    double uSum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (judged(i)) {
            uSum += u(i);
        }
    }
    const double uMean = uSum / double(st.judged);
    double uSquares = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (judged(i)) {
            const double d = u(i) - uMean;
            uSquares += d * d;
        }
    }
    const double uSigma = std::sqrt(uSquares / double(st.judged - 1));
    if (uSigma > 0) {
        // With a u mean of 0.2 and a u sigma of 0.1: min(0.8, 1.2) / 0.3, about 2.67.
        st.cpk = std::min(1 - uMean, uMean + 1) / (3 * uSigma);
    }
    return st;
}

namespace {

// The columns the rows of a field need, looked up at the first row as the query read them:
// a table without rows of the field raises nothing.
void requireTrendColumns(const MeasurementTable& table, bool solid) {
    table.requireColumn(MeasurementColumn::Rif);
    table.requireColumn(MeasurementColumn::Meas);
    // Solid rows are read only for rif and meas. Tint rows also need sheet and both tolerances.
    if (!solid) {
        table.requireColumn(MeasurementColumn::Sheet);
        table.requireColumn(MeasurementColumn::Alarm);
        table.requireColumn(MeasurementColumn::Prealarm);
    }
}

TrendInput trendInputFrame(const OpenJob& job, std::int32_t strip, std::int32_t field) {
    // Everything but the rows: dot area mode follows from FullField alone, even when the field has
    // no rows.
    TrendInput in;
    in.field = field;
    in.solidNo = job.layout.FullField(field, strip);
    in.dotAreaMode = in.solidNo != field;
    in.bySheet = job.layout.bySheet(strip);
    in.paperLength = job.paperLength;
    in.unitLength = job.unitLength;
    return in;
}

// LoadTrend's results around the rows that input() reads.
// With scratch the points go there and the result's series stays empty.
template <typename Input>
TrendResult trendWith(const OpenJob& job, std::int32_t strip, std::int32_t field, Input input,
                      TrendLines lines = TrendLines::All, TrendSeries* scratch = nullptr) {
    TrendResult result;
    // Strip or field 0 gives NoMeasurement before the job is looked at, even when no job is open.
    if (strip == 0 || field == 0) {
        result.status = TrendStatus::NoMeasurement;
        return result;
    }
    switch (job.check) {
        case JobCheck::NoJob:
            result.status = TrendStatus::NoJob;
            return result;
        case JobCheck::JobRowMissing:
            result.status = TrendStatus::JobRowMissing;
            return result;
        case JobCheck::OldVersion:
        case JobCheck::Ready:
            break;
    }
    // Set before the OldVersion return, so result 4 still carries the job code and the mode.
    result.jobCode = job.code;
    result.solidNo = job.layout.FullField(field, strip);
    result.dotAreaMode = result.solidNo != field;
    if (job.check == JobCheck::OldVersion) {
        result.status = TrendStatus::OldVersion;
        return result;
    }
    TrendSeries& series = scratch ? *scratch : result.series;
    // input() runs only here, after every early return, so no rows are read for a missing job or
    // an old table.
    FillTrendSeries(input(), lines, series);
    if (series.empty()) {
        result.status = TrendStatus::NoMeasurement;
        return result;
    }
    result.statistics = trendStatistics(series);
    result.status = TrendStatus::Loaded;
    return result;
}

}  // namespace

TrendInput trendInput(const OpenJob& job, std::int32_t strip, std::int32_t field) {
    TrendInput in = trendInputFrame(job, strip, field);
    // Without a measurement table the rows stay empty, and trendWith reports NoMeasurement.
    if (!job.measurements) {
        return in;
    }
    const MeasurementTable& table = *job.measurements;
    // Strips and fields are numbered from 1, and MK and FeldNr from 0.
    const std::int32_t mk = strip - 1;
    auto rowsAt = [&table](const std::vector<std::uint32_t>& positions, bool solid) {
        std::vector<MeasurementRow> rows;
        // A field without rows skips the column check, so a table without its rows raises nothing.
        if (positions.empty()) {
            return rows;
        }
        requireTrendColumns(table, solid);
        rows.resize(positions.size());
        table.gather(positions, rows.data());
        return rows;
    };
    in.rows = rowsAt(table.rowsOf(mk, field - 1), false);
    if (in.dotAreaMode) {
        in.solidRows = rowsAt(table.rowsOf(mk, in.solidNo - 1), true);
    }
    return in;
}

TrendResult trendOfField(const OpenJob& job, std::int32_t strip, std::int32_t field) {
    return trendWith(job, strip, field, [&] { return trendInput(job, strip, field); });
}

TrendBatch::TrendBatch(const OpenJob& job, const std::vector<Field>& fields) : m_job(job) {
    // Any other state leaves the batch without rows, so every trendOf falls back to trendInput
    // through trendWith's own checks.
    if (job.check != JobCheck::Ready || !job.measurements) {
        return;
    }
    std::vector<MeasurementTable::GroupKey> groups;
    for (const auto& [strip, field] : fields) {
        if (strip == 0 || field == 0) {
            continue;
        }
        groups.emplace_back(strip - 1, field - 1);
        const std::int32_t solidNo = job.layout.FullField(field, strip);
        if (solidNo != field) {
            // Halftones also need their solid's group, so it is gathered in the same call.
            groups.emplace_back(strip - 1, solidNo - 1);
        }
    }
    // Sorting and dropping duplicates asks for a solid shared by several tints only once. The loop
    // below pairs rows[g] with groups[g].
    std::sort(groups.begin(), groups.end());
    groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
    std::vector<std::vector<MeasurementRow>> rows = job.measurements->rowsOfGroups(groups);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        m_rows.emplace(groups[g], std::move(rows[g]));
    }
}

TrendBatch::TrendBatch(const OpenJob& job, Groups rows) : m_job(job), m_rows(std::move(rows)) {}

// The map reaches trendIn as const, so rows are copied and the batch is unchanged.
TrendResult TrendBatch::trendOf(std::int32_t strip, std::int32_t field) const {
    return trendIn(m_job, m_rows, strip, field, TrendLines::All);
}

TrendStatistics TrendBatch::takeStatisticsOf(std::int32_t strip, std::int32_t field,
                                             TrendSeries& scratch) {
    // The map reaches trendIn as non-const, so the field's own rows are moved out.
    return trendIn(m_job, m_rows, strip, field, TrendLines::Statistics, &scratch).statistics;
}

template <typename GroupsRef>
TrendResult TrendBatch::trendIn(const OpenJob& job, GroupsRef& rows, std::int32_t strip,
                                std::int32_t field, TrendLines lines, TrendSeries* scratch) {
    constexpr bool take = !std::is_const_v<GroupsRef>;
    const auto rowsOf = [&rows](std::int32_t mk, std::int32_t feldNr) {
        return rows.find({mk, feldNr});
    };
    const std::int32_t solidNo = job.layout.FullField(field, strip);
    const auto own = rowsOf(strip - 1, field - 1);
    const auto solid = rowsOf(strip - 1, solidNo - 1);
    // A field, or the solid of a halftone, that the batch never gathered is read from the table as
    // trendOfField reads it.
    if (own == rows.end() || (solidNo != field && solid == rows.end())) {
        return trendWith(
            job, strip, field, [&] { return trendInput(job, strip, field); }, lines, scratch);
    }
    return trendWith(
        job, strip, field,
        [&] {
            TrendInput in = trendInputFrame(job, strip, field);
            const MeasurementTable& table = *job.measurements;
            // An empty group skips the column check, matching trendInput.
            if (!own->second.empty()) {
                requireTrendColumns(table, false);
                if constexpr (take) {
                    // The key stays in the map after the move, so a later request for it does not
                    // fall back to reading the table.
                    in.rows = std::move(own->second);
                } else {
                    in.rows = own->second;
                }
            }
            if (in.dotAreaMode && !solid->second.empty()) {
                requireTrendColumns(table, true);
                // Solid rows are always copied, since other tints in the batch may pair with the
                // same solid.
                in.solidRows = solid->second;
            }
            return in;
        },
        lines, scratch);
}
