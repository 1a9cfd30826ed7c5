/*
 * Checks that the job overview's figures equal those that the trend, alarm and length functions
 * give one by one for the same opened job. The first test runs every small demo job with a
 * measurement table in both units and rebuilds each total, minimum Cpk and worst field from
 * trendOfField and alarmOfJob. The second writes its own measurement table with null and
 * fractional strip and field keys and compares each solid field's Cpk with its trend. The last
 * checks that, without a ready opening, the overview reports the opening's check and gives no
 * figures.
 */
#include "figures/job_overview.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

#include "demo/demo_installation.h"
#include "figures/alarm_model.h"
#include "figures/length_at_sheet.h"
#include "figures/trend_model.h"
#include "jobdata/data_module.h"
#include "jobdata/open_job/query_values.h"
#include "platform/localsql/connection.h"
#include "platform/paradox/table.h"
#include "support/demo_open_jobs.h"
#include "support/program_folder.h"
#include "support/small_demo.h"

namespace {

// A window that did not load has no verdict; otherwise its scan result gives passed or failed, the
// same mapping expected from the overview.
ScanVerdict windowVerdict(const AlarmResult& result) {
    if (result.status != AlarmStatus::Loaded) {
        return ScanVerdict::Unknown;
    }
    return result.series.scanPassed ? ScanVerdict::Passed : ScanVerdict::Failed;
}

}  // namespace

// Every figure of the overview, for every job of the small demo installation, equals what
// the windows' own functions give: each field's trend statistics (judged rows, share out of
// alarm, Cpk), the alarm windows' verdicts and the table's largest sheet.
TEST(JobOverviewDemo, FiguresEqualTheWindowsForEveryJob) {
    ProgramFolder program;
    const QString folder = program.path() + "/inst/";
    const std::vector<demo::DemoJob> demoJobs = writeSmallDemo(folder);

    DemoJobOpener opener(folder);
    int jobs = 0;
    bool someOut = false;
    for (const demo::DemoJob& demoJob : demoJobs) {
        if (!demoJob.hasMeasurementTable) {
            continue;
        }
        SCOPED_TRACE(demoJob.code);
        // Every figure is checked in both units, 0 and 1, because the length depends on the unit.
        for (std::uint8_t unit : {std::uint8_t(0), std::uint8_t(1)}) {
            const OpenJob open = opener.open(demoJob, unit);
            ASSERT_EQ(open.check, JobCheck::Ready);
            const JobOverview overview = jobOverview(open);
            ASSERT_EQ(overview.status, JobOverviewStatus::Computed);
            EXPECT_EQ(overview.rows, open.measurements->rowCount());
            EXPECT_EQ(overview.sheets, std::int32_t(open.measurements->highestSheet()));
            EXPECT_DOUBLE_EQ(overview.length,
                             LengthAtSheet(overview.sheets, open.paperLength, unit));
            EXPECT_EQ(overview.densityVerdict, windowVerdict(alarmOfJob(open, kDensityAlarm)));
            EXPECT_EQ(overview.dotAreaVerdict, windowVerdict(alarmOfJob(open, kDotAreaAlarm)));

            OutOfAlarmCount solids;
            OutOfAlarmCount halftones;
            std::optional<double> minCpk;
            std::optional<AlarmField> worst;
            double worstShare = 0;
            std::size_t listed = 0;
            for (int s = 1; s <= 4; ++s) {
                // Every strip 1 to 4 and field 1 to 64 is tried; a field whose trend does not load
                // must be absent from the overview, and each loaded one must appear exactly once,
                // checked by the count below.
                for (int f = 1; f <= 64; ++f) {
                    const TrendResult trend = trendOfField(open, s, f);
                    const auto it = std::find_if(
                        overview.fields.begin(), overview.fields.end(),
                        [s, f](const FieldOverview& o) { return o.strip == s && o.field == f; });
                    if (trend.status != TrendStatus::Loaded) {
                        EXPECT_EQ(it, overview.fields.end()) << s << "/" << f;
                        continue;
                    }
                    ASSERT_NE(it, overview.fields.end()) << s << "/" << f;
                    ++listed;
                    const TrendStatistics& st = trend.statistics;
                    EXPECT_EQ(it->solid, !trend.dotAreaMode);
                    EXPECT_EQ(it->rows, st.count);
                    EXPECT_EQ(it->count.judged, st.judged);
                    EXPECT_DOUBLE_EQ(it->count.share().value_or(0), st.outOfAlarmShare);
                    // Recovers the count out of alarm from the share: a share of 0.25 over 8
                    // judged rows gives 2; rounding keeps a share like 0.3333 over 3 at 1.
                    const std::size_t out =
                        std::size_t(std::llround(st.outOfAlarmShare * double(st.judged)));
                    OutOfAlarmCount& kind = trend.dotAreaMode ? halftones : solids;
                    kind.judged += st.judged;
                    kind.outOfAlarm += out;
                    if (!trend.dotAreaMode) {
                        EXPECT_EQ(it->cpk, st.cpk);
                        // Only solid fields with a Cpk take part in the minimum; halftone fields
                        // are skipped.
                        if (st.cpk && (!minCpk || *st.cpk < *minCpk)) {
                            minCpk = st.cpk;
                        }
                    }
                    // Strictly greater, so on a tie the first field in strip then field order
                    // stays worst, and a field with share 0 never becomes worst.
                    if (st.judged > 0 && st.outOfAlarmShare > worstShare) {
                        worstShare = st.outOfAlarmShare;
                        worst = AlarmField{s, f};
                    }
                }
            }
            EXPECT_EQ(listed, overview.fields.size());
            EXPECT_EQ(overview.solids.judged, solids.judged);
            EXPECT_EQ(overview.solids.outOfAlarm, solids.outOfAlarm);
            EXPECT_EQ(overview.halftones.judged, halftones.judged);
            EXPECT_EQ(overview.halftones.outOfAlarm, halftones.outOfAlarm);
            // The demo writes every row inside strips 1..4 and fields 1..64.
            EXPECT_EQ(overview.all.judged, solids.judged + halftones.judged);
            EXPECT_EQ(overview.all.outOfAlarm, solids.outOfAlarm + halftones.outOfAlarm);
            EXPECT_EQ(overview.minSolidCpk, minCpk);
            ASSERT_EQ(overview.worstField.has_value(), worst.has_value());
            if (worst) {
                EXPECT_EQ(overview.worstField->strip, worst->strip);
                EXPECT_EQ(overview.worstField->field, worst->field);
                someOut = true;
            }
        }
        ++jobs;
    }
    // At least two jobs and at least one worst field must have been seen, so the checks above were
    // not run on empty data.
    EXPECT_GT(jobs, 1);
    EXPECT_TRUE(someOut);
}

// The overview gathers the solid fields' rows in its own pass over the table. A row belongs
// to a field only where its strip and field are not null and, in columns of fractions, equal
// the field's numbers as stored: each solid field must get the trend its window draws.
TEST(JobOverview, SolidTrendsEqualTheWindowsWhateverStripAndFieldHold) {
    using paradox::Value;
    // Short keys can only hold whole numbers; Number keys also allow fractions, the case where a
    // value like 0.25 must not count as a field number.
    for (const paradox::FieldType keyType :
         {paradox::FieldType::Short, paradox::FieldType::Number}) {
        SCOPED_TRACE(int(keyType));
        QTemporaryDir dir;
        const QString folder = dir.path() + "/";
        demo::writeDemoInstallation(dir.path(), {demo::DemoSize::Small, 1, false, false});
        std::vector<paradox::WriteField> fields = demo::measurementTableFields();
        for (paradox::WriteField& f : fields) {
            if (f.name == "MK" || f.name == "FeldNr") {
                f.type = keyType;
            }
        }
        paradox::WriteOptions options;
        options.password = kTablePassword;
        {
            paradox::TableWriter table((folder + "Meas/CAT0302.DB").toStdString(), fields, options);
            for (int r = 0; r < 1200; ++r) {
                // Twelve fields, 0 to 11, repeat every twelve rows; row 3 gets a null strip, row 5
                // a null field, and with Number keys row 4 gets 0.25 as its strip.
                const int field = r % 12;
                Value mk = Value::ofInteger(0);
                Value feldNr = Value::ofInteger(field);
                if (r % 7 == 3) {
                    mk = Value::null();
                } else if (r % 11 == 5) {
                    feldNr = Value::null();
                } else if (keyType == paradox::FieldType::Number && r % 13 == 4) {
                    mk = Value::ofReal(0.25);  // reads as strip 1, is not strip 1
                }
                std::vector<Value> values;
                for (const paradox::WriteField& f : fields) {
                    // BogenNr advances by 10 every twelve rows, so rows 0 to 11 share sheet 0 and
                    // rows 12 to 23 sheet 10; meas varies between 140 and 162 against rif 150, and
                    // alarm grows with the field number.
                    values.push_back(f.name == "MK"        ? mk
                                     : f.name == "FeldNr"  ? feldNr
                                     : f.name == "BogenNr" ? Value::ofInteger(r / 12 * 10)
                                     : f.name == "meas"    ? Value::ofInteger(140 + (r * 37) % 23)
                                     : f.name == "rif"     ? Value::ofInteger(150)
                                     : f.name == "alarm"   ? Value::ofInteger(8 + field)
                                                           : Value::ofInteger(4));
                }
                table.addRow(values);
            }
            table.finish();
        }
        DemoJobOpener opener(folder);
        const OpenJob open = opener.open(opener.row(1));
        ASSERT_EQ(open.check, JobCheck::Ready);
        const JobOverview overview = jobOverview(open);
        int solids = 0;
        for (const FieldOverview& f : overview.fields) {
            if (!f.solid) {
                continue;
            }
            SCOPED_TRACE(f.field);
            ++solids;
            const TrendResult trend = trendOfField(open, f.strip, f.field);
            // Each solid field must have a Cpk here, so the comparison below is never between two
            // empty values.
            ASSERT_TRUE(trend.statistics.cpk);
            EXPECT_EQ(f.cpk, trend.statistics.cpk);
        }
        // Three or more solid fields must be compared for the test to mean anything.
        EXPECT_GE(solids, 3);
    }
}

// Before a view opening, or where the opening found no job row or an old table, there are
// no figures, and the overview says why as the windows do.
TEST(JobOverview, StatusFollowsTheOpeningsCheck) {
    const std::pair<JobCheck, JobOverviewStatus> cases[] = {
        {JobCheck::NoJob, JobOverviewStatus::NoJob},
        {JobCheck::JobRowMissing, JobOverviewStatus::JobRowMissing},
        {JobCheck::OldVersion, JobOverviewStatus::OldVersion},
        {JobCheck::Ready, JobOverviewStatus::Computed},
    };
    for (const auto& [check, status] : cases) {
        // A default job with only the check set: no measurements, so a Ready job here has no rows
        // to count either.
        OpenJob job;
        job.check = check;
        const JobOverview overview = jobOverview(job);
        EXPECT_EQ(overview.status, status);
        // In every case the figures stay empty: no rows, no share, no worst field and an unknown
        // verdict.
        EXPECT_EQ(overview.rows, 0u);
        EXPECT_FALSE(overview.all.share());
        EXPECT_FALSE(overview.worstField);
        EXPECT_EQ(overview.densityVerdict, ScanVerdict::Unknown);
    }
}
