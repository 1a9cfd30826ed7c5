/*
 * Generates a demo job's measurement rows scan by scan with a seeded generator, then derives
 * per-field statistics and memo texts from them. ScanGenerator holds per-ink density drift and
 * dot-gain curves, a constant offset per field and one spike, and it advances the sheet number at
 * each call to nextScan. forEachMeasurementRow and fieldStatistics each build their own generator
 * from the job, so both replay the same random sequence and see identical rows. stripeColorMemo
 * formats the statistics as table rows, while fullFieldMemo and sysFieldMemo list each field's
 * solid and each inking unit's solid field.
 */
#include "demo/demo_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "demo/demo_random.h"
#include "figures/dot_area.h"

namespace demo {

namespace {

int inkIndex(Ink ink) {
    // The enum order Black..Spot gives 0..4, which indexes the five-element m_drift and m_gain
    // arrays.
    return int(ink);
}

// Slow wander of an ink's density over the run, in hundredths.
struct Drift {
    // Two sine terms, each with an amplitude, a frequency in cycles per run and a phase in cycles.
    double a1, f1, p1, a2, f2, p2;
    // t runs from 0 to 1 over the run and the constant is 2π; e.g. a1=3, f1=1, p1=0 at t=0.25
    // gives a first term of 3·sin(π/2) = 3.
    double at(double t) const {
        return a1 * std::sin(6.283185307179586 * (f1 * t + p1)) +
               a2 * std::sin(6.283185307179586 * (f2 * t + p2));
    }
};

struct FieldModel {
    // 0-based strip index, copied unchanged into MeasurementRow::mk.
    int mk;
    // Points into job.strips, so the job must outlive the generator.
    const DemoField* field;
    double offset;  // constant deviation of this field's ink zone
};

// Produces the rows of a job scan by scan; all measurement rows and the statistics come
// from here, so the memos agree with the tables.
class ScanGenerator {
public:
    // Random numbers are drawn in a fixed order: drift, then gain for each ink, then one offset
    // per field, then the spike. Reordering any draw changes every later number and thus all
    // generated data.
    explicit ScanGenerator(const DemoJob& job)
        : m_job(job), m_random(job.seed ^ 0xA5A5A5A5DEADBEEFull) {
        for (int i = 0; i < 5; ++i) {
            m_drift[std::size_t(i)] = {
                2.0 + 2.5 * m_random.uniform(), 0.5 + 1.5 * m_random.uniform(), m_random.uniform(),
                1.0 + 1.5 * m_random.uniform(), 3.0 + 4.0 * m_random.uniform(), m_random.uniform()};
            // Dot-gain curve: first term amplitude 1..2 and 0.5..1.5 cycles; second term fixed at
            // amplitude 0.5 and 2 cycles.
            m_gain[std::size_t(i)] = {1.0 + 1.0 * m_random.uniform(),
                                      0.5 + m_random.uniform(),
                                      m_random.uniform(),
                                      0.5,
                                      2.0,
                                      m_random.uniform()};
        }
        for (int s = 0; s < 4; ++s) {
            for (const DemoField& f : job.strips[std::size_t(s)].fields) {
                // Fields are appended strip by strip in vector order; this index order is also the
                // row order of every scan.
                m_fields.push_back({s, &f, 1.5 * m_random.normal()});
            }
        }
        // A spike only happens in runs of at least 12 scans. For scans=30 it lands between scan 10
        // and 26. -1 never matches a scan, so it disables the spike.
        m_spikeScan = job.scans >= 12 ? m_random.range(job.scans / 3, job.scans - 4) : -1;
        // With no fields the value is unused, because nextScan's field loop never runs.
        m_spikeField = m_fields.empty() ? 0 : m_random.range(0, int(m_fields.size()) - 1);
        m_sheet = job.firstSheet;
    }

    int fieldCount() const { return int(m_fields.size()); }
    const FieldModel& model(int i) const { return m_fields[std::size_t(i)]; }

    // Fills rows with the next scan; returns its sheet number.
    int nextScan(std::vector<MeasurementRow>& rows) {
        // 0-based scan counter; rows report it as scan + 1.
        const int scan = m_scan++;
        if (scan > 0) {
            // The first scan stays on firstSheet. Later scans add sheetsPerScan ± sheetsPerScan/8
            // (integer division), e.g. 100 ± 12.
            m_sheet += m_job.sheetsPerScan +
                       m_random.range(-m_job.sheetsPerScan / 8, m_job.sheetsPerScan / 8);
        }
        // A single-scan run uses t=0 to avoid dividing by zero.
        const double t = m_job.scans > 1 ? double(scan) / (m_job.scans - 1) : 0.0;
        // Make-ready: the first scans come in under-inked and settle.
        static constexpr int kMakeReady[] = {-24, -15, -7};
        // Scans 0, 1 and 2 start 24, 15 and 7 hundredths low.
        const int makeReady = scan < 3 ? kMakeReady[scan] : 0;

        rows.clear();
        rows.reserve(m_fields.size());
        for (std::size_t i = 0; i < m_fields.size(); ++i) {
            const FieldModel& fm = m_fields[i];
            const DemoField& f = *fm.field;
            const std::size_t ink = std::size_t(inkIndex(f.ink));
            // The drift is per ink, so every field of one ink shares this deviation within a scan.
            double deviation = m_drift[ink].at(t) + makeReady;
            int jump = 0;
            for (const DemoExcursion& e : m_job.excursions) {
                // An excursion is active for scans firstScan up to firstScan+scans-1 and hits
                // either solids or tints; overlapping excursions add up.
                if (e.ink == f.ink && scan >= e.firstScan && scan < e.firstScan + e.scans &&
                    e.tints == !f.isSolid()) {
                    jump += e.amount;
                }
            }
            double value;
            if (f.isSolid()) {
                // A solid takes the full deviation plus noise with standard deviation 1.6
                // hundredths.
                value = f.rif + deviation + fm.offset + jump + 1.6 * m_random.normal();
            } else {
                // A tint follows its ink's film thickness only partly; dot gain wanders
                // on its own.
                const double follow = f.tone / 100.0 * 0.6;
                // follow scales the ink deviation: an 80 % tint takes 0.48 of it and a 40 % tint
                // 0.24; the gain curve and noise of standard deviation 1.0 add on top.
                value = f.rif + follow * (deviation + fm.offset) + m_gain[ink].at(t) + jump +
                        1.0 * m_random.normal();
            }
            // Adding twice the alarm tolerance puts this one field beyond its alarm in that scan.
            if (scan == m_spikeScan && int(i) == m_spikeField)
                value += 2 * f.alarm;
            MeasurementRow row;
            row.mk = fm.mk;
            // Field numbers are 1-based, while FeldNr counts from 0.
            row.feldNr = f.number - 1;
            row.bogenNr = m_sheet;
            // Clamped to at least 1, so no row has a zero or negative density.
            row.meas = std::max(1, int(std::lround(value)));
            row.rif = f.rif;
            row.prealarm = f.prealarm;
            row.alarm = f.alarm;
            row.scanNr = scan + 1;
            rows.push_back(row);
        }
        // Returned so fieldStatistics can count the sheets each scan covers.
        return m_sheet;
    }

private:
    const DemoJob& m_job;
    Random m_random;
    std::array<Drift, 5> m_drift{};
    std::array<Drift, 5> m_gain{};
    std::vector<FieldModel> m_fields;
    int m_spikeScan = -1;
    int m_spikeField = 0;
    int m_scan = 0;
    int m_sheet = 0;
};

const char* inkName(Ink ink) {
    switch (ink) {
        case Ink::Black:
            return "Black";
        case Ink::Cyan:
            return "Cyan";
        case Ink::Magenta:
            return "Magenta";
        case Ink::Yellow:
            return "Yellow";
        case Ink::Spot:
            return "Spot";
    }
    return "";
}

// fmt must take exactly one double; output longer than 63 characters is cut off.
std::string format(const char* fmt, double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, fmt, v);
    return buffer;
}

std::string metres(int sheets, int paperLength) {
    // paperLength is in tenths of a millimetre, so dividing by 10000 gives metres; e.g. 500 sheets
    // × 7000 = 350 m.
    return std::to_string(std::llround(double(sheets) * paperLength / 10000.0)) + " m";
}

}  // namespace

int inkingUnitOf(Ink ink) {
    // Black..Spot map to units 1..5, so no ink maps to unit 6.
    return inkIndex(ink) + 1;
}

// The rows buffer is reused for each scan, and visit gets rows in scan order, then field order.
void forEachMeasurementRow(const DemoJob& job,
                           const std::function<void(const MeasurementRow&)>& visit) {
    ScanGenerator generator(job);
    std::vector<MeasurementRow> rows;
    for (int scan = 0; scan < job.scans; ++scan) {
        generator.nextScan(rows);
        for (const MeasurementRow& r : rows)
            visit(r);
    }
}

std::vector<MeasurementRow> measurementRows(const DemoJob& job) {
    std::vector<MeasurementRow> rows;
    rows.reserve(std::size_t(job.rowCount()));
    forEachMeasurementRow(job, [&](const MeasurementRow& r) { rows.push_back(r); });
    return rows;
}

std::vector<FieldStatistics> fieldStatistics(const DemoJob& job) {
    ScanGenerator generator(job);
    const int n = generator.fieldCount();
    // Index i of stats, sum and sumSq matches generator field i.
    std::vector<FieldStatistics> stats(static_cast<std::size_t>(n));
    std::vector<double> sum(static_cast<std::size_t>(n)), sumSq(static_cast<std::size_t>(n));
    // Index of each field's solid among the generator's fields, to turn tints into dot area.
    std::vector<int> solidIndex(static_cast<std::size_t>(n), -1);
    for (int i = 0; i < n; ++i) {
        const FieldModel& m = generator.model(i);
        FieldStatistics& st = stats[std::size_t(i)];
        st.strip = m.mk + 1;
        st.field = m.field->number;
        // Sentinels, so the first value replaces both.
        st.minimum = 1e9;
        st.maximum = -1e9;
        // Finds the field in the same strip whose number is solidField; a solid finds itself. If
        // none is found the index stays -1 and the tint is kept as a density.
        for (int j = 0; j < n; ++j) {
            if (generator.model(j).mk == m.mk &&
                generator.model(j).field->number == m.field->solidField) {
                solidIndex[std::size_t(i)] = j;
            }
        }
    }
    std::vector<MeasurementRow> rows;
    // Starts one nominal interval back, so the first scan counts sheetsPerScan sheets; e.g.
    // firstSheet 1000 and 100 per scan give 900, then covered = 100.
    int previousSheet = job.firstSheet - job.sheetsPerScan;
    for (int scan = 0; scan < job.scans; ++scan) {
        const int sheet = generator.nextScan(rows);
        const int covered = sheet - previousSheet;
        previousSheet = sheet;
        for (int i = 0; i < n; ++i) {
            // rows[i] belongs to model(i) because nextScan writes rows in m_fields order.
            const MeasurementRow& r = rows[std::size_t(i)];
            const DemoField& f = *generator.model(i).field;
            FieldStatistics& st = stats[std::size_t(i)];
            double value = r.meas / 100.0;
            if (!f.isSolid() && solidIndex[std::size_t(i)] >= 0) {
                // The tint becomes a dot area using the measured density of its solid in the same
                // scan.
                value =
                    DotArea(value, rows[std::size_t(solidIndex[std::size_t(i)])].meas / 100.0, 0);
            }
            ++st.count;
            sum[std::size_t(i)] += value;
            sumSq[std::size_t(i)] += value * value;
            st.minimum = std::min(st.minimum, value);
            st.maximum = std::max(st.maximum, value);
            // Tolerance checks use raw hundredths of density, even for tints.
            const int dev = std::abs(r.meas - r.rif);
            if (dev >= r.alarm)
                st.outOfAlarmSheets += covered;
            if (dev >= r.prealarm)
                st.outOfWarningSheets += covered;
        }
    }
    // This is the sheet number of the last scan. With zero scans it is firstSheet - sheetsPerScan.
    const int runSheets = previousSheet;
    for (int i = 0; i < n; ++i) {
        FieldStatistics& st = stats[std::size_t(i)];
        const DemoField& f = *generator.model(i).field;
        st.runSheets = runSheets;
        if (st.count > 0) {
            st.average = sum[std::size_t(i)] / st.count;
            // Computed as mean of squares minus squared mean; clamped because rounding can make it
            // slightly negative.
            const double var = sumSq[std::size_t(i)] / st.count - st.average * st.average;
            st.deviation = std::sqrt(std::max(0.0, var));
        } else {
            // With no scans the sentinels are reset to 0.
            st.minimum = st.maximum = 0;
        }
        if (f.isSolid() || solidIndex[std::size_t(i)] < 0) {
            st.reference = f.rif / 100.0;
            st.warning = f.prealarm / 100.0;
            st.alarm = f.alarm / 100.0;
        } else {
            const double solid = generator.model(solidIndex[std::size_t(i)]).field->rif / 100.0;
            // Tint tolerances become dot-area widths: the dot area at rif plus tolerance minus the
            // dot area at rif, both using the solid's reference density.
            st.reference = DotArea(f.rif / 100.0, solid, 0);
            st.warning = DotArea((f.rif + f.prealarm) / 100.0, solid, 0) - st.reference;
            st.alarm = DotArea((f.rif + f.alarm) / 100.0, solid, 0) - st.reference;
        }
    }
    return stats;
}

std::string stripeColorMemo(const DemoJob& job, int strip,
                            const std::vector<FieldStatistics>& stats) {
    // strip is 1-based; at() throws std::out_of_range outside 1..4.
    const DemoStrip& s = job.strips.at(std::size_t(strip - 1));
    std::string memo;
    if (s.fields.empty())
        return memo;
    for (const DemoField& f : s.fields)
        memo += std::to_string(f.colour) + "\r\n";
    memo += "-1\r\n";
    // The grid of the statistics is shared by the four memos; every header gives the rows
    // of all of them (plus the header row), so that each memo alone sizes it right.
    memo += "|" + std::to_string(job.rowsPerScan() + 1) + "|19|\r\n";
    for (const FieldStatistics& st : stats) {
        if (st.strip != strip)
            continue;
        // Relies on field number n sitting at position n-1 of the strip.
        const DemoField& f = s.fields.at(std::size_t(st.field - 1));
        const bool tint = !f.isSolid();
        // "%%" prints a literal percent sign after a tint's dot area.
        const char* value = tint ? "%.1f %%" : "%.2f";
        const char* tolerance = tint ? "%.0f %%" : "%.2f";
        // At least 1, so the percentages never divide by zero.
        const double run = std::max(1, st.runSheets);
        // Cell 14 stays empty, which writes "||" in every row.
        std::vector<std::string> cells(19);
        cells[0] = std::to_string(strip);
        cells[1] = std::to_string(inkingUnitOf(f.ink));
        cells[2] = std::to_string(f.number);
        cells[3] = inkName(f.ink);
        cells[4] = std::to_string(f.tone);
        cells[5] = std::to_string(st.count);
        cells[6] = format(value, st.minimum);
        cells[7] = metres(st.outOfAlarmSheets, job.paperLength);
        cells[8] = format("%.1f", 100.0 * st.outOfAlarmSheets / run);
        cells[9] = format(value, st.maximum);
        cells[10] = format(value, st.average);
        cells[11] = format(tint ? "%.1f" : "%.3f", st.deviation);
        cells[12] = metres(st.outOfWarningSheets, job.paperLength);
        cells[13] = format("%.1f", 100.0 * st.outOfWarningSheets / run);
        cells[15] = format(tolerance, st.warning);
        cells[16] = format(tolerance, st.alarm);
        cells[17] = format(tint ? "%.0f %%" : "%.2f", st.reference);
        cells[18] = std::to_string(f.wavelength) + " nm";
        memo += "|";
        for (const std::string& c : cells)
            memo += c + "|";
        memo += "\r\n";
    }
    return memo;
}

std::string fullFieldMemo(const DemoJob& job) {
    std::string memo;
    for (const DemoStrip& s : job.strips) {
        // Always 64 lines per strip; positions beyond the strip's field count get 0.
        for (int f = 1; f <= 64; ++f) {
            const int solid =
                f <= int(s.fields.size()) ? s.fields[std::size_t(f - 1)].solidField : 0;
            memo += std::to_string(solid) + "\r\n";
        }
    }
    return memo;
}

std::string sysFieldMemo(const DemoJob& job, int strip) {
    const DemoStrip& s = job.strips.at(std::size_t(strip - 1));
    if (s.fields.empty())
        return {};
    std::string memo;
    // Each unit takes its first solid field. Unit 6 never matches, because inkingUnitOf only
    // yields 1..5.
    for (int unit = 1; unit <= kInkingUnits; ++unit) {
        int field = 0;
        for (const DemoField& f : s.fields) {
            if (f.isSolid() && inkingUnitOf(f.ink) == unit) {
                field = f.number;
                break;
            }
        }
        memo += std::to_string(field) + "\r\n";
    }
    return memo;
}

}  // namespace demo
