// Figures of the job dialog: listing an installation of 5,000 jobs, and OK on the job of
// 1,280,000 measurement rows (its table copied into the working folder, the state loaded).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

#include "demo/demo_installation.h"
#include "jobdata/job_dialog.h"
#include "platform/localsql/table_cache.h"
#include "settings/access_settings.h"
#include "settings/viewer_state.h"

namespace {

// Times only the dialog's construction, which lists the selected installation's jobs; ok says
// whether any row was listed, and each call overwrites it.
double listJobs(bool* ok) {
    QElapsedTimer t;
    t.start();
    TfrJob dialog;
    const double ms = t.nsecsElapsed() / 1e6;
    *ok = dialog.DS1->rowCount() > 0;
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir tmp;
    // Settings go to a folder inside the temporary one; the override is cleared again before the
    // end.
    viewerState().ProgramFolderOverride = tmp.filePath("program") + "/";
    QDir().mkpath(tmp.filePath("program"));

    std::printf("writing an installation of 5,000 jobs ...\n");
    demo::writeDemoInstallation(tmp.filePath("many"), {demo::DemoSize::Small, 5000, false, false});
    std::printf("writing the large demo installation ...\n");
    demo::writeDemoInstallation(tmp.filePath("large"), {demo::DemoSize::Large, 0});

    ViewerState& st = viewerState();
    // Names and paths are matched by index, so SelectedMachine 0 is the 5,000 jobs and 1 the large
    // one.
    st.MachineNames = {"5,000 jobs", "Large"};
    st.MachinePaths = {tmp.filePath("many") + "/", tmp.filePath("large") + "/"};
    st.SelectedMachine = 0;
    st.SelectedJobNr = -1;

    bool ok = false;
    // First run copies the job table; clearing the kept tables makes the second decode again from
    // a current copy; the third reuses the decoded table.
    const double first = listJobs(&ok);
    localsql::clearKeptTables();
    const double fresh = listJobs(&ok);
    const double again = listJobs(&ok);
    std::printf(
        "job dialog, 5,000 jobs listed: %.1f ms with the job table copied, %.1f ms with the copy "
        "current "
        "(first opening of a run), %.1f ms with the table already decoded%s\n",
        first, fresh, again, ok ? "" : " (NO ROWS)");

    st.SelectedMachine = 1;
    st.SelectedJobNr = 13;
    TfrJob dialog;
    const int row = dialog.currentRow();
    // The code is taken before OK, since it names the measurement file checked afterwards; it is
    // empty when no row is current.
    const QString code = row >= 0 ? dialog.DS1->row(row).value("Code").toString() : QString();
    QElapsedTimer t;
    t.start();
    dialog.btOkClick();
    const double okMs = t.nsecsElapsed() / 1e6;
    // Looked up under JobDataPath once OK has run.
    const qint64 size = QFileInfo(st.JobDataPath + "Meas/" + code + ".DB").size();
    std::printf(
        "job dialog OK on %s (%lld bytes of measurements copied, state loaded): %.1f ms%s\n",
        qPrintable(code), static_cast<long long>(size), okMs,
        dialog.result() == QDialog::Accepted ? "" : " (NOT OPENED)");
    viewerState().ProgramFolderOverride.clear();
    return 0;
}
