/*
 * Checks the viewer's command line against the options Qt takes for itself, and runs start-up:
 * name, icon, style, language error handler, the splash, a pause that keeps events flowing, and
 * the main window. The splash is held through a QPointer because it can delete itself during the
 * pause or after it.
 */
#include "app/startup.h"

#include "app/artwork.h"
#include "app/command_bodies.h"
#include "app/viewer_style.h"
#include "jobdata/guard.h"
#include "settings/language.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <iterator>

namespace {

// Qt's own options, which QApplication takes out of the command line.
constexpr const char* kQtOptionsWithValue[] = {
    "platform",    "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "display", "geometry",
    "style",       "stylesheet",         "name",          "title",   "visual",
};
constexpr const char* kQtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// Exact, case-sensitive match of word against the names in [first, last).
bool named(const std::string& word, const char* const* first, const char* const* last) {
    return std::find(first, last, word) != last;
}

}  // namespace

std::string viewerArgumentError(const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h" || a == "--version")
            continue;
        // Only option words pass on: "-", "--" and anything not starting with "-", such as a file
        // name, are rejected here.
        if (a.size() < 2 || a[0] != '-' || a == "--")
            return "unexpected argument '" + a +
                   "' (the viewer opens no files of the command "
                   "line)";
        // Qt reads "--style" as "-style".
        std::string word = a.substr(a.compare(0, 2, "--") == 0 ? 2 : 1);
        const std::size_t equals = word.find('=');
        const bool hasValue = equals != std::string::npos;
        // "--style=fusion" becomes the word "style" with hasValue true, so the next argument is
        // not taken as its value.
        if (hasValue)
            word.erase(equals);
        if (word == "qmljsdebugger" && hasValue)
            continue;
        // A flag given a value, such as "-reverse=1", falls through to the unknown-option error.
        if (named(word, std::begin(kQtFlags), std::end(kQtFlags)) && !hasValue)
            continue;
        if (named(word, std::begin(kQtOptionsWithValue), std::end(kQtOptionsWithValue))) {
            if (hasValue)
                continue;
            if (i + 1 >= args.size())
                return "option '" + a + "' needs a value";
            // In "-style fusion" the following argument is the value and is skipped, even when it
            // starts with "-".
            ++i;
            continue;
        }
        return "unknown option '" + a + "'";
    }
    return {};
}

std::unique_ptr<TfrMain> startViewer(const StartupOptions& options) {
    QApplication::setApplicationName(QStringLiteral("OstrelViewer"));
    QApplication::setWindowIcon(applicationIcon());
    installViewerLook();
    setLanguageErrorHandler([](const QString& message) { presentError(frMain, message); });

    // QPointer turns null when the splash deletes itself, so the raise below is skipped rather
    // than made on a destroyed window.
    QPointer<TfrmSplash> splash;
    if (options.showSplash) {
        splash = new TfrmSplash(TfrmSplash::kStartupMode);
        splash->setAttribute(Qt::WA_DeleteOnClose);
        splash->show();
        splash->repaint();
    }
    if (options.pauseMs > 0) {
        // A local event loop lets the splash paint and its timer run while start-up waits. With
        // the defaults the timer, started at show, fires about 1000 ms after this 2000 ms pause
        // ends, less the time the main window takes to build.
        QEventLoop pause;
        QTimer::singleShot(options.pauseMs, &pause, &QEventLoop::quit);
        pause.exec();
    }

    auto window = std::make_unique<TfrMain>();
    installCommandBodies(window.get());
    if (!options.firstActivation)
        window->skipFirstActivation();
    // Without a window manager a maximize request is not honoured; the screen's free area
    // as the normal geometry gives the same picture.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        window->setGeometry(screen->availableGeometry());
    }
    window->showMaximized();
    if (splash) {
        splash->raise();  // stays in front until its timer closes it
    }
    // The caller owns the main window and must keep it alive while it runs the message loop.
    return window;
}
