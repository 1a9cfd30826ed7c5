#pragma once
// A main window with the real command bodies on a job of the shared demo installation, for
// the tests that drive the commands end to end.

#include <memory>

#include "app/command_bodies.h"
#include "app/dispatcher.h"
#include "app/main_window.h"
#include "charts/swatch.h"
#include "settings/viewer_state.h"
#include "views/field_selection_dialog.h"
#include "views/trend_test_job.h"

// A fresh dispatcher, English texts, the main window shown at 1000 x 760 with the command
// bodies, the halftone pattern, demo job nr open and the field lists filled.
inline std::unique_ptr<TfrMain> openDemoMainWindow(int nr) {
    resetDispatcher();
    trend_test::loadEnglish();
    auto window = std::make_unique<TfrMain>();
    window->FormActivate();
    window->resize(1000, 760);
    installCommandBodies(window.get());
    window->show();
    ProcessPendingMessages();
    viewerState().HalftoneBitmap = buildHalftoneBitmap();
    trend_test::openJob(trend_test::demoFolder(), nr);
    return window;
}
