// The demo data model without files: the job list, the strip memos as the viewer reads
// them, and the measurement rows.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <set>

#include "demo/demo_model.h"
#include "figures/dot_area.h"
#include "platform/core/error.h"

namespace {

using demo::DemoJob;
using demo::DemoOptions;
using demo::DemoSize;

// Splits on CRLF and drops empty items, so a trailing CRLF adds no line and an empty memo gives an
// empty list.
QStringList memoLines(const std::string& memo) {
    return QString::fromStdString(memo).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// Item n of a table line |a|b|c| (n from 1), as the strip view takes it apart.
QString pipeItem(const QString& line, int n) {
    // "|a|b|c|" splits into "", "a", "b", "c", "". Items 1 to 3 give a, b and c; n = 4 fails 4 < 4
    // and gives an empty string. n = 0 gives the leading empty part.
    const QStringList parts = line.split(QLatin1Char('|'));
    return n < parts.size() - 1 ? parts[n] : QString();
}

// Returns the first job with that code and throws if there is none, which fails the calling test.
const DemoJob& jobNamed(const std::vector<DemoJob>& jobs, const std::string& code) {
    for (const DemoJob& j : jobs) {
        if (j.code == code)
            return j;
    }
    throw std::runtime_error("no job " + code);
}

// For each size at its default job count, the job list must hold its special cases. There is
// exactly one job whose strip 2 has equalStripe set and as many fields as strip 1, exactly one
// numeric log, and at least one "-1" log. There is exactly one strip number 101, exactly one job
// without a stored report, and exactly one without a measurement table. Start dates must cover at
// least three days, with some day holding two start times.
TEST(DemoJobs, HoldTheSpecialCasesInEverySize) {
    for (DemoSize size : {DemoSize::Small, DemoSize::Typical, DemoSize::Large}) {
        SCOPED_TRACE(int(size));
        const std::vector<DemoJob> jobs = demo::demoJobs(DemoOptions{size, 0, true, true});
        int equalStripe = 0, logNumber = 0, strip101 = 0, noReport = 0, noTable = 0,
            logMinusOne = 0;
        std::set<std::int64_t> days;
        std::map<std::int64_t, std::set<std::int64_t>> timesPerDay;
        std::set<std::string> codes;
        for (const DemoJob& j : jobs) {
            codes.insert(j.code);
            days.insert(j.startDate);
            timesPerDay[j.startDate].insert(j.startTime);
            EXPECT_TRUE(j.endDate > j.startDate ||
                        (j.endDate == j.startDate && j.endTime > j.startTime))
                << j.code;
            // The strips vector is indexed from 0, so strips[1] is strip 2, while fieldCount
            // counts strips from 1.
            equalStripe += j.strips[1].equalStripe == 1 && j.fieldCount(2) == j.fieldCount(1);
            logMinusOne += j.log == "-1";
            if (j.log != "-1") {
                ++logNumber;
                // With a numeric log, the four strip numbers are the log value followed by the
                // first three stripe number columns.
                EXPECT_EQ(j.stripNumbers(),
                          (std::array<int, 4>{std::stoi(j.log), j.stripeNrColumns[0],
                                              j.stripeNrColumns[1], j.stripeNrColumns[2]}));
            }
            for (int n : j.stripNumbers())
                strip101 += n == 101;
            noReport += !j.hasStoredReport;
            noTable += !j.hasMeasurementTable;
            for (int s = 1; s <= 4; ++s)
                EXPECT_LE(j.fieldCount(s), 64);
        }
        EXPECT_EQ(codes.size(), jobs.size()) << "codes name the measurement tables and must differ";
        EXPECT_EQ(equalStripe, 1);
        EXPECT_EQ(logNumber, 1);
        EXPECT_GE(logMinusOne, 1);
        EXPECT_EQ(strip101, 1);
        EXPECT_EQ(noReport, 1);
        EXPECT_EQ(noTable, 1);
        EXPECT_GE(days.size(), 3u);
        bool sameDay = false;
        for (const auto& [day, times] : timesPerDay)
            sameDay |= times.size() >= 2;
        EXPECT_TRUE(sameDay);
    }
}

// Large is Typical plus one appended job. With 64 fields on each of four strips, one scan has 256
// rows, so 1,280,000 rows means 5000 scans.
TEST(DemoJobs, LargeAddsARunOf1280000Rows) {
    const auto jobs = demo::demoJobs(DemoOptions{DemoSize::Large, 0, true, true});
    const auto typical = demo::demoJobs(DemoOptions{DemoSize::Typical, 0, true, true});
    ASSERT_EQ(jobs.size(), typical.size() + 1);
    const DemoJob& big = jobs.back();
    EXPECT_EQ(big.rowCount(), 1280000);
    for (int s = 1; s <= 4; ++s)
        EXPECT_EQ(big.fieldCount(s), 64);
}

TEST(DemoJobs, JobCountGivesThatManyDistinctJobs) {
    // For both 3 and 5000 jobs, the numbers, the codes and the name + "_" + code combinations must
    // each be distinct.
    for (int count : {3, 5000}) {
        const auto jobs = demo::demoJobs(DemoOptions{DemoSize::Small, count, true, true});
        ASSERT_EQ(int(jobs.size()), count);
        std::set<int> nrs;
        std::set<std::string> codes, reports;
        for (const DemoJob& j : jobs) {
            nrs.insert(j.nr);
            codes.insert(j.code);
            reports.insert(j.name + "_" + j.code);
        }
        EXPECT_EQ(int(nrs.size()), count);
        EXPECT_EQ(int(codes.size()), count);
        EXPECT_EQ(int(reports.size()), count);
    }
}

// Reads the memos of a job by the viewer's rules and checks they describe its strips.
TEST(DemoMemos, AgreeWithTheStrips) {
    for (const DemoJob& job : demo::demoJobs(DemoOptions{DemoSize::Typical, 0, true, true})) {
        SCOPED_TRACE(job.code);
        const auto stats = demo::fieldStatistics(job);
        const QStringList fullField = memoLines(demo::fullFieldMemo(job));
        ASSERT_EQ(fullField.size(), 256);
        int dataRows = 0;
        std::set<std::pair<int, int>> keys;
        for (int s = 1; s <= 4; ++s) {
            SCOPED_TRACE(s);
            const int count = job.fieldCount(s);
            const QStringList colours = memoLines(demo::stripeColorMemo(job, s, stats));
            const QStringList units = memoLines(demo::sysFieldMemo(job, s));
            // A strip without fields has both its colour memo and its inking unit memo empty.
            if (count == 0) {
                EXPECT_TRUE(colours.isEmpty());
                EXPECT_TRUE(units.isEmpty());
                continue;
            }
            // Colour list: one line per field, ended by "-1", then the table.
            ASSERT_GT(colours.size(), count + 1);
            EXPECT_EQ(colours[count], QStringLiteral("-1"));
            // This is indexed by field number from 1; entry 0 stays unused.
            std::vector<int> solidOf(std::size_t(count) + 1);
            for (int f = 1; f <= count; ++f) {
                bool ok = false;
                solidOf[std::size_t(f)] = fullField[(s - 1) * 64 + f - 1].toInt(&ok);
                ASSERT_TRUE(ok);
                const int solid = solidOf[std::size_t(f)];
                ASSERT_GE(solid, 1);
                ASSERT_LE(solid, count);
                // A tint belongs to a solid of its own ink: same display colour.
                EXPECT_EQ(fullField[(s - 1) * 64 + solid - 1].toInt(), solid) << "field " << f;
                // The tint's line in the colour list must equal its solid's line.
                EXPECT_EQ(colours[f - 1], colours[solid - 1]) << "field " << f;
            }
            for (int f = count + 1; f <= 64; ++f)
                EXPECT_EQ(fullField[(s - 1) * 64 + f - 1], QStringLiteral("0"));

            // Inking units name solids whose ink is that unit's.
            ASSERT_EQ(units.size(), demo::kInkingUnits);
            // There is one line per inking unit, and "0" marks a unit with no field. Any other
            // value must be a solid, meaning its own solid is itself, and inkingUnitOf its ink
            // must give back that unit.
            for (int u = 1; u <= demo::kInkingUnits; ++u) {
                const int field = units[u - 1].toInt();
                if (field == 0)
                    continue;
                ASSERT_LE(field, count);
                EXPECT_EQ(solidOf[std::size_t(field)], field) << "unit " << u;
                EXPECT_EQ(demo::inkingUnitOf(
                              job.strips[std::size_t(s - 1)].fields[std::size_t(field - 1)].ink),
                          u);
            }

            // Statistics table: header |rows|19|, then one row per field.
            const QString header = colours[count + 1];
            // The header's first item is rowsPerScan + 1. For example, a job with 30 fields per
            // scan has the header "|31|19|".
            EXPECT_EQ(pipeItem(header, 1).toInt(), job.rowsPerScan() + 1);
            EXPECT_EQ(pipeItem(header, 2), QStringLiteral("19"));
            // Every data row lies on this strip and carries strip and field numbers, and the
            // listed 0-based columns are items c + 1. Item 8 must read like "1200 m" and item 19
            // like "12 nm".
            for (int i = count + 2; i < colours.size(); ++i) {
                const QString& row = colours[i];
                ASSERT_TRUE(row.startsWith(QLatin1Char('|')));
                ++dataRows;
                keys.insert({pipeItem(row, 1).toInt(), pipeItem(row, 3).toInt()});
                EXPECT_EQ(pipeItem(row, 1), QString::number(s));
                for (int column : {0, 2, 7, 8, 10, 11, 15, 16, 17, 18}) {
                    EXPECT_FALSE(pipeItem(row, column + 1).isEmpty())
                        << "column " << column << " of " << row.toStdString();
                }
                EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+ m$"))
                                .match(pipeItem(row, 8))
                                .hasMatch())
                    << row.toStdString();
                EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+ nm$"))
                                .match(pipeItem(row, 19))
                                .hasMatch());
            }
        }
        // Across all strips there is one statistics row per field of a scan, and the distinct keys
        // show no (strip, field) appears twice.
        EXPECT_EQ(dataRows, job.rowsPerScan());
        EXPECT_EQ(int(keys.size()), dataRows) << "every (strip, field) has exactly one row";
    }
}

// The row count must match rowCount. Row i belongs to scan i / perScan + 1; with perScan 30, rows
// 0 to 29 are scan 1. Inside a scan the strip index rises, or the field steps by one on the same
// strip, and the sheet stays the same. Each new scan starts on a higher sheet.
TEST(DemoMeasurements, RowsComeInScanOrderWithPlausibleValues) {
    const auto jobs = demo::demoJobs(DemoOptions{DemoSize::Typical, 0, true, true});
    for (const DemoJob& job : jobs) {
        SCOPED_TRACE(job.code);
        const auto rows = demo::measurementRows(job);
        ASSERT_EQ(std::int64_t(rows.size()), job.rowCount());
        const int perScan = job.rowsPerScan();
        int outOfAlarm = 0, outOfAlarmTints = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const demo::MeasurementRow& r = rows[i];
            const std::size_t inScan = i % std::size_t(perScan);
            ASSERT_EQ(r.scanNr, int(i / std::size_t(perScan)) + 1);
            if (inScan > 0) {
                const auto& prev = rows[i - 1];
                ASSERT_TRUE(r.mk > prev.mk || (r.mk == prev.mk && r.feldNr == prev.feldNr + 1));
                ASSERT_EQ(r.bogenNr, prev.bogenNr);
            } else if (i > 0) {
                ASSERT_GT(r.bogenNr, rows[i - 1].bogenNr);
            }
            // Here mk and feldNr are 0-based indexes into strips and fields.
            const demo::DemoField& f = job.strips[std::size_t(r.mk)].fields[std::size_t(r.feldNr)];
            ASSERT_EQ(r.rif, f.rif);
            ASSERT_GT(r.meas, 0);
            // A solid's reference lies between 135 and 175 in hundredths of density, its prealarm
            // between 8 and 10, and its alarm is 15.
            if (f.isSolid()) {
                ASSERT_GE(r.rif, 135);
                ASSERT_LE(r.rif, 175);
                ASSERT_GE(r.prealarm, 8);
                ASSERT_LE(r.prealarm, 10);
                ASSERT_EQ(r.alarm, 15);
            }
            // A row is out when the deviation reaches the alarm. With rif 150 and alarm 15, a meas
            // of 165 or 135 is out and 164 is in.
            const bool out = std::abs(r.meas - r.rif) >= r.alarm;
            outOfAlarm += out;
            outOfAlarmTints += out && !f.isSolid();
        }
        // A few excursions, not a run out of control; the make-ready scans alone put
        // every solid out at the start.
        EXPECT_GT(outOfAlarm, 0);
        EXPECT_GT(outOfAlarmTints, 0);
        // Fewer than one row in eight may be out.
        EXPECT_LT(outOfAlarm, std::int64_t(rows.size()) / 8);
        // The run ends in tolerance.
        for (std::size_t i = rows.size() - std::size_t(perScan); i < rows.size(); ++i) {
            EXPECT_LT(std::abs(rows[i].meas - rows[i].rif), rows[i].alarm)
                << "last scan, row " << i;
        }
    }
}

// In job MAG0311, each tint's solid is found through solidField, counted from 1, and must use the
// same ink. DotArea of the two densities, as rif / 100, must come within 1.5 of the tint's nominal
// tone. The job must have more than 100 tints.
TEST(DemoMeasurements, TintsGiveTheirNominalDotArea) {
    const DemoJob job =
        jobNamed(demo::demoJobs(DemoOptions{DemoSize::Small, 0, true, true}), "MAG0311");
    int tints = 0;
    for (const demo::DemoStrip& strip : job.strips) {
        for (const demo::DemoField& f : strip.fields) {
            if (f.isSolid())
                continue;
            ++tints;
            const demo::DemoField& solid = strip.fields[std::size_t(f.solidField - 1)];
            EXPECT_EQ(solid.ink, f.ink);
            EXPECT_NEAR(DotArea(f.rif / 100.0, solid.rif / 100.0, 0), f.tone, 1.5) << f.number;
        }
    }
    EXPECT_GT(tints, 100);
}

TEST(DemoMeasurements, StatisticsFollowTheRows) {
    const DemoJob job =
        jobNamed(demo::demoJobs(DemoOptions{DemoSize::Small, 0, true, true}), "CAT0302");
    // There is one statistics entry per field of a scan, and the first belongs to strip index 0,
    // field 0.
    const auto stats = demo::fieldStatistics(job);
    const auto rows = demo::measurementRows(job);
    ASSERT_EQ(int(stats.size()), job.rowsPerScan());
    const demo::FieldStatistics& st = stats.front();  // strip 1, field 1: a solid
    ASSERT_TRUE(job.strips[0].fields[0].isSolid());
    double sum = 0;
    int n = 0, out = 0;
    for (const auto& r : rows) {
        if (r.mk != 0 || r.feldNr != 0)
            continue;
        // The average is taken over meas / 100, the same scale as the statistics.
        sum += r.meas / 100.0;
        ++n;
        out += std::abs(r.meas - r.rif) >= r.alarm;
    }
    EXPECT_EQ(st.count, n);
    EXPECT_NEAR(st.average, sum / n, 1e-9);
    EXPECT_GT(out, 0);
    EXPECT_GT(st.outOfAlarmSheets, 0);
    // The run's sheet count is the sheet number of the very last row.
    EXPECT_EQ(st.runSheets, rows.back().bogenNr);
}

// Two separately built job lists must give identical meas values row by row, so generation depends
// only on the job and not on earlier calls.
TEST(DemoMeasurements, SameJobGivesSameRows) {
    const auto a = demo::demoJobs(DemoOptions{DemoSize::Small, 0, true, true});
    const auto b = demo::demoJobs(DemoOptions{DemoSize::Small, 0, true, true});
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto ra = demo::measurementRows(a[i]);
        const auto rb = demo::measurementRows(b[i]);
        ASSERT_EQ(ra.size(), rb.size());
        for (std::size_t k = 0; k < ra.size(); ++k)
            ASSERT_EQ(ra[k].meas, rb[k].meas) << a[i].code << " row " << k;
    }
}

// Tests of the table reader and the SQL binding rely on this shape: every strip with the
// asked fields, rows strip-major within each scan.
TEST(DemoSizedJob, HasTheAskedShape) {
    // The zero-scan case is allowed and must give no rows.
    const struct {
        int strips, fields, scans;
    } cases[] = {{1, 1, 0}, {1, 64, 3}, {3, 5, 7}, {4, 64, 13}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.strips) + " x " + std::to_string(c.fields) + " x " +
                     std::to_string(c.scans));
        const DemoJob job = demo::sizedJob(c.strips, c.fields, c.scans, 99);
        // Strips 1 up to the asked count carry their own number, and the remaining strips carry 0.
        std::array<int, 4> numbers{};
        for (int s = 1; s <= 4; ++s) {
            EXPECT_EQ(job.fieldCount(s), s <= c.strips ? c.fields : 0);
            numbers[std::size_t(s - 1)] = s <= c.strips ? s : 0;
        }
        EXPECT_EQ(job.stripNumbers(), numbers);
        const auto rows = demo::measurementRows(job);
        ASSERT_EQ(std::int64_t(rows.size()), std::int64_t(c.strips) * c.fields * c.scans);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Rows run fields within a strip, then strips within a scan. With 3 strips of 5
            // fields, row 17 has mk (17 / 5) % 3 = 0, feldNr 2 and scanNr 17 / 15 + 1 = 2.
            ASSERT_EQ(rows[i].mk, int(i / std::size_t(c.fields) % std::size_t(c.strips))) << i;
            ASSERT_EQ(rows[i].feldNr, int(i % std::size_t(c.fields))) << i;
            ASSERT_EQ(rows[i].scanNr, int(i / std::size_t(c.strips * c.fields)) + 1) << i;
        }
    }
}

// The seed alone chooses the values: the same seed repeats them, and seeds 7 and 8 differ.
TEST(DemoSizedJob, SeedChoosesTheRows) {
    const auto meas = [](std::uint64_t seed) {
        std::vector<int> values;
        for (const auto& r : demo::measurementRows(demo::sizedJob(2, 10, 20, seed)))
            values.push_back(r.meas);
        return values;
    };
    EXPECT_EQ(meas(7), meas(7));
    EXPECT_NE(meas(7), meas(8));
}

TEST(DemoSizedJob, RefusesSizesOutOfRange) {
    // Strips must lie in 1 to 4, fields in 1 to 64, and scans must not be negative; each case
    // breaks one bound.
    const struct {
        int strips, fields, scans;
    } cases[] = {{0, 1, 1}, {5, 1, 1}, {1, 0, 1}, {1, 65, 1}, {1, 1, -1}};
    for (const auto& c : cases) {
        EXPECT_THROW(demo::sizedJob(c.strips, c.fields, c.scans, 1), ostrel::Error)
            << c.strips << " x " << c.fields << " x " << c.scans;
    }
}

// Size names are matched regardless of case. An unknown name or an empty string gives a result
// that tests false.
TEST(DemoSizeText, ParsesTheThreeSizes) {
    EXPECT_EQ(demo::parseDemoSize("small"), DemoSize::Small);
    EXPECT_EQ(demo::parseDemoSize("Typical"), DemoSize::Typical);
    EXPECT_EQ(demo::parseDemoSize("LARGE"), DemoSize::Large);
    EXPECT_FALSE(demo::parseDemoSize("huge"));
    EXPECT_FALSE(demo::parseDemoSize(""));
}

}  // namespace
