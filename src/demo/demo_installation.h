#pragma once
// The demo installation: a complete press data folder holding the demo's data
// (demo_model.h).
//
//   <folder>/Data/job.db (+ job.mb)        job table, encrypted with the table password
//   <folder>/Meas/<Code>.DB                one measurement table per job, encrypted
//   <folder>/Meas/QRP/<Job>_<Code>.QRP     stored report pages of the job
//
// The same options always give byte-identical files.

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

#include "demo/demo_model.h"
#include "platform/paradox/table.h"

namespace demo {

// Table layouts.
std::vector<paradox::WriteField> jobTableFields();
std::vector<paradox::WriteField> measurementTableFields();
// The job table row of a job, in jobTableFields() order.
std::vector<paradox::Value> jobTableRow(const DemoJob& job,
                                        const std::vector<FieldStatistics>& stats);

// File names below the installation folder.
QString measurementTablePath(const QString& folder, const DemoJob& job);
QString storedReportPath(const QString& folder, const DemoJob& job);

struct DemoSummary {
    int jobs = 0;
    int measurementTables = 0;
    int storedReports = 0;
    std::int64_t measurementRows = 0;
};

// Writes the installation into folder (created if needed; files of an earlier demo are
// overwritten, other files are left alone). Raises ostrel::Error naming the file that
// could not be written.
DemoSummary writeDemoInstallation(const QString& folder, const DemoOptions& options = {});

// Writes the measurement table of the job: its rows in measurementTableFields() order.
// Raises ostrel::Error naming the file.
void writeMeasurementTable(const std::string& path, const DemoJob& job,
                           const paradox::WriteOptions& options = {});
// The measurement table of sizedJob(strips, fields, scans, seed).
void writeSampleMeasurementTable(const std::string& path, int strips, int fields, int scans,
                                 std::uint64_t seed, const paradox::WriteOptions& options = {});

}  // namespace demo
