// The demo's job list: the jobs of every size, their strip layouts and their runs.

#include <QDate>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "demo/demo_model.h"
#include "demo/demo_random.h"
#include "platform/core/error.h"

namespace demo {

namespace {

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

// Start of a planned job's run.
std::int64_t plannedDay(const JobPlan& plan) {
    return dayNumber(2026, plan.month, plan.day);
}
std::int64_t plannedTime(const JobPlan& plan) {
    return (plan.hour * 60 + plan.minute) * kMsPerMinute;
}

// Every job of the list has its own seed, derived from its number.
std::uint64_t jobSeed(int nr) {
    return 0x5EED0000ull + std::uint64_t(nr) * 7919;
}

DemoJob makeJob(const JobPlan& plan, int nr, int scans, std::uint64_t seed, std::int64_t startDate,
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
    job.seed = seed;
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
        jobs.push_back(makeJob(*p, nr, scans, jobSeed(nr), plannedDay(*p), plannedTime(*p)));
        ++nr;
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
        jobs.push_back(makeJob(p, nr, 12, jobSeed(nr), day, time));
        ++nr;
    }
    return jobs;
}

DemoJob sizedJob(int strips, int fields, int scans, std::uint64_t seed) {
    if (strips < 1 || strips > 4 || fields < 1 || fields > 64 || scans < 0)
        throw ostrel::Error("a sized job needs 1-4 strips, 1-64 fields and a scan count >= 0");
    JobPlan plan = kCoreJobs[0];
    plan.name = "Sized Run";
    plan.code = "SIZED";
    plan.equalStripe2 = 0;
    plan.layout = Layout::SolidFirst;
    plan.spot = true;
    plan.log = "-1";
    for (int s = 0; s < 4; ++s) {
        plan.fields[std::size_t(s)] = s < strips ? fields : 0;
        plan.stripeNr[std::size_t(s)] = s < strips ? s + 1 : 0;
    }
    plan.measurementTable = true;
    plan.storedReport = true;
    return makeJob(plan, 1, scans, seed, plannedDay(plan), plannedTime(plan));
}

}  // namespace demo
