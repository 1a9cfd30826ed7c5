#pragma once
// The start-up sequence of the viewer after the single-instance guard: the splash window,
// the pause, the main window.

#include "app/main_window.h"
#include "app/splash_window.h"

#include <memory>
#include <string>
#include <vector>

struct StartupOptions {
    int pauseMs = kSplashPauseMs;  // how long the splash shows before the main window is built
    bool showSplash = true;
    bool firstActivation = true;  // false: the installation list and job dialog are not opened
};

// Shows the start-up splash (it destroys itself when its timer fires), waits the pause while
// letting it paint, installs the language table's error box, creates the main window and
// shows it maximized. The caller runs the message loop.
std::unique_ptr<TfrMain> startViewer(const StartupOptions& options = {});

// What is wrong with the viewer's command line (the arguments after the program's name), as
// a message naming the argument; empty when nothing is. The viewer takes --help, --version
// and Qt's own options (-platform NAME, -style NAME, -stylesheet FILE, -display NAME,
// -reverse, ..., also written --name or -name=VALUE); any other argument is wrong.
std::string viewerArgumentError(const std::vector<std::string>& args);
