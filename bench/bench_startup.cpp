// Start-up of the viewer to the main window shown, without the splash pause: the splash
// window, reading the settings file, loading and applying the language table, the
// halftone pattern, the main window shown maximized and painted once.
//
// Prints the first start-up of the process (cold: fonts, styles and pictures are made for
// the first time, and the QApplication itself) and the median and best of repeated
// creations of the main window. Run it under the platform to be measured, e.g.
//   xvfb-run -s "-screen 0 1600x1000x24" bench/bench_startup
// (offscreen when no display is set).
#include "app/startup.h"
#include "settings/viewer_state.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Shown = exposed on the screen and its first paint done.
double startOnce(const QElapsedTimer& clock) {
    const qint64 begin = clock.nsecsElapsed();
    StartupOptions options;
    options.pauseMs = 0;
    options.firstActivation = false;  // its dialogs wait for the user
    std::unique_ptr<TfrMain> window = startViewer(options);
    while (window->windowHandle() == nullptr || !window->windowHandle()->isExposed()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QCoreApplication::processEvents();
    const double ms = double(clock.nsecsElapsed() - begin) / 1e6;
    window.reset();
    // The start-up splash of this round goes with it.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->inherits("TfrmSplash")) {
            delete w;
        }
    }
    QCoreApplication::processEvents();
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    const double appMs = double(clock.nsecsElapsed()) / 1e6;
    // The viewer finds its language file next to its executable; the benchmark runs beside it.
    const QString viewerDir = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin");
    if (QFile::exists(viewerDir + QStringLiteral("/OstrelViewer.lng"))) {
        QDir::setCurrent(viewerDir);
    }

    const double first = startOnce(clock) + appMs;
    std::vector<double> again;
    for (int i = 0; i < 15; ++i) {
        again.push_back(startOnce(clock));
    }
    std::sort(again.begin(), again.end());
    std::printf("platform: %s\n", qPrintable(QGuiApplication::platformName()));
    std::printf("first start-up incl. application object: %.1f ms (application object %.1f ms)\n",
                first, appMs);
    std::printf("main window again: median %.1f ms, best %.1f ms (%zu runs)\n",
                again[again.size() / 2], again.front(), again.size());
    std::printf("target: 300 ms or less\n");
    return 0;
}
