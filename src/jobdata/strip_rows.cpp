#include "jobdata/strip_rows.h"

#include "jobdata/data_module.h"
#include "jobdata/load_job_state.h"
#include "jobdata/query_values.h"
#include "platform/localsql/connection.h"
#include "settings/viewer_state.h"

StripMemos stripMemos(const JobRow& row) {
    StripMemos memos;
    for (int s = 1; s <= 4; ++s) {
        memos[std::size_t(s - 1)] =
            rowMemoLines(row, QStringLiteral("stripecolor") + QString::number(s));
    }
    return memos;
}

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

StripRows LoadStripRows() {
    const ViewerState& st = viewerState();
    if (st.JobDataPath.isEmpty()) {
        return {};
    }
    CreateDataModule()->DataModuleCreate();
    return readStripRows(datMod->dbJob, st.JobNr);
}
