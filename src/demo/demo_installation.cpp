/*
 * Writes a complete demo installation: one encrypted job table with a row per demo job, plus, for
 * each job, an optional measurement table and stored report. jobTableFields and jobTableRow build
 * their columns in the same sequence, so a change to one must be mirrored in the other. Each job's
 * statistics are computed once and feed both its job row and its stored report. When a job is
 * meant to lack a measurement table or report, any file left at that path is removed. The job
 * table is finished only after every job has been handled.
 */
#include "demo/demo_installation.h"

#include <QDir>
#include <QFile>

#include "demo/demo_report.h"
#include "jobdata/data_module.h"
#include "platform/core/error.h"

namespace demo {

namespace {

// mkpath also creates missing parent folders and succeeds when the folder already exists. On
// failure the error names the path.
void ensureFolder(const QString& path) {
    if (!QDir().mkpath(path))
        throw ostrel::Error("cannot create the folder " + path.toStdString());
}

}  // namespace

// The per-strip columns come in groups of four, numbered 1 to 4, between the single columns.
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
    // Without statistics, the sheet count is derived from the run. For example, first sheet 200
    // with 12 scans every 50 sheets gives 200 + 11 × 50 = 750. Otherwise it is the run sheets of
    // the first statistics entry.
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
        // An empty memo is stored as null rather than as empty text. The SysField memos below are
        // handled the same way.
        row.push_back(memo.empty() ? Value::null() : Value::ofText(std::move(memo)));
    }
    // FullField is always stored as text, even when the memo is empty.
    row.push_back(Value::ofText(fullFieldMemo(job)));
    for (int s = 1; s <= 4; ++s) {
        std::string memo = sysFieldMemo(job, s);
        row.push_back(memo.empty() ? Value::null() : Value::ofText(std::move(memo)));
    }
    // One EqualStripe value is written per entry of job.strips, and one Stripenr value per
    // stripeNrColumns entry. Each must hold four entries to fill the four columns.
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
    // Both folders are created before any writer opens a file below them.
    ensureFolder(root.filePath(QStringLiteral("Data")));
    ensureFolder(root.filePath(QStringLiteral("Meas/QRP")));

    paradox::WriteOptions writeOptions;
    // The job table and every measurement table are written with the same table password.
    writeOptions.password = kTablePassword;

    DemoSummary summary;
    // The writer stays open for the whole loop; rows are added one job at a time.
    paradox::TableWriter jobTable(root.filePath(QStringLiteral("Data/job.db")).toStdString(),
                                  jobTableFields(), writeOptions);
    for (const DemoJob& job : jobs) {
        // The statistics are computed once and shared by the job row and the stored report.
        const std::vector<FieldStatistics> stats = fieldStatistics(job);
        jobTable.addRow(jobTableRow(job, stats));
        ++summary.jobs;

        const QString measPath = measurementTablePath(folder, job);
        // If the job should have a table but the option is off, an existing file is neither
        // rewritten nor removed.
        if (!job.hasMeasurementTable) {
            // Left over from an earlier demo with other options, it would hide the gap.
            QFile::remove(measPath);
        } else if (options.measurementTables) {
            writeMeasurementTable(measPath.toStdString(), job, writeOptions);
            ++summary.measurementTables;
            summary.measurementRows += job.rowCount();
        }

        const QString reportPath = storedReportPath(folder, job);
        if (!job.hasStoredReport) {
            // A leftover stored report is removed for the same reason as the measurement table.
            QFile::remove(reportPath);
        } else if (options.storedReports) {
            writeStoredReport(reportPath, job, stats);
            ++summary.storedReports;
        }
    }
    // finish runs only after every job row has been added.
    jobTable.finish();
    return summary;
}

void writeMeasurementTable(const std::string& path, const DemoJob& job,
                           const paradox::WriteOptions& options) {
    // The options are copied so the block size can be raised for this table without touching the
    // caller's options. The threshold is 65535 × 204 = 13,369,140 rows; above it, a block size
    // under 32 KiB becomes 32.
    paradox::WriteOptions opts = options;
    // 20-byte records: 4 KiB blocks hold 204 of them, enough for 13 million rows.
    if (job.rowCount() > 65535 * 204 && opts.blockSizeKb < 32)
        opts.blockSizeKb = 32;
    paradox::TableWriter meas(path, measurementTableFields(), opts);
    // One value vector is reused for every row. All eight slots are overwritten, in
    // measurementTableFields order, before each addRow.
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
    // finish is called once, after the last row has been passed to addRow.
    meas.finish();
}

void writeSampleMeasurementTable(const std::string& path, int strips, int fields, int scans,
                                 std::uint64_t seed, const paradox::WriteOptions& options) {
    // sizedJob raises ostrel::Error before any file is opened when strips are outside 1–4, fields
    // are outside 1–64, or the scan count is negative.
    writeMeasurementTable(path, sizedJob(strips, fields, scans, seed), options);
}

}  // namespace demo
