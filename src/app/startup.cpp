#include "app/startup.h"

#include "app/artwork.h"
#include "app/command_bodies.h"
#include "jobdata/guard.h"
#include "settings/language.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QScreen>
#include <QTimer>

std::unique_ptr<TfrMain> startViewer(const StartupOptions& options) {
    QApplication::setApplicationName(QStringLiteral("OstrelViewer"));
    QApplication::setWindowIcon(applicationIcon());
    setLanguageErrorHandler([](const QString& message) { presentError(frMain, message); });

    QPointer<TfrmSplash> splash;
    if (options.showSplash) {
        splash = new TfrmSplash(TfrmSplash::kStartupMode);
        splash->setAttribute(Qt::WA_DeleteOnClose);
        splash->show();
        splash->repaint();
    }
    if (options.pauseMs > 0) {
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
    return window;
}
