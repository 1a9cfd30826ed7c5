/*
 * Reads the job row for the strip view by job number. It takes the first matching row, extracts
 * its four strip memos and can hand the whole row to the caller. Status NoJob is never set here.
 */
#include "jobdata/strip_rows.h"

#include "jobdata/open_job/query_values.h"
#include "platform/localsql/connection.h"

QString stripJobQuery(std::int32_t jobNr) {
    return QStringLiteral("SELECT * FROM Job WHERE Nr=") + QString::number(jobNr);
}

StripRows readStripRows(localsql::Connection& dbJob, std::int32_t jobNr, JobRow* row) {
    StripRows result;
    localsql::Query qrL1(dbJob, stripJobQuery(jobNr).toStdString());
    if (!qrL1.next()) {
        result.status = StripRows::JobRowMissing;
        return result;
    }
    const JobRow jobRow = currentRow(qrL1);
    result.status = StripRows::Loaded;
    result.memos = stripMemos(jobRow);
    if (row != nullptr) {
        *row = jobRow;
    }
    return result;
}
