#include "app/single_instance.h"
#include "app/splash_window.h"
#include "app/startup.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void printUsage(std::FILE* to) {
    std::fprintf(
        to,
        "Usage: ostrel-viewer [--help | --version] [Qt options]\n\n"
        "Shows the colour measurement data a printing press recorded for each job.\n"
        "Installations, language and the last job are chosen in the program and kept in its\n"
        "settings file; starting it again brings the running viewer to the front.\n\n"
        "Options:\n"
        "  --help     show this text\n"
        "  --version  show the version\n"
        "Qt's own options work as in every Qt program: -platform NAME, -style NAME,\n"
        "-stylesheet FILE, -display NAME, -reverse, ...\n\n"
        "Exit status: 0 done, 1 failed, 2 wrong use (the usage is shown).\n");
}

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

void bringToFront(QWidget* window) {
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace

int main(int argc, char** argv) {
    // A wrong command line is said before anything else happens (no second instance is
    // woken, no display is needed); Qt's own options are left to Qt.
    const std::vector<std::string> args(argv + 1, argv + argc);
    const std::string wrong = viewerArgumentError(args);
    if (!wrong.empty()) {
        std::fprintf(stderr, "ostrel-viewer: %s\n", wrong.c_str());
        printUsage(stderr);
        return 2;
    }
    // The two questions answered without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            printUsage(stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("ostrel-viewer %s\n", kVersionText);
            return 0;
        }
    }
    // Before anything touches the display: a second instance hands over to the first and
    // leaves without a trace.
    SingleInstance instance;
    if (!instance.acquire()) {
        instance.requestWindow();
        return 0;
    }
    // Without a display Qt would abort with a core dump; one line says what is missing.
    if (!isSet("QT_QPA_PLATFORM") && !isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY")) {
        std::fprintf(stderr,
                     "ostrel-viewer: no display to show the window on (neither DISPLAY nor "
                     "WAYLAND_DISPLAY is set)\n");
        return 1;
    }
    QApplication app(argc, argv);
    const std::unique_ptr<TfrMain> window = startViewer();
    instance.listen([w = window.get()] { bringToFront(w); });
    return app.exec();
}
