#pragma once
// Reading the strip view's data of the open job: the four strip memos of the job row, and
// the strip colours the view keeps for the whole run.

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

#include "jobdata/open_job/job_row.h"
#include "jobdata/open_job/strip_memos.h"

namespace localsql {
class Connection;
}

// The program's strip colours: refilled by every strip window that finds its job row, kept
// when the row is missing. resetProgramState() puts them back to all black.
StripColorTable& StripColors();

struct StripRows {
    enum Status {
        NoJob,          // JobDataPath empty: nothing read, no message
        JobRowMissing,  // no row of the job number in the job table
        Loaded,
    };
    Status status = NoJob;
    StripMemos memos;
};

// The query of the strip view on a job table connection.
QString stripJobQuery(std::int32_t jobNr);

// Runs stripJobQuery(jobNr) on dbJob; row (when given) receives the whole job row. Errors of
// the table engine are raised as ostrel::Error.
StripRows readStripRows(localsql::Connection& dbJob, std::int32_t jobNr, JobRow* row = nullptr);
