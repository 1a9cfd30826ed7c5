#include "jobdata/open_job/open_job.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

#include <cstdlib>

#include "demo/demo_installation.h"
#include "figures/alarm_model.h"
#include "figures/strip_model.h"
#include "figures/trend_model.h"
#include "jobdata/data_module.h"
#include "jobdata/load_job_state.h"
#include "jobdata/open_job/query_values.h"
#include "jobdata/viewer_open_job.h"
#include "platform/core/error.h"
#include "platform/localsql/connection.h"
#include "platform/localsql/table_cache.h"
#include "platform/paradox/table.h"
#include "settings/viewer_state.h"
#include "support/demo_open_jobs.h"
#include "support/program_folder.h"
#include "support/same_series.h"
#include "support/small_demo.h"

using paradox::FieldType;
using paradox::Value;

namespace {

struct Meas {
    int mk, feldNr, sheet, meas, rif, prealarm, alarm;
};

void writeTable(const QString& path, const std::vector<paradox::WriteField>& fields,
                const std::vector<std::vector<Value>>& rows) {
    paradox::TableWriter writer(path.toStdString(), fields, {1252, kTablePassword});
    for (const auto& r : rows) {
        writer.addRow(r);
    }
    writer.finish();
}

// A measurement table with its columns in an order of its own; without prealarm when
// withPrealarm is false, without rif when withRif is false.
void writeMeasurements(const QString& path, const std::vector<Meas>& rows, bool withRif = true,
                       bool withPrealarm = true) {
    std::vector<paradox::WriteField> fields = {{"BogenNr", FieldType::Long, 0},
                                               {"alarm", FieldType::Short, 0},
                                               {"MK", FieldType::Short, 0},
                                               {"FeldNr", FieldType::Short, 0},
                                               {"meas", FieldType::Short, 0}};
    if (withRif) {
        fields.push_back({"rif", FieldType::Short, 0});
    }
    if (withPrealarm) {
        fields.push_back({"prealarm", FieldType::Short, 0});
    }
    std::vector<std::vector<Value>> values;
    for (const Meas& m : rows) {
        std::vector<Value> v = {Value::ofInteger(m.sheet), Value::ofInteger(m.alarm),
                                Value::ofInteger(m.mk), Value::ofInteger(m.feldNr),
                                Value::ofInteger(m.meas)};
        if (withRif) {
            v.push_back(Value::ofInteger(m.rif));
        }
        if (withPrealarm) {
            v.push_back(Value::ofInteger(m.prealarm));
        }
        values.push_back(v);
    }
    writeTable(path, fields, values);
}

// Job 7 has the code A'12: the apostrophe must stay inside the quoted table name.
// Job 8's table has no rif, job 9's no prealarm, job 10's table is missing.
class MeasurementRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = program.path() + "/Temp/1/";
        QDir().mkpath(folder + "Data");
        QDir().mkpath(folder + "Meas");
        writeTable(folder + "Data/job.db",
                   {{"Nr", FieldType::Long, 0}, {"Code", FieldType::Alpha, 20}},
                   {{Value::ofInteger(7), Value::ofText("A'12")},
                    {Value::ofInteger(8), Value::ofText("OLD1")},
                    {Value::ofInteger(9), Value::ofText("NOPRE")},
                    {Value::ofInteger(10), Value::ofText("A12' where 1=1 --")}});
        // Strip 1: field 3 solid, field 5 solid, field 7 a tint of field 3; strip 2 field 7.
        writeMeasurements(folder + "Meas/A'12.DB", {{0, 2, 100, 150, 150, 5, 10},
                                                    {0, 4, 100, 148, 145, 5, 10},
                                                    {0, 6, 100, 62, 60, 5, 10},
                                                    {1, 6, 100, 10, 0, 5, 10},
                                                    {0, 2, 200, 151, 150, 5, 10},
                                                    {0, 4, 200, 160, 145, 5, 10},
                                                    {0, 6, 200, 63, 60, 5, 10},
                                                    {1, 6, 250, 10, 20, 5, 10}});
        writeMeasurements(folder + "Meas/OLD1.DB", {{0, 4, 100, 148, 145, 5, 10}}, false);
        writeMeasurements(folder + "Meas/NOPRE.DB", {{0, 4, 100, 148, 145, 5, 10}}, true, false);

        ViewerState& st = viewerState();
        st.JobDataPath = folder;
        st.JobNr = 7;
        for (int s = 1; s <= 4; ++s) {
            for (int f = 1; f <= 8; ++f) {
                st.FullFieldArr[std::size_t((f - 1) * 4 + (s - 1))] = f == 7 ? 3 : f;
            }
        }
    }

    ProgramFolder program;
    QString folder;
};

// LoadTrend's result for a field of the viewer's open job, the view opened as the trend
// window opens it.
int trendResult(int strip, int field) {
    const OpenJob& job = strip == 0 || field == 0 ? viewerOpenJob() : OpenViewerJob();
    return loadTrendResult(trendOfField(job, strip, field).status);
}

TrendInput trendRows(int strip, int field) {
    return trendInput(OpenViewerJob(), strip, field);
}

AlarmStatus alarmStatus() {
    return alarmOfJob(OpenViewerJob(), kDensityAlarm).status;
}

// The rows the alarm walk reads: those of the table with rif > 0, in stored order.
std::vector<MeasurementRow> judgedRows(const AlarmInput& input) {
    std::vector<MeasurementRow> rows;
    for (std::size_t i = 0; input.table != nullptr && i < input.table->rowCount(); ++i) {
        if (input.table->row(i).rif > 0) {
            rows.push_back(input.table->row(i));
        }
    }
    return rows;
}

std::vector<std::int32_t> sheets(const std::vector<MeasurementRow>& rows) {
    std::vector<std::int32_t> out;
    for (const auto& r : rows) {
        out.push_back(r.sheet);
    }
    return out;
}

}  // namespace

TEST_F(MeasurementRowsTest, TrendResults) {
    const struct {
        const char* name;
        std::int32_t jobNr;
        bool jobOpen;
        int strip, field, result;
    } cases[] = {
        {"loaded", 7, true, 1, 5, 0},        {"strip 0", 7, true, 0, 5, 1},
        {"field 0", 7, true, 1, 0, 1},       {"no row of the field", 7, true, 3, 5, 1},
        {"no job open", 7, false, 1, 5, 2},  {"job row missing", 99, true, 1, 5, 3},
        {"no column rif", 8, true, 1, 5, 4},
    };
    for (const auto& c : cases) {
        viewerState().JobNr = c.jobNr;
        viewerState().JobDataPath = c.jobOpen ? folder : QString();
        EXPECT_EQ(trendResult(c.strip, c.field), c.result) << c.name;
    }
}

TEST_F(MeasurementRowsTest, TrendRowsOfASolidAndOfATint) {
    ASSERT_EQ(trendResult(1, 5), 0);
    EXPECT_EQ(viewerOpenJob().code, "A'12");
    TrendInput solid = trendRows(1, 5);
    EXPECT_FALSE(solid.dotAreaMode);
    ASSERT_EQ(solid.rows.size(), 2u);
    EXPECT_TRUE(solid.solidRows.empty());
    const MeasurementRow& r = solid.rows[1];
    EXPECT_EQ(r.sheet, 200);
    EXPECT_EQ(r.meas, 160);
    EXPECT_EQ(r.rif, 145);
    EXPECT_EQ(r.prealarm, 5);
    EXPECT_EQ(r.alarm, 10);
    EXPECT_EQ(datMod->dbMeas.folder(), folder + "Meas/");

    ASSERT_EQ(trendResult(1, 7), 0);
    TrendInput tint = trendRows(1, 7);
    EXPECT_TRUE(tint.dotAreaMode);
    EXPECT_EQ(tint.solidNo, 3);
    EXPECT_EQ(sheets(tint.rows), (std::vector<std::int32_t>{100, 200}));
    ASSERT_EQ(tint.solidRows.size(), 2u);
    EXPECT_EQ(tint.solidRows[0].meas, 150);
    EXPECT_EQ(tint.solidRows[1].meas, 151);

    // A solid number from the memo that names no field reads no solid rows.
    viewerState().FullFieldArr[std::size_t((7 - 1) * 4)] = -1;
    EXPECT_EQ(trendResult(1, 7), 0);
    tint = trendRows(1, 7);
    EXPECT_TRUE(tint.solidRows.empty());
}

TEST_F(MeasurementRowsTest, TableEngineErrorsPropagate) {
    viewerState().JobNr = 9;  // no prealarm: fails once a row is read
    EXPECT_THROW(trendResult(1, 5), ostrel::Error);
    EXPECT_EQ(trendResult(2, 5), 1);
    EXPECT_EQ(alarmStatus(), AlarmStatus::Loaded);  // the alarm walk needs no prealarm

    // A batch of trend windows raises where the single window raises, field by field.
    {
        const TrendBatch batch(OpenViewerJob(), {{1, 5}, {2, 5}});
        EXPECT_THROW(batch.trendOf(1, 5), ostrel::Error);
        EXPECT_EQ(loadTrendResult(batch.trendOf(2, 5).status), 1);
    }

    // The code stays one quoted name: no table of that name, whatever the code says.
    viewerState().JobNr = 10;
    EXPECT_THROW(trendResult(1, 5), ostrel::Error);
    EXPECT_THROW(alarmStatus(), ostrel::Error);
}

TEST_F(MeasurementRowsTest, AlarmRows) {
    ASSERT_EQ(alarmStatus(), AlarmStatus::Loaded);
    EXPECT_EQ(viewerOpenJob().code, "A'12");
    const AlarmInput input = alarmInput(OpenViewerJob(), kDensityAlarm);
    EXPECT_EQ(input.lowestSheet, 100);
    EXPECT_EQ(input.highestSheet, 250);
    struct {
        std::vector<MeasurementRow> rows;
    } rows{judgedRows(input)};
    // Rows with rif > 0 in stored order, strips and fields as stored.
    EXPECT_EQ(rows.rows.size(), 7u);
    EXPECT_EQ(sheets(rows.rows), (std::vector<std::int32_t>{100, 100, 100, 200, 200, 200, 250}));
    EXPECT_EQ(rows.rows[6].mk, 1);
    EXPECT_EQ(rows.rows[6].feldNr, 6);
    EXPECT_EQ(rows.rows[6].rif, 20);
    EXPECT_EQ(rows.rows[1].alarm, 10);

    viewerState().JobNr = 99;
    EXPECT_EQ(alarmStatus(), AlarmStatus::JobRowMissing);
    viewerState().JobNr = 8;
    EXPECT_EQ(alarmStatus(), AlarmStatus::OldVersion);
    viewerState().JobDataPath.clear();
    EXPECT_EQ(alarmStatus(), AlarmStatus::NoJob);
}

// The rows of several groups at once are the rows each group's gather gives: a group asked
// twice gets its rows twice, a group without rows none, and a row whose MK or FeldNr is
// null belongs to no group (it is not the group 0/0).
TEST_F(MeasurementRowsTest, RowsOfGroupsAreEachGroupsRows) {
    const Value n = Value::null();
    auto v = [](int i) { return Value::ofInteger(i); };
    writeTable(folder + "Meas/NULLS.DB",
               {{"BogenNr", FieldType::Long, 0},
                {"MK", FieldType::Short, 0},
                {"FeldNr", FieldType::Short, 0},
                {"meas", FieldType::Short, 0}},
               {{v(1), v(0), v(0), v(10)},
                {v(1), n, v(0), v(11)},
                {v(1), v(0), n, v(12)},
                {v(2), v(0), v(1), v(13)},
                {v(2), v(0), v(0), v(14)},
                {v(3), v(1), v(0), v(15)}});
    const MeasurementTable table(localsql::keptTable((folder + "Meas/NULLS.DB").toStdString(),
                                                     {{std::string(kTablePassword)}, true}),
                                 "NULLS");
    // A few groups go by the index; many in strips 1-4 by a lookup of each row's group.
    const std::vector<MeasurementTable::GroupKey> few = {{0, 0}, {0, 1}, {5, 5}, {0, 0}, {1, 0}};
    std::vector<MeasurementTable::GroupKey> many = {{0, 0}, {0, 1}, {3, 63}, {0, 0}, {1, 0}};
    for (int f = 10; f < 30; ++f) {
        many.emplace_back(2, f);
    }
    for (const auto& groups : {few, many}) {
        const auto rows = table.rowsOfGroups(groups);
        ASSERT_EQ(rows.size(), groups.size());
        for (std::size_t g = 0; g < groups.size(); ++g) {
            const auto positions = table.rowsOf(groups[g].first, groups[g].second);
            std::vector<MeasurementRow> want(positions.size());
            table.gather(positions, want.data());
            std::vector<std::int32_t> got, wanted;
            for (const auto& r : rows[g]) {
                got.push_back(r.meas);
            }
            for (const auto& r : want) {
                wanted.push_back(r.meas);
            }
            EXPECT_EQ(got, wanted) << "group " << g;
        }
        auto meas = [](const std::vector<MeasurementRow>& rs) {
            std::vector<std::int32_t> out;
            for (const auto& r : rs) {
                out.push_back(r.meas);
            }
            return out;
        };
        EXPECT_EQ(meas(rows[0]), (std::vector<std::int32_t>{10, 14}));
        EXPECT_EQ(meas(rows[3]), (std::vector<std::int32_t>{10, 14}));
        EXPECT_EQ(meas(rows[4]), (std::vector<std::int32_t>{15}));
        EXPECT_TRUE(rows[2].empty());
    }
}

// Rows read a block at a time are the rows read one by one: whole numbers of every width
// clamped to 32 bits, fractions rounded half to even, nulls and missing columns 0.
TEST_F(MeasurementRowsTest, RowsReadInBlocksAreTheRowsReadOneByOne) {
    const Value n = Value::null();
    auto v = [](std::int64_t i) { return Value::ofInteger(i); };
    const std::int64_t big = std::int64_t(1) << 40;
    writeTable(folder + "Meas/WIDE.DB",
               {{"BogenNr", FieldType::Timestamp, 0},
                {"MK", FieldType::Short, 0},
                {"FeldNr", FieldType::AutoIncrement, 0},
                {"meas", FieldType::Number, 0},
                {"rif", FieldType::Long, 0},
                {"alarm", FieldType::Short, 0}},
               {{Value::ofTimestamp(big), v(-3), v(1), Value::ofReal(2.5), v(-2147483647), v(-7)},
                {n, n, v(2), Value::ofReal(-1.5), n, n},
                {Value::ofTimestamp(86400000), v(32767), v(3), Value::ofReal(1e12), v(145), v(12)},
                {Value::ofTimestamp(5), v(-32767), v(4), n, v(2147483647), v(0)}});
    const MeasurementTable table(localsql::keptTable((folder + "Meas/WIDE.DB").toStdString(),
                                                     {{std::string(kTablePassword)}, true}),
                                 "WIDE");
    std::vector<MeasurementRow> rows(table.rowCount());
    table.read(0, rows.size(), rows.data());
    ASSERT_EQ(rows.size(), 4u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const MeasurementRow one = table.row(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].sheet, one.sheet);
        EXPECT_EQ(rows[i].mk, one.mk);
        EXPECT_EQ(rows[i].feldNr, one.feldNr);
        EXPECT_EQ(rows[i].meas, one.meas);
        EXPECT_EQ(rows[i].rif, one.rif);
        EXPECT_EQ(rows[i].alarm, one.alarm);
        EXPECT_EQ(rows[i].prealarm, 0);
    }
    EXPECT_EQ(rows[0].sheet, 2147483647);
    EXPECT_EQ(rows[0].meas, 2);   // 2.5 to the even neighbour
    EXPECT_EQ(rows[1].meas, -2);  // -1.5 likewise
    EXPECT_EQ(rows[2].mk, 32767);
    EXPECT_EQ(rows[3].rif, 2147483647);
    // A block from the middle.
    MeasurementRow middle[2];
    table.read(1, 2, middle);
    EXPECT_EQ(middle[1].rif, 145);
    EXPECT_EQ(middle[0].feldNr, 2);
}

// The demo installation read where it lies: the job state filled from its job row, then
// every row of a field and of the whole job as the demo generator wrote them.
TEST(MeasurementRowsDemo, ReadsTheDemoJobWhereItLies) {
    ProgramFolder program;
    const QString folder = program.path() + "/inst/";
    const demo::DemoJob job = writeSmallDemo(folder).front();

    localsql::Connection dbJob("dbJob");
    localsql::Connection dbMeas("dbMeas");
    PointConnection(dbJob, folder + "Data/");
    PointConnection(dbMeas, folder + "Meas/");
    JobRow row;
    {
        localsql::Query q(dbJob, "SELECT * FROM Job WHERE Nr=" + std::to_string(job.nr));
        ASSERT_TRUE(q.next());
        row = currentRow(q);
    }
    // Built without the program state: nothing of it is written.
    OpenJob open = buildOpenJob(folder, row, 0);
    EXPECT_TRUE(viewerState().JobDataPath.isEmpty());
    EXPECT_EQ(open.folder, folder);
    ASSERT_TRUE(open.measurements);
    const localsql::KeptTable* decoded = open.measurements->kept();
    ASSERT_EQ(openJobForView(open, dbJob, dbMeas), JobCheck::Ready);
    // Built again for the unchanged file: the table is not decoded again.
    EXPECT_EQ(open.measurements->kept(), decoded);
    EXPECT_EQ(buildOpenJob(folder, row, 0).measurements->kept(), decoded);

    const std::vector<demo::MeasurementRow> all = demo::measurementRows(job);
    const int strip = 1;
    const demo::DemoField& tint = job.strips[0].fields[1];
    ASSERT_FALSE(tint.isSolid());
    ASSERT_EQ(trendOfField(open, strip, tint.number).status, TrendStatus::Loaded);
    const TrendInput rows = trendInput(open, strip, tint.number);
    EXPECT_TRUE(rows.dotAreaMode);
    EXPECT_EQ(rows.solidNo, tint.solidField);
    std::vector<std::int32_t> want, wantSolid;
    for (const auto& r : all) {
        if (r.mk == strip - 1 && r.feldNr == tint.number - 1) {
            want.push_back(r.meas);
        }
        if (r.mk == strip - 1 && r.feldNr == tint.solidField - 1) {
            wantSolid.push_back(r.meas);
        }
    }
    std::vector<std::int32_t> got, gotSolid;
    for (const auto& r : rows.rows) {
        got.push_back(r.meas);
    }
    for (const auto& r : rows.solidRows) {
        gotSolid.push_back(r.meas);
    }
    EXPECT_EQ(got, want);
    EXPECT_EQ(gotSolid, wantSolid);

    ASSERT_EQ(alarmOfJob(open, kDotAreaAlarm).status, AlarmStatus::Loaded);
    const AlarmInput alarm = alarmInput(open, kDotAreaAlarm);
    std::size_t positive = 0;
    for (const auto& r : all) {
        positive += r.rif > 0 ? 1 : 0;
    }
    EXPECT_EQ(judgedRows(alarm).size(), positive);
    EXPECT_EQ(alarm.lowestSheet, all.front().bogenNr);
    EXPECT_EQ(alarm.highestSheet, all.back().bogenNr);
}

// The one out-of-alarm rule: over every row of every demo job, the trend's verdict of each
// point (statistics and read-out) is the rule's on the stored integers, and the alarm walk
// lists a field out of alarm in as many scans as the field's trend has points out of alarm.
TEST(OpenJobDemo, TrendAndAlarmWalkAgreeRowForRow) {
    ProgramFolder program;
    const QString folder = program.path() + "/inst/";
    const std::vector<demo::DemoJob> jobs = writeSmallDemo(folder);

    DemoJobOpener opener(folder);
    std::size_t judgedRows = 0;
    std::size_t outRows = 0;
    for (const demo::DemoJob& job : jobs) {
        if (!job.hasMeasurementTable) {
            continue;
        }
        const OpenJob open = opener.open(job);
        ASSERT_EQ(open.check, JobCheck::Ready) << job.code;
        const AlarmSeries density = alarmOfJob(open, kDensityAlarm).series;
        const AlarmSeries dotArea = alarmOfJob(open, kDotAreaAlarm).series;
        auto scansOut = [](const AlarmSeries& series, int strip, int field) {
            std::size_t n = 0;
            for (const std::vector<AlarmField>& fields : series.outFields) {
                for (const AlarmField& f : fields) {
                    n += f.strip == strip && f.field == field ? 1 : 0;
                }
            }
            return n;
        };
        for (int s = 1; s <= 4; ++s) {
            for (int f = 1; f <= 64; ++f) {
                const TrendResult trend = trendOfField(open, s, f);
                if (trend.status != TrendStatus::Loaded) {
                    continue;
                }
                const TrendInput input = trendInput(open, s, f);
                std::size_t out = 0;
                for (std::size_t i = 0; i < trend.series.pointCount(); ++i) {
                    const MeasurementRow& r = input.rows[trend.series.rowIndex[i]];
                    const AlarmVerdict want =
                        r.rif <= 0 ? AlarmVerdict::NotJudged
                                   : (std::abs(std::int64_t(r.meas) - r.rif) >= r.alarm
                                          ? AlarmVerdict::OutOfAlarm
                                          : AlarmVerdict::Inside);
                    const PointVerdict got = pointVerdict(trend.series, i);
                    ASSERT_EQ(got.verdict, want) << job.code << " strip " << s << " field " << f;
                    EXPECT_EQ(got.position == BandPosition::OutOfAlarm,
                              want == AlarmVerdict::OutOfAlarm);
                    judgedRows += want != AlarmVerdict::NotJudged ? 1 : 0;
                    out += want == AlarmVerdict::OutOfAlarm ? 1 : 0;
                }
                outRows += out;
                const TrendStatistics& st = trend.statistics;
                EXPECT_DOUBLE_EQ(st.outOfAlarmShare * double(st.judged), double(out));
                const AlarmSeries& walk = trend.dotAreaMode ? dotArea : density;
                EXPECT_EQ(scansOut(walk, s, f), out)
                    << job.code << " strip " << s << " field " << f;
            }
        }
    }
    EXPECT_GT(judgedRows, 0u);
    EXPECT_GT(outRows, 0u);
}

// A batch of every field of a job gives each field exactly the trend of its own window.
TEST(OpenJobDemo, ABatchGivesEachFieldItsOwnTrend) {
    ProgramFolder program;
    const QString folder = program.path() + "/inst/";
    const std::vector<demo::DemoJob> jobs = writeSmallDemo(folder);
    DemoJobOpener opener(folder);
    std::size_t compared = 0;
    for (const demo::DemoJob& job : jobs) {
        if (!job.hasMeasurementTable) {
            continue;
        }
        const OpenJob open = opener.open(job, 1);
        ASSERT_EQ(open.check, JobCheck::Ready) << job.code;
        std::vector<TrendBatch::Field> fields;
        for (int s = 1; s <= 4; ++s) {
            for (int f = 1; f <= 64; ++f) {
                fields.emplace_back(s, f);
            }
        }
        const TrendBatch batch(open, fields);
        for (const auto& [s, f] : fields) {
            const TrendResult one = trendOfField(open, s, f);
            const TrendResult many = batch.trendOf(s, f);
            ASSERT_EQ(many.status, one.status) << job.code << " " << s << "/" << f;
            expectSameSeries(many.series, one.series);
            EXPECT_EQ(many.statistics.cpk, one.statistics.cpk);
            compared += one.series.pointCount();
        }
    }
    EXPECT_GT(compared, 0u);
}

// A job whose measurement table is damaged opens at the confirmation (the table is left for
// the views) and fails in the view that opens it, with the table engine's message.
TEST_F(MeasurementRowsTest, ADamagedMeasurementTableFailsInTheViewNotAtOk) {
    {
        QFile table(folder + "Meas/A'12.DB");
        ASSERT_TRUE(table.open(QIODevice::ReadWrite));
        ASSERT_TRUE(table.resize(100));
    }
    JobRow row;
    {
        localsql::Connection dbJob("damagedJob");
        PointConnection(dbJob, folder + "Data/");
        localsql::Query q(dbJob, "SELECT * FROM Job WHERE Nr=7");
        ASSERT_TRUE(q.next());
        row = currentRow(q);
    }
    ASSERT_NO_THROW(LoadJobState(0, folder, row));
    EXPECT_EQ(viewerOpenJob().number, 7);
    EXPECT_FALSE(viewerOpenJob().measurements);
    EXPECT_THROW(trendResult(1, 5), ostrel::Error);
    EXPECT_THROW(alarmStatus(), ostrel::Error);
}

// A job row views its memos where the decoded job table holds them: the strip figures read
// from them must stay sound after the query, the connection, the row itself and the kept
// table are gone.
TEST(JobRowMemos, StripFiguresOutliveTheRowTheyWereReadFrom) {
    ProgramFolder program;
    const QString data = program.path() + "/Data/";
    QDir().mkpath(data);
    QStringList cells(19);
    cells[0] = "1";
    cells[2] = "2";
    cells[kColReference] = "ref \u00E9";
    const QString table = "|" + cells.join("|") + "|";
    writeTable(data + "job.db",
               {{"Nr", FieldType::Long, 0},
                {"Code", FieldType::Alpha, 20},
                {"stripecolor1", FieldType::Memo, 10},
                {"FullField", FieldType::Memo, 10}},
               {{Value::ofInteger(1), Value::ofText("A12"),
                 Value::ofText(("255\r\n65280\r\n-1\r\n|2|19|\r\n" + table + "\r\n").toStdString()),
                 Value::ofText("1\r\n 1 \r\n+3\r\n")}});

    StripTable strip;
    StripColorTable colours;
    JobLayout layout;
    {
        localsql::Connection db("memos");
        PointConnection(db, data);
        localsql::Query query(db, "SELECT * FROM Job WHERE Nr=1");
        ASSERT_TRUE(query.next());
        const JobRow copy = [&] {
            const JobRow row = currentRow(query);
            return JobRow(row);
        }();
        EXPECT_EQ(copy.value("Code").typeId(), QMetaType::QString);
        EXPECT_EQ(rowMemo(copy, "stripecolor1").left(5), "255\r\n");
        const StripMemos memos = stripMemos(copy);
        fillStripColors(colours, memos);
        strip = StripTable::fromMemos(memos);
        layout = jobLayoutFromRow(copy);
    }
    localsql::clearKeptTables();
    EXPECT_EQ(colours.at(1, 1), 255);
    EXPECT_EQ(colours.at(1, 2), 65280);
    EXPECT_EQ(colours.at(1, 3), -1);
    EXPECT_EQ(strip.StatText(kColReference, 1, 2), "ref \u00E9");
    EXPECT_EQ(layout.FullField(1, 1), 1);
    EXPECT_EQ(layout.FullField(2, 1), 1);
    EXPECT_EQ(layout.FullField(3, 1), 3);
    EXPECT_EQ(layout.FullField(4, 1), -1);
}
