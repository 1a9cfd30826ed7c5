#include "app/command_bodies.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "app/dispatcher.h"
#include "app/main_window.h"
#include "jobdata/data_module.h"
#include "jobdata/installation_dialog.h"
#include "jobdata/job_dialog.h"
#include "jobdata/window_refs.h"
#include "output/preview_window.h"
#include "output/text_export.h"
#include "views/field_selection_dialog.h"
#include "views/strip_window.h"

#include <memory>

void installCommandBodies(TfrMain* main) {
    CreateDataModule();
    CreateFieldSelectionDialogs(main);
    frDisplays->setCloseViewsCallback([] {
        CloseChildWindows(1);
        CloseChildWindows(2);
    });

    CommandBodies& bodies = dispatcher().bodies;
    bodies.installationList = [main] {
        TfrInstal dialog(main);
        windowRefs().InstallationDialog = &dialog;
        dialog.exec();
    };
    bodies.jobDialog = [main] {
        TfrJob dialog(main, TfrJob::Hooks{[] { CloseChildWindows(0); },
                                          [] { frDisplays->FillFieldLists(); }});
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
    bodies.storedReport = [] { return ShowStoredReport(dispatcher().frame); };
    bodies.printActiveWindow = [] {
        // The stored report preview prints its stored pages; the measurement views print
        // the job report once they exist.
        QMdiArea* frame = dispatcher().frame;
        QMdiSubWindow* active = frame ? frame->activeSubWindow() : nullptr;
        if (active && qobject_cast<TFrmPreview*>(active->widget()))
            PrintStoredReport();
    };
    bodies.exportJobText = [main] { ExportJobTextWithDialog(main); };
}
