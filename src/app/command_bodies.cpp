#include "app/command_bodies.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "app/dispatcher.h"
#include "app/main_window.h"
#include "app/print_report.h"
#include "jobdata/data_module.h"
#include "jobdata/installation_dialog.h"
#include "jobdata/job_dialog.h"
#include "jobdata/viewer_open_job.h"
#include "jobdata/window_refs.h"
#include "output/preview_window.h"
#include "output/text_export.h"
#include "overview/overview_store.h"
#include "views/alarm_window.h"
#include "views/field_selection_dialog.h"
#include "views/strip_window.h"
#include "views/trend_window.h"

#include <memory>
#include <vector>

namespace {

// Command 3: one trend window per checked field of every switched-on strip, strip by strip
// and field by field. Each is loaded while still hidden; one that has nothing to show is
// destroyed without ever appearing (also when its loading fails). The view is opened once
// for the batch and the rows of all its fields are gathered at once.
void openTrendWindows() {
    std::vector<TrendBatch::Field> fields;
    for (int s = 1; s <= 4; ++s) {
        if (!frDisplays->StripChecked(s)) {
            continue;
        }
        for (const int field : frDisplays->CheckedFields(s)) {
            fields.emplace_back(s, field);
        }
    }
    if (fields.empty()) {
        return;
    }
    const TrendBatch batch(OpenViewerJob(), fields);
    for (const auto& [s, field] : fields) {
        // Another job opened while the batch showed its windows ends the batch.
        const OpenJob& open = viewerOpenJob();
        if (open.number != batch.job().number || open.folder != batch.job().folder) {
            return;
        }
        auto window = std::make_unique<TfrTrend>();
        windowRefs().TrendWindow = window.get();
        window->StripNo = s;
        window->FieldNo = field;
        if (window->LoadTrend(batch) > 0) {
            continue;
        }
        ShowAsChildWindow(window.release());
    }
}

// Command 5: the alarm window of a kind, created, captioned and loaded when none is open,
// then brought to the front.
void showAlarmWindow(TfrMain* main, unsigned kind) {
    const bool density = kind == kDensityAlarmKind;
    QPointer<QWidget>& ref =
        density ? windowRefs().DensityAlarmWindow : windowRefs().DotAreaAlarmWindow;
    if (ref == nullptr) {
        auto* window = new TfrAlarm;
        ref = window;
        if (ShowAsChildWindow(window) == nullptr) {
            return;
        }
        const QToolButton* button = density ? main->tb4 : main->tb5;
        window->setWindowTitle(button->text());
        window->ShowAlarms(density ? kDensityAlarm : kDotAreaAlarm);
    }
    if (ref == nullptr) {
        return;  // closed while it loaded
    }
    if (auto* sub = qobject_cast<QMdiSubWindow*>(ref->parentWidget())) {
        if (sub->isMinimized()) {
            sub->showNormal();
        }
        sub->mdiArea()->setActiveSubWindow(sub);
        sub->raise();
    }
}

}  // namespace

TfrJob::Hooks viewerJobDialogHooks() {
    return TfrJob::Hooks{[] { CloseChildWindows(0); }, [] { frDisplays->FillFieldLists(); }};
}

void installCommandBodies(TfrMain* main) {
    CreateDataModule();
    CreateFieldSelectionDialogs(main);
    frDisplays->setCloseViewsCallback([] {
        CloseChildWindows(1);
        CloseChildWindows(2);
    });

    CommandBodies& bodies = dispatcher().bodies;
    bodies.installationList = [main] {
        const QStringList before = viewerState().MachinePaths;
        TfrInstal dialog(main);
        windowRefs().InstallationDialog = &dialog;
        dialog.exec();
        // An installation that left the list takes its overview's summary store with it.
        for (const QString& path : before) {
            if (!viewerState().MachinePaths.contains(path)) {
                overview::OverviewStore::remove(path);
            }
        }
    };
    bodies.jobDialog = [main] {
        TfrJob dialog(main, viewerJobDialogHooks());
        windowRefs().JobDialog = &dialog;
        return dialog.exec() == QDialog::Accepted;
    };
    bodies.fieldSelection = [] { return frDisplays->exec() == QDialog::Accepted; };
    bodies.hasHalftoneFields = [] { return frDisplays->HasHalftoneFields; };
    bodies.stripWindows = [] {
        for (int s = 1; s <= 4; ++s) {
            if (!frDisplays->StripChecked(s)) {
                continue;
            }
            // A strip that fails to load is freed without being shown, and its error ends
            // the batch.
            auto window = std::make_unique<TfrStrip>();
            windowRefs().StripWindow = window.get();
            window->ShowStrip(s);
            ShowAsChildWindow(window.release());
        }
    };
    bodies.trendWindows = [] { openTrendWindows(); };
    bodies.alarmWindow = [main](unsigned kind) { showAlarmWindow(main, kind); };
    bodies.storedReport = [] { return ShowStoredReport(dispatcher().frame); };
    bodies.printActiveWindow = [] { PrintActiveWindow(); };
    bodies.exportJobText = [main] { ExportJobTextWithDialog(main); };
}
