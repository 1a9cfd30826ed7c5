// Saving the installation list: the settings write of the Machine section (what the OK of
// the installation dialog waits for) for growing lists, and the whole dialog for 5,000
// installations (reading the file, filling the list, OK). A linear save shows an even time
// per 1,000 installations whatever the length of the list.
//
// Prints the median and best of repeated runs; the settings file lies in a temporary folder.
#include "jobdata/installation_dialog.h"
#include "settings/access_settings.h"
#include "settings/viewer_state.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

void fillState(int count) {
    ViewerState& st = viewerState();
    st.MachineNames.clear();
    st.MachinePaths.clear();
    for (int i = 0; i < count; ++i) {
        st.MachineNames << QStringLiteral("Press %1 hall B").arg(i + 1);
        st.MachinePaths << QStringLiteral("/srv/presses/hall-b/press-%1/").arg(i + 1);
    }
}

struct Figures {
    double median = 0;
    double best = 0;
};

Figures measure(int rounds, const std::function<void()>& run) {
    std::vector<double> ms;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer clock;
        clock.start();
        run();
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.front()};
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    resetViewerState();
    viewerState().ProgramFolderOverride = dir.path();
    // Other sections before and after the list, as a used settings file has them.
    fillState(0);
    viewerState().LanguageNr = 2;
    AccessSettings(kWriteLanguage);
    AccessSettings(kWriteArrangement, 1);

    std::printf("%-34s %10s %10s %14s\n", "settings write (kWriteMachines)", "median ms", "best ms",
                "ms per 1,000");
    for (const int count : {1000, 2000, 5000, 10000, 20000}) {
        fillState(count);
        const Figures f = measure(7, [] { AccessSettings(kWriteMachines); });
        std::printf("%-34s %10.2f %10.2f %14.3f\n",
                    QStringLiteral("%1 installations").arg(count).toUtf8().constData(), f.median,
                    f.best, f.median * 1000.0 / count);
        std::fflush(stdout);
    }

    fillState(5000);
    AccessSettings(kWriteMachines);
    const Figures dialog = measure(5, [] {
        TfrInstal d;
        d.btOkClick();
    });
    std::printf("%-34s %10.2f %10.2f\n", "dialog, 5000: open + OK", dialog.median, dialog.best);
    return 0;
}
