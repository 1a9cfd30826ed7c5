// ostrel-cli trend and alarm, run as a program on a small demo installation.
#include <gtest/gtest.h>

#include "support/cli_runner.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTemporaryDir>

#include <map>

#include "demo/demo_installation.h"
#include "jobdata/data_module.h"
#include "platform/paradox/table.h"

namespace {

// One set of options serves both writing the installation and describing its jobs, so demoJob sees
// the same jobs that SetUpTestSuite wrote.
demo::DemoOptions smallDemo() {
    demo::DemoOptions options;
    options.size = demo::DemoSize::Small;
    options.storedReports = false;
    return options;
}

const demo::DemoJob& demoJob(int nr) {
    // Built once on first use and kept for the process; a job number the small demo lacks throws,
    // which fails the calling test.
    static const std::vector<demo::DemoJob> jobs = demo::demoJobs(smallDemo());
    for (const demo::DemoJob& j : jobs) {
        if (j.nr == nr) {
            return j;
        }
    }
    throw std::runtime_error("no demo job " + std::to_string(nr));
}

// Every file below folder with its bytes' digest and modification time.
std::map<QString, QString> snapshot(const QString& folder) {
    std::map<QString, QString> files;
    // Subdirectories are walked too, so any entry created, removed or rewritten below the folder
    // changes the map.
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        QString state = QFileInfo(path).lastModified().toString(Qt::ISODateWithMs);
        // Entries that cannot be opened for reading keep their modification time alone.
        if (f.open(QIODevice::ReadOnly)) {
            state += QString::fromLatin1(
                QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex());
        }
        files[path] = state;
    }
    return files;
}

void writeTable(const QString& path, const std::vector<paradox::WriteField>& fields,
                const std::vector<paradox::Value>& row) {
    // Writes a table of one row at path, with codepage 1252 and kTablePassword.
    paradox::TableWriter writer(path.toStdString(), fields, {1252, kTablePassword});
    writer.addRow(row);
    writer.finish();
}

// One demo installation for the suite; the rewrites follow writeDemoInstallation, so the tests
// read the tables written here for jobs 5 and 8.
class CliViews : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        folder = dir->filePath(QStringLiteral("press"));
        demo::writeDemoInstallation(folder, smallDemo());
        // Job 5's table of an older layout without rif; job 8's rows all without a reference.
        using paradox::FieldType;
        using paradox::Value;
        // Four columns only: trend expects "no column rif" and alarm its version error for this
        // job.
        writeTable(demo::measurementTablePath(folder, demoJob(5)),
                   {{"MK", FieldType::Short, 0},
                    {"FeldNr", FieldType::Short, 0},
                    {"BogenNr", FieldType::Long, 0},
                    {"meas", FieldType::Short, 0}},
                   {Value::ofInteger(0), Value::ofInteger(0), Value::ofInteger(10),
                    Value::ofInteger(150)});
        // Full demo layout with one row; the alarm test expects this job to report no
        // measurements.
        writeTable(
            demo::measurementTablePath(folder, demoJob(8)), demo::measurementTableFields(),
            {Value::ofInteger(0), Value::ofInteger(0), Value::ofInteger(10), Value::ofInteger(150),
             Value::ofInteger(0), Value::ofInteger(5), Value::ofInteger(10), Value::ofInteger(1)});
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    static QTemporaryDir* dir;
    static QString folder;
};
QTemporaryDir* CliViews::dir = nullptr;
QString CliViews::folder;

// Header row first, each line split into its tab-separated cells.
std::vector<QStringList> tsvLines(const QString& out) {
    std::vector<QStringList> lines;
    for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        lines.push_back(line.split(QLatin1Char('\t')));
    }
    return lines;
}

// The rows of one field of the demo job in stored order.
std::vector<demo::MeasurementRow> fieldRows(const demo::DemoJob& job, int strip, int field) {
    std::vector<demo::MeasurementRow> rows;
    for (const auto& r : demo::measurementRows(job)) {
        // mk and feldNr are stored from zero, so strip 1 field 1 is mk 0, feldNr 0.
        if (r.mk == strip - 1 && r.feldNr == field - 1) {
            rows.push_back(r);
        }
    }
    return rows;
}

}  // namespace

TEST_F(CliViews, TrendOfASolidAsTheChartHoldsIt) {
    const demo::DemoJob& job = demoJob(1);
    const demo::DemoField& solid = job.strips[0].fields[0];
    ASSERT_TRUE(solid.isSolid());
    const auto rows = fieldRows(job, 1, solid.number);
    ASSERT_GT(rows.size(), 2u);
    const auto before = snapshot(folder);

    for (const bool feet : {false, true}) {
        // The same field runs once in metres and once with --feet.
        QStringList args = {"trend", folder, QString::number(job.nr), "1",
                            QString::number(solid.number)};
        if (feet) {
            args << "--feet";
        }
        const CliRun r = runCli(args);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const auto lines = tsvLines(r.out);
        // One line per stored row of the field, plus the header.
        ASSERT_EQ(lines.size(), rows.size() + 1);
        EXPECT_EQ(lines[0].join(QLatin1Char('|')),
                  "x|measured|upper_warning|upper_alarm|reference|lower_warning|lower_alarm");
        // The demo writes the rows in sheet order, so line k is row k. Every number reads back
        // as exactly the value worked out here.
        for (std::size_t k = 0; k < rows.size(); ++k) {
            const auto& row = rows[k];
            // x is sheet number times paperLength over 10000, in metres: sheet 500 with
            // paperLength 1000 gives 50 m, or 164.042 ft with --feet.
            const double metres = double(row.bogenNr) * job.paperLength / 10000.0;
            // The stored hundredths go through float, as measured and reference are held in single
            // precision.
            const double reference = double(float(row.rif / 100.0));
            // Columns: x, measured, then reference plus warning, reference plus alarm, reference,
            // reference minus warning, reference minus alarm, each limit in hundredths.
            const double want[] = {feet ? metres * 3.28084 : metres,
                                   double(float(row.meas / 100.0)),
                                   reference + row.prealarm / 100.0,
                                   reference + row.alarm / 100.0,
                                   reference,
                                   reference - row.prealarm / 100.0,
                                   reference - row.alarm / 100.0};
            ASSERT_EQ(lines[k + 1].size(), 7);
            for (int c = 0; c < 7; ++c) {
                // Measured and reference are held in single precision: they read back as
                // exactly that 32-bit value, in its shortest text.
                const bool single = c == 1 || c == 4;
                if (single) {
                    // Parsing the text as float must give back exactly float(hundredths / 100):
                    // 135 gives float(1.35), not the double 1.35.
                    EXPECT_EQ(double(lines[k + 1][c].toFloat()), want[c])
                        << "line " << k + 1 << " column " << c;
                    // The stored hundredths, as the press wrote them (1.35).
                    EXPECT_EQ(lines[k + 1][c],
                              QString::number((c == 1 ? row.meas : row.rif) / 100.0, 'f',
                                              QLocale::FloatingPointShortest));
                } else {
                    // The other columns must parse to exactly the computed double.
                    EXPECT_EQ(lines[k + 1][c].toDouble(), want[c])
                        << "line " << k + 1 << " column " << c;
                }
                // No number may be printed in exponent form.
                EXPECT_FALSE(lines[k + 1][c].contains(QLatin1Char('e')));
            }
        }
    }
    EXPECT_EQ(snapshot(folder), before);  // nothing written into the installation
}

TEST_F(CliViews, TrendJsonOfATintAndBySheet) {
    const demo::DemoJob& job = demoJob(1);
    const demo::DemoField* tint = nullptr;
    // The first non-solid field of strip 1 is the tint.
    for (const auto& f : job.strips[0].fields) {
        if (!f.isSolid()) {
            tint = &f;
            break;
        }
    }
    ASSERT_NE(tint, nullptr);
    CliRun r = runCli(
        {"trend", folder, QString::number(job.nr), "1", QString::number(tint->number), "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QJsonParseError error{};
    QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << r.out.toStdString();
    EXPECT_EQ(o["caption"].toString(), "Strip 1 Field " + QString::number(tint->number));
    // A tint is charted as dot area, its caption naming strip and field.
    EXPECT_EQ(o["mode"].toString(), "dot area");
    EXPECT_EQ(o["columns"].toArray().size(), 7);
    const QJsonArray rows = o["rows"].toArray();
    // One JSON row per stored row of the field.
    EXPECT_EQ(rows.size(), qsizetype(fieldRows(job, 1, tint->number).size()));
    const QJsonArray range = o["range"].toArray();
    ASSERT_EQ(range.size(), 2);
    for (const auto& row : rows) {
        const QJsonArray v = row.toArray();
        ASSERT_EQ(v.size(), 7);
        // Whole percentages, the measured line inside the range, lower lines mirrored.
        EXPECT_EQ(v[1].toDouble(), std::round(v[1].toDouble()));
        // Each measured value must lie between the two bounds of range.
        EXPECT_GE(v[1].toDouble(), range[0].toDouble());
        EXPECT_LE(v[1].toDouble(), range[1].toDouble());
        // Upper and lower warning lie equally far from the reference.
        EXPECT_EQ(v[2].toDouble() + v[5].toDouble(), 2 * v[4].toDouble());
    }

    // Job 4 numbers strip 2 with 101: its x are the sheet numbers.
    const demo::DemoJob& bySheet = demoJob(4);
    // stripNumbers()[1] is strip 2's number; at 101 the x values are sheet numbers rather than
    // metres.
    ASSERT_EQ(bySheet.stripNumbers()[1], 101);
    const int field = bySheet.strips[1].fields[0].number;
    r = runCli({"trend", folder, "4", "2", QString::number(field), "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    const auto want = fieldRows(bySheet, 2, field);
    ASSERT_FALSE(want.empty());
    // The first point's x equals the first stored row's bogenNr.
    EXPECT_EQ(o["rows"].toArray()[0].toArray()[0].toDouble(), want.front().bogenNr);
}

TEST_F(CliViews, AlarmStepsAndVerdict) {
    // Job 7 has one strip, so every scan of the press is one scan of the walk.
    const demo::DemoJob& job = demoJob(7);
    // No fields on strip 2 asserts that the job has one strip.
    ASSERT_EQ(job.fieldCount(2), 0);
    CliRun r = runCli({"alarm", folder, "7", "--kind", "density"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const auto lines = tsvLines(r.out);
    // Alarm's TSV has two columns, x and a 0 or 1 out-of-alarm value.
    EXPECT_EQ(lines[0].join(QLatin1Char('|')), "x|out_of_alarm");
    // Two framing points and one step per scan.
    EXPECT_EQ(int(lines.size()), 1 + 2 + job.scans);
    const auto all = demo::measurementRows(job);
    const double firstMetres = all.front().bogenNr * double(job.paperLength) / 10000;
    // Ends are rounded to whole metres with nearbyint, which under the default mode rounds halves
    // to even: 12.5 m gives 12, 13.5 m gives 14.
    const double first = std::nearbyint(firstMetres);
    const double last = std::nearbyint(all.back().bogenNr * double(job.paperLength) / 10000);
    EXPECT_EQ(lines[1][0].toDouble(), first);
    // The first framing point is not out of alarm.
    EXPECT_EQ(lines[1][1], "0");
    EXPECT_EQ(lines.back()[0].toDouble(), last);
    // x never falls from one point to the next, and every y is 0 or 1.
    for (std::size_t i = 2; i < lines.size(); ++i) {
        EXPECT_GE(lines[i][0].toDouble(), lines[i - 1][0].toDouble());
        EXPECT_TRUE(lines[i][1] == "0" || lines[i][1] == "1");
    }

    for (const char* kind : {"density", "dotarea"}) {
        r = runCli({"alarm", folder, "7", "--kind", kind, "--json", "--feet"});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
        EXPECT_EQ(o["kind"].toString(), kind);
        EXPECT_EQ(o["caption"].toString(),
                  QString(kind) == "density" ? "Density alarm trend" : "Dot area alarm trend");
        EXPECT_EQ(o["status"].toString(),
                  o["passed"].toBool() ? "In tolerance" : "Out of tolerance");
        const QJsonArray points = o["points"].toArray();
        ASSERT_GE(points.size(), 2);
        // With --feet the first x is the unrounded metres times 3.28084, rounded once: 12.4 m
        // gives 40.68 ft, printed 41.
        EXPECT_EQ(points[0].toArray()[0].toDouble(), std::nearbyint(firstMetres * 3.28084));
    }
}

// Every case needs an empty standard output and its message on standard error; exit status is 2
// for the unknown kind, which prints the usage, and 1 for the rest.
TEST_F(CliViews, NoChartGivesTheReasonOnStandardError) {
    const struct {
        const char* name;
        QStringList args;
        const char* message;
    } cases[] = {
        {"field without measurements", {"trend", folder, "1", "1", "60"}, "no measurement"},
        {"field 0", {"trend", folder, "1", "1", "0"}, "no measurement"},
        {"job not in the job table", {"trend", folder, "999", "1", "1"}, "not in the job table"},
        {"trend on a table without rif", {"trend", folder, "5", "1", "1"}, "no column rif"},
        {"measurement table missing", {"trend", folder, "6", "1", "1"}, "not found"},
        {"alarm, job missing",
         {"alarm", folder, "999", "--kind", "density"},
         "999 LAVORO NON PRESENTE!"},
        {"alarm on a table without rif",
         {"alarm", folder, "5", "--kind", "density"},
         "ERROR VERSION DB!!"},
        {"alarm without a reference",
         {"alarm", folder, "8", "--kind", "dotarea"},
         "This job has no measurements."},
        {"alarm, measurement table missing",
         {"alarm", folder, "6", "--kind", "density"},
         "not found"},
        {"unknown kind", {"alarm", folder, "1", "--kind", "spot"}, "Usage:"},
        {"job not a number", {"trend", folder, "one", "1", "1"}, "JOB"},
        {"no installation", {"trend", folder + "/nowhere", "1", "1", "1"}, "installation"},
    };
    for (const auto& c : cases) {
        const CliRun r = runCli(c.args);
        EXPECT_EQ(r.exitCode, QByteArray(c.message) == "Usage:" ? 2 : 1) << c.name;
        EXPECT_TRUE(r.out.isEmpty()) << c.name << ": " << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.message)))
            << c.name << ": " << r.err.toStdString();
    }
}

// --stats: the field statistics instead of the points, in TSV and in the JSON object.
TEST_F(CliViews, TrendStatistics) {
    const demo::DemoJob& job = demoJob(1);
    const demo::DemoField& solid = job.strips[0].fields[0];
    const auto rows = fieldRows(job, 1, solid.number);
    // --stats replaces the points with one header and one line of five numbers.
    CliRun r = runCli(
        {"trend", folder, QString::number(job.nr), "1", QString::number(solid.number), "--stats"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const auto lines = tsvLines(r.out);
    // Exactly one header line and one value line.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].join(QLatin1Char('|')), "count|mean|std_deviation|out_of_alarm_share|cpk");
    ASSERT_EQ(lines[1].size(), 5);
    EXPECT_EQ(lines[1][0].toULongLong(), rows.size());
    // The share out of alarm in percent, by the one rule on the stored integers.
    std::size_t judged = 0, out = 0;
    double sum = 0;
    for (const auto& row : rows) {
        // The mean covers all rows, each measured value taken through float as the chart holds it.
        sum += double(float(row.meas / 100.0));
        // Only rows with a reference above 0 are judged; one is out when |meas − rif| reaches
        // alarm, e.g. meas 150, rif 135, alarm 15 gives 15 ≥ 15, out.
        if (row.rif > 0) {
            ++judged;
            out += std::abs(row.meas - row.rif) >= row.alarm ? 1 : 0;
        }
    }
    EXPECT_NEAR(lines[1][1].toDouble(), sum / double(rows.size()), 1e-9);
    ASSERT_GT(judged, 0u);
    // Share in percent: 3 out of 12 judged rows gives 25.
    EXPECT_NEAR(lines[1][3].toDouble(), 100.0 * double(out) / double(judged), 1e-9);

    r = runCli(
        {"trend", folder, QString::number(job.nr), "1", QString::number(solid.number), "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    const QJsonObject st = o["statistics"].toObject();
    EXPECT_EQ(st["count"].toInt(), int(rows.size()));
    // The JSON share must equal the TSV value exactly.
    EXPECT_EQ(st["out_of_alarm_share"].toDouble(), lines[1][3].toDouble());
    // Without --stats the JSON object holds the statistics beside the rows.
    EXPECT_EQ(o["rows"].toArray().size(), qsizetype(rows.size()));

    r = runCli({"trend", folder, QString::number(job.nr), "1", QString::number(solid.number),
                "--json", "--stats"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject only = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_TRUE(only.contains("statistics"));
    // With --stats, JSON keeps the statistics and drops the rows.
    EXPECT_FALSE(only.contains("rows"));
}
