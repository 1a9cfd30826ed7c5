#include "jobdata/viewer_open_job.h"

#include "jobdata/data_module.h"
#include "settings/viewer_state.h"

namespace {

OpenJob& held() {
    static OpenJob job;
    return job;
}

}  // namespace

void setViewerOpenJob(OpenJob job) {
    held() = std::move(job);
}

OpenJob& viewerOpenJob() {
    OpenJob& job = held();
    const ViewerState& st = viewerState();
    if (job.folder != st.JobDataPath) {
        job.folder = st.JobDataPath;
        job.measurements.reset();
    }
    job.number = st.JobNr;
    job.name = st.JobName;
    job.paperLength = st.PaperLength;
    job.unitLength = st.UnitLength;
    job.layout = st;  // the state's layout part
    return job;
}

OpenJob& OpenViewerJob(bool measurements) {
    OpenJob& job = viewerOpenJob();
    if (!job.isOpen()) {
        job.check = JobCheck::NoJob;
        return job;
    }
    TdatMod& dm = datMod ? *datMod : *CreateDataModule();
    // The connections follow the open job; pointed at it already, they stay (with the
    // tables they know), so that 256 windows opening at once do not set them up 256 times.
    if (dm.Folder != job.folder || dm.dbJob.folder().isEmpty() || dm.dbMeas.folder().isEmpty()) {
        dm.DataModuleCreate();
    }
    job.dataFolder = dm.dbJob.folder();
    job.measFolder = dm.dbMeas.folder();
    openJobForView(job, dm.dbJob, dm.dbMeas, measurements);
    return job;
}

void resetViewerOpenJob() {
    held() = OpenJob{};
}
