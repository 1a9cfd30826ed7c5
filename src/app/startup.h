#pragma once
// The start-up sequence of the viewer after the single-instance guard: the splash window,
// the pause, the main window.

#include "app/main_window.h"
#include "app/splash_window.h"

#include <memory>

struct StartupOptions {
    int pauseMs = kSplashPauseMs;  // how long the splash shows before the main window is built
    bool showSplash = true;
    bool firstActivation = true;  // false: the installation list and job dialog are not opened
};

// Shows the start-up splash (it destroys itself when its timer fires), waits the pause while
// letting it paint, installs the language table's error box, creates the main window and
// shows it maximized. The caller runs the message loop.
std::unique_ptr<TfrMain> startViewer(const StartupOptions& options = {});
