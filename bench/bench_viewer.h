#pragma once
// The viewer as the window benchmarks drive it: offscreen, a private program folder, the
// large demo installation (4 strips x 64 fields x 5,000 scans, job 13) and the main window
// with that job open and every field of every strip checked.

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>

#include "app/command_bodies.h"
#include "app/dispatcher.h"
#include "app/main_window.h"
#include "demo/demo_installation.h"
#include "jobdata/job_dialog.h"
#include "settings/language.h"
#include "settings/viewer_state.h"
#include "views/field_selection_dialog.h"

namespace bench {

// Before the QApplication: the offscreen platform unless another is asked for.
inline void useOffscreenPlatform() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

// The program folder in tmp, English texts and the large demo installation in tmp/large.
inline void prepareLargeDemo(const QTemporaryDir& tmp) {
    ViewerState& st = viewerState();
    st.ProgramFolderOverride = tmp.filePath("program") + "/";
    QDir().mkpath(tmp.filePath("program"));
    // The benchmarks run from their own folder: the language file is the one the build puts
    // next to the viewer, so that window titles are as long as a user sees them.
    const QString built = QStringLiteral(OSTREL_BINARY_DIR "/bin/OstrelViewer.lng");
    LoadLanguageFile(QFileInfo::exists(built) ? built : languageFilePath(), 1);
    std::printf("writing the large demo installation ...\n");
    std::fflush(stdout);
    demo::writeDemoInstallation(tmp.filePath("large"), {demo::DemoSize::Large, 0, true, false});
}

// main (made after prepareLargeDemo) shown at 1600 x 1000 with the command bodies, job 13
// of the large demo opened through the job dialog and the field lists filled. false when
// the job did not open.
inline bool openLargeDemoJob(TfrMain& main, const QTemporaryDir& tmp) {
    main.FormActivate();
    main.resize(1600, 1000);
    installCommandBodies(&main);
    main.show();
    ProcessPendingMessages();
    ViewerState& st = viewerState();
    st.MachineNames = {"Large"};
    st.MachinePaths = {tmp.filePath("large") + "/"};
    st.SelectedMachine = 0;
    st.SelectedJobNr = 13;
    TfrJob dialog(&main);
    dialog.btOkClick();
    if (dialog.result() != QDialog::Accepted) {
        std::fprintf(stderr, "job 13 did not open\n");
        return false;
    }
    frDisplays->FillFieldLists();
    return true;
}

}  // namespace bench
