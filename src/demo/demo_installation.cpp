#include "demo/demo_installation.h"

#include <QDate>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "demo/demo_report.h"
#include "figures/dot_area.h"
#include "jobdata/data_module.h"
#include "platform/core/error.h"

namespace demo {

namespace {

// splitmix64: small, fast and fully specified, so the same seed gives the same numbers
// with every compiler and standard library (the standard distributions do not promise that).
class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double uniform() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }  // [0, 1)
    int range(int lo, int hi) {
        return lo + int(next() % std::uint64_t(hi - lo + 1));
    }  // inclusive
    double normal() {
        // Box-Muller; 1 - u keeps the logarithm finite.
        const double u1 = 1.0 - uniform();
        const double u2 = uniform();
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
    }

private:
    std::uint64_t m_state;
};

constexpr std::int32_t rgb(int r, int g, int b) {
    return r | (g << 8) | (b << 16);
}

std::int64_t dayNumber(int year, int month, int day) {
    return QDate(year, month, day).toJulianDay() - QDate(1, 1, 1).toJulianDay() + 1;
}

constexpr std::int64_t kMsPerMinute = 60 * 1000;
constexpr std::int64_t kMsPerDay = 24 * 60 * kMsPerMinute;

struct SpotInk {
    std::int32_t colour;
    int wavelength;
};

const SpotInk kSpotInks[] = {
    {rgb(255, 121, 0), 470},  // orange
    {rgb(0, 150, 80), 640},   // green
    {rgb(0, 56, 168), 590},   // blue
    {rgb(200, 16, 46), 520},  // red
};

// Density of a tint that prints `percent` dot area on a solid of density `solid`
// (inverse of the Murray-Davies formula with paper density 0).
double tintDensity(double percent, double solid) {
    return -std::log10(1.0 - percent / 100.0 * (1.0 - std::pow(10.0, -solid)));
}

enum class Layout {
    SolidFirst,  // per ink: solid, 80 %, 40 %
    TintsFirst,  // per ink: 40 %, 80 %, solid
};

struct StripPlan {
    int fields = 0;
    int equalStripe = 0;
};

// Fills a strip with repeating blocks of the process inks (and the spot colour), each
// ink as a solid with its 80 % and 40 % tints. A tint whose block was cut off before its
// solid belongs to the nearest solid of its ink.
DemoStrip buildStrip(int fieldCount, Layout layout, bool spot, int spotIndex, Random& random,
                     const std::array<int, 5>& solidRif) {
    static constexpr Ink kProcess[] = {Ink::Black, Ink::Cyan, Ink::Magenta, Ink::Yellow};
    std::vector<std::pair<Ink, int>> block;
    for (Ink ink : kProcess) {
        if (layout == Layout::SolidFirst) {
            block.insert(block.end(), {{ink, 100}, {ink, 80}, {ink, 40}});
        } else {
            block.insert(block.end(), {{ink, 40}, {ink, 80}, {ink, 100}});
        }
    }
    if (spot)
        block.push_back({Ink::Spot, 100});

    DemoStrip strip;
    for (int i = 0; i < fieldCount; ++i) {
        const auto [ink, tone] = block[std::size_t(i) % block.size()];
        DemoField f;
        f.number = i + 1;
        f.ink = ink;
        f.tone = tone;
        strip.fields.push_back(f);
    }
    for (DemoField& f : strip.fields) {
        if (f.tone == 100) {
            f.solidField = f.number;
            continue;
        }
        const int blockStart = (f.number - 1) / int(block.size()) * int(block.size());
        int best = 0;
        for (const DemoField& g : strip.fields) {
            if (g.ink != f.ink || g.tone != 100)
                continue;
            const bool sameBlock =
                (g.number - 1) / int(block.size()) * int(block.size()) == blockStart;
            if (sameBlock) {
                best = g.number;
                break;
            }
            if (best == 0 || std::abs(g.number - f.number) < std::abs(best - f.number))
                best = g.number;
        }
        // A strip with tints and no solid of their ink does not occur with these blocks,
        // but a field must never name itself as solid when it is a tint.
        f.solidField = best;
    }
    for (DemoField& f : strip.fields) {
        const int inkIndex = int(f.ink);
        const double solid = (solidRif[std::size_t(inkIndex)] + random.range(-2, 2)) / 100.0;
        switch (f.ink) {
            case Ink::Black:
                f.colour = rgb(32, 32, 32);
                f.wavelength = 560;
                break;
            case Ink::Cyan:
                f.colour = rgb(0, 160, 227);
                f.wavelength = 620;
                break;
            case Ink::Magenta:
                f.colour = rgb(228, 0, 124);
                f.wavelength = 530;
                break;
            case Ink::Yellow:
                f.colour = rgb(255, 237, 0);
                f.wavelength = 450;
                break;
            case Ink::Spot:
                f.colour = kSpotInks[spotIndex % 4].colour;
                f.wavelength = kSpotInks[spotIndex % 4].wavelength;
                break;
        }
        if (f.tone == 100) {
            f.rif = int(std::lround(solid * 100));
            f.prealarm =
                f.ink == Ink::Black || f.ink == Ink::Spot ? 10 : (f.ink == Ink::Yellow ? 9 : 8);
            f.alarm = 15;
        } else {
            f.rif = int(std::lround(tintDensity(f.tone, solid) * 100));
            f.prealarm = 4;
            f.alarm = 7;
        }
    }
    return strip;
}

struct JobPlan {
    const char* name;
    const char* code;
    const char* customer;
    const char* operatorName;
    int month, day, hour, minute;
    int paperLength;
    std::array<int, 4> fields;
    int equalStripe2;  // EqualStripe2
    Layout layout;
    bool spot;
    const char* log;
    std::array<int, 4> stripeNr;
    int typicalScans;  // Small runs a tenth of it
    bool measurementTable;
    bool storedReport;
};

// The jobs of every size: each special case of the job table appears once.
const JobPlan kCoreJobs[] = {
    {"Catalogue Spring",
     "CAT0302",
     "Hansen Versand",
     "M. Keller",
     3,
     2,
     6,
     12,
     7200,
     {52, 52, 0, 0},
     0,
     Layout::SolidFirst,
     true,
     "-1",
     {1, 2, 0, 0},
     420,
     true,
     true},
    // Strip 2 repeats the layout of strip 1.
    {"Folding Box Tea",
     "FBT0302",
     "Teehaus Nordlicht",
     "M. Keller",
     3,
     2,
     14,
     5,
     10200,
     {39, 39, 0, 0},
     1,
     Layout::SolidFirst,
     true,
     "-1",
     {1, 2, 0, 0},
     260,
     true,
     true},
    // Log gives the number of strip 1; Stripenr1..3 number strips 2..4, Stripenr4 is unused.
    {"Magazine Week 11",
     "MAG0311",
     "Verlag Am Ring",
     "S. Brandt",
     3,
     3,
     6,
     40,
     6300,
     {64, 64, 64, 64},
     0,
     Layout::SolidFirst,
     true,
     "1",
     {2, 3, 4, 0},
     380,
     true,
     true},
    // Strip 2 is numbered 101: its trend runs over the sheet number.
    {"Wine Labels",
     "WIN0303",
     "Weingut Sonnhalde",
     "S. Brandt",
     3,
     3,
     15,
     20,
     5000,
     {26, 26, 0, 0},
     0,
     Layout::TintsFirst,
     false,
     "-1",
     {1, 101, 0, 0},
     300,
     true,
     true},
    // No stored report for this job.
    {"Flyer Garden Centre",
     "FLY0304",
     "Gartenwelt Müller",
     "A. Novak",
     3,
     4,
     7,
     0,
     4200,
     {40, 0, 0, 0},
     0,
     Layout::SolidFirst,
     true,
     "-1",
     {1, 0, 0, 0},
     200,
     true,
     false},
    // The measurement table of this job is missing from the installation.
    {"Annual Report",
     "ANN0304",
     "Stadtwerke Lindau",
     "A. Novak",
     3,
     4,
     12,
     30,
     7200,
     {52, 0, 0, 0},
     0,
     Layout::SolidFirst,
     true,
     "-1",
     {1, 0, 0, 0},
     240,
     false,
     true},
    {"Poster Concert",
     "POS0305",
     "Konzerthaus",
     "M. Keller",
     3,
     5,
     8,
     45,
     10200,
     {64, 0, 0, 0},
     0,
     Layout::TintsFirst,
     true,
     "-1",
     {1, 0, 0, 0},
     180,
     true,
     true},
    {"Calendar 2027",
     "CAL0305",
     "Druckhaus Eigenverlag",
     "M. Keller",
     3,
     5,
     13,
     10,
     6300,
     {48, 48, 48, 0},
     0,
     Layout::SolidFirst,
     false,
     "-1",
     {1, 2, 3, 0},
     340,
     true,
     true},
};

// Further ordinary jobs of the typical and large installations.
const JobPlan kTypicalJobs[] = {
    {"Brochure Travel",
     "BRO0306",
     "Reisebüro Weitblick",
     "S. Brandt",
     3,
     6,
     6,
     30,
     7200,
     {52, 52, 0, 0},
     0,
     Layout::SolidFirst,
     true,
     "-1",
     {1, 2, 0, 0},
     310,
     true,
     true},
    {"Cereal Box",
     "CER0306",
     "Mühle Korn",
     "S. Brandt",
     3,
     6,
     11,
     55,
     10200,
     {39, 39, 39, 0},
     0,
     Layout::TintsFirst,
     true,
     "-1",
     {1, 2, 3, 0},
     280,
     true,
     true},
    {"Newsletter April",
     "NEW0309",
     "Verband Druck",
     "A. Novak",
     3,
     9,
     6,
     0,
     5000,
     {26, 0, 0, 0},
     0,
     Layout::SolidFirst,
     false,
     "-1",
     {1, 0, 0, 0},
     150,
     true,
     true},
    {"Product Sheet",
     "PRS0309",
     "Hansen Versand",
     "A. Novak",
     3,
     9,
     9,
     25,
     6300,
     {60, 60, 0, 0},
     0,
     Layout::SolidFirst,
     true,
     "-1",
     {1, 2, 0, 0},
     220,
     true,
     true},
};

const JobPlan kLargeJob = {"Long Run Catalogue",
                           "LRC0310",
                           "Hansen Versand",
                           "M. Keller",
                           3,
                           10,
                           6,
                           0,
                           7200,
                           {64, 64, 64, 64},
                           0,
                           Layout::SolidFirst,
                           true,
                           "-1",
                           {1, 2, 3, 4},
                           5000,
                           true,
                           true};

int inkIndex(Ink ink) {
    return int(ink);
}

DemoJob makeJob(const JobPlan& plan, int nr, int scans, std::int64_t startDate,
                std::int64_t startTime) {
    DemoJob job;
    job.nr = nr;
    job.name = plan.name;
    job.code = plan.code;
    job.customer = plan.customer;
    job.operatorName = plan.operatorName;
    job.paperLength = plan.paperLength;
    job.log = plan.log;
    job.stripeNrColumns = plan.stripeNr;
    job.inks = plan.spot ? "KCMY+S" : "KCMY";
    job.smooth = 3 + nr % 3;
    job.scans = scans;
    job.hasMeasurementTable = plan.measurementTable;
    job.hasStoredReport = plan.storedReport;
    job.seed = 0x5EED0000ull + std::uint64_t(nr) * 7919;
    job.startDate = startDate;
    job.startTime = startTime;

    Random random(job.seed);
    const int spotIndex = random.range(0, 3);
    const std::array<int, 5> solidRif = {random.range(160, 170), random.range(145, 152),
                                         random.range(140, 148), random.range(140, 146),
                                         random.range(150, 160)};
    for (int s = 0; s < 4; ++s) {
        const int eq = s == 1 ? plan.equalStripe2 : 0;
        if (eq > 0) {
            job.strips[std::size_t(s)] = job.strips[std::size_t(eq - 1)];
            job.strips[std::size_t(s)].equalStripe = eq;
        } else {
            job.strips[std::size_t(s)] = buildStrip(plan.fields[std::size_t(s)], plan.layout,
                                                    plan.spot, spotIndex, random, solidRif);
        }
    }

    // A scan every 40 to 60 sheets; the run ends with the last scan.
    job.sheetsPerScan = random.range(40, 60);
    job.firstSheet = random.range(150, 400);  // after make-ready
    const std::int64_t lastSheet = job.firstSheet + std::int64_t(scans - 1) * job.sheetsPerScan;
    const int sheetsPerHour = random.range(9000, 13000);
    const std::int64_t durationMs = (lastSheet * 3600 * 1000) / sheetsPerHour + 20 * kMsPerMinute;
    const std::int64_t end = startTime + durationMs;
    job.endDate = startDate + end / kMsPerDay;
    job.endTime = end % kMsPerDay;

    // Disturbances: two of the solids, one of the tints (dot gain) and one dirty field,
    // placed away from the start (make-ready is modelled separately) and from the end,
    // so that the run finishes in tolerance.
    if (scans >= 12) {
        static constexpr Ink kInks[] = {Ink::Black, Ink::Cyan, Ink::Magenta, Ink::Yellow};
        for (int i = 0; i < 3; ++i) {
            DemoExcursion e;
            e.ink = kInks[random.range(0, 3)];
            e.tints = i == 2;
            e.scans = std::max(2, scans / random.range(40, 80));
            e.firstScan =
                random.range(scans / 5 + i * scans / 4, scans / 5 + i * scans / 4 + scans / 8);
            e.firstScan = std::min(e.firstScan, scans - e.scans - 3);
            const int over = e.tints ? random.range(3, 6) + 7 : random.range(3, 9) + 15;
            e.amount = random.range(0, 1) ? over : -over;
            job.excursions.push_back(e);
        }
    }
    return job;
}

// Slow wander of an ink's density over the run, in hundredths.
struct Drift {
    double a1, f1, p1, a2, f2, p2;
    double at(double t) const {
        return a1 * std::sin(6.283185307179586 * (f1 * t + p1)) +
               a2 * std::sin(6.283185307179586 * (f2 * t + p2));
    }
};

struct FieldModel {
    int mk;
    const DemoField* field;
    double offset;  // constant deviation of this field's ink zone
};

// Produces the rows of a job scan by scan; all measurement rows and the statistics come
// from here, so the memos agree with the tables.
class ScanGenerator {
public:
    explicit ScanGenerator(const DemoJob& job)
        : m_job(job), m_random(job.seed ^ 0xA5A5A5A5DEADBEEFull) {
        for (int i = 0; i < 5; ++i) {
            m_drift[std::size_t(i)] = {
                2.0 + 2.5 * m_random.uniform(), 0.5 + 1.5 * m_random.uniform(), m_random.uniform(),
                1.0 + 1.5 * m_random.uniform(), 3.0 + 4.0 * m_random.uniform(), m_random.uniform()};
            m_gain[std::size_t(i)] = {1.0 + 1.0 * m_random.uniform(),
                                      0.5 + m_random.uniform(),
                                      m_random.uniform(),
                                      0.5,
                                      2.0,
                                      m_random.uniform()};
        }
        for (int s = 0; s < 4; ++s) {
            for (const DemoField& f : job.strips[std::size_t(s)].fields) {
                m_fields.push_back({s, &f, 1.5 * m_random.normal()});
            }
        }
        m_spikeScan = job.scans >= 12 ? m_random.range(job.scans / 3, job.scans - 4) : -1;
        m_spikeField = m_fields.empty() ? 0 : m_random.range(0, int(m_fields.size()) - 1);
        m_sheet = job.firstSheet;
    }

    int fieldCount() const { return int(m_fields.size()); }
    const FieldModel& model(int i) const { return m_fields[std::size_t(i)]; }

    // Fills rows with the next scan; returns its sheet number.
    int nextScan(std::vector<MeasurementRow>& rows) {
        const int scan = m_scan++;
        if (scan > 0) {
            m_sheet += m_job.sheetsPerScan +
                       m_random.range(-m_job.sheetsPerScan / 8, m_job.sheetsPerScan / 8);
        }
        const double t = m_job.scans > 1 ? double(scan) / (m_job.scans - 1) : 0.0;
        // Make-ready: the first scans come in under-inked and settle.
        static constexpr int kMakeReady[] = {-24, -15, -7};
        const int makeReady = scan < 3 ? kMakeReady[scan] : 0;

        rows.clear();
        rows.reserve(m_fields.size());
        for (std::size_t i = 0; i < m_fields.size(); ++i) {
            const FieldModel& fm = m_fields[i];
            const DemoField& f = *fm.field;
            const std::size_t ink = std::size_t(inkIndex(f.ink));
            double deviation = m_drift[ink].at(t) + makeReady;
            int jump = 0;
            for (const DemoExcursion& e : m_job.excursions) {
                if (e.ink == f.ink && scan >= e.firstScan && scan < e.firstScan + e.scans &&
                    e.tints == !f.isSolid()) {
                    jump += e.amount;
                }
            }
            double value;
            if (f.isSolid()) {
                value = f.rif + deviation + fm.offset + jump + 1.6 * m_random.normal();
            } else {
                // A tint follows its ink's film thickness only partly; dot gain wanders
                // on its own.
                const double follow = f.tone / 100.0 * 0.6;
                value = f.rif + follow * (deviation + fm.offset) + m_gain[ink].at(t) + jump +
                        1.0 * m_random.normal();
            }
            if (scan == m_spikeScan && int(i) == m_spikeField)
                value += 2 * f.alarm;
            MeasurementRow row;
            row.mk = fm.mk;
            row.feldNr = f.number - 1;
            row.bogenNr = m_sheet;
            row.meas = std::max(1, int(std::lround(value)));
            row.rif = f.rif;
            row.prealarm = f.prealarm;
            row.alarm = f.alarm;
            row.scanNr = scan + 1;
            rows.push_back(row);
        }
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

std::string format(const char* fmt, double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, fmt, v);
    return buffer;
}

std::string metres(int sheets, int paperLength) {
    return std::to_string(std::llround(double(sheets) * paperLength / 10000.0)) + " m";
}

void ensureFolder(const QString& path) {
    if (!QDir().mkpath(path))
        throw ostrel::Error("cannot create the folder " + path.toStdString());
}

}  // namespace

std::optional<DemoSize> parseDemoSize(std::string_view text) {
    const QString t = QString::fromUtf8(text.data(), qsizetype(text.size())).toLower();
    if (t == QLatin1String("small"))
        return DemoSize::Small;
    if (t == QLatin1String("typical"))
        return DemoSize::Typical;
    if (t == QLatin1String("large"))
        return DemoSize::Large;
    return std::nullopt;
}

int inkingUnitOf(Ink ink) {
    return inkIndex(ink) + 1;
}

std::array<int, 4> DemoJob::stripNumbers() const {
    if (log == "-1")
        return stripeNrColumns;
    return {std::atoi(log.c_str()), stripeNrColumns[0], stripeNrColumns[1], stripeNrColumns[2]};
}

int DemoJob::rowsPerScan() const {
    int n = 0;
    for (const DemoStrip& s : strips)
        n += int(s.fields.size());
    return n;
}

std::vector<DemoJob> demoJobs(const DemoOptions& options) {
    std::vector<const JobPlan*> plans;
    for (const JobPlan& p : kCoreJobs)
        plans.push_back(&p);
    if (options.size != DemoSize::Small) {
        for (const JobPlan& p : kTypicalJobs)
            plans.push_back(&p);
    }
    if (options.size == DemoSize::Large)
        plans.push_back(&kLargeJob);
    if (options.jobCount > 0 && int(plans.size()) > options.jobCount)
        plans.resize(std::size_t(options.jobCount));

    std::vector<DemoJob> jobs;
    int nr = 1;
    for (const JobPlan* p : plans) {
        const int scans = p == &kLargeJob                   ? p->typicalScans
                          : options.size == DemoSize::Small ? std::max(12, p->typicalScans / 10)
                                                            : p->typicalScans;
        jobs.push_back(makeJob(*p, nr++, scans, dayNumber(2026, p->month, p->day),
                               (p->hour * 60 + p->minute) * kMsPerMinute));
    }

    // Ordinary jobs to fill up to jobCount: eight a day, from the day after the last
    // planned job, on the layouts of the typical jobs.
    const std::int64_t firstDay = dayNumber(2026, 3, 11);
    for (int i = 0; int(jobs.size()) < options.jobCount; ++i) {
        const JobPlan& base = kTypicalJobs[i % 4];
        JobPlan p = base;
        const std::string name = "Order " + std::to_string(10000 + i);
        char code[16];
        std::snprintf(code, sizeof code, "G%05d", i + 1);
        p.name = name.c_str();
        p.code = code;
        p.measurementTable = true;
        p.storedReport = true;
        const std::int64_t day = firstDay + i / 8;
        const std::int64_t time = (6 * 60 + (i % 8) * 110 + (i * 7) % 30) * kMsPerMinute;
        jobs.push_back(makeJob(p, nr++, 12, day, time));
    }
    return jobs;
}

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
    std::vector<FieldStatistics> stats(static_cast<std::size_t>(n));
    std::vector<double> sum(static_cast<std::size_t>(n)), sumSq(static_cast<std::size_t>(n));
    // Index of each field's solid among the generator's fields, to turn tints into dot area.
    std::vector<int> solidIndex(static_cast<std::size_t>(n), -1);
    for (int i = 0; i < n; ++i) {
        const FieldModel& m = generator.model(i);
        FieldStatistics& st = stats[std::size_t(i)];
        st.strip = m.mk + 1;
        st.field = m.field->number;
        st.minimum = 1e9;
        st.maximum = -1e9;
        for (int j = 0; j < n; ++j) {
            if (generator.model(j).mk == m.mk &&
                generator.model(j).field->number == m.field->solidField) {
                solidIndex[std::size_t(i)] = j;
            }
        }
    }
    std::vector<MeasurementRow> rows;
    int previousSheet = job.firstSheet - job.sheetsPerScan;
    for (int scan = 0; scan < job.scans; ++scan) {
        const int sheet = generator.nextScan(rows);
        const int covered = sheet - previousSheet;
        previousSheet = sheet;
        for (int i = 0; i < n; ++i) {
            const MeasurementRow& r = rows[std::size_t(i)];
            const DemoField& f = *generator.model(i).field;
            FieldStatistics& st = stats[std::size_t(i)];
            double value = r.meas / 100.0;
            if (!f.isSolid() && solidIndex[std::size_t(i)] >= 0) {
                value =
                    DotArea(value, rows[std::size_t(solidIndex[std::size_t(i)])].meas / 100.0, 0);
            }
            ++st.count;
            sum[std::size_t(i)] += value;
            sumSq[std::size_t(i)] += value * value;
            st.minimum = std::min(st.minimum, value);
            st.maximum = std::max(st.maximum, value);
            const int dev = std::abs(r.meas - r.rif);
            if (dev >= r.alarm)
                st.outOfAlarmSheets += covered;
            if (dev >= r.prealarm)
                st.outOfWarningSheets += covered;
        }
    }
    const int runSheets = previousSheet;
    for (int i = 0; i < n; ++i) {
        FieldStatistics& st = stats[std::size_t(i)];
        const DemoField& f = *generator.model(i).field;
        st.runSheets = runSheets;
        if (st.count > 0) {
            st.average = sum[std::size_t(i)] / st.count;
            const double var = sumSq[std::size_t(i)] / st.count - st.average * st.average;
            st.deviation = std::sqrt(std::max(0.0, var));
        } else {
            st.minimum = st.maximum = 0;
        }
        if (f.isSolid() || solidIndex[std::size_t(i)] < 0) {
            st.reference = f.rif / 100.0;
            st.warning = f.prealarm / 100.0;
            st.alarm = f.alarm / 100.0;
        } else {
            const double solid = generator.model(solidIndex[std::size_t(i)]).field->rif / 100.0;
            st.reference = DotArea(f.rif / 100.0, solid, 0);
            st.warning = DotArea((f.rif + f.prealarm) / 100.0, solid, 0) - st.reference;
            st.alarm = DotArea((f.rif + f.alarm) / 100.0, solid, 0) - st.reference;
        }
    }
    return stats;
}

std::string stripeColorMemo(const DemoJob& job, int strip,
                            const std::vector<FieldStatistics>& stats) {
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
        const DemoField& f = s.fields.at(std::size_t(st.field - 1));
        const bool tint = !f.isSolid();
        const char* value = tint ? "%.1f %%" : "%.2f";
        const char* tolerance = tint ? "%.0f %%" : "%.2f";
        const double run = std::max(1, st.runSheets);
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

std::vector<paradox::WriteField> jobTableFields() {
    using paradox::FieldType;
    std::vector<paradox::WriteField> f = {
        {"Nr", FieldType::Long, 0},         {"Job", FieldType::Alpha, 40},
        {"Code", FieldType::Alpha, 12},     {"Customer", FieldType::Alpha, 40},
        {"Operator", FieldType::Alpha, 20}, {"StartDate", FieldType::Date, 0},
        {"StartTime", FieldType::Time, 0},  {"EndDate", FieldType::Date, 0},
        {"EndTime", FieldType::Time, 0},    {"PaperLength", FieldType::Long, 0},
        {"Sheets", FieldType::Long, 0},
    };
    for (int s = 1; s <= 4; ++s)
        f.push_back({"Fieldcount" + std::to_string(s), FieldType::Short, 0});
    for (int s = 1; s <= 4; ++s)
        f.push_back({"stripecolor" + std::to_string(s), FieldType::Memo, 10});
    f.push_back({"FullField", FieldType::Memo, 10});
    for (int s = 1; s <= 4; ++s)
        f.push_back({"SysField" + std::to_string(s), FieldType::Memo, 10});
    for (int s = 1; s <= 4; ++s)
        f.push_back({"EqualStripe" + std::to_string(s), FieldType::Short, 0});
    f.push_back({"Log", FieldType::Alpha, 6});
    for (int s = 1; s <= 4; ++s)
        f.push_back({"Stripenr" + std::to_string(s), FieldType::Short, 0});
    f.push_back({"CMYK", FieldType::Alpha, 8});
    f.push_back({"Smooth", FieldType::Short, 0});
    return f;
}

std::vector<paradox::WriteField> measurementTableFields() {
    using paradox::FieldType;
    return {
        {"MK", FieldType::Short, 0},     {"FeldNr", FieldType::Short, 0},
        {"BogenNr", FieldType::Long, 0}, {"meas", FieldType::Short, 0},
        {"rif", FieldType::Short, 0},    {"prealarm", FieldType::Short, 0},
        {"alarm", FieldType::Short, 0},  {"ScanNr", FieldType::Long, 0},
    };
}

std::vector<paradox::Value> jobTableRow(const DemoJob& job,
                                        const std::vector<FieldStatistics>& stats) {
    using paradox::Value;
    const int sheets = stats.empty() ? job.firstSheet + (job.scans - 1) * job.sheetsPerScan
                                     : stats.front().runSheets;
    std::vector<Value> row = {
        Value::ofInteger(job.nr),        Value::ofText(job.name),
        Value::ofText(job.code),         Value::ofText(job.customer),
        Value::ofText(job.operatorName), Value::ofDate(job.startDate),
        Value::ofTime(job.startTime),    Value::ofDate(job.endDate),
        Value::ofTime(job.endTime),      Value::ofInteger(job.paperLength),
        Value::ofInteger(sheets),
    };
    for (int s = 1; s <= 4; ++s)
        row.push_back(Value::ofInteger(job.fieldCount(s)));
    for (int s = 1; s <= 4; ++s) {
        std::string memo = stripeColorMemo(job, s, stats);
        row.push_back(memo.empty() ? Value::null() : Value::ofText(std::move(memo)));
    }
    row.push_back(Value::ofText(fullFieldMemo(job)));
    for (int s = 1; s <= 4; ++s) {
        std::string memo = sysFieldMemo(job, s);
        row.push_back(memo.empty() ? Value::null() : Value::ofText(std::move(memo)));
    }
    for (const DemoStrip& s : job.strips)
        row.push_back(Value::ofInteger(s.equalStripe));
    row.push_back(Value::ofText(job.log));
    for (int n : job.stripeNrColumns)
        row.push_back(Value::ofInteger(n));
    row.push_back(Value::ofText(job.inks));
    row.push_back(Value::ofInteger(job.smooth));
    return row;
}

QString measurementTablePath(const QString& folder, const DemoJob& job) {
    return QDir(folder).filePath(QStringLiteral("Meas/") + QString::fromStdString(job.code) +
                                 QStringLiteral(".DB"));
}

QString storedReportPath(const QString& folder, const DemoJob& job) {
    return QDir(folder).filePath(QStringLiteral("Meas/QRP/") + QString::fromStdString(job.name) +
                                 QLatin1Char('_') + QString::fromStdString(job.code) +
                                 QStringLiteral(".QRP"));
}

DemoSummary writeDemoInstallation(const QString& folder, const DemoOptions& options) {
    const std::vector<DemoJob> jobs = demoJobs(options);
    const QDir root(folder);
    ensureFolder(root.filePath(QStringLiteral("Data")));
    ensureFolder(root.filePath(QStringLiteral("Meas/QRP")));

    paradox::WriteOptions writeOptions;
    writeOptions.password = kTablePassword;

    DemoSummary summary;
    paradox::TableWriter jobTable(root.filePath(QStringLiteral("Data/job.db")).toStdString(),
                                  jobTableFields(), writeOptions);
    for (const DemoJob& job : jobs) {
        const std::vector<FieldStatistics> stats = fieldStatistics(job);
        jobTable.addRow(jobTableRow(job, stats));
        ++summary.jobs;

        const QString measPath = measurementTablePath(folder, job);
        if (!job.hasMeasurementTable) {
            // Left over from an earlier demo with other options, it would hide the gap.
            QFile::remove(measPath);
        } else if (options.measurementTables) {
            paradox::TableWriter meas(measPath.toStdString(), measurementTableFields(),
                                      writeOptions);
            std::vector<paradox::Value> values(8);
            forEachMeasurementRow(job, [&](const MeasurementRow& r) {
                values[0] = paradox::Value::ofInteger(r.mk);
                values[1] = paradox::Value::ofInteger(r.feldNr);
                values[2] = paradox::Value::ofInteger(r.bogenNr);
                values[3] = paradox::Value::ofInteger(r.meas);
                values[4] = paradox::Value::ofInteger(r.rif);
                values[5] = paradox::Value::ofInteger(r.prealarm);
                values[6] = paradox::Value::ofInteger(r.alarm);
                values[7] = paradox::Value::ofInteger(r.scanNr);
                meas.addRow(values);
            });
            meas.finish();
            ++summary.measurementTables;
            summary.measurementRows += job.rowCount();
        }

        const QString reportPath = storedReportPath(folder, job);
        if (!job.hasStoredReport) {
            QFile::remove(reportPath);
        } else if (options.storedReports) {
            writeStoredReport(reportPath, job, stats);
            ++summary.storedReports;
        }
    }
    jobTable.finish();
    return summary;
}

}  // namespace demo
