/*
 * Loads a confirmed job row into the global viewer state. FillJobState sets the current
 * installation, the job's number, name, code and paper length, its layout and the working-data
 * path. LoadJobState then builds the open job from that state, records it as the pending selection
 * and writes the settings.
 */
#include "jobdata/load_job_state.h"

#include "jobdata/open_job/open_job.h"
#include "jobdata/viewer_open_job.h"
#include "settings/access_settings.h"
#include "settings/viewer_state.h"

void FillJobState(std::int32_t machineIndex, const QString& workingFolder, const JobRow& row) {
    ViewerState& st = viewerState();

    st.CurrentMachine = machineIndex;
    st.JobNr = rowInteger(row, QStringLiteral("Nr"));
    st.JobName = rowText(row, QStringLiteral("Job"));
    st.JobCode = rowText(row, QStringLiteral("Code"));
    st.PaperLength = rowInteger(row, QStringLiteral("PaperLength"));

    // Assigns the JobLayout base of the state in one step, replacing every layout field from the
    // row.
    static_cast<JobLayout&>(st) = jobLayoutFromRow(row);

    // Adds '/' only when the folder ends in neither separator, so "C:\W" becomes "C:\W/" and an
    // empty folder stays empty.
    QString folder = workingFolder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')) &&
        !folder.endsWith(QLatin1Char('\\'))) {
        folder += QLatin1Char('/');
    }
    st.JobDataPath = folder;
}

void LoadJobState(std::int32_t machineIndex, const QString& workingFolder, const JobRow& row) {
    FillJobState(machineIndex, workingFolder, row);
    ViewerState& st = viewerState();
    // The open job as one value, its measurement table decoded now (or, when it is missing
    // or damaged, by the view that opens it).
    setViewerOpenJob(buildOpenJob(st.JobDataPath, row, st.UnitLength));
    st.PendingMachine = machineIndex;
    st.PendingJobNr = st.JobNr;
    AccessSettings(kWriteSelected);
}
